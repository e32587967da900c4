/*
 * Turns the list of opened folders into JSON text and back, and hashes a single entry. Writing and
 * reading share the same four key names, so a key renamed on one side only makes decodeList() skip
 * the entries written under the other name. Reading is strict about the outer array but judges
 * each entry on its own.
 */
#include "RecentFolder.h"

#include "model/HashCombine.h"
#include "store/JsonText.h"

#include <cmath>

namespace norvane {

std::string RecentFolder::encodeList(const std::vector<RecentFolder>& folders)
{
    // Starts as an explicit array: a default-constructed json is null, so an empty list would be
    // written as a text that decodeList() refuses instead of "[]".
    nlohmann::json array = nlohmann::json::array();
    for (const RecentFolder& folder : folders) {
        array.push_back({
            { "path", folder.path },
            { "name", folder.name },
            { "photoCount", folder.photoCount },
            { "lastOpenedAt", folder.lastOpenedAt.timeIntervalSinceReferenceDate },
        });
    }
    return jsontext::dump(array, -1);
}

std::optional<std::vector<RecentFolder>> RecentFolder::decodeList(std::string_view json)
{
    std::optional<nlohmann::json> document = jsontext::parse(json);
    if (!document || !document->is_array())
        return std::nullopt;
    std::vector<RecentFolder> folders;
    folders.reserve(document->size());
    for (const nlohmann::json& entry : *document) {
        // A bad entry is skipped alone: dropping the whole list would lose the lightbox's
        // history at the next save.
        if (!entry.is_object())
            continue;
        auto path = entry.find("path");
        auto name = entry.find("name");
        auto count = entry.find("photoCount");
        auto date = entry.find("lastOpenedAt");
        if (path == entry.end() || !path->is_string() || name == entry.end() || !name->is_string()
            || count == entry.end() || date == entry.end() || !date->is_number())
            continue;
        // The count's type is checked here rather than with the others above: a value that yields
        // no integer skips the entry.
        std::optional<int64_t> photoCount = jsontext::integer(*count);
        double seconds = date->get<double>();
        if (!photoCount || !std::isfinite(seconds))
            continue;
        folders.push_back(RecentFolder {
            path->get<std::string>(), name->get<std::string>(), *photoCount, Date { seconds } });
    }
    return folders;
}

} // namespace norvane

std::size_t std::hash<norvane::RecentFolder>::operator()(
    const norvane::RecentFolder& folder) const noexcept
{
    // Mixes in all four fields that operator== compares, so equal entries hash alike. The path
    // alone is not the key: the same folder with another photo count is a different element.
    std::size_t seed = std::hash<std::string>()(folder.path);
    norvane::hashing::combine(seed, std::hash<std::string>()(folder.name));
    norvane::hashing::combine(seed, std::hash<int64_t>()(folder.photoCount));
    norvane::hashing::combine(
        seed, norvane::hashing::hashDouble(folder.lastOpenedAt.timeIntervalSinceReferenceDate));
    return seed;
}
