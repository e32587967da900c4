/*
 * Implements the lookups and edits on the ordered list of folders. The edits find their target by
 * id with folderWithID or locatePreset, work out a free name and only then change a vector, so a
 * refused edit returns before anything is touched. When an id occurs twice, the first match in
 * library order is used. Pointers handed out point into the vectors and hold only until the
 * library is next changed.
 */
#include "presets/PresetLibrary.h"

#include "l10n/L10n.h"
#include "model/JsonFields.h"
#include "platform/UnicodeText.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <unordered_set>
#include <utility>

namespace norvane {

namespace {

    std::string trimmed(std::string_view name)
    {
        return unicodetext::trimmingWhitespaceAndNewlines(name);
    }

    /// name when free, else "name 2", "name 3", …
    std::string uniqueName(const std::string& name, const std::vector<std::string>& takenNames)
    {
        // The taken names are kept in NFC, so an accented letter typed as one code point or as
        // letter plus accent counts as the same name. The name returned keeps the spelling it came
        // with.
        std::unordered_set<std::string> taken;
        for (const std::string& existing : takenNames)
            taken.insert(unicodetext::nfc(existing));
        if (!taken.contains(unicodetext::nfc(name)))
            return name;
        // With "Warm" and "Warm 2" taken, n = 2 is refused and "Warm 3" is returned. The loop ends
        // because the set is finite.
        for (int64_t n = 2;; ++n) {
            std::string candidate = name + " " + std::to_string(n);
            if (!taken.contains(unicodetext::nfc(candidate)))
                return candidate;
        }
    }

    /// The folder of the id in `folders`, const or not; null when none.
    template <typename Folders> auto* folderWithID(Folders& folders, const Uuid& id)
    {
        // `Folders` may be const, and the returned pointer is then const as well, so one function
        // serves both the lookups and the edits.
        auto found = std::find_if(folders.begin(), folders.end(),
            [&id](const PresetFolder& folder) { return folder.id == id; });
        return found == folders.end() ? nullptr : &*found;
    }

    /// The first folder, in library order, holding the preset, and the preset's position.
    std::optional<std::pair<std::size_t, std::size_t>> locatePreset(
        const std::vector<PresetFolder>& folders, const Uuid& presetID)
    {
        // Returns positions rather than a pointer, so that callers can insert at the place or
        // reach the folder around it.
        for (std::size_t f = 0; f < folders.size(); ++f) {
            const std::vector<PhotoPreset>& presets = folders[f].presets;
            for (std::size_t p = 0; p < presets.size(); ++p) {
                if (presets[p].id == presetID)
                    return std::pair { f, p };
            }
        }
        return std::nullopt;
    }

} // namespace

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

const PresetFolder* PresetLibrary::folder(const Uuid& folderID) const
{
    return folderWithID(folders, folderID);
}

const PresetFolder* PresetLibrary::folderOfPreset(const Uuid& presetID) const
{
    const auto location = locatePreset(folders, presetID);
    return location ? &folders[location->first] : nullptr;
}

// Searches every folder, so the caller need not know which one holds the preset.
const PhotoPreset* PresetLibrary::preset(const Uuid& presetID) const
{
    const auto location = locatePreset(folders, presetID);
    return location ? &folders[location->first].presets[location->second] : nullptr;
}

std::string PresetLibrary::uniquePresetName(
    const std::string& name, const Uuid& folderID, const std::optional<Uuid>& excluding) const
{
    const PresetFolder* target = folder(folderID);
    if (!target)
        return name;
    // A preset with the excluded id does not block its own name, so renaming "Warm" to "Warm"
    // leaves it as it is and does not give "Warm 2".
    std::vector<std::string> taken;
    for (const PhotoPreset& preset : target->presets) {
        if (!excluding || preset.id != *excluding)
            taken.push_back(preset.name);
    }
    return uniqueName(name, taken);
}

std::optional<Uuid> PresetLibrary::createFolder(std::string_view typedName)
{
    const std::string name = trimmed(typedName);
    if (name.empty())
        return std::nullopt;
    std::vector<std::string> taken;
    for (const PresetFolder& folder : folders)
        taken.push_back(folder.name);
    // Reached only with a name that is not empty; a refused name leaves no folder behind.
    const Uuid id = Uuid::random();
    folders.push_back(PresetFolder(id, uniqueName(name, taken), {}));
    return id;
}

std::optional<Uuid> PresetLibrary::savePreset(
    std::string_view typedName, Uuid folderID, const PhotoEdit& look, Date now)
{
    const std::string name = trimmed(typedName);
    PresetFolder* target = folderWithID(folders, folderID);
    if (name.empty() || !target)
        return std::nullopt;
    // Compared in NFC, as uniqueName does, so both agree on when a name is already there.
    const std::string key = unicodetext::nfc(name);
    auto existing = std::find_if(target->presets.begin(), target->presets.end(),
        [&key](const PhotoPreset& preset) { return unicodetext::nfc(preset.name) == key; });
    if (existing != target->presets.end()) {
        // The stored name is kept too, even if the typed one spells it with other code points.
        existing->edit = look.presetSnapshot();
        existing->createdAt = now;
        return existing->id;
    }
    const Uuid id = Uuid::random();
    target->presets.push_back(PhotoPreset(id, name, look.presetSnapshot(), now));
    return id;
}

std::optional<Uuid> PresetLibrary::addPreset(
    std::string_view typedName, Uuid folderID, const PhotoEdit& look, Date now)
{
    PresetFolder* target = folderWithID(folders, folderID);
    if (!target)
        return std::nullopt;
    std::string name = trimmed(typedName);
    if (name.empty())
        name = L10n::t("未命名预设");
    // The target pointer stays valid across this call, which only reads the library; the push_back
    // below is the first change.
    name = uniquePresetName(name, folderID);
    const Uuid id = Uuid::random();
    target->presets.push_back(PhotoPreset(id, std::move(name), look.presetSnapshot(), now));
    return id;
}

std::optional<Uuid> PresetLibrary::duplicatePreset(Uuid presetID, Date now)
{
    const auto location = locatePreset(folders, presetID);
    if (!location)
        return std::nullopt;
    const auto [f, p] = *location;
    PresetFolder& target = folders[f];
    // A copy: the insertion below may move the source.
    const PhotoPreset source = target.presets[p];
    // Worked out before the insertion, while `target` still lists only the old names. If the
    // pattern is shown untranslated, copying "Warm" gives "Warm 副本", and copying "Warm" again
    // gives "Warm 副本 2".
    std::string name = uniquePresetName(L10n::format("%@ 副本", { source.name }), target.id);
    const Uuid id = Uuid::random();
    // The place is p + 1: a copy of the preset at 0 goes to 1 and the later ones move back by one.
    target.presets.insert(target.presets.begin() + static_cast<std::ptrdiff_t>(p) + 1,
        PhotoPreset(id, std::move(name), source.edit.presetSnapshot(), now));
    return id;
}

bool PresetLibrary::renamePreset(Uuid presetID, std::string_view typedName)
{
    const std::string name = trimmed(typedName);
    if (name.empty())
        return false;
    const auto location = locatePreset(folders, presetID);
    if (!location)
        return false;
    const auto [f, p] = *location;
    // Passing the preset's own id keeps its present name out of the taken ones.
    folders[f].presets[p].name = uniquePresetName(name, folders[f].id, presetID);
    return true;
}

bool PresetLibrary::deletePreset(Uuid presetID)
{
    const auto location = locatePreset(folders, presetID);
    if (!location)
        return false;
    // Removes every preset of that id in this folder, but none in later folders. The id is a
    // by-value parameter for a reason: a reference to an id inside the vector would change while
    // erase_if moves elements over it.
    std::erase_if(folders[location->first].presets,
        [&presetID](const PhotoPreset& preset) { return preset.id == presetID; });
    return true;
}

bool PresetLibrary::deleteFolder(Uuid folderID)
{
    // The first folder of the id only, as every other edit finds it: a merged file may hold two.
    auto found = std::find_if(folders.begin(), folders.end(),
        [&folderID](const PresetFolder& folder) { return folder.id == folderID; });
    if (found == folders.end())
        return false;
    folders.erase(found);
    return true;
}

} // namespace norvane
