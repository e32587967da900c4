/*
 * Edits the preset library and applies presets to photos. Each change is made on a copy of
 * m_presetLibrary; if the copy accepts it, the copy replaces the library, the preferred folder may
 * follow, and the result is written to the store. A refused change is dropped with its copy, so
 * nothing is announced or saved. A successful return speaks for the library in memory, since a
 * failed write only raises an alert.
 */
#include "AppModel.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"

#include <unordered_set>

namespace norvane {

// The library is replaced first, so whoever hears of the new preferred folder can already find it
// there. Without a folder id the preference stays as it is; nullopt does not clear it.
void AppModel::setPresetLibrary(PresetLibrary library, std::optional<Uuid> preferredFolderID)
{
    assign(m_presetLibrary, std::move(library), &AppModel::presetLibraryChanged);
    if (preferredFolderID)
        setPreferredPresetFolderID(preferredFolderID);
    persistPresets();
}

void AppModel::persistPresets()
{
    try {
        m_presetStore.save(m_presetLibrary);
    } catch (const std::exception& error) {
        // The library in memory keeps the change; the file stays as last written.
        setAlert(AppAlert(L10n::t("预设保存失败"), errorMessage(error)));
    }
}

// Each edit works on a copy of the library and publishes it whole, so a caller's id that lives in
// the library is only read before the library is replaced.

std::optional<Uuid> AppModel::createPresetFolder(const std::string& name)
{
    PresetLibrary library = m_presetLibrary;
    const std::optional<Uuid> id = library.createFolder(name);
    // A refused name leaves id empty: no signal, no write, and the caller gets nullopt.
    if (id)
        setPresetLibrary(std::move(library), id);
    return id;
}

bool AppModel::savePreset(const std::string& name, const Uuid& folderID, const std::string& photoID)
{
    if (!isListed(photoID))
        return false;
    PresetLibrary library = m_presetLibrary;
    // Copied because folderID may refer to an id inside the library that setPresetLibrary
    // replaces.
    const Uuid folder = folderID;
    if (!library.savePreset(name, folder, edit(photoID), m_runtime->now()))
        return false;
    setPresetLibrary(std::move(library), folder);
    return true;
}

// Tries the given folder, then the preferred one, then the first, and creates one if there is
// none. The last two steps also change the preference. With folders A and B, a deleted folder's id
// and no preference, it returns A and makes A preferred. The result is empty only if creating a
// folder fails.
std::optional<Uuid> AppModel::resolvedPresetFolderID(const std::optional<Uuid>& folderID)
{
    if (folderID && m_presetLibrary.folder(*folderID))
        return folderID;
    if (m_preferredPresetFolderID && m_presetLibrary.folder(*m_preferredPresetFolderID))
        return m_preferredPresetFolderID;
    if (!m_presetLibrary.folders.empty()) {
        setPreferredPresetFolderID(m_presetLibrary.folders.front().id);
        return m_presetLibrary.folders.front().id;
    }
    return createPresetFolder(L10n::t("我的预设"));
}

bool AppModel::addImportedPreset(
    const std::string& name, const PhotoEdit& edit, const std::optional<Uuid>& folderID)
{
    const std::optional<Uuid> target = resolvedPresetFolderID(folderID);
    if (!target)
        return false;
    // Copied only after the target is resolved: that step may have created and published a folder,
    // which an earlier copy would lack and then overwrite.
    PresetLibrary library = m_presetLibrary;
    if (!library.addPreset(name, *target, edit, m_runtime->now()))
        return false;
    setPresetLibrary(std::move(library), target);
    return true;
}

bool AppModel::duplicatePreset(const Uuid& presetID)
{
    PresetLibrary library = m_presetLibrary;
    const std::optional<Uuid> copy = library.duplicatePreset(presetID, m_runtime->now());
    if (!copy)
        return false;
    // Looked up in the changed copy, as the published library does not hold the duplicate yet, and
    // taken by value because the copy is moved away next.
    const Uuid folderID = library.folderOfPreset(*copy)->id;
    setPresetLibrary(std::move(library), folderID);
    return true;
}

bool AppModel::renamePreset(const Uuid& presetID, const std::string& name)
{
    PresetLibrary library = m_presetLibrary;
    if (!library.renamePreset(presetID, name))
        return false;
    // The rename just succeeded, so the preset is in this copy and has a folder.
    const Uuid folderID = library.folderOfPreset(presetID)->id;
    setPresetLibrary(std::move(library), folderID);
    return true;
}

bool AppModel::deletePreset(const Uuid& presetID)
{
    PresetLibrary library = m_presetLibrary;
    if (!library.deletePreset(presetID))
        return false;
    // No folder is passed, so deleting a preset leaves the preferred folder alone.
    setPresetLibrary(std::move(library));
    return true;
}

bool AppModel::deletePresetFolder(const Uuid& folderIDArgument)
{
    // A copy: it is compared with the preferred folder after the library is replaced.
    const Uuid folderID = folderIDArgument;
    PresetLibrary library = m_presetLibrary;
    if (!library.deleteFolder(folderID))
        return false;
    // Does the steps of setPresetLibrary itself, because the new preference depends on which
    // folders remain.
    assign(m_presetLibrary, std::move(library), &AppModel::presetLibraryChanged);
    // With folders A and B and A preferred, deleting A makes B preferred; deleting B as well
    // leaves no preference. Deleting a folder that is not preferred changes nothing here.
    if (m_preferredPresetFolderID == folderID) {
        setPreferredPresetFolderID(m_presetLibrary.folders.empty()
                ? std::nullopt
                : std::optional<Uuid>(m_presetLibrary.folders.front().id));
    }
    persistPresets();
    return true;
}

void AppModel::requestPresetSaveForCurrentPhoto()
{
    if (!m_selectedPhotoID)
        return;
    // The prompt carries the photo's id, so it stays tied to this photo if the selection moves on.
    setPresetPrompt(PresetPrompt(PresetPrompt::Save { *m_selectedPhotoID, L10n::t("未命名预设") }));
}

void AppModel::requestRenamePreset(const Uuid& presetID)
{
    // An unknown id opens no prompt.
    if (const PhotoPreset* preset = m_presetLibrary.preset(presetID))
        setPresetPrompt(PresetPrompt(PresetPrompt::Rename { presetID, preset->name }));
}

void AppModel::applyPreset(const PhotoPreset& preset)
{
    const std::unordered_set<std::string> targets = effectiveSelectionIDs();
    if (targets.empty())
        return;
    // A copy: the caller's preset may live in the library.
    const PhotoEdit look = preset.edit;
    // A preset that is not in the library is still applied; it just moves no preference.
    if (const PresetFolder* folder = m_presetLibrary.folderOfPreset(preset.id))
        setPreferredPresetFolderID(folder->id);

    // Each target keeps its crop and status.
    applyToEdits(targets, [&look](PhotoEdit& edit) { edit.copyLightAndColor(look); });
}

} // namespace norvane
