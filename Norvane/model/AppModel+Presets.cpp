#include "AppModel.h"

#include "UnicodeText.h"

#include "l10n/ErrorText.h"
#include "l10n/L10n.h"

#include <algorithm>
#include <unordered_set>

namespace norvane {

namespace {

    std::string trimmed(std::string_view name)
    {
        return unicodetext::trimmingWhitespaceAndNewlines(name);
    }

    /// name when free, else "name 2", "name 3", … Names are told apart as the user sees them:
    /// canonically equivalent spellings are the same name, while case matters.
    std::string uniqueName(const std::string& name, const std::vector<std::string>& takenNames)
    {
        std::unordered_set<std::string> taken;
        for (const std::string& existing : takenNames)
            taken.insert(unicodetext::nfc(existing));
        if (!taken.contains(unicodetext::nfc(name)))
            return name;
        for (int64_t n = 2;; ++n) {
            std::string candidate = name + " " + std::to_string(n);
            if (!taken.contains(unicodetext::nfc(candidate)))
                return candidate;
        }
    }

    PresetFolder* folderWithID(PresetLibrary& library, const Uuid& id)
    {
        for (PresetFolder& folder : library.folders) {
            if (folder.id == id)
                return &folder;
        }
        return nullptr;
    }

    /// The first folder, in library order, holding the preset, and the preset's position.
    std::optional<std::pair<std::size_t, std::size_t>> locatePreset(
        const PresetLibrary& library, const Uuid& presetID)
    {
        for (std::size_t f = 0; f < library.folders.size(); ++f) {
            const std::vector<PhotoPreset>& presets = library.folders[f].presets;
            for (std::size_t p = 0; p < presets.size(); ++p) {
                if (presets[p].id == presetID)
                    return std::pair { f, p };
            }
        }
        return std::nullopt;
    }

} // namespace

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

std::string AppModel::uniquePresetName(
    const std::string& name, const Uuid& folderID, const std::optional<Uuid>& excluding) const
{
    auto folder = std::find_if(m_presetLibrary.folders.begin(), m_presetLibrary.folders.end(),
        [&folderID](const PresetFolder& entry) { return entry.id == folderID; });
    if (folder == m_presetLibrary.folders.end())
        return name;
    std::vector<std::string> taken;
    for (const PhotoPreset& preset : folder->presets) {
        if (!excluding || preset.id != *excluding)
            taken.push_back(preset.name);
    }
    return uniqueName(name, taken);
}

std::optional<Uuid> AppModel::createPresetFolder(const std::string& typedName)
{
    const std::string name = trimmed(typedName);
    if (name.empty())
        return std::nullopt;
    std::vector<std::string> taken;
    for (const PresetFolder& folder : m_presetLibrary.folders)
        taken.push_back(folder.name);
    PresetLibrary library = m_presetLibrary;
    const Uuid id = Uuid::random();
    library.folders.push_back(PresetFolder(id, uniqueName(name, taken), {}));
    setPresetLibrary(std::move(library), id);
    return id;
}

bool AppModel::savePreset(
    const std::string& typedName, const Uuid& folderIDArgument, const std::string& photoID)
{
    // A copy: the caller's id may live in the library that is replaced below.
    const Uuid folderID = folderIDArgument;
    const std::string name = trimmed(typedName);
    if (name.empty() || !isListed(photoID))
        return false;
    PresetLibrary library = m_presetLibrary;
    PresetFolder* folder = folderWithID(library, folderID);
    if (!folder)
        return false;
    const PhotoEdit snapshot = edit(photoID).presetSnapshot();
    const std::string key = unicodetext::nfc(name);
    auto existing = std::find_if(folder->presets.begin(), folder->presets.end(),
        [&key](const PhotoPreset& preset) { return unicodetext::nfc(preset.name) == key; });
    if (existing != folder->presets.end()) {
        // Saving under a taken name replaces that preset's look; its id and place stay.
        existing->edit = snapshot;
        existing->createdAt = m_runtime->now();
    } else {
        folder->presets.push_back(PhotoPreset(Uuid::random(), name, snapshot, m_runtime->now()));
    }
    setPresetLibrary(std::move(library), folderID);
    return true;
}

std::optional<Uuid> AppModel::resolvedPresetFolderID(const std::optional<Uuid>& folderID)
{
    auto exists = [this](const Uuid& id) {
        return std::any_of(m_presetLibrary.folders.begin(), m_presetLibrary.folders.end(),
            [&id](const PresetFolder& folder) { return folder.id == id; });
    };
    if (folderID && exists(*folderID))
        return folderID;
    if (m_preferredPresetFolderID && exists(*m_preferredPresetFolderID))
        return m_preferredPresetFolderID;
    if (!m_presetLibrary.folders.empty()) {
        setPreferredPresetFolderID(m_presetLibrary.folders.front().id);
        return m_presetLibrary.folders.front().id;
    }
    return createPresetFolder(L10n::t("我的预设"));
}

bool AppModel::addImportedPreset(
    const std::string& typedName, const PhotoEdit& edit, const std::optional<Uuid>& folderID)
{
    const std::optional<Uuid> target = resolvedPresetFolderID(folderID);
    if (!target)
        return false;
    PresetLibrary library = m_presetLibrary;
    PresetFolder* folder = folderWithID(library, *target);
    if (!folder)
        return false;
    std::string name = trimmed(typedName);
    if (name.empty())
        name = L10n::t("未命名预设");
    name = uniquePresetName(name, *target, std::nullopt);
    folder->presets.push_back(
        PhotoPreset(Uuid::random(), name, edit.presetSnapshot(), m_runtime->now()));
    setPresetLibrary(std::move(library), target);
    return true;
}

bool AppModel::duplicatePreset(const Uuid& presetID)
{
    const auto location = locatePreset(m_presetLibrary, presetID);
    if (!location)
        return false;
    const auto [f, p] = *location;
    PresetLibrary library = m_presetLibrary;
    PresetFolder& folder = library.folders[f];
    const PhotoPreset source = folder.presets[p];
    const std::string name
        = uniquePresetName(L10n::format("%@ 副本", { source.name }), folder.id, std::nullopt);
    folder.presets.insert(folder.presets.begin() + static_cast<std::ptrdiff_t>(p) + 1,
        PhotoPreset(Uuid::random(), name, source.edit.presetSnapshot(), m_runtime->now()));
    const Uuid folderID = folder.id;
    setPresetLibrary(std::move(library), folderID);
    return true;
}

bool AppModel::renamePreset(const Uuid& presetID, const std::string& typedName)
{
    const std::string name = trimmed(typedName);
    if (name.empty())
        return false;
    const auto location = locatePreset(m_presetLibrary, presetID);
    if (!location)
        return false;
    const auto [f, p] = *location;
    PresetLibrary library = m_presetLibrary;
    PresetFolder& folder = library.folders[f];
    folder.presets[p].name = uniquePresetName(name, folder.id, presetID);
    const Uuid folderID = folder.id;
    setPresetLibrary(std::move(library), folderID);
    return true;
}

bool AppModel::deletePreset(const Uuid& presetID)
{
    const auto location = locatePreset(m_presetLibrary, presetID);
    if (!location)
        return false;
    PresetLibrary library = m_presetLibrary;
    std::erase_if(library.folders[location->first].presets,
        [&presetID](const PhotoPreset& preset) { return preset.id == presetID; });
    setPresetLibrary(std::move(library));
    return true;
}

bool AppModel::deletePresetFolder(const Uuid& folderIDArgument)
{
    // A copy: the caller's id may live in the library that is replaced below.
    const Uuid folderID = folderIDArgument;
    auto folder = std::find_if(m_presetLibrary.folders.begin(), m_presetLibrary.folders.end(),
        [&folderID](const PresetFolder& entry) { return entry.id == folderID; });
    if (folder == m_presetLibrary.folders.end())
        return false;
    PresetLibrary library = m_presetLibrary;
    library.folders.erase(library.folders.begin() + (folder - m_presetLibrary.folders.begin()));
    assign(m_presetLibrary, std::move(library), &AppModel::presetLibraryChanged);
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
    setPresetPrompt(PresetPrompt(PresetPrompt::Save { *m_selectedPhotoID, L10n::t("未命名预设") }));
}

void AppModel::requestRenamePreset(const Uuid& presetID)
{
    const auto location = locatePreset(m_presetLibrary, presetID);
    if (!location)
        return;
    const PhotoPreset& preset = m_presetLibrary.folders[location->first].presets[location->second];
    setPresetPrompt(PresetPrompt(PresetPrompt::Rename { presetID, preset.name }));
}

void AppModel::applyPreset(const PhotoPreset& preset)
{
    const std::unordered_set<std::string> targets = effectiveSelectionIDs();
    if (targets.empty())
        return;
    // A copy: the caller's preset may live in the library.
    const PhotoEdit look = preset.edit;
    if (const auto location = locatePreset(m_presetLibrary, preset.id))
        setPreferredPresetFolderID(m_presetLibrary.folders[location->first].id);

    // Each target keeps its crop and status.
    applyToEdits(targets, [&look](PhotoEdit& edit) { edit.copyLightAndColor(look); });
}

} // namespace norvane
