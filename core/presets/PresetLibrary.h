#pragma once

#include "presets/PresetFolder.h"

#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane {

/// Every preset folder in display order; the empty library has none. Plain value; any thread.
///
/// The edits below change the library in place and tell what they did; a refused edit leaves it
/// as it was. Typed names are trimmed of white space and line breaks by the Unicode rules, and a
/// name that stays empty is refused. Names are told apart as the user sees them: canonically
/// equivalent spellings are one name, while case matters. Every preset stored gets the preset
/// form of its edit (neutral crop, status undecided). Ids may be taken from the library itself.
struct PresetLibrary {
    std::vector<PresetFolder> folders;

    PresetLibrary() = default;
    explicit PresetLibrary(std::vector<PresetFolder> presetFolders);

    bool operator==(const PresetLibrary&) const = default;

    /// The top object {"folders": [...]}. Throws EncodeError.
    nlohmann::json toJson() const;
    /// "folders" required; any fault anywhere fails the whole library. Throws DecodeError.
    static PresetLibrary fromJson(const nlohmann::json& json);

    const PresetFolder* folder(const Uuid& folderID) const;
    /// The first folder, in library order, that holds the preset.
    const PresetFolder* folderOfPreset(const Uuid& presetID) const;
    const PhotoPreset* preset(const Uuid& presetID) const;

    /// The name when no preset of the folder but `excluding` has it, else "name 2", "name 3", …;
    /// the name itself for an unknown folder.
    std::string uniquePresetName(const std::string& name, const Uuid& folderID,
        const std::optional<Uuid>& excluding = std::nullopt) const;

    /// A new empty folder at the end, its name made unique among the folders. Its id; nullopt
    /// for an empty name.
    std::optional<Uuid> createFolder(std::string_view name);
    /// Stores the look under the name in the folder: a preset of that name there takes the look
    /// and the date and keeps its id and place, else a new preset goes at the end. The preset's
    /// id; nullopt for an empty name or an unknown folder.
    std::optional<Uuid> savePreset(
        std::string_view name, Uuid folderID, const PhotoEdit& look, Date now);
    /// A new preset at the end of the folder; an empty name becomes "未命名预设", and the name is
    /// made unique in the folder. Its id; nullopt for an unknown folder.
    std::optional<Uuid> addPreset(
        std::string_view name, Uuid folderID, const PhotoEdit& look, Date now);
    /// A copy named "%@ 副本", made unique, right after the preset. The copy's id; nullopt when no
    /// preset has the id.
    std::optional<Uuid> duplicatePreset(Uuid presetID, Date now);
    /// The name is made unique among the preset's siblings (its own name is no conflict). False
    /// for an empty name or an unknown preset.
    bool renamePreset(Uuid presetID, std::string_view name);
    bool deletePreset(Uuid presetID);
    /// Removes the folder with its presets.
    bool deleteFolder(Uuid folderID);
};

} // namespace norvane
