/*
 * Measures the brightness of photos in the background and uses the results to raise the exposure
 * of dark ones. A run goes from analyzeLuminance through pool tasks back to the main thread, where
 * each received result may publish a batch and release one further task until the run is complete.
 * Auto-brighten reads the same m_luminance map: a request counts the candidates and opens the
 * confirmation, and the confirmed action gathers them again before it edits the ledger.
 */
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
    // One run at a time, and none during an export or without photos.
    if (m_luminanceAnalysis.isRunning() || isExporting() || m_photos.empty())
        return;
    std::vector<LuminanceAnalysis::Job> jobs = LuminanceAnalysis::unmeasured(m_photos, m_luminance);
    if (jobs.empty()) {
        showToast(L10n::t("亮度已分析完成"));
        return;
    }
    // Progress is copied before start changes it, so the announcement can tell which of the three
    // values moved.
    const LuminanceAnalysis::Progress before = m_luminanceAnalysis.progress();
    std::vector<LuminanceAnalysis::Task> tasks = m_luminanceAnalysis.start(std::move(jobs));
    announceLuminanceProgress(before);
    // Only the tasks start hands out go to the pool here; the others follow one by one from
    // receiveLuminanceResult as results come in.
    for (LuminanceAnalysis::Task& task : tasks)
        dispatchLuminanceTask(std::move(task));
}

void AppModel::dispatchLuminanceTask(LuminanceAnalysis::Task task)
{
    // The job works on its own copies of the runtime, the measuring function and the task. The
    // model is only carried along as a QPointer and is not touched before hop reaches the main
    // thread.
    m_runtime->runInBackground(ModelRuntime::Lane::pool,
        [runtime = m_runtime, model = QPointer<AppModel>(this),
            measure = m_services.averageLuminance, task = std::move(task)] {
            // A superseded run measures nothing more; a measurement under way finishes.
            if (task.ticket.token.stop_requested())
                return;
            LuminanceAnalysis::Result result = LuminanceAnalysis::measure(task.job, measure);
            const uint64_t generation = task.ticket.generation;
            hop(runtime, model, [result = std::move(result), generation](AppModel& self) mutable {
                self.receiveLuminanceResult(generation, std::move(result));
            });
        });
}

void AppModel::receiveLuminanceResult(uint64_t generation, LuminanceAnalysis::Result result)
{
    const LuminanceAnalysis::Progress before = m_luminanceAnalysis.progress();
    LuminanceAnalysis::Step step = m_luminanceAnalysis.receive(generation, std::move(result));
    if (!step.batch.empty() && LuminanceAnalysis::store(step.batch, m_luminance, m_luminanceCache))
        emit luminanceChanged();
    // The last batch is published while the run still shows as running.
    announceLuminanceProgress(before);
    // Each result can release one successor, which keeps the run going without queueing the whole
    // library at once.
    if (step.next)
        dispatchLuminanceTask(std::move(*step.next));
    if (!step.allIn)
        return;
    // A second copy, because complete ends the run: the first announcement reported the last
    // counts, this one reports what completing changes, such as the running flag.
    const LuminanceAnalysis::Progress last = m_luminanceAnalysis.progress();
    m_luminanceAnalysis.complete();
    announceLuminanceProgress(last);
    // Once per run, not per batch.
    m_luminanceStore.save(m_luminanceCache);
}

void AppModel::announceLuminanceProgress(const LuminanceAnalysis::Progress& before)
{
    // Compares field by field, so a view bound to one value is not woken by another. The argument
    // has to be a copy taken before the change.
    const LuminanceAnalysis::Progress& now = m_luminanceAnalysis.progress();
    if (now.total != before.total)
        emit analysisTotalChanged();
    if (now.done != before.done)
        emit analysisDoneChanged();
    if (now.isRunning != before.isRunning)
        emit isAnalyzingLuminanceChanged();
}

// Auto-brighten.

std::vector<PhotoItem> AppModel::autoBrightenCandidates() const
{
    std::vector<PhotoItem> candidates;
    for (const PhotoItem& photo : m_photos) {
        auto measured = m_luminance.find(photo.id);
        // An unmeasured photo is passed over, not treated as dark.
        if (measured == m_luminance.end() || !DarkThreshold::isDark(measured->second))
            continue;
        const PhotoEdit current = edit(photo.id);
        if (current.status == PhotoStatus::rejected)
            continue;
        // Protects an exposure that is already set: 0.00005 still counts as none, while 0.3 or
        // -0.3 rules the photo out. Written as a negated "less than", so a NaN exposure is ruled
        // out too.
        if (!(std::abs(current.exposure) < exposureTolerance))
            continue;
        // Being dark is not enough; without a positive suggestion there would be nothing to apply.
        if (DarkThreshold::suggestedEV(measured->second) > 0)
            candidates.push_back(photo);
    }
    return candidates;
}

void AppModel::requestAutoBrighten()
{
    if (m_luminanceAnalysis.isRunning()) {
        setAlert(AppAlert(L10n::t("还在分析亮度"), L10n::t("请等照片亮度分析完成后再试。")));
        return;
    }
    // Looks only at the photos now listed. One measured photo is enough to go on, and unmeasured
    // ones are then left out by autoBrightenCandidates.
    const bool anyMeasured = std::any_of(m_photos.begin(), m_photos.end(),
        [this](const PhotoItem& photo) { return m_luminance.contains(photo.id); });
    if (!anyMeasured) {
        setAlert(AppAlert(L10n::t("还没有分析亮度"),
            L10n::t("请先点右上角的「分析」，分析完成后再点「提亮」。")));
        return;
    }
    const int64_t count = static_cast<int64_t>(autoBrightenCandidates().size());
    // Count and phase are set before the confirmation is shown, so it opens with the right number
    // and not that of an earlier request.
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
    // Taken before the first edit and once for the whole loop, so one undo entry covers the batch.
    // The early return above keeps an empty batch from adding one.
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
        // The ledger call stands left of ||: the other way round, the first change would
        // short-circuit and the remaining photos would never be stored.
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
    // The pending count now carries the number of photos brightened. It is set before the phase,
    // so a view reacting to "done" reads the final number.
    assign(m_pendingAutoBrightenCount, brightened, &AppModel::pendingAutoBrightenCountChanged);
    assign(m_autoBrightenPhase, AutoBrightenPhase::done, &AppModel::autoBrightenPhaseChanged);
}

} // namespace norvane
