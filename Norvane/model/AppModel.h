#pragma once

#include "AppAlert.h"
#include "AppAppearance.h"
#include "AppEnvironment.h"
#include "AutoBrightenPhase.h"
#include "DeleteDialogMode.h"
#include "DroppedItem.h"
#include "EditField.h"
#include "EditLedger.h"
#include "ExportPhase.h"
#include "ExportScope.h"
#include "ExportSession.h"
#include "HSLBandComponent.h"
#include "KeyPress.h"
#include "LuminanceAnalysis.h"
#include "PresetPrompt.h"
#include "PreviewRenderer.h"
#include "RecentFolder.h"
#include "SingleShotTimer.h"
#include "TaskLane.h"
#include "UndoStack.h"
#include "ValueBinding.h"

#include "l10n/AppLanguage.h"
#include "metadata/PhotoMetadata.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"
#include "model/PhotoEdit.h"
#include "model/PhotoFilter.h"
#include "model/PhotoItem.h"
#include "platform/Image.h"
#include "presets/PresetLibrary.h"
#include "presets/PresetStore.h"
#include "store/CatalogStore.h"
#include "store/CatalogWriter.h"
#include "store/LuminanceEntry.h"
#include "store/LuminanceStore.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace norvane {

class UserDefaults;

/// The whole state of the application window and every user action on it: the open folder and
/// its photos, the selection, the edits with undo and saving, the settings, the dialogs, and the
/// background work that feeds them. Each published value has its own change signal, so a view
/// redraws only what changed; a step that changes many entries of one value emits its signal
/// once. Background jobs work on copies and hop back to the main thread, where a result is
/// dropped when its activity has started again since.
/// Main thread only: every member is called, and every signal emitted, on the main thread.
class AppModel final : public QObject {
    Q_OBJECT

public:
    static constexpr int64_t recentFolderLimit = 30;
    static constexpr std::size_t pixelCountBatchSize = 50;
    static constexpr std::chrono::milliseconds pixelCountDelay { 1000 };
    static constexpr std::chrono::milliseconds saveDelay { 350 };
    static constexpr std::chrono::milliseconds toastDuration { 1600 };
    static constexpr double changeThreshold = 1e-5;
    static constexpr double offsetResetScale = 1.0001;
    /// Images the luminance analysis decodes at once.
    static constexpr std::size_t analysisConcurrency = LuminanceAnalysis::concurrency;
    /// The longer side of the editor preview.
    static constexpr int previewMaxPixelSize = PreviewRenderer::maxPixelSize;

    /// Loads the stores and the settings, then opens the start folder: the one named by the
    /// arguments, else (when reopening is on) the last one, else the folder chooser's last one.
    explicit AppModel(AppEnvironment environment, QObject* parent = nullptr);
    /// Stops the background work and writes a pending delayed save.
    ~AppModel() override;

    // Open folder and photo list.

    /// The open folder's standardized path.
    const std::optional<std::string>& folderURL() const { return m_folderURL; }
    const std::string& folderName() const { return m_folderName; }
    /// The photos of the open folder in scan order: hidden photos left out, the folder's
    /// remembered extra photos appended.
    const std::vector<PhotoItem>& photos() const { return m_photos; }
    bool isScanningFolder() const { return m_isScanningFolder; }
    const std::unordered_map<std::string, int64_t>& pixelCounts() const { return m_pixelCounts; }
    bool isLightboxOpen() const { return m_isLightboxOpen; }
    /// Most recently opened first, at most recentFolderLimit.
    const std::vector<RecentFolder>& recentFolders() const { return m_recentFolders; }

    // Edits, selection, clipboard, saving.

    /// Every stored edit, across all folders; a photo without an entry has the neutral edit.
    const std::unordered_map<std::string, PhotoEdit>& edits() const { return m_ledger.edits(); }
    const std::optional<std::string>& selectedPhotoID() const { return m_selectedPhotoID; }
    /// The multi-selection; empty means the current photo alone.
    const std::unordered_set<std::string>& selectedPhotoIDs() const { return m_selectedPhotoIDs; }
    PhotoFilter filter() const { return m_filter; }
    const std::optional<PhotoEdit>& copiedEdit() const { return m_copiedEdit; }
    /// Set by a failed catalog save, cleared by the next successful one.
    const std::optional<std::string>& catalogErrorMessage() const { return m_catalogErrorMessage; }

    // Window modes and settings. The settings write their key on every assignment.

    bool isDarkroomMode() const { return m_isDarkroomMode; }
    bool showSettings() const { return m_showSettings; }
    void setShowSettings(bool show);
    /// The settings store; the views keep their own values (pane sizes) there too.
    UserDefaults& defaults() const { return m_defaults; }
    AppLanguage language() const { return m_language; }
    /// Also the language of every text looked up from now on (L10n).
    void setLanguage(AppLanguage language);
    AppAppearance appearance() const { return m_appearance; }
    void setAppearance(AppAppearance appearance);
    bool reopenLastFolderOnLaunch() const { return m_reopenLastFolderOnLaunch; }
    void setReopenLastFolderOnLaunch(bool reopen);
    int64_t layoutResetVersion() const { return m_layoutResetVersion; }
    ExportFormat exportFormat() const { return m_exportFormat; }
    void setExportFormat(ExportFormat format);
    ExportQualityTier exportTier() const { return m_exportTier; }
    void setExportTier(ExportQualityTier tier);

    // Luminance.

    /// Measured average luminance (0…1) of photos of the open folder.
    const std::unordered_map<std::string, double>& luminance() const { return m_luminance; }
    bool isAnalyzingLuminance() const { return m_luminanceAnalysis.progress().isRunning; }
    int64_t analysisDone() const { return m_luminanceAnalysis.progress().done; }
    int64_t analysisTotal() const { return m_luminanceAnalysis.progress().total; }

    /// Measures every photo without a value in the background (two at a time), publishing the
    /// values and the progress in steps of LuminanceAnalysis::batchSize; the cache file is written
    /// when the run ends. Does nothing while analysing or exporting or without photos; a toast when
    /// every photo is measured already.
    void analyzeLuminance();
    /// The photos auto-brighten would change, in list order: measured and dark, not rejected,
    /// no exposure set, a positive suggestion.
    std::vector<PhotoItem> autoBrightenCandidates() const;
    /// Opens the auto-brighten card in its confirm phase with the candidate count, or raises an
    /// alert saying why not.
    void requestAutoBrighten();
    /// Gives every candidate its suggested exposure as one undo step, saves at once, and turns the
    /// card to its done phase with the number brightened.
    void autoBrightenDarkPhotos();

    // Preview of the current photo. A null image means none.

    const Image& previewBaseImage() const { return m_previewRenderer.base(); }
    const Image& previewImage() const { return m_previewImage; }
    /// Display facts of the current photo; none while its preview loads or when unreadable.
    const std::optional<PhotoMetadata>& previewMetadata() const { return m_previewMetadata; }
    double previewZoom() const { return m_previewZoom; }
    void setPreviewZoom(double zoom);
    bool isPreviewLoading() const { return m_isPreviewLoading; }
    /// The current photo's preview with its light and colour but no crop, on which the live crop
    /// editor draws: from the render cache while photo and look are unchanged, else rendered
    /// here and now; the plain base when that render fails; null without a base of the current
    /// photo.
    Image currentCropColorBase();
    /// Steps the zoom 1 → 1.5 → 2 → 1; a zoom below 1 goes back to 1.
    void cyclePreviewZoom();

    // Messages and dialogs.

    const std::optional<std::string>& toastMessage() const { return m_toastMessage; }
    bool showAutoBrightenConfirm() const { return m_showAutoBrightenConfirm; }
    void setShowAutoBrightenConfirm(bool show);
    AutoBrightenPhase autoBrightenPhase() const { return m_autoBrightenPhase; }
    /// The card's done button puts the card back to its confirm phase for the next time.
    void setAutoBrightenPhase(AutoBrightenPhase phase);
    int64_t pendingAutoBrightenCount() const { return m_pendingAutoBrightenCount; }
    bool showDeleteOptions() const { return m_showDeleteOptions; }
    /// The delete dialog's cancel lowers it.
    void setShowDeleteOptions(bool show);
    const std::unordered_set<std::string>& deleteTargetIDs() const { return m_deleteTargetIDs; }
    DeleteDialogMode deleteDialogMode() const { return m_deleteDialogMode; }
    const std::optional<PresetPrompt>& presetPrompt() const { return m_presetPrompt; }
    /// The prompt clears it on cancel and after a successful save or rename.
    void setPresetPrompt(std::optional<PresetPrompt> prompt);
    const std::optional<AppAlert>& alert() const { return m_alert; }
    /// Views raise an alert through it and clear it when it is dismissed.
    void setAlert(std::optional<AppAlert> alert);

    // Export. exportDone(), exportElapsed() and exportETASeconds() are sampled, not announced.

    bool isExporting() const { return m_exportSession.isExporting(); }
    int64_t exportDone() const { return m_exportSession.done(); }
    int64_t exportTotal() const { return m_exportSession.total(); }
    ExportPhase exportPhase() const { return m_exportSession.phase(); }
    bool isExportPaused() const { return m_exportSession.isPaused(); }
    bool isExportCancelling() const { return m_exportSession.isCancelling(); }
    double exportElapsed() const { return m_exportSession.elapsed(); }
    std::optional<double> exportETASeconds() const { return m_exportSession.remainingSeconds(); }
    int64_t exportBytes() const { return m_exportSession.bytes(); }
    const std::optional<std::string>& exportDestination() const
    {
        return m_exportSession.destination();
    }
    const std::string& exportDestinationName() const { return m_exportSession.destinationName(); }
    ExportFormat exportFormatSnapshot() const { return m_exportSession.format(); }
    ExportQualityTier exportTierSnapshot() const { return m_exportSession.tier(); }
    int64_t exportFailureCount() const { return m_exportSession.failureCount(); }
    const std::optional<std::string>& exportFailureMessage() const
    {
        return m_exportSession.failureMessage();
    }
    bool showExportCancelConfirm() const { return m_exportSession.showsCancelConfirm(); }
    bool showExportPanel() const { return m_showExportPanel; }
    /// The export panel's close button lowers it.
    void setShowExportPanel(bool show);
    const std::optional<ExportScope>& exportPanelPreferredScope() const
    {
        return m_exportPanelPreferredScope;
    }

    /// The photos an export of the scope covers, in list order.
    std::vector<PhotoItem> photosForExport(ExportScope scope) const;
    /// The expected size in bytes of exporting the scope so (the export panel shows it).
    int64_t estimatedExportBytes(
        ExportScope scope, ExportFormat format, ExportQualityTier tier) const;
    /// Parallel export workers for a machine: one processor left free, capped by the memory
    /// (2, 4 from 16 GiB, 6 from 24 GiB, 8 from 32 GiB).
    static int exportWorkerCount(int processors, uint64_t memoryBytes);
    /// Shows the export panel, first dismissing a finished export's summary. Does nothing
    /// without photos or while exporting.
    void openExportPanel(std::optional<ExportScope> preferredScope);
    /// Makes sure the photo is selected, then shows the panel on the selection.
    void openExportPanelForPhoto(const std::string& photoID);
    /// Dismisses a finished export's summary; ignored while exporting.
    void closeExportSummary();
    /// Closes the panel, asks for a destination and exports the scope's photos there in the
    /// background, with the format and tier of this moment. An empty scope only raises an alert.
    void beginExport(ExportScope scope);
    /// Workers stop before their next photo; the clock stands still.
    void pauseExport();
    void resumeExport();
    /// Pauses a running export and shows the cancel confirmation.
    void requestCancelExport();
    /// The confirmation's continue: hides it and resumes the export if it was running when asked.
    void declineCancelExport();
    /// Cancels: photos in progress finish, no new one starts; the end sets the phase cancelled.
    void confirmCancelExport();
    /// Opens the last export's folder in the file manager; when none can be reached, an alert
    /// names the folder.
    void revealExportDestination();

    // Presets.

    /// The window system's services, for the views' own choosers and questions.
    PlatformServices& platform() const { return *m_platform; }

    const PresetLibrary& presetLibrary() const { return m_presetLibrary; }
    const std::optional<Uuid>& preferredPresetFolderID() const { return m_preferredPresetFolderID; }
    void setPreferredPresetFolderID(std::optional<Uuid> folderID);

    // Every change of the library below writes the whole library at once; a failed write raises
    // the alert "预设保存失败" and the change stays in memory. Typed names are trimmed of white
    // space and line breaks; names that stay empty are refused.

    /// A new empty folder at the end, its name made unique among the folders; it becomes the
    /// preferred folder. nullopt for an empty name.
    std::optional<Uuid> createPresetFolder(const std::string& name);
    /// Saves the photo's light and colour as a preset of the folder; a preset of the same name
    /// there is overwritten (its id and place kept). False for an empty name, an unlisted photo
    /// or an unknown folder.
    bool savePreset(const std::string& name, const Uuid& folderID, const std::string& photoID);
    /// Adds a preset read from a file to the folder, else the preferred one, else the first, else
    /// a new "我的预设"; an empty name becomes "未命名预设", made unique in the folder.
    bool addImportedPreset(
        const std::string& name, const PhotoEdit& edit, const std::optional<Uuid>& folderID);
    /// A copy named "%@ 副本" right after the preset. False when no preset has the id.
    bool duplicatePreset(const Uuid& presetID);
    /// The name is made unique among the preset's siblings (its own name is no conflict).
    bool renamePreset(const Uuid& presetID, const std::string& name);
    bool deletePreset(const Uuid& presetID);
    /// Removes a folder with its presets; the preferred folder moves to the first remaining one.
    bool deletePresetFolder(const Uuid& folderID);
    /// Opens the name prompt to save the current photo's settings.
    void requestPresetSaveForCurrentPhoto();
    /// Opens the name prompt to rename a preset.
    void requestRenamePreset(const Uuid& presetID);
    /// Copies the preset's sliders and mixer onto the effective selection (crop and status
    /// kept), as one undo step, saved at once.
    void applyPreset(const PhotoPreset& preset);

    // Messages and saving.

    /// Shows a transient message for toastDuration; a newer message restarts the period.
    void showToast(const std::string& message);
    /// Saves the catalog (edits and hidden photos) now: the state is copied here and written on
    /// the saving lane, where a newer save replaces one that has not started. The result comes
    /// back to the main thread: a failure goes to catalogErrorMessage(), a success clears it.
    /// Leaves a pending delayed save pending.
    void saveNow();
    /// Writes a pending delayed save at once and returns when every save is on disk. The
    /// application calls it when it is about to quit, so that the last moments of work are not
    /// lost.
    void flushPendingSave();

    // Folders and the lightbox.

    /// Opens a folder: stops the previous folder's work, saves, resets the window state and
    /// scans the folder in the background. A path that is no folder only raises an alert.
    void loadFolder(const std::string& folder);
    /// Lets the user choose a folder, then opens it. Does nothing while exporting.
    void openFolderPanel();
    /// Opens a lightbox entry, or forgets it with an alert when the folder is gone.
    void openRecentFolder(const RecentFolder& folder);
    /// Forgets a lightbox entry (the folder on disk is untouched).
    void deleteRecentFolder(const RecentFolder& folder);
    void toggleLightbox();
    void toggleDarkroom();
    /// Stores the editor's default pane sizes and raises layoutResetVersion().
    void resetPaneLayout();
    /// Writes recentFolders() to the settings.
    void saveRecentFolders();

    // Drops.

    /// Items dropped on the lightbox (forLightbox: a folder opens) or on the culling page
    /// (photos join the open folder's list, all or none, and are remembered for it). Returns at
    /// once; the drop is checked and carried out in a later main-thread step, and a refusal is
    /// one alert.
    void handleDrop(std::vector<DroppedItem> items, bool forLightbox);
    /// The standardized path of the file a dropped item names; nullopt when it names none (an
    /// empty text, a web link, a broken "file://" URL, bytes that are not UTF-8).
    static std::optional<std::string> fileURL(const DroppedItem& item);

    // Selection and culling.

    /// The stored edit, or the neutral edit.
    PhotoEdit edit(const std::string& photoID) const;
    /// How many photos of the folder pass a filter.
    int64_t count(PhotoFilter filter) const;
    /// Whether any photo of the folder passes a filter; stops at the first.
    bool hasAny(PhotoFilter filter) const;
    std::optional<PhotoItem> selectedPhoto() const;
    /// 1-based position of the current photo in photos(); 0 when there is none.
    int64_t selectedPhotoIndex() const;
    int64_t selectedCount() const;
    /// selectedPhotoIDs(), or the current photo alone when that is empty.
    std::unordered_set<std::string> effectiveSelectionIDs() const;
    /// The status every photo of the effective selection shares; nullopt when empty or mixed.
    std::optional<PhotoStatus> selectedCommonStatus() const;
    /// The photos that pass filter(), in list order: the photos the grid shows.
    std::vector<PhotoItem> filteredPhotos() const;
    std::unordered_set<std::string> rejectedSelectionIDs() const;

    /// Marks the effective selection as one undo step and saves at once; when the current photo
    /// leaves the filter, the next visible one becomes current.
    void setStatus(PhotoStatus status);
    void handlePhotoClick(const std::string& photoID, bool extendingSelection);
    void selectAllVisible();
    /// The rubber band's hits: the ids of the cells it touches.
    void selectPhotosInMarquee(
        const std::unordered_set<std::string>& photoIDs, bool extendingSelection);
    void moveSelection(int64_t step);
    /// Moves by whole rows of the four-column grid.
    void moveSelectionByRow(int64_t rows);
    void setFilter(PhotoFilter filter);
    void requestDeleteRejected();
    void requestDeletePhoto(const std::string& photoID);
    /// The delete dialog's choice: take the targets out of the library (undoable), or delete their
    /// files from disk for good.
    void deleteSelectedRejected(bool permanently);
    /// A key-down of the main window; true when it was consumed. Keys do nothing while a card, a
    /// panel, a prompt, a modal window or a focused text field is up.
    bool handleKeyEvent(const KeyPress& key);

    // Editing and undo.

    /// The one road by which an edit is stored: crop offsets dropped at scale ≤ offsetResetScale,
    /// a neutral undecided edit removed, saved at once or after saveDelay, a frame requested.
    void updateEdit(
        PhotoEdit edit, const std::string& photoID, bool renderPreview, bool saveImmediately);
    /// A typed value or a one-slider reset, as one undo step. Non-finite values are ignored.
    void setAdjustmentValue(double value, const std::string& photoID, EditField field);
    /// The live slider value; writes without undo and saves after saveDelay.
    ValueBinding binding(const std::string& photoID, EditField field);
    ValueBinding hslBinding(const std::string& photoID, HSLBandComponent component, int64_t band);
    /// A typed or reset mixer value, clamped to −1…1, as one undo step.
    void setHSLValue(
        double value, const std::string& photoID, HSLBandComponent component, int64_t band);
    /// Opens an undo step; a slider drag calls it when it starts. includePhotos also keeps the
    /// photo list and the luminance values.
    void pushUndo(bool includePhotos = false);
    /// Closes a drag: drops its step when nothing changed, and saves at once.
    void endUndoGroup();
    void undoLastChange();
    void resetCurrentAdjustments();
    /// Asks the render loop for a new frame of the current photo.
    void schedulePreviewRender();

    // Auto adjust and adjustment transfer.

    /// Gives the current photo the exposure its luminance suggests, as one undo step; an
    /// unmeasured photo is measured first, in the background. A toast tells when no
    /// brightening is needed or the photo cannot be measured.
    void autoAdjustCurrent();
    /// Copies a photo's sliders, mixer and crop (status undecided) into copiedEdit().
    void copyAdjustments(const std::string& photoID);
    /// Pastes copiedEdit() onto the effective selection, keeping each status; one undo step,
    /// saved at once.
    void pasteAdjustments();
    /// Pastes copiedEdit() onto one photo (the grid's context menu outside the selection).
    void pasteAdjustments(const std::string& photoID);
    /// The context menu's paste: onto the selection when the photo is in it, else onto the photo.
    void pasteAdjustmentsForPhoto(const std::string& photoID);
    /// Shows the photo's file selected in the file manager.
    void revealPhoto(const std::string& photoID);
    /// Copies the current photo's adjustments onto every picked photo, as one undo step, and
    /// tells how many in an alert.
    void applyCurrentAdjustmentsToPicked();
    /// The photos whose status is picked, in list order.
    std::vector<PhotoItem> pickedPhotos() const;

signals:
    void folderURLChanged();
    void folderNameChanged();
    void photosChanged();
    void isScanningFolderChanged();
    void pixelCountsChanged();
    void isLightboxOpenChanged();
    void recentFoldersChanged();

    /// Many or all entries of edits() may have changed.
    void editsChanged();
    /// Only this photo's entry of edits() changed (a slider move, a typed value).
    void editChanged(const std::string& photoID);
    void selectedPhotoIDChanged();
    void selectedPhotoIDsChanged();
    void filterChanged();
    void copiedEditChanged();
    void catalogErrorMessageChanged();

    void isDarkroomModeChanged();
    void showSettingsChanged();
    void languageChanged();
    void appearanceChanged();
    void reopenLastFolderOnLaunchChanged();
    void layoutResetVersionChanged();
    void exportFormatChanged();
    void exportTierChanged();

    void luminanceChanged();
    void isAnalyzingLuminanceChanged();
    void analysisDoneChanged();
    void analysisTotalChanged();

    void previewBaseImageChanged();
    void previewImageChanged();
    void previewMetadataChanged();
    void previewZoomChanged();
    void isPreviewLoadingChanged();

    void toastMessageChanged();
    void showAutoBrightenConfirmChanged();
    void autoBrightenPhaseChanged();
    void pendingAutoBrightenCountChanged();
    void showDeleteOptionsChanged();
    void deleteTargetIDsChanged();
    void deleteDialogModeChanged();
    void presetPromptChanged();
    void alertChanged();

    void isExportingChanged();
    void exportTotalChanged();
    void exportPhaseChanged();
    void isExportPausedChanged();
    void isExportCancellingChanged();
    void exportBytesChanged();
    void exportDestinationChanged();
    void exportDestinationNameChanged();
    void exportFormatSnapshotChanged();
    void exportTierSnapshotChanged();
    void exportFailureCountChanged();
    void exportFailureMessageChanged();
    void showExportCancelConfirmChanged();
    void showExportPanelChanged();
    void exportPanelPreferredScopeChanged();

    void presetLibraryChanged();
    void preferredPresetFolderIDChanged();

private:
    /// Assigns and announces, only when the value changed.
    template <typename T, typename U> void assign(T& field, U&& value, void (AppModel::*changed)())
    {
        if (field == value)
            return;
        field = std::forward<U>(value);
        (this->*changed)();
    }

    /// Runs a step on the main thread later, unless the model is gone by then. Any thread.
    static void hop(const std::shared_ptr<ModelRuntime>& runtime, QPointer<AppModel> model,
        std::function<void(AppModel&)> step);

    // Start-up.
    void applyStoredSettings();
    void openStartFolder();
    static std::optional<std::string> folderFromLaunchArguments(
        const std::vector<std::string>& arguments,
        const std::function<bool(const std::string&)>& isDirectory);
    std::vector<RecentFolder> loadRecentFolders() const;
    std::map<std::string, std::vector<std::string>> loadExtraPhotoPaths() const;

    // Folders.
    void finishFolderScan(std::vector<PhotoItem> items, const std::string& folder);
    void restoreCachedLuminance();
    void startPixelCountEnrichment();
    void mergePixelCounts(const std::unordered_map<std::string, int64_t>& batch);
    void rememberFolder(const std::string& folder, int64_t photoCount);
    void updateRecentFolderCount(const std::string& folder, int64_t photoCount);
    void setRecentFolders(std::vector<RecentFolder> folders);
    std::vector<PhotoItem> extraItems(
        const std::string& folder, const std::unordered_set<std::string>& existingIDs) const;
    /// The scanner's photo for one file; nullopt for a file that is gone or no supported photo.
    std::optional<PhotoItem> makeItem(const std::string& path) const;
    void saveExtraPhotoPaths();

    // Drops.
    void processDroppedURLs(const std::vector<std::string>& urls, bool forLightbox);
    void addDroppedPhotos(const std::vector<std::string>& urls);

    // Selection.
    void setSelection(std::unordered_set<std::string> photoIDs);
    void makePrimary(const std::string& photoID);
    void clearSelection();
    /// Makes the visible photo at target(index, last index) the only selected and current one;
    /// the first visible photo when the current one is not visible. Nothing when the target is
    /// the current photo.
    void moveCurrentPhoto(const std::function<int64_t(int64_t index, int64_t last)>& target);
    void removePhotosFromLibrary(const std::unordered_set<std::string>& photoIDs);
    bool isListed(const std::string& photoID) const;
    bool passesFilter(const PhotoItem& photo, PhotoFilter filter) const;

    // Auto adjust.
    void applySuggestedExposure(const std::string& photoID, std::optional<double> value);
    void applyExposure(const std::string& photoID, double ev);

    // Presets.
    /// Publishes the library, makes a given folder the preferred one, then writes the library.
    void setPresetLibrary(PresetLibrary library, std::optional<Uuid> preferredFolderID = {});
    void persistPresets();
    /// The folder an import goes to: the given one, else the preferred one, else the first, else
    /// a new "我的预设".
    std::optional<Uuid> resolvedPresetFolderID(const std::optional<Uuid>& folderID);

    // Luminance analysis.
    void dispatchLuminanceTask(LuminanceAnalysis::Task task);
    void receiveLuminanceResult(uint64_t generation, LuminanceAnalysis::Result result);
    /// Emits the change signal of each progress value that differs from before.
    void announceLuminanceProgress(const LuminanceAnalysis::Progress& before);

    // Export.
    /// Runs a step of the export session, then announces each published value it changed.
    template <typename Step> void changeExportSession(Step&& step);

    // Saving.
    void finishCatalogSave(const CatalogWriter::Result& result);
    /// Tells, in one alert, that the catalog could not be read and where it was kept.
    void reportUnreadableCatalog(const std::string& keptAt);

    // Editing.
    void scheduleSave();
    /// Changes the edit of every listed target on a copy of the edits; when any changed, one
    /// undo step, one publication, an immediate save and a frame of the current photo.
    void applyToEdits(const std::unordered_set<std::string>& targets,
        const std::function<void(PhotoEdit&)>& change);
    bool keysBlocked() const;
    /// After the newest undo step went (taken back or dropped): the step below is the open one.
    void resumeUndoStepBelow();
    /// Forgets every undo step.
    void clearUndoHistory();

    // Preview.
    void loadPreview(const std::string& photoID);
    /// Gives the renderer its base picture and announces a changed one.
    void setPreviewBase(Image image, std::optional<std::string> photoID);
    /// No base, no frame, no facts.
    void clearPreviewImages();
    void startPreviewLoadTask(const PhotoItem& photo);
    void cancelPreviewLoad();
    void finishPreviewLoad(const std::string& photoID, const std::optional<Image>& image,
        const std::optional<PhotoMetadata>& metadata);
    void resetPreviewRenderer();
    void renderNextPreviewFrame(uint64_t generation);
    void finishPreviewFrame(uint64_t generation, const PreviewRenderer::FrameJob& job,
        const PreviewRenderer::RenderedFrame& frame);

    // Seams.
    std::shared_ptr<ModelRuntime> m_runtime;
    std::shared_ptr<PlatformServices> m_platform;
    UserDefaults& m_defaults;
    std::vector<std::string> m_arguments;
    ModelServices m_services;

    // Open folder and photo list.
    std::optional<std::string> m_folderURL;
    std::string m_folderName;
    std::vector<PhotoItem> m_photos;
    bool m_isScanningFolder = false;
    std::unordered_map<std::string, int64_t> m_pixelCounts;
    bool m_isLightboxOpen = true;
    std::vector<RecentFolder> m_recentFolders;
    std::map<std::string, std::vector<std::string>> m_extraPhotoPaths;
    TaskLane m_folderScan;
    TaskLane m_pixelCountTask;
    SingleShotTimer m_pixelCountDelay;

    // Edits, selection, clipboard, saving.
    /// The edits and the hidden photos; every change of them goes through it.
    EditLedger m_ledger;
    std::optional<std::string> m_selectedPhotoID;
    std::unordered_set<std::string> m_selectedPhotoIDs;
    PhotoFilter m_filter = PhotoFilter::all;
    std::optional<PhotoEdit> m_copiedEdit;
    std::optional<std::string> m_catalogErrorMessage;
    UndoStack m_undoStack;
    SingleShotTimer m_saveTimer;

    // Window modes and settings.
    bool m_isDarkroomMode = false;
    bool m_showSettings = false;
    AppLanguage m_language = AppLanguage::chinese;
    AppAppearance m_appearance = AppAppearance::dark;
    bool m_reopenLastFolderOnLaunch = true;
    int64_t m_layoutResetVersion = 0;
    ExportFormat m_exportFormat = ExportFormat::jpeg;
    ExportQualityTier m_exportTier = ExportQualityTier::ultra;

    // Luminance.
    std::unordered_map<std::string, double> m_luminance;
    std::unordered_map<std::string, LuminanceEntry> m_luminanceCache;
    /// The running analysis and its progress.
    LuminanceAnalysis m_luminanceAnalysis;

    // Preview.
    /// The base picture with its load, the render loop and the colour-base cache.
    PreviewRenderer m_previewRenderer;
    Image m_previewImage;
    std::optional<PhotoMetadata> m_previewMetadata;
    double m_previewZoom = 1.0;
    bool m_isPreviewLoading = false;

    // Messages and dialogs.
    std::optional<std::string> m_toastMessage;
    SingleShotTimer m_toastTimer;
    bool m_showAutoBrightenConfirm = false;
    AutoBrightenPhase m_autoBrightenPhase = AutoBrightenPhase::confirm;
    int64_t m_pendingAutoBrightenCount = 0;
    bool m_showDeleteOptions = false;
    std::unordered_set<std::string> m_deleteTargetIDs;
    DeleteDialogMode m_deleteDialogMode = DeleteDialogMode::rejectedSelection;
    std::optional<PresetPrompt> m_presetPrompt;
    std::optional<AppAlert> m_alert;

    // Export.
    ExportSession m_exportSession;
    bool m_showExportPanel = false;
    std::optional<ExportScope> m_exportPanelPreferredScope;

    // Presets.
    PresetLibrary m_presetLibrary;
    std::optional<Uuid> m_preferredPresetFolderID;

    // Stores.
    std::unique_ptr<CatalogWriter> m_catalogWriter;
    /// The newest save whose result was applied; older results that arrive later are dropped.
    uint64_t m_catalogResultGeneration = 0;
    PresetStore m_presetStore;
    LuminanceStore m_luminanceStore;
};

} // namespace norvane
