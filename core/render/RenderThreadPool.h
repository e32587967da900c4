#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace norvane {

/// A small fixed pool of threads that renders the bands of one picture on several cores.
/// The workers are started once, with the pool, and live as long as it, so a frame never pays
/// for thread creation; the destructor stops and joins them, and must not run while a call is
/// under way. The calling thread always takes part in its own work, so a call
/// makes progress even when every worker is busy with other calls.
///
/// Thread safety: run() may be called from any number of threads at once; each call waits only
/// for its own tasks.
class RenderThreadPool {
public:
    /// The process-wide pool, sized to the processors this process may run on.
    static RenderThreadPool& shared();

    /// A pool of its own with this many workers (none: every call runs on its caller).
    explicit RenderThreadPool(int workerCount);
    /// Stops and joins the workers.
    ~RenderThreadPool();

    /// How many tasks can run at once: the workers plus the calling thread.
    int concurrency() const { return static_cast<int>(m_workers.size()) + 1; }

    /// Runs task(0) … task(count − 1) on the calling thread and at most threads − 1 workers
    /// (threads ≤ 0: as many as the pool has) and returns when all have finished. When a task
    /// throws, the tasks not yet started are skipped and the first exception is rethrown here.
    void run(int count, int threads, const std::function<void(int)>& task);

    RenderThreadPool(const RenderThreadPool&) = delete;
    RenderThreadPool& operator=(const RenderThreadPool&) = delete;

private:
    struct Batch;

    void workerLoop();
    void runTasks(Batch& batch);

    std::mutex m_mutex;
    std::condition_variable m_workAvailable;
    std::condition_variable m_helperLeft;
    std::vector<Batch*> m_open; ///< batches that still want helpers; guarded by m_mutex
    bool m_stopping = false; ///< guarded by m_mutex
    std::vector<std::thread> m_workers;
};

} // namespace norvane
