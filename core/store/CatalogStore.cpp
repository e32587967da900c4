#include "store/CatalogStore.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "platform/Xdg.h"
#include "store/AppIdentity.h"
#include "store/JsonText.h"

#include <algorithm>
#include <exception>
#include <vector>

namespace norvane {

namespace {

    using json = nlohmann::json;
    using EditMap = std::unordered_map<std::string, PhotoEdit>;

    constexpr const char* catalogFileName = "catalog.json";
    // The data folder of earlier builds; its catalog is adopted once when the current folder has
    // none. It names the same folder as AppIdentity::supportDirectoryName today, in which case
    // there is nothing to adopt.
    constexpr const char* legacySupportDirectoryName = "Norvane";
    constexpr int64_t currentVersion = 2;
    // Far beyond any real catalog (an edit takes about 1 KB, so this holds some 250,000 edited
    // photos); a larger file is set aside as unreadable before a byte of it is read. The value
    // count keeps a hostile file within the cap from costing more than about a gigabyte parsed.
    constexpr std::size_t maxCatalogBytes = std::size_t(256) << 20;
    constexpr jsontext::Limits catalogLimits { .maxValues = maxCatalogBytes / 16 };

    std::string joined(std::string folder, const std::string& name)
    {
        if (folder.empty() || folder.back() != '/')
            folder += '/';
        return folder + name;
    }

    std::optional<EditMap> decodeEdits(const json& object)
    {
        if (!object.is_object())
            return std::nullopt;
        EditMap edits;
        edits.reserve(object.size());
        for (const auto& [id, value] : object.items()) {
            if (!value.is_object())
                return std::nullopt;
            try {
                edits.emplace(id, PhotoEdit::fromJson(value));
            } catch (const std::exception&) {
                return std::nullopt;
            }
        }
        return edits;
    }

    struct CatalogFile {
        int64_t version = currentVersion;
        EditMap edits;
        std::unordered_set<std::string> hiddenPhotoIDs;
    };

    // Whether the document claims to be the versioned form. Such a document is never read as a
    // bare map: photo ids are absolute paths, and reading "edits" as a photo would drop every
    // edit inside it on the next save.
    bool claimsCurrentForm(const json& document)
    {
        return document.contains("version") || document.contains("edits")
            || document.contains("hiddenPhotoIDs");
    }

    std::optional<CatalogFile> decodeCurrentForm(const json& document)
    {
        CatalogFile file;
        auto version = document.find("version");
        if (version == document.end())
            return std::nullopt;
        auto versionNumber = jsontext::integer(*version);
        if (!versionNumber)
            return std::nullopt;
        file.version = *versionNumber;

        auto edits = document.find("edits");
        if (edits == document.end())
            return std::nullopt;
        auto decodedEdits = decodeEdits(*edits);
        if (!decodedEdits)
            return std::nullopt;
        file.edits = std::move(*decodedEdits);

        auto hidden = document.find("hiddenPhotoIDs");
        if (hidden != document.end() && !hidden->is_null()) {
            if (!hidden->is_array())
                return std::nullopt;
            for (const auto& id : *hidden) {
                if (!id.is_string())
                    return std::nullopt;
                file.hiddenPhotoIDs.insert(id.get<std::string>());
            }
        }
        return file;
    }

    // Files before version 2 stored highlights with the opposite sign.
    void migrateHighlightSigns(EditMap& edits)
    {
        for (auto& [id, edit] : edits)
            edit.highlights = edit.highlights == 0 ? 0.0 : -edit.highlights; // no "-0.0" in files
    }

} // namespace

CatalogStore::CatalogStore(std::optional<std::string> fileURL)
{
    if (fileURL) {
        m_fileURL = std::move(*fileURL);
        return;
    }
    auto file = AppIdentity::supportFilePath(catalogFileName);
    if (!file)
        return;
    m_fileURL = std::move(*file);
    if (auto dataHome = xdg::dataHome()) {
        std::string legacy = joined(joined(*dataHome, legacySupportDirectoryName), catalogFileName);
        if (files::standardizedPath(legacy) != files::standardizedPath(m_fileURL))
            adoptLegacyCatalog(legacy, m_fileURL);
    }
}

bool CatalogStore::adoptLegacyCatalog(const std::string& legacyFileURL, const std::string& fileURL)
{
    try {
        if (files::exists(fileURL) || !files::isRegularFile(legacyFileURL))
            return false;
        auto bytes = files::readFileIfExists(legacyFileURL, maxCatalogBytes);
        if (!bytes)
            return false;
        // Exclusive: a catalog that appeared meanwhile is never replaced.
        files::writeFileExclusively(fileURL, *bytes);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void CatalogStore::setAsideUnreadableFile()
{
    try {
        m_unreadableFileKeptAt = files::setAside(m_fileURL);
        m_unreadableFileInPlace = false;
    } catch (const std::exception&) {
        m_unreadableFileKeptAt = m_fileURL;
        m_unreadableFileInPlace = true;
    }
}

CatalogSnapshot CatalogStore::loadSnapshot()
{
    m_unreadableFileKeptAt.reset();
    if (m_fileURL.empty())
        return {};
    files::removeAbandonedTemporaries(m_fileURL);

    std::optional<std::string> bytes;
    try {
        bytes = files::readFileIfExists(m_fileURL, maxCatalogBytes);
    } catch (const std::exception&) {
        // Unreadable now (permissions, I/O error, a folder or pipe under the name) is not proof
        // of junk, but moving it aside keeps every byte; when even that fails the file stays and
        // saves refuse to replace it.
        setAsideUnreadableFile();
        return {};
    }
    m_unreadableFileInPlace = false;
    if (!bytes)
        return {};
    if (bytes->empty())
        return {}; // nothing to protect

    auto document = jsontext::parse(*bytes, catalogLimits);
    if (!document || !document->is_object()) {
        setAsideUnreadableFile();
        return {};
    }

    if (claimsCurrentForm(*document)) {
        auto file = decodeCurrentForm(*document);
        if (!file) {
            setAsideUnreadableFile();
            return {};
        }
        CatalogSnapshot snapshot { std::move(file->edits), std::move(file->hiddenPhotoIDs) };
        if (file->version > 1)
            return snapshot;
        migrateHighlightSigns(snapshot.edits);
        try {
            saveSnapshot(snapshot);
        } catch (const std::exception&) {
            // The unchanged file is converted again at the next load.
        }
        return snapshot;
    }

    auto edits = decodeEdits(*document);
    if (!edits) {
        setAsideUnreadableFile();
        return {};
    }
    CatalogSnapshot snapshot { std::move(*edits), {} };
    migrateHighlightSigns(snapshot.edits);
    try {
        saveSnapshot(snapshot);
    } catch (const std::exception&) {
    }
    return snapshot;
}

void CatalogStore::saveSnapshot(const CatalogSnapshot& snapshot)
{
    EncodedEdits encoded;
    saveSnapshot(snapshot, encoded);
}

void CatalogStore::saveSnapshot(const CatalogSnapshot& snapshot, EncodedEdits& encoded)
{
    if (m_fileURL.empty())
        throw FileError("There is no folder for the catalog: $HOME is not set.");

    // The text is what jsontext::dump gives for the whole document at indent 2 (sorted keys),
    // put together from one encoded text per edit: encoding every edit again would cost a large
    // catalog most of its save time.
    std::vector<const std::pair<const std::string, PhotoEdit>*> edits;
    edits.reserve(snapshot.edits.size());
    for (const auto& entry : snapshot.edits) {
        if (entry.second.hasAnyChange())
            edits.push_back(&entry);
    }
    std::sort(edits.begin(), edits.end(),
        [](const auto* a, const auto* b) { return a->first < b->first; });
    std::vector<std::string> hidden(snapshot.hiddenPhotoIDs.begin(), snapshot.hiddenPhotoIDs.end());
    std::sort(hidden.begin(), hidden.end()); // bytewise, which is code-point order for UTF-8

    std::size_t size = 64;
    for (const auto* entry : edits) {
        auto known = encoded.find(entry->first);
        if (known == encoded.end()) {
            // {"ID": {…}} at indent 2, without its braces, moved in by one level.
            json member = json::object();
            member[entry->first] = entry->second.toJson();
            const std::string whole = jsontext::dump(member, 2);
            std::string text = "  ";
            for (std::size_t i = 2; i + 2 < whole.size(); ++i) {
                text += whole[i];
                if (whole[i] == '\n')
                    text += "  ";
            }
            known = encoded.emplace(entry->first, std::move(text)).first;
        }
        size += known->second.size() + 2;
    }
    std::string text;
    text.reserve(size);
    text += "{\n  \"edits\": ";
    if (edits.empty()) {
        text += "{}";
    } else {
        text += "{\n";
        for (std::size_t i = 0; i < edits.size(); ++i) {
            if (i)
                text += ",\n";
            text += encoded.at(edits[i]->first);
        }
        text += "\n  }";
    }
    text += ",\n  \"hiddenPhotoIDs\": ";
    if (hidden.empty()) {
        text += "[]";
    } else {
        text += "[\n";
        for (std::size_t i = 0; i < hidden.size(); ++i) {
            if (i)
                text += ",\n";
            text += "    " + jsontext::dump(json(hidden[i]), -1);
        }
        text += "\n  ]";
    }
    text += ",\n  \"version\": " + std::to_string(currentVersion) + "\n}";

    if (m_unreadableFileInPlace) {
        try {
            files::setAside(m_fileURL);
            m_unreadableFileInPlace = false;
        } catch (const std::exception& error) {
            throw FileError("The catalog “" + m_fileURL
                + "” could not be read and could not be moved aside, so it was not replaced: "
                + error.what());
        }
    }
    files::writeFileAtomically(m_fileURL, text);
}

} // namespace norvane
