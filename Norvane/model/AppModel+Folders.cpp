/*
 * Opens a photo folder, fills the model with its photos and keeps the stored list of recent
 * folders. Loading runs in two halves: the first stops earlier work and empties the state on the
 * calling side, then a background scan hands its items to the second half, which filters them,
 * adds the folder's extra photos, restores cached values and selects the first photo. Pixel counts
 * still missing are read later in the pool and merged batch by batch. Scans and count reads each
 * carry a generation number, and a result whose generation is no longer current is dropped, so
 * model state changes only in the hopped callbacks. Paths are standardized before they serve as
 * keys, and edits to the recent list are followed by a save.
 */
#include "AppModel.h"

#include "SettingsKeys.h"

#include "l10n/L10n.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "store/JsonText.h"

#include <algorithm>

namespace norvane {

namespace {

    // Copies exactly the characters of the text, with no terminating zero.
    UserDefaults::Bytes bytesOf(const std::string& text)
    {
        return UserDefaults::Bytes(text.begin(), text.end());
    }

} // namespace

// Switches the model to another folder. The path is checked before anything is touched; after that
// the order is stop, save, clear, scan. The photos arrive later through finishFolderScan, so on
// return the list is empty and the scanning flag is set.
void AppModel::loadFolder(const std::string& folder)
{
    const std::string url = folder.empty() ? std::string() : files::standardizedPath(folder);
    if (url.empty() || !m_services.isDirectory(url)) {
        // Nothing else changes: not even a scan that is still running.
        setAlert(AppAlert(L10n::t("打不开文件夹"), L10n::t("这个路径不是一个文件夹。")));
        return;
    }

    // The previous folder's work stops; whatever it still delivers is dropped.
    const LuminanceAnalysis::Progress analysisBefore = m_luminanceAnalysis.progress();
    // The progress was copied before this call because the cancelled analysis can no longer tell
    // whether it was running. The copy decides on the save below and is the "before" side of the
    // later progress announcement.
    m_luminanceAnalysis.cancel();
    m_folderScan.supersede();
    m_pixelCountTask.supersede();
    m_pixelCountDelay.cancel();
    cancelPreviewLoad();
    resetPreviewRenderer();

    // An analysis cut short may have added values to the cache that are not stored yet; saving
    // here keeps them for the next time the folder is opened.
    if (analysisBefore.isRunning)
        m_luminanceStore.save(m_luminanceCache);
    // Must come before the assignments below, while the folder, photos and selection are still
    // those of the previous folder.
    saveNow();

    assign(m_folderURL, url, &AppModel::folderURLChanged);
    assign(m_folderName, files::lastPathComponent(url), &AppModel::folderNameChanged);
    assign(m_filter, PhotoFilter::all, &AppModel::filterChanged);
    assign(m_photos, std::vector<PhotoItem>(), &AppModel::photosChanged);
    assign(
        m_pixelCounts, std::unordered_map<std::string, int64_t>(), &AppModel::pixelCountsChanged);
    assign(m_luminance, std::unordered_map<std::string, double>(), &AppModel::luminanceChanged);
    announceLuminanceProgress(analysisBefore);
    assign(m_isScanningFolder, true, &AppModel::isScanningFolderChanged);
    clearPreviewImages();
    assign(m_previewZoom, 1.0, &AppModel::previewZoomChanged);
    assign(m_isPreviewLoading, false, &AppModel::isPreviewLoadingChanged);
    assign(m_selectedPhotoID, std::nullopt, &AppModel::selectedPhotoIDChanged);
    setSelection({});
    assign(m_showDeleteOptions, false, &AppModel::showDeleteOptionsChanged);
    assign(m_deleteTargetIDs, std::unordered_set<std::string>(), &AppModel::deleteTargetIDsChanged);
    assign(m_showExportPanel, false, &AppModel::showExportPanelChanged);
    assign(m_exportPanelPreferredScope, std::nullopt, &AppModel::exportPanelPreferredScopeChanged);
    assign(m_isLightboxOpen, false, &AppModel::isLightboxOpenChanged);
    clearUndoHistory();

    // The ticket ties this scan to the lane: its token lets a later supersede ask the scan to
    // stop, and its generation lets the result be recognized as outdated.
    const TaskLane::Ticket ticket = m_folderScan.begin();
    // The worker gets copies of the scan function and the path, and a QPointer instead of a bare
    // this, since the model may be destroyed while the scan runs.
    m_runtime->runInBackground(ModelRuntime::Lane::dedicatedThread,
        [runtime = m_runtime, model = QPointer<AppModel>(this), scan = m_services.scan, url,
            ticket] {
            const uint64_t generation = ticket.generation;
            std::vector<PhotoItem> items;
            try {
                items = scan(url, true, ticket.token);
            } catch (...) {
                // The scanner reports nothing; an unreadable tree is an empty one.
            }
            hop(runtime, model,
                [items = std::move(items), url, generation](AppModel& self) mutable {
                    // Both tests run on the main thread, where the folder can't change in between.
                    // The path alone is not enough: if folder A is opened twice in a row, the
                    // first scan still matches the path, and only its older generation gives it
                    // away.
                    if (self.m_folderURL != url || !self.m_folderScan.isCurrent(generation))
                        return;
                    self.finishFolderScan(std::move(items), url);
                });
        });
}

// Second half of loadFolder, run with the items of a scan that is still current. Scanned photos
// keep their order, and the extra ones follow them.
void AppModel::finishFolderScan(std::vector<PhotoItem> items, const std::string& folder)
{
    m_folderScan.finish();

    std::vector<PhotoItem> visible;
    visible.reserve(items.size());
    std::unordered_set<std::string> ids;
    for (PhotoItem& item : items) {
        if (m_ledger.hiddenPhotoIDs().contains(item.id))
            continue;
        // The id is copied before the item is moved on the next line; afterwards the item's own id
        // could no longer be relied on.
        ids.insert(item.id);
        visible.push_back(std::move(item));
    }
    for (PhotoItem& extra : extraItems(folder, ids))
        visible.push_back(std::move(extra));

    assign(m_photos, std::move(visible), &AppModel::photosChanged);
    assign(m_isScanningFolder, false, &AppModel::isScanningFolderChanged);

    // Runs before the empty check, so a folder without photos also enters the recent list, with a
    // count of 0.
    rememberFolder(folder, static_cast<int64_t>(m_photos.size()));

    if (m_photos.empty()) {
        setAlert(AppAlert(L10n::t("没有找到照片"),
            L10n::t("这个文件夹里没有可读取的 JPG、PNG、HEIC、TIFF 或 RAW 图片。")));
        return;
    }

    // Sizes the scan already delivered go straight into the map; only photos with a count of 0 are
    // left for the background reading.
    std::unordered_map<std::string, int64_t> known;
    for (const PhotoItem& photo : m_photos) {
        if (photo.pixelCount > 0)
            known[photo.id] = photo.pixelCount;
    }
    mergePixelCounts(known);
    restoreCachedLuminance();
    startPixelCountEnrichment();
    const std::string first = m_photos.front().id;
    setSelection({ first });
    makePrimary(first);
}

// Takes over a cached value only if the file's size and modification time still match, so a photo
// edited on disk gets no outdated luminance. The whole map is replaced, which also drops entries
// of photos no longer listed.
void AppModel::restoreCachedLuminance()
{
    std::unordered_map<std::string, double> restored;
    for (const PhotoItem& photo : m_photos) {
        auto entry = m_luminanceCache.find(photo.id);
        if (entry != m_luminanceCache.end()
            && entry->second.matches(photo.fileSize, photo.modifiedAt))
            restored[photo.id] = entry->second.luminance;
    }
    assign(m_luminance, std::move(restored), &AppModel::luminanceChanged);
}

void AppModel::startPixelCountEnrichment()
{
    // Two steps because earlier work may be in either of two stages: superseding outdates a
    // reading that has begun, and cancelling the delay stops one still waiting for its timer.
    m_pixelCountTask.supersede();
    m_pixelCountDelay.cancel();

    struct Target {
        std::string id;
        std::string url;
    };
    std::vector<Target> targets;
    for (const PhotoItem& photo : m_photos) {
        if (photo.pixelCount == 0 && !m_pixelCounts.contains(photo.id))
            targets.push_back({ photo.id, photo.url });
    }
    if (targets.empty())
        return;

    const TaskLane::Ticket ticket = m_pixelCountTask.begin();
    // The wait runs on the main thread's timer so that cancelling it is immediate; the reading
    // then runs in the pool and hands its counts over in batches.
    m_pixelCountDelay.start(
        pixelCountDelay, [this, targets = std::move(targets), ticket]() mutable {
            m_runtime->runInBackground(ModelRuntime::Lane::pool,
                [runtime = m_runtime, model = QPointer<AppModel>(this),
                    read = m_services.pixelCount, targets = std::move(targets), ticket] {
                    std::unordered_map<std::string, int64_t> batch;
                    for (std::size_t i = 0; i < targets.size(); ++i) {
                        // Checked before each photo, so a stop takes effect after at most one more
                        // read. Counts gathered but not yet handed over are discarded with it.
                        if (ticket.token.stop_requested())
                            return;
                        std::optional<int64_t> count;
                        try {
                            count = read(targets[i].url);
                        } catch (...) {
                            // An unreadable photo simply has no count.
                        }
                        if (count)
                            batch[targets[i].id] = *count;
                        // The last photo forces a hand-over whatever the batch holds. With a batch
                        // size of 3 and 7 readable photos, batches leave after the 3rd, 6th and
                        // 7th. If the 7th is unreadable, an empty batch still goes out, because it
                        // carries the flag that finishes the task.
                        if (batch.size() >= pixelCountBatchSize || i + 1 == targets.size()) {
                            const uint64_t generation = ticket.generation;
                            const bool last = i + 1 == targets.size();
                            hop(runtime, model, [handed = batch, generation, last](AppModel& self) {
                                if (!self.m_pixelCountTask.isCurrent(generation))
                                    return;
                                self.mergePixelCounts(handed);
                                if (last)
                                    self.m_pixelCountTask.finish();
                            });
                            batch.clear();
                        }
                    }
                });
        });
}

// Adds or overwrites counts and leaves ids outside the batch alone. One signal covers the whole
// batch, and none is sent if every count was already known with the same value.
void AppModel::mergePixelCounts(const std::unordered_map<std::string, int64_t>& batch)
{
    bool changed = false;
    for (const auto& [id, count] : batch) {
        auto [it, inserted] = m_pixelCounts.try_emplace(id, count);
        if (inserted || it->second != count) {
            it->second = count;
            changed = true;
        }
    }
    if (changed)
        emit pixelCountsChanged();
}

void AppModel::setRecentFolders(std::vector<RecentFolder> folders)
{
    assign(m_recentFolders, std::move(folders), &AppModel::recentFoldersChanged);
}

// Puts the folder at the front with the current time and copies the other entries behind it,
// skipping an older entry of the same path. Reopening B in the list A, B, C therefore gives B, A,
// C.
void AppModel::rememberFolder(const std::string& folder, int64_t photoCount)
{
    const std::string path = files::standardizedPath(folder);
    std::vector<RecentFolder> folders;
    folders.reserve(m_recentFolders.size() + 1);
    folders.push_back(
        RecentFolder { path, files::lastPathComponent(folder), photoCount, m_runtime->now() });
    for (const RecentFolder& entry : m_recentFolders) {
        if (entry.path != path)
            folders.push_back(entry);
    }
    // The new entry is at the front, so cutting from the end drops the entries that have gone
    // longest without being opened.
    if (folders.size() > static_cast<std::size_t>(recentFolderLimit))
        folders.resize(static_cast<std::size_t>(recentFolderLimit));
    setRecentFolders(std::move(folders));
    saveRecentFolders();
    m_defaults.set(settingskeys::lastFolder, path);
}

// Changes the count in place: unlike rememberFolder it keeps the entry's position and time, and it
// adds nothing for a folder that is not listed.
void AppModel::updateRecentFolderCount(const std::string& folder, int64_t photoCount)
{
    const std::string path = files::standardizedPath(folder);
    auto entry = std::find_if(m_recentFolders.begin(), m_recentFolders.end(),
        [&path](const RecentFolder& recent) { return recent.path == path; });
    if (entry == m_recentFolders.end())
        return;
    if (entry->photoCount != photoCount) {
        entry->photoCount = photoCount;
        emit recentFoldersChanged();
    }
    saveRecentFolders();
}

void AppModel::deleteRecentFolder(const RecentFolder& folder)
{
    // The entry may be one of the list's own, which the assignment below replaces.
    const std::string path = folder.path;
    std::vector<RecentFolder> folders = m_recentFolders;
    std::erase_if(folders, [&path](const RecentFolder& entry) { return entry.path == path; });
    setRecentFolders(std::move(folders));
    saveRecentFolders();
    showToast(L10n::t("已从灯箱移除"));
}

// Opens the folder if it still exists; otherwise removes its entry, stores the shortened list and
// tells the user. The check here means a vanished folder gets this message and not the general one
// from loadFolder.
void AppModel::openRecentFolder(const RecentFolder& folder)
{
    // The entry may be one of the list's own, which the assignment below replaces.
    const std::string path = folder.path;
    const std::string url = path.empty() ? std::string() : files::standardizedPath(path);
    if (!url.empty() && m_services.isDirectory(url)) {
        loadFolder(url);
        return;
    }
    std::vector<RecentFolder> folders = m_recentFolders;
    std::erase_if(folders, [&path](const RecentFolder& entry) { return entry.path == path; });
    setRecentFolders(std::move(folders));
    saveRecentFolders();
    setAlert(AppAlert(
        L10n::t("文件夹不存在"), L10n::format("「%@」已经找不到，已从灯箱移除。", { path })));
}

void AppModel::saveRecentFolders()
{
    std::string json;
    try {
        json = RecentFolder::encodeList(m_recentFolders);
    } catch (const std::exception&) {
        return; // the list stored before stays
    }
    m_defaults.set(settingskeys::recentFolders, bytesOf(json));
}

void AppModel::saveExtraPhotoPaths()
{
    // One JSON object with the folder as key and its list of photo paths as value.
    nlohmann::json object = nlohmann::json::object();
    for (const auto& [folder, paths] : m_extraPhotoPaths)
        object[folder] = paths;
    std::string json;
    try {
        json = jsontext::dump(object, -1);
    } catch (const std::exception&) {
        return; // the map stored before stays
    }
    m_defaults.set(settingskeys::extraPhotos, bytesOf(json));
}

// Builds the photos added to this folder by path, in stored order. Unreadable and hidden ones are
// left out, as are those whose id the scan already found or an earlier path produced, so ids stay
// unique in the combined list.
std::vector<PhotoItem> AppModel::extraItems(
    const std::string& folder, const std::unordered_set<std::string>& existingIDs) const
{
    auto entry = m_extraPhotoPaths.find(files::standardizedPath(folder));
    if (entry == m_extraPhotoPaths.end())
        return {};
    std::unordered_set<std::string> seen = existingIDs;
    std::vector<PhotoItem> items;
    for (const std::string& path : entry->second) {
        std::optional<PhotoItem> item = makeItem(path);
        if (!item || m_ledger.hiddenPhotoIDs().contains(item->id) || seen.contains(item->id))
            continue;
        seen.insert(item->id);
        items.push_back(std::move(*item));
    }
    return items;
}

std::optional<PhotoItem> AppModel::makeItem(const std::string& path) const
{
    try {
        return m_services.makeItem(path);
    } catch (...) {
        return std::nullopt; // an unreadable file is no photo
    }
}

// Does nothing during an export. A dismissed chooser leaves the current folder as it is, and a
// chosen path goes through the checks in loadFolder.
void AppModel::openFolderPanel()
{
    if (isExporting())
        return;
    FolderChooserOptions options;
    options.title = L10n::t("打开照片文件夹");
    options.message
        = L10n::t("选择包含照片的文件夹（支持 JPG、PNG、HEIC、TIFF、RAW，并包含子文件夹）");
    options.prompt = L10n::t("打开");
    options.canCreateFolders = false;
    options.startDirectory = m_folderURL;
    if (std::optional<std::string> chosen = m_platform->chooseFolder(options))
        loadFolder(*chosen);
}

void AppModel::toggleLightbox()
{
    if (m_isLightboxOpen) {
        // Without a folder there is nothing to show behind the lightbox, so it stays open.
        if (m_folderURL)
            assign(m_isLightboxOpen, false, &AppModel::isLightboxOpenChanged);
        return;
    }
    assign(m_isLightboxOpen, true, &AppModel::isLightboxOpenChanged);
}

// From the lightbox this always ends in darkroom mode, even if the mode was already on underneath;
// only with the lightbox closed does it switch back and forth.
void AppModel::toggleDarkroom()
{
    if (!m_folderURL || isExporting())
        return;
    if (m_isLightboxOpen) {
        assign(m_isLightboxOpen, false, &AppModel::isLightboxOpenChanged);
        assign(m_isDarkroomMode, true, &AppModel::isDarkroomModeChanged);
        return;
    }
    assign(m_isDarkroomMode, !m_isDarkroomMode, &AppModel::isDarkroomModeChanged);
}

void AppModel::resetPaneLayout()
{
    m_defaults.set(settingskeys::editorLibraryFraction, 0.35);
    m_defaults.set(settingskeys::editorBottomPanelHeight, 370.0);
    m_defaults.set(settingskeys::editorControlsFraction, 0.6667);
    // Raised after the three values are stored, so whoever reacts to the signal reads the new
    // ones. A counter changes on every reset, even when two follow each other.
    ++m_layoutResetVersion;
    emit layoutResetVersionChanged();
}

} // namespace norvane
