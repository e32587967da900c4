#pragma once

#include "presets/PhotoPreset.h"

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

namespace norvane {

/// A named folder of presets in display order. Plain value; any thread.
struct PresetFolder {
    Uuid id;
    std::string name;
    std::vector<PhotoPreset> presets;

    PresetFolder() = default;
    PresetFolder(Uuid folderId, std::string folderName, std::vector<PhotoPreset> folderPresets);

    bool operator==(const PresetFolder&) const = default;

    /// Keys "id" (upper case), "name", "presets". Throws EncodeError.
    nlohmann::json toJson() const;
    /// Every key required and type-strict. Throws DecodeError.
    static PresetFolder fromJson(const nlohmann::json& json);
};

} // namespace norvane

template <> struct std::hash<norvane::PresetFolder> {
    std::size_t operator()(const norvane::PresetFolder& folder) const noexcept;
};
