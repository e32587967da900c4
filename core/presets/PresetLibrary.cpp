#include "presets/PresetLibrary.h"

#include "model/JsonFields.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvane {

PresetLibrary::PresetLibrary(std::vector<PresetFolder> presetFolders)
    : folders(std::move(presetFolders))
{
}

nlohmann::json PresetLibrary::toJson() const
{
    nlohmann::json list = nlohmann::json::array();
    for (const PresetFolder& folder : folders)
        list.push_back(folder.toJson());
    return nlohmann::json { { "folders", std::move(list) } };
}

PresetLibrary PresetLibrary::fromJson(const nlohmann::json& json)
{
    PresetLibrary library;
    for (const nlohmann::json& folder : jsonfields::requireArray(json, "folders", "preset library"))
        library.folders.push_back(PresetFolder::fromJson(folder));
    return library;
}

} // namespace norvane
