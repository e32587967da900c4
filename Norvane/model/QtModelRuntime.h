#pragma once

#include "ModelRuntime.h"

#include "platform/OperationQueue.h"

#include <QPointer>
#include <QThreadPool>
#include <QTimer>

#include <condition_variable>
#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace norvane {

/// The runtime of the running application: hops through the Qt event loop of the application
/// object, background jobs on threads of its own (one per long job, a pool for short ones and the
/// one saving thread), QTimer timers. Make it with create() on the main thread after the
/// QCoreApplication, which must outlive it. postToMain() and runInBackground() may be called from
/// any thread; the timer calls and waitForBackgroundJobs() only from the main thread.
///
/// The runtime owns every thread it runs a job on: the destructor waits for every job given (the
/// saving thread's queued ones included) and joins the threads. Jobs usually hold the runtime
/// themselves, to hop back; when a job (or any thread but the main one) lets go of the last
/// owner, the destruction is handed to the main thread, since a job cannot join its own thread.
class QtModelRuntime final : public ModelRuntime {
public:
    static std::shared_ptr<QtModelRuntime> create();
    ~QtModelRuntime() override;
    QtModelRuntime(const QtModelRuntime&) = delete;
    QtModelRuntime& operator=(const QtModelRuntime&) = delete;

    void postToMain(std::function<void()> function) override;
    void runInBackground(Lane lane, std::function<void()> function) override;
    void waitForBackgroundJobs() override;
    TimerID startTimer(std::chrono::milliseconds delay, std::function<void()> function) override;
    void cancelTimer(TimerID id) override;
    Date now() const override;

private:
    /// The thread of one long job; finished once its job and what it captured are gone.
    struct DedicatedThread {
        std::thread thread;
        bool finished = false;
    };

    QtModelRuntime();
    static void dispose(QtModelRuntime* runtime);
    /// Runs a job, then drops what it captured before counting it as finished.
    void runJob(std::function<void()>& function, DedicatedThread* thread);
    /// Joins the threads whose jobs have finished. Call with m_jobsMutex held.
    void reapFinishedThreadsLocked();

    std::unordered_map<TimerID, QPointer<QTimer>> m_timers;
    TimerID m_nextTimer = 1;

    std::mutex m_jobsMutex;
    std::condition_variable m_jobsDone;
    std::size_t m_unfinishedJobs = 0; ///< given and not finished, on every lane; m_jobsMutex
    std::list<DedicatedThread> m_dedicated; ///< m_jobsMutex
    QThreadPool m_pool;
    OperationQueue m_saving { "norvane-saving", 1 };
};

} // namespace norvane
