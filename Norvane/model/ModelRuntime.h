#pragma once

#include "platform/Dates.h"

#include <chrono>
#include <cstdint>
#include <functional>

namespace norvane {

/// What the model needs of the process to run work and keep time: hops to the main thread,
/// background jobs, single-shot timers and the clock. Given to the model at construction so that
/// tests drive it by hand. postToMain() and runInBackground() may be called from any thread; the
/// timer calls only from the main thread.
class ModelRuntime {
public:
    /// Where a background job runs: its own thread (long jobs that must not occupy the shared
    /// pool, such as a folder scan), the shared pool (short jobs), or the one saving thread, which
    /// runs its jobs one after another in the order given (writes of the user's files, which a
    /// busy pool must not hold up).
    enum class Lane { dedicatedThread, pool, saving };

    using TimerID = uint64_t;

    virtual ~ModelRuntime() = default;

    /// Runs the function later on the main thread, in the order posted.
    virtual void postToMain(std::function<void()> function) = 0;
    /// Runs the function off the main thread. It must not touch the model; it hops back with
    /// postToMain().
    virtual void runInBackground(Lane lane, std::function<void()> function) = 0;
    /// Blocks until every background job given so far, and every job those give meanwhile, has
    /// finished and let go of what it captured. Main thread only; a job must not call it. The
    /// default returns at once, for runtimes that run their jobs by hand.
    virtual void waitForBackgroundJobs() { }
    /// Calls the function once on the main thread after the delay, unless cancelled first.
    virtual TimerID startTimer(std::chrono::milliseconds delay, std::function<void()> function) = 0;
    /// Forgets a timer that has not fired yet; an unknown or fired id is ignored.
    virtual void cancelTimer(TimerID id) = 0;
    /// The wall clock.
    virtual Date now() const = 0;
};

} // namespace norvane
