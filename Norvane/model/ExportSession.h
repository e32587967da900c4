#pragma once

#include "ExportPhase.h"

#include "export/ExportControl.h"
#include "export/ExportReport.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"
#include "platform/Dates.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace norvane {

/// One export at a time, from its start to the summary it leaves: the phase, the counts, the
/// destination and the settings it was started with, the clock that stands still while paused,
/// the remaining time, the cancel prompt, and the control its workers share. Every step takes
/// the time of its moment, so the clock is the caller's. A report of an earlier export (its
/// generation is not the current one) changes nothing.
/// Plain value; main thread only (its owner's). The control it hands out is thread-safe.
class ExportSession {
public:
    /// Running or paused: from the start until the engine has reported its end.
    bool isExporting() const { return m_phase == ExportPhase::running || isPaused(); }
    ExportPhase phase() const { return m_phase; }
    bool isPaused() const { return m_phase == ExportPhase::paused; }
    bool isCancelling() const { return m_isCancelling; }
    bool showsCancelConfirm() const { return m_showsCancelConfirm; }
    /// Photos processed, succeeded or failed; never goes back during an export.
    int64_t done() const { return m_done; }
    int64_t total() const { return m_total; }
    /// Seconds worked, pauses left out, as of the last step.
    double elapsed() const { return m_elapsed; }
    /// Seconds left as of the last progress report; none before the first photo is done and
    /// once the export has ended.
    std::optional<double> remainingSeconds() const { return m_remainingSeconds; }
    int64_t bytes() const { return m_bytes; }
    const std::optional<std::string>& destination() const { return m_destination; }
    const std::string& destinationName() const { return m_destinationName; }
    ExportFormat format() const { return m_format; }
    ExportQualityTier tier() const { return m_tier; }
    int64_t failureCount() const { return m_failureCount; }
    /// The first failure's message.
    const std::optional<std::string>& failureMessage() const { return m_failureMessage; }
    /// What the export's workers pause and cancel by; none when no export runs.
    const std::shared_ptr<ExportControl>& control() const { return m_control; }

    /// Seconds worked at the moment, pauses (the one going on included) left out; elapsed()
    /// when the clock is not running.
    double elapsedAt(Date now) const;
    /// Whether reports of that export are still wanted.
    bool isCurrent(uint64_t generation) const { return generation == m_generation; }

    /// Starts an export of total photos into the folder, with a fresh control, and returns its
    /// generation. The previous summary goes; a previous control is cancelled.
    uint64_t begin(int64_t total, const std::string& destination, ExportFormat format,
        ExportQualityTier tier, Date now);
    /// A worker's count: parallel workers report out of order, so the largest count holds.
    void reportProgress(uint64_t generation, int done, int total, Date now);
    /// The end of the export: the summary of the report, the phase completed or cancelled.
    void finish(uint64_t generation, const ExportReport& report, Date now);
    /// Dismisses a finished export's summary; ignored while exporting.
    void closeSummary();

    /// Workers stop before their next photo and the clock stands still; ignored unless running.
    void pause(Date now);
    void resume(Date now);
    /// Shows the cancel prompt, pausing a running export while the user decides.
    void requestCancel(Date now);
    /// The prompt's continue: hides it and resumes the export if it was running when asked.
    void declineCancel(Date now);
    /// Hides the prompt and, while exporting, cancels: photos in progress finish, no new one
    /// starts, and pause and resume are refused until the end.
    void confirmCancel();
    /// Tells the workers to stop, for an owner that goes away without waiting for the end.
    void cancelWorkers();

private:
    ExportPhase m_phase = ExportPhase::idle;
    bool m_isCancelling = false;
    bool m_showsCancelConfirm = false;
    bool m_resumeAfterCancelPrompt = false;
    int64_t m_done = 0;
    int64_t m_total = 0;
    double m_elapsed = 0;
    std::optional<double> m_remainingSeconds;
    int64_t m_bytes = 0;
    std::optional<std::string> m_destination;
    std::string m_destinationName;
    ExportFormat m_format = ExportFormat::jpeg;
    ExportQualityTier m_tier = ExportQualityTier::ultra;
    int64_t m_failureCount = 0;
    std::optional<std::string> m_failureMessage;
    uint64_t m_generation = 0;
    std::shared_ptr<ExportControl> m_control;
    std::optional<Date> m_startedAt;
    std::optional<Date> m_pausedAt;
    double m_pausedSeconds = 0;
};

} // namespace norvane
