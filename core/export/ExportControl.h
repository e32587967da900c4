#pragma once

#include <condition_variable>
#include <mutex>

namespace norvane {

/// Pause, resume and cancel for one export batch, shared by the thread that drives the batch and
/// every worker. Thread-safe: every member may be called from any thread. Cancelled is final.
class ExportControl {
public:
    bool isPaused() const;
    bool isCancelled() const;
    /// Workers notice it before their next job; a running job finishes.
    void pause();
    void resume();
    /// Also clears paused, and wakes every waiting worker.
    void cancel();
    /// Blocks while paused and not cancelled; true when work may go on, false once cancelled.
    bool waitUntilReady();

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_condition;
    bool m_paused = false;
    bool m_cancelled = false;
};

} // namespace norvane
