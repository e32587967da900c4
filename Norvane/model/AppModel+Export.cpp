#include "AppModel.h"

#include "export/ExportEngine.h"
#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// Pixels assumed for a photo whose size is not known yet.
    constexpr int64_t assumedPixelCount = 30'000'000;

} // namespace

template <typename Step> void AppModel::changeExportSession(Step&& step)
{
    const ExportSession before = m_exportSession;
    step(m_exportSession);
    const ExportSession& after = m_exportSession;
    // Every value is in place before the first announcement, so a view that reads several of
    // them on one signal sees the step whole.
    const auto announce = [this](bool changed, void (AppModel::*signal)()) {
        if (changed)
            (this->*signal)();
    };
    announce(before.isExporting() != after.isExporting(), &AppModel::isExportingChanged);
    announce(before.isPaused() != after.isPaused(), &AppModel::isExportPausedChanged);
    announce(before.isCancelling() != after.isCancelling(), &AppModel::isExportCancellingChanged);
    announce(before.showsCancelConfirm() != after.showsCancelConfirm(),
        &AppModel::showExportCancelConfirmChanged);
    announce(before.total() != after.total(), &AppModel::exportTotalChanged);
    announce(before.bytes() != after.bytes(), &AppModel::exportBytesChanged);
    announce(before.destination() != after.destination(), &AppModel::exportDestinationChanged);
    announce(before.destinationName() != after.destinationName(),
        &AppModel::exportDestinationNameChanged);
    announce(before.format() != after.format(), &AppModel::exportFormatSnapshotChanged);
    announce(before.tier() != after.tier(), &AppModel::exportTierSnapshotChanged);
    announce(before.failureCount() != after.failureCount(), &AppModel::exportFailureCountChanged);
    announce(
        before.failureMessage() != after.failureMessage(), &AppModel::exportFailureMessageChanged);
    announce(before.phase() != after.phase(), &AppModel::exportPhaseChanged);
}

// Scopes and estimates.

std::vector<PhotoItem> AppModel::photosForExport(ExportScope scope) const
{
    std::vector<PhotoItem> photos;
    switch (scope) {
    case ExportScope::selected: {
        const std::unordered_set<std::string> ids = effectiveSelectionIDs();
        for (const PhotoItem& photo : m_photos) {
            if (ids.contains(photo.id))
                photos.push_back(photo);
        }
        break;
    }
    case ExportScope::current:
        if (std::optional<PhotoItem> photo = selectedPhoto())
            photos.push_back(*photo);
        break;
    case ExportScope::picked:
        photos = pickedPhotos();
        break;
    case ExportScope::all:
        photos = m_photos;
        break;
    }
    return photos;
}

int64_t AppModel::estimatedExportBytes(
    ExportScope scope, ExportFormat format, ExportQualityTier tier) const
{
    int64_t total = 0;
    for (const PhotoItem& photo : photosForExport(scope)) {
        int64_t pixels = assumedPixelCount;
        if (auto known = m_pixelCounts.find(photo.id); known != m_pixelCounts.end())
            pixels = known->second; // taken as it is, 0 included
        else if (photo.pixelCount > 0)
            pixels = photo.pixelCount;
        const double bytes = format == ExportFormat::png
            ? static_cast<double>(pixels) * 2.0
            : maximumMegabytes(tier, pixels) * 0.98 * 1'000'000.0;
        total += static_cast<int64_t>(std::round(bytes));
    }
    return total;
}

int AppModel::exportWorkerCount(int processors, uint64_t memoryBytes)
{
    // Linux reports the installed memory less what the kernel keeps for itself (a 16 GiB machine
    // shows about 15.5 GiB), so the size is rounded to whole GiB before the thresholds.
    const double gib = std::round(static_cast<double>(memoryBytes) / 1'073'741'824.0);
    const int cap = gib >= 32 ? 8 : gib >= 24 ? 6 : gib >= 16 ? 4 : 2;
    // One processor is left for the interface: every job decodes and renders a whole photo.
    return std::min(std::max(processors - 1, 1), cap);
}

// The panel.

void AppModel::openExportPanel(std::optional<ExportScope> preferredScope)
{
    if (m_photos.empty() || isExporting())
        return;
    if (exportPhase() == ExportPhase::completed || exportPhase() == ExportPhase::cancelled)
        closeExportSummary();
    assign(
        m_exportPanelPreferredScope, preferredScope, &AppModel::exportPanelPreferredScopeChanged);
    assign(m_showExportPanel, true, &AppModel::showExportPanelChanged);
}

void AppModel::openExportPanelForPhoto(const std::string& photoID)
{
    if (!isListed(photoID))
        return;
    if (!m_selectedPhotoIDs.contains(photoID) && m_selectedPhotoID != photoID) {
        setSelection({ photoID });
        makePrimary(photoID);
    }
    openExportPanel(ExportScope::selected);
}

void AppModel::closeExportSummary()
{
    changeExportSession([](ExportSession& session) { session.closeSummary(); });
}

// Running an export.

void AppModel::beginExport(ExportScope scope)
{
    if (isExporting())
        return;
    assign(m_showExportPanel, false, &AppModel::showExportPanelChanged);
    assign(m_exportPanelPreferredScope, std::nullopt, &AppModel::exportPanelPreferredScopeChanged);

    const std::vector<PhotoItem> photos = photosForExport(scope);
    if (photos.empty()) {
        const char* message = scope == ExportScope::current ? "当前没有选中的照片。"
            : scope == ExportScope::picked ? "还没有把照片标记为「已选」。"
                                           : "当前还没有打开任何照片。";
        setAlert(AppAlert(L10n::t("没有可导出的照片"), L10n::t(message)));
        return;
    }

    FolderChooserOptions options;
    options.title = L10n::t("选择导出文件夹");
    options.message = L10n::t("原片不会被修改；如果目标文件夹里已有同名文件，会自动加序号。");
    options.prompt = L10n::t("导出到这里");
    options.canCreateFolders = true;
    options.startDirectory = m_folderURL;
    const std::optional<std::string> chosen = m_platform->chooseFolder(options);
    if (!chosen || chosen->empty())
        return;
    const std::string folder = files::standardizedPath(*chosen);

    // Later changes of the settings do not touch this export.
    const ExportFormat format = m_exportFormat;
    const ExportQualityTier tier = m_exportTier;

    std::unordered_set<std::string> reserved;
    std::vector<ExportRequest> requests;
    requests.reserve(photos.size());
    for (const PhotoItem& photo : photos) {
        const std::string output = ExportEngine::uniqueURL(
            photo.name, folder, format, [this, &reserved](const std::string& path) {
                return reserved.contains(path) || m_services.fileExists(path);
            });
        reserved.insert(output);
        requests.push_back(ExportRequest { photo.url, edit(photo.id), output });
    }

    uint64_t generation = 0;
    changeExportSession([&](ExportSession& session) {
        generation = session.begin(
            static_cast<int64_t>(requests.size()), folder, format, tier, m_runtime->now());
    });
    const std::shared_ptr<ExportControl> control = m_exportSession.control();

    const int workers = exportWorkerCount(m_services.processorCount(), m_services.physicalMemory());

    // The engine's call blocks until the batch is over, so it gets a thread of its own; its
    // workers report from their threads, and every report hops to the main thread by itself.
    m_runtime->runInBackground(ModelRuntime::Lane::dedicatedThread,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            exportPhotos = m_services.exportPhotos, requests = std::move(requests), format, tier,
            workers, control, generation] {
            const ModelServices::ExportProgress progress = [runtime, model, generation](
                                                               int done, int total) {
                hop(runtime, model, [generation, done, total](AppModel& self) {
                    self.changeExportSession([&](ExportSession& session) {
                        session.reportProgress(generation, done, total, self.m_runtime->now());
                    });
                });
            };
            ExportReport report;
            try {
                report = exportPhotos(requests, format, tier, workers, *control, progress);
            } catch (const std::exception& error) {
                // The engine reports failures per job; should it fail as a whole, every job
                // counts as failed rather than the export as done.
                report = ExportReport {};
                for (const ExportRequest& request : requests)
                    report.failures.push_back({ request.source, errorMessage(error) });
                report.processed = static_cast<int>(requests.size());
                report.cancelled = control->isCancelled();
            }
            hop(runtime, model, [report = std::move(report), generation](AppModel& self) {
                self.changeExportSession([&](ExportSession& session) {
                    session.finish(generation, report, self.m_runtime->now());
                });
            });
        });
}

// Pause, resume, cancel.

void AppModel::pauseExport()
{
    changeExportSession([this](ExportSession& session) { session.pause(m_runtime->now()); });
}

void AppModel::resumeExport()
{
    changeExportSession([this](ExportSession& session) { session.resume(m_runtime->now()); });
}

void AppModel::requestCancelExport()
{
    changeExportSession(
        [this](ExportSession& session) { session.requestCancel(m_runtime->now()); });
}

void AppModel::declineCancelExport()
{
    changeExportSession(
        [this](ExportSession& session) { session.declineCancel(m_runtime->now()); });
}

void AppModel::confirmCancelExport()
{
    changeExportSession([](ExportSession& session) { session.confirmCancel(); });
}

void AppModel::revealExportDestination()
{
    const std::optional<std::string>& destination = exportDestination();
    if (!destination)
        return;
    // A click that opens nothing must not look like one that worked: the user is told where the
    // photos are instead.
    if (!m_platform->openInFileManager(*destination))
        setAlert(AppAlert(L10n::t("无法打开文件夹"),
            L10n::format("没有找到可用的文件管理器。导出的照片在：%@", { *destination })));
}

} // namespace norvane
