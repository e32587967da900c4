/*
 * Keeps measured luminances in a JSON cache file whose loss is tolerated. The constructor settles
 * the path, and with an empty path load() gives an empty map and save() does nothing. load() turns
 * unusable content into an empty map, so callers cannot tell a damaged cache from a missing one;
 * save() rewrites the whole file from the map it is given and drops every failure.
 */
#include "store/LuminanceStore.h"

#include "model/JsonFields.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "store/AppIdentity.h"
#include "store/JsonText.h"

#include <exception>

namespace norvane {

namespace {

    using json = nlohmann::json;
    using EntryMap = std::unordered_map<std::string, LuminanceEntry>;

    constexpr const char* luminanceFileName = "luminance.json";
    constexpr int64_t currentVersion = 1;
    // A cache beyond this (some two million photos) is not worth reading; it is measured again
    // instead. The value count bounds what a hostile file within the cap costs parsed.
    constexpr std::size_t maxCacheBytes = std::size_t(256) << 20;
    // 268,435,456 / 16 allows 16,777,216 counted brackets and commas. An entry written by save()
    // uses about four (its brace, two inner commas and a separator), so some four million entries
    // fit.
    constexpr jsontext::Limits cacheLimits { .maxValues = maxCacheBytes / 16 };

    // The size goes through jsontext::integer, so 2.0 is accepted as 2, while a fraction or a text
    // refuses the entry.
    std::optional<LuminanceEntry> decodeEntry(const json& object)
    {
        constexpr std::string_view record = "luminance entry";
        try {
            auto size = jsontext::integer(jsonfields::requireKey(object, "fileSize", record));
            if (!size)
                return std::nullopt;
            return LuminanceEntry { jsonfields::requireNumber(object, "luminance", record), *size,
                Date { jsonfields::requireNumber(object, "modifiedAt", record) } };
        } catch (const DecodeError&) {
            return std::nullopt;
        }
    }

    // All or nothing: one entry that does not decode discards the whole map instead of returning a
    // partial one.
    std::optional<EntryMap> decodeEntries(const json& object)
    {
        if (!object.is_object())
            return std::nullopt;
        EntryMap entries;
        entries.reserve(object.size());
        for (const auto& [id, value] : object.items()) {
            auto entry = decodeEntry(value);
            if (!entry)
                return std::nullopt;
            entries.emplace(id, *entry);
        }
        return entries;
    }

    std::optional<EntryMap> decodeWrapped(const json& document)
    {
        if (!document.is_object())
            return std::nullopt;
        auto version = document.find("version");
        auto entries = document.find("entries");
        // The version must be an integer, but its value is not compared with currentVersion.
        if (version == document.end() || entries == document.end() || !jsontext::integer(*version))
            return std::nullopt;
        return decodeEntries(*entries);
    }

} // namespace

LuminanceStore::LuminanceStore(std::optional<std::string> fileURL)
{
    if (fileURL) {
        m_fileURL = std::move(*fileURL);
        return;
    }
    // Without a support path the member stays empty, which load() and save() both check first.
    if (auto file = AppIdentity::supportFilePath(luminanceFileName))
        m_fileURL = std::move(*file);
}

std::unordered_map<std::string, LuminanceEntry> LuminanceStore::load() const
{
    if (m_fileURL.empty())
        return {};
    files::removeAbandonedTemporaries(m_fileURL);
    try {
        auto bytes = files::readFileIfExists(m_fileURL, maxCacheBytes);
        if (!bytes)
            return {};
        auto document = jsontext::parse(*bytes, cacheLimits);
        if (!document)
            return {};
        // The form save() writes is tried first; otherwise the document itself is read as a map
        // from id to entry.
        if (auto entries = decodeWrapped(*document))
            return std::move(*entries);
        if (auto entries = decodeEntries(*document))
            return std::move(*entries);
    } catch (const std::exception&) {
    }
    return {};
}

// Can be noexcept because the final catch takes everything thrown while encoding or writing.
void LuminanceStore::save(
    const std::unordered_map<std::string, LuminanceEntry>& entries) const noexcept
{
    if (m_fileURL.empty())
        return;
    try {
        // nlohmann keeps object keys sorted, so equal maps give the same text whatever their hash
        // order.
        json encoded = json::object();
        for (const auto& [id, entry] : entries) {
            json object = json::object();
            object["fileSize"] = entry.fileSize;
            object["luminance"] = entry.luminance;
            object["modifiedAt"] = entry.modifiedAt.timeIntervalSinceReferenceDate;
            encoded[id] = std::move(object);
        }
        json file = json::object();
        file["entries"] = std::move(encoded);
        file["version"] = currentVersion;
        // The text is complete before the disk is touched, so an encoding failure leaves the
        // existing cache as it was.
        std::string text
            = jsontext::dump(file, -1); // throws for NaN or non-UTF-8 ids: write nothing

        try {
            files::createDirectories(files::deletingLastPathComponent(m_fileURL));
        } catch (const std::exception&) {
            // The write below fails and is ignored as well.
        }
        files::writeFileAtomically(m_fileURL, text);
    } catch (...) {
        // A lost cache costs only new measurements.
    }
}

} // namespace norvane
