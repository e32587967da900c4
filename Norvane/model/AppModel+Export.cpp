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

    double secondsBetween(Date from, Date to)
    {
        return to.timeIntervalSinceReferenceDate - from.timeIntervalSinceReferenceDate;
    }

} // namespace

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
    if (m_photos.empty() || m_isExporting)
        return;
    if (m_exportPhase == ExportPhase::completed || m_exportPhase == ExportPhase::cancelled)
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
    if (m_isExporting)
        return;
    assign(m_exportPhase, ExportPhase::idle, &AppModel::exportPhaseChanged);
    m_exportStartedAt.reset();
    m_exportPausedAt.reset();
    m_exportControl.reset();
}

// Running an export.

void AppModel::beginExport(ExportScope scope)
{
    if (m_isExporting)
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

    const uint64_t generation = ++m_exportGeneration;
    if (m_exportControl)
        m_exportControl->cancel();
    auto control = std::make_shared<ExportControl>();
    m_exportControl = control;

    assign(m_isExporting, true, &AppModel::isExportingChanged);
    assign(m_isExportPaused, false, &AppModel::isExportPausedChanged);
    assign(m_isExportCancelling, false, &AppModel::isExportCancellingChanged);
    assign(m_exportPhase, ExportPhase::running, &AppModel::exportPhaseChanged);
    m_exportDone = 0;
    assign(m_exportTotal, static_cast<int64_t>(requests.size()), &AppModel::exportTotalChanged);
    m_exportElapsed = 0;
    m_exportETASeconds.reset();
    assign(m_exportBytes, int64_t(0), &AppModel::exportBytesChanged);
    assign(m_exportDestination, folder, &AppModel::exportDestinationChanged);
    assign(m_exportDestinationName, files::lastPathComponent(folder),
        &AppModel::exportDestinationNameChanged);
    assign(m_exportFormatSnapshot, format, &AppModel::exportFormatSnapshotChanged);
    assign(m_exportTierSnapshot, tier, &AppModel::exportTierSnapshotChanged);
    assign(m_exportFailureCount, int64_t(0), &AppModel::exportFailureCountChanged);
    assign(m_exportFailureMessage, std::nullopt, &AppModel::exportFailureMessageChanged);
    assign(m_showExportCancelConfirm, false, &AppModel::showExportCancelConfirmChanged);
    m_exportResumeAfterCancelPrompt = false;
    m_exportStartedAt = m_runtime->now();
    m_exportPausedAt.reset();
    m_exportPausedSeconds = 0;

    const int workers = exportWorkerCount(m_services.processorCount(), m_services.physicalMemory());

    // The engine's call blocks until the batch is over, so it gets a thread of its own; its
    // workers report from their threads, and every report hops to the main thread by itself.
    m_runtime->runInBackground(ModelRuntime::Lane::dedicatedThread,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            exportPhotos = m_services.exportPhotos, requests = std::move(requests), format, tier,
            workers, control, generation, folder] {
            const ModelServices::ExportProgress progress
                = [runtime, model, generation](int done, int total) {
                      hop(runtime, model, [generation, done, total](AppModel& self) {
                          if (self.m_exportGeneration != generation || !self.m_isExporting)
                              return;
                          self.handleExportProgress(done, total);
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
            hop(runtime, model, [report = std::move(report), folder, generation](AppModel& self) {
                if (self.m_exportGeneration != generation)
                    return;
                self.finishExport(report, folder);
            });
        });
}

double AppModel::activeExportElapsed(Date now) const
{
    if (!m_exportStartedAt)
        return m_exportElapsed;
    const double pausing = m_exportPausedAt ? secondsBetween(*m_exportPausedAt, now) : 0;
    return std::max(0.0, secondsBetween(*m_exportStartedAt, now) - m_exportPausedSeconds - pausing);
}

void AppModel::handleExportProgress(int done, int total)
{
    // Parallel workers report out of order; the count never goes back.
    m_exportDone = std::max(m_exportDone, static_cast<int64_t>(done));
    m_exportElapsed = activeExportElapsed(m_runtime->now());
    if (m_exportDone >= 1) {
        const double left = static_cast<double>(std::max<int64_t>(total - m_exportDone, 0));
        m_exportETASeconds
            = std::max(0.0, m_exportElapsed * left / static_cast<double>(m_exportDone));
    } else {
        m_exportETASeconds.reset();
    }
}

void AppModel::finishExport(const ExportReport& report, const std::string& destination)
{
    const double elapsed = activeExportElapsed(m_runtime->now());
    assign(m_isExporting, false, &AppModel::isExportingChanged);
    assign(m_isExportPaused, false, &AppModel::isExportPausedChanged);
    assign(m_isExportCancelling, false, &AppModel::isExportCancellingChanged);
    assign(m_showExportCancelConfirm, false, &AppModel::showExportCancelConfirmChanged);
    m_exportResumeAfterCancelPrompt = false;
    m_exportDone = report.processed;
    m_exportElapsed = elapsed;
    m_exportETASeconds.reset();
    assign(m_exportBytes, report.totalBytes, &AppModel::exportBytesChanged);
    assign(m_exportDestination, destination, &AppModel::exportDestinationChanged);
    assign(m_exportFailureCount, static_cast<int64_t>(report.failures.size()),
        &AppModel::exportFailureCountChanged);
    assign(m_exportFailureMessage,
        report.failures.empty() ? std::nullopt
                                : std::optional<std::string>(report.failures.front().message),
        &AppModel::exportFailureMessageChanged);
    assign(m_exportPhase, report.cancelled ? ExportPhase::cancelled : ExportPhase::completed,
        &AppModel::exportPhaseChanged);
    m_exportPausedAt.reset();
    m_exportStartedAt.reset();
    m_exportControl.reset();
}

// Pause, resume, cancel.

void AppModel::pauseExport()
{
    if (!m_isExporting || m_isExportPaused || m_isExportCancelling)
        return;
    const Date now = m_runtime->now();
    m_exportPausedAt = now;
    assign(m_isExportPaused, true, &AppModel::isExportPausedChanged);
    assign(m_exportPhase, ExportPhase::paused, &AppModel::exportPhaseChanged);
    if (m_exportControl)
        m_exportControl->pause();
    m_exportElapsed = activeExportElapsed(now);
}

void AppModel::resumeExport()
{
    if (!m_isExporting || !m_isExportPaused || m_isExportCancelling)
        return;
    const Date now = m_runtime->now();
    if (m_exportPausedAt) {
        m_exportPausedSeconds += std::max(0.0, secondsBetween(*m_exportPausedAt, now));
        m_exportPausedAt.reset();
    }
    assign(m_isExportPaused, false, &AppModel::isExportPausedChanged);
    assign(m_exportPhase, ExportPhase::running, &AppModel::exportPhaseChanged);
    if (m_exportControl)
        m_exportControl->resume();
    m_exportElapsed = activeExportElapsed(now);
}

void AppModel::requestCancelExport()
{
    if (!m_isExporting || m_isExportCancelling || m_showExportCancelConfirm)
        return;
    // The export stands still while the user decides.
    m_exportResumeAfterCancelPrompt = !m_isExportPaused;
    if (m_exportResumeAfterCancelPrompt)
        pauseExport();
    assign(m_showExportCancelConfirm, true, &AppModel::showExportCancelConfirmChanged);
}

void AppModel::declineCancelExport()
{
    if (!m_showExportCancelConfirm)
        return;
    assign(m_showExportCancelConfirm, false, &AppModel::showExportCancelConfirmChanged);
    if (std::exchange(m_exportResumeAfterCancelPrompt, false))
        resumeExport();
}

void AppModel::confirmCancelExport()
{
    assign(m_showExportCancelConfirm, false, &AppModel::showExportCancelConfirmChanged);
    if (!m_isExporting)
        return;
    m_exportResumeAfterCancelPrompt = false;
    assign(m_isExportCancelling, true, &AppModel::isExportCancellingChanged);
    // Running jobs finish and are counted; no new one starts.
    if (m_exportControl)
        m_exportControl->cancel();
}

void AppModel::revealExportDestination()
{
    if (!m_exportDestination)
        return;
    // A click that opens nothing must not look like one that worked: the user is told where the
    // photos are instead.
    if (!m_platform->openInFileManager(*m_exportDestination))
        setAlert(AppAlert(L10n::t("无法打开文件夹"),
            L10n::format("没有找到可用的文件管理器。导出的照片在：%@", { *m_exportDestination })));
}

} // namespace norvane
