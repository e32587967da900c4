/*
 * Converts a folder and its presets to and from JSON and hashes them. Each preset is handed to
 * PhotoPreset's own functions in list order, so display order survives a round trip, and an
 * exception from one preset fails the whole folder.
 */
#include "presets/PresetFolder.h"

#include "model/HashCombine.h"
#include "model/JsonFields.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvane {

PresetFolder::PresetFolder(
    Uuid folderId, std::string folderName, std::vector<PhotoPreset> folderPresets)
    : id(folderId)
    , name(std::move(folderName))
    , presets(std::move(folderPresets))
{
}

nlohmann::json PresetFolder::toJson() const
{
    // Starts as an explicit array because a default nlohmann value is null, and an empty folder
    // would then be written as null instead of [].
    nlohmann::json list = nlohmann::json::array();
    for (const PhotoPreset& preset : presets)
        list.push_back(preset.toJson());
    return nlohmann::json {
        { "id", id.uuidString() },
        { "name", name },
        { "presets", std::move(list) },
    };
}

PresetFolder PresetFolder::fromJson(const nlohmann::json& json)
{
    using namespace jsonfields;
    constexpr std::string_view record = "preset folder";
    PresetFolder folder;
    folder.id = requireUuid(json, "id", record);
    folder.name = requireString(json, "name", record);
    for (const nlohmann::json& preset : requireArray(json, "presets", record))
        folder.presets.push_back(PhotoPreset::fromJson(preset));
    return folder;
}

} // namespace norvane

std::size_t std::hash<norvane::PresetFolder>::operator()(
    const norvane::PresetFolder& folder) const noexcept
{
    using namespace norvane::hashing;
    std::size_t seed = 0;
    combine(seed, std::hash<norvane::Uuid> {}(folder.id));
    combine(seed, std::hash<std::string> {}(folder.name));
    // The count goes in before the presets, whose hashes then follow in order, so lists of
    // different length already differ here.
    combine(seed, folder.presets.size());
    for (const norvane::PhotoPreset& preset : folder.presets)
        combine(seed, std::hash<norvane::PhotoPreset> {}(preset));
    return seed;
}
