#pragma once

/// The settings keys of the application model.
namespace norvane::settingskeys {

inline constexpr const char* language = "Norvane.language";
inline constexpr const char* appearance = "Norvane.appearance";
inline constexpr const char* reopenLastFolder = "Norvane.reopenLastFolder";
inline constexpr const char* exportFormat = "Norvane.exportFormat";
inline constexpr const char* exportTier = "Norvane.exportTier.v015";
inline constexpr const char* lastFolder = "Norvane.lastFolder";
inline constexpr const char* recentFolders = "Norvane.recentFolders";
inline constexpr const char* extraPhotos = "Norvane.extraPhotos";
/// Written by the folder chooser after each confirmed choice; the model only reads it.
inline constexpr const char* lastChooserDirectory = "NSNavLastRootDirectory";
inline constexpr const char* editorLibraryFraction = "Norvane.editorLibraryFraction";
inline constexpr const char* editorBottomPanelHeight = "Norvane.editorBottomPanelHeight";
inline constexpr const char* editorControlsFraction = "Norvane.editorControlsFraction";

} // namespace norvane::settingskeys
