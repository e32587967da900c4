#include "AppModel.h"

#include "l10n/L10n.h"
#include "model/DarkThreshold.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// A dark photo with an exposure this close to 0 has none set yet.
    constexpr double exposureTolerance = 1e-4;

} // namespace

// Analysis.

void AppModel::analyzeLuminance()
{
    if (m_isAnalyzingLuminance || isExporting() || m_photos.empty())
        return;
    std::vector<LuminanceJob> jobs;
    for (const PhotoItem& photo : m_photos) {
        // A photo whose measurement failed has no entry and is measured again.
        if (!m_luminance.contains(photo.id))
            jobs.push_back({ photo.id, photo.url, photo.fileSize, photo.modifiedAt });
    }
    if (jobs.empty()) {
        showToast(L10n::t("亮度已分析完成"));
        return;
    }

    LuminanceRun run;
    run.ticket = m_analysisTask.begin();
    run.jobs = std::move(jobs);
    m_analysisRun = std::move(run);

    assign(m_analysisTotal, static_cast<int64_t>(m_analysisRun->jobs.size()),
        &AppModel::analysisTotalChanged);
    assign(m_analysisDone, int64_t(0), &AppModel::analysisDoneChanged);
    assign(m_isAnalyzingLuminance, true, &AppModel::isAnalyzingLuminanceChanged);

    const std::size_t first = std::min(m_analysisRun->jobs.size(), analysisConcurrency);
    for (std::size_t i = 0; i < first; ++i)
        dispatchLuminanceJob();
}

void AppModel::dispatchLuminanceJob()
{
    if (!m_analysisRun || m_analysisRun->next >= m_analysisRun->jobs.size())
        return;
    const LuminanceJob job = m_analysisRun->jobs[m_analysisRun->next++];
    m_runtime->runInBackground(ModelRuntime::Lane::pool,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            measure = m_services.averageLuminance, job, ticket = m_analysisRun->ticket] {
            // A superseded run measures nothing more; a measurement under way finishes.
            if (ticket.token.stop_requested())
                return;
            LuminanceResult result { job.id, std::nullopt, job.fileSize, job.modifiedAt };
            try {
                result.value = measure(job.url);
            } catch (...) {
                // An image that cannot be decoded has no value.
            }
            const uint64_t generation = ticket.generation;
            hop(runtime, model, [result = std::move(result), generation](AppModel& self) mutable {
                self.receiveLuminanceResult(generation, std::move(result));
            });
        });
}

void AppModel::receiveLuminanceResult(uint64_t generation, LuminanceResult result)
{
    if (!m_analysisTask.isCurrent(generation) || !m_analysisRun)
        return;
    LuminanceRun& run = *m_analysisRun;
    ++run.received;
    run.batch.push_back(std::move(result));
    const bool allIn = run.received >= run.jobs.size();
    // The next job starts only once this result is handled, so two measurements at most
    // overlap; results reach the published state in batches, one change per batch.
    if (run.batch.size() < analysisBatchSize && !allIn) {
        dispatchLuminanceJob();
        return;
    }
    std::vector<LuminanceResult> batch = std::move(run.batch);
    run.batch.clear();
    const int64_t received = static_cast<int64_t>(run.received);
    applyLuminanceResults(batch);
    assign(m_analysisDone, received, &AppModel::analysisDoneChanged);
    if (!allIn) {
        dispatchLuminanceJob();
        return;
    }
    m_analysisTask.finish();
    m_analysisRun.reset();
    assign(m_isAnalyzingLuminance, false, &AppModel::isAnalyzingLuminanceChanged);
    assign(m_analysisDone, m_analysisTotal, &AppModel::analysisDoneChanged);
    // Once per run, not per batch.
    m_luminanceStore.save(m_luminanceCache);
}

void AppModel::applyLuminanceResults(const std::vector<LuminanceResult>& results)
{
    bool changed = false;
    for (const LuminanceResult& result : results) {
        if (!result.value)
            continue;
        m_luminance[result.id] = *result.value;
        m_luminanceCache[result.id]
            = LuminanceEntry { *result.value, result.fileSize, result.modifiedAt };
        changed = true;
    }
    if (changed)
        emit luminanceChanged();
}

// Auto-brighten.

std::vector<PhotoItem> AppModel::autoBrightenCandidates() const
{
    std::vector<PhotoItem> candidates;
    for (const PhotoItem& photo : m_photos) {
        auto measured = m_luminance.find(photo.id);
        if (measured == m_luminance.end() || !DarkThreshold::isDark(measured->second))
            continue;
        const PhotoEdit current = edit(photo.id);
        if (current.status == PhotoStatus::rejected)
            continue;
        if (!(std::abs(current.exposure) < exposureTolerance))
            continue;
        if (DarkThreshold::suggestedEV(measured->second) > 0)
            candidates.push_back(photo);
    }
    return candidates;
}

void AppModel::requestAutoBrighten()
{
    if (m_isAnalyzingLuminance) {
        setAlert(AppAlert(L10n::t("还在分析亮度"), L10n::t("请等照片亮度分析完成后再试。")));
        return;
    }
    const bool anyMeasured = std::any_of(m_photos.begin(), m_photos.end(),
        [this](const PhotoItem& photo) { return m_luminance.contains(photo.id); });
    if (!anyMeasured) {
        setAlert(AppAlert(L10n::t("还没有分析亮度"),
            L10n::t("请先点右上角的「分析」，分析完成后再点「提亮」。")));
        return;
    }
    const int64_t count = static_cast<int64_t>(autoBrightenCandidates().size());
    assign(m_pendingAutoBrightenCount, count, &AppModel::pendingAutoBrightenCountChanged);
    if (count > 0) {
        assign(
            m_autoBrightenPhase, AutoBrightenPhase::confirm, &AppModel::autoBrightenPhaseChanged);
        assign(m_showAutoBrightenConfirm, true, &AppModel::showAutoBrightenConfirmChanged);
        return;
    }
    setAlert(AppAlert(L10n::t("没有需要提亮的暗片"),
        L10n::t("没有找到仍偏暗、未标记为废片且尚未设置曝光的照片。")));
}

void AppModel::autoBrightenDarkPhotos()
{
    // Anew: the photos may have changed since the confirmation opened.
    const std::vector<PhotoItem> candidates = autoBrightenCandidates();
    if (candidates.empty()) {
        assign(m_pendingAutoBrightenCount, int64_t(0), &AppModel::pendingAutoBrightenCountChanged);
        assign(m_autoBrightenPhase, AutoBrightenPhase::done, &AppModel::autoBrightenPhaseChanged);
        return;
    }
    pushUndo(false);
    int64_t brightened = 0;
    bool changed = false;
    for (const PhotoItem& photo : candidates) {
        auto measured = m_luminance.find(photo.id);
        if (measured == m_luminance.end())
            continue;
        const double ev = DarkThreshold::suggestedEV(measured->second);
        if (!(ev > 0))
            continue;
        PhotoEdit updated = edit(photo.id);
        updated.exposure = ev;
        changed = m_ledger.set(photo.id, std::move(updated)) || changed;
        ++brightened;
    }
    if (changed)
        emit editsChanged();
    saveNow();
    if (m_selectedPhotoID) {
        auto current = m_luminance.find(*m_selectedPhotoID);
        if (current != m_luminance.end() && DarkThreshold::suggestedEV(current->second) > 0)
            schedulePreviewRender();
    }
    assign(m_pendingAutoBrightenCount, brightened, &AppModel::pendingAutoBrightenCountChanged);
    assign(m_autoBrightenPhase, AutoBrightenPhase::done, &AppModel::autoBrightenPhaseChanged);
}

} // namespace norvane
