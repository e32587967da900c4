/*
 * Runs the state of one export as a small state machine: begin() starts it, pause() and resume()
 * switch between running and paused, and finish() turns the engine's report into the summary. The
 * clock is kept as a start time, the sum of finished pauses and the start of the current pause, so
 * elapsed time is computed from the caller's time rather than counted. The shared control carries
 * pause and cancel to the workers, and the generation number sorts out late reports.
 */
#include "ExportSession.h"

#include "platform/Files.h"

#include <algorithm>
#include <utility>

namespace norvane {

namespace {

    double secondsBetween(Date from, Date to)
    {
        return to.timeIntervalSinceReferenceDate - from.timeIntervalSinceReferenceDate;
    }

} // namespace

double ExportSession::elapsedAt(Date now) const
{
    if (!m_startedAt)
        return m_elapsed;
    const double pausing = m_pausedAt ? secondsBetween(*m_pausedAt, now) : 0;
    // Started at 100 with 5 seconds of earlier pauses and paused again since 130, the result at
    // 140 is 40 - 5 - 10 = 25, the same as at 130. The floor of 0 covers a time before the start.
    return std::max(0.0, secondsBetween(*m_startedAt, now) - m_pausedSeconds - pausing);
}

uint64_t ExportSession::begin(int64_t total, const std::string& destination, ExportFormat format,
    ExportQualityTier tier, Date now)
{
    if (m_control)
        m_control->cancel();
    m_control = std::make_shared<ExportControl>();
    m_isCancelling = false;
    m_phase = ExportPhase::running;
    m_done = 0;
    m_total = total;
    m_elapsed = 0;
    m_remainingSeconds.reset();
    m_bytes = 0;
    m_destination = destination;
    m_destinationName = files::lastPathComponent(destination);
    m_format = format;
    m_tier = tier;
    m_failureCount = 0;
    m_failureMessage.reset();
    m_showsCancelConfirm = false;
    m_resumeAfterCancelPrompt = false;
    m_startedAt = now;
    m_pausedAt.reset();
    m_pausedSeconds = 0;
    // From here on a report carrying an earlier number fails isCurrent() and is dropped.
    return ++m_generation;
}

void ExportSession::reportProgress(uint64_t generation, int done, int total, Date now)
{
    if (!isCurrent(generation) || !isExporting())
        return;
    m_done = std::max(m_done, static_cast<int64_t>(done));
    m_elapsed = elapsedAt(now);
    if (m_done >= 1) {
        const double left = static_cast<double>(std::max<int64_t>(total - m_done, 0));
        // Assumes the average pace so far: 4 of 10 photos done in 20 seconds leaves 20 * 6 / 4 =
        // 30 seconds.
        m_remainingSeconds = std::max(0.0, m_elapsed * left / static_cast<double>(m_done));
    } else {
        m_remainingSeconds.reset();
    }
}

void ExportSession::finish(uint64_t generation, const ExportReport& report, Date now)
{
    if (!isCurrent(generation))
        return;
    // Must come before m_startedAt is reset below, because without a start time elapsedAt() just
    // returns the old m_elapsed.
    m_elapsed = elapsedAt(now);
    m_isCancelling = false;
    m_showsCancelConfirm = false;
    m_resumeAfterCancelPrompt = false;
    m_done = report.processed;
    m_remainingSeconds.reset();
    m_bytes = report.totalBytes;
    m_failureCount = static_cast<int64_t>(report.failures.size());
    m_failureMessage = report.failures.empty()
        ? std::nullopt
        : std::optional<std::string>(report.failures.front().message);
    m_phase = report.cancelled ? ExportPhase::cancelled : ExportPhase::completed;
    m_pausedAt.reset();
    m_startedAt.reset();
    m_control.reset();
}

void ExportSession::closeSummary()
{
    if (isExporting())
        return;
    m_phase = ExportPhase::idle;
    m_startedAt.reset();
    m_pausedAt.reset();
    m_control.reset();
}

void ExportSession::pause(Date now)
{
    if (!isExporting() || isPaused() || m_isCancelling)
        return;
    m_pausedAt = now;
    m_phase = ExportPhase::paused;
    if (m_control)
        m_control->pause();
    m_elapsed = elapsedAt(now);
}

void ExportSession::resume(Date now)
{
    if (!isExporting() || !isPaused() || m_isCancelling)
        return;
    if (m_pausedAt) {
        // A clock set back during the pause adds nothing instead of a negative length.
        m_pausedSeconds += std::max(0.0, secondsBetween(*m_pausedAt, now));
        m_pausedAt.reset();
    }
    m_phase = ExportPhase::running;
    if (m_control)
        m_control->resume();
    m_elapsed = elapsedAt(now);
}

void ExportSession::requestCancel(Date now)
{
    if (!isExporting() || m_isCancelling || m_showsCancelConfirm)
        return;
    // The export stands still while the user decides.
    m_resumeAfterCancelPrompt = !isPaused();
    if (m_resumeAfterCancelPrompt)
        pause(now);
    m_showsCancelConfirm = true;
}

void ExportSession::declineCancel(Date now)
{
    if (!m_showsCancelConfirm)
        return;
    m_showsCancelConfirm = false;
    // Only a pause made by the prompt is undone; an export the user had paused before stays
    // paused.
    if (std::exchange(m_resumeAfterCancelPrompt, false))
        resume(now);
}

void ExportSession::confirmCancel()
{
    m_showsCancelConfirm = false;
    if (!isExporting())
        return;
    m_resumeAfterCancelPrompt = false;
    // The phase stays as it is until finish() arrives, so isExporting() holds while the last
    // photos are worked off.
    m_isCancelling = true;
    // Running jobs finish and are counted; no new one starts.
    if (m_control)
        m_control->cancel();
}

void ExportSession::cancelWorkers()
{
    if (m_control)
        m_control->cancel();
}

} // namespace norvane
