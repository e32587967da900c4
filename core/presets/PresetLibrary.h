#pragma once

#include "presets/PresetFolder.h"

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace norvane {

/// Every preset folder in display order; the empty library has none. Plain value; any thread.
struct PresetLibrary {
    std::vector<PresetFolder> folders;

    PresetLibrary() = default;
    explicit PresetLibrary(std::vector<PresetFolder> presetFolders);

    bool operator==(const PresetLibrary&) const = default;

    /// The top object {"folders": [...]}. Throws EncodeError.
    nlohmann::json toJson() const;
    /// "folders" required; any fault anywhere fails the whole library. Throws DecodeError.
    static PresetLibrary fromJson(const nlohmann::json& json);
};

} // namespace norvane
