#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace norvane {

/// One unit of work on an OperationQueue. cancel() before it starts means it never runs; a running
/// operation may poll isCancelled(). Thread-safe.
class Operation {
public:
    explicit Operation(std::function<void(const Operation&)> work)
        : m_work(std::move(work))
    {
    }
    void cancel() { m_cancelled.store(true, std::memory_order_relaxed); }
    bool isCancelled() const { return m_cancelled.load(std::memory_order_relaxed); }
    bool isFinished() const { return m_finished.load(std::memory_order_acquire); }

private:
    friend class OperationQueue;
    std::function<void(const Operation&)> m_work;
    std::atomic<bool> m_cancelled { false };
    std::atomic<bool> m_finished { false };
};

/// A FIFO work queue served by at most maxConcurrency named worker threads, started on demand.
/// Thread-safe: add, cancelAll and waitUntilAllFinished may be called from any thread.
/// The destructor cancels what has not started, waits for what runs and joins every worker. It
/// must not run on a worker, so an operation must never hold the last owner of its own queue:
/// that is reported and aborts, since a worker can neither join itself nor be left running.
class OperationQueue {
public:
    OperationQueue(std::string name, std::size_t maxConcurrency);
    ~OperationQueue();
    OperationQueue(const OperationQueue&) = delete;
    OperationQueue& operator=(const OperationQueue&) = delete;

    /// Queues the work. Throws std::system_error, and queues nothing, when it needs a new worker
    /// and no thread can be made.
    std::shared_ptr<Operation> add(std::function<void(const Operation&)> work);
    std::shared_ptr<Operation> add(std::function<void()> work);
    void cancelAll();
    void waitUntilAllFinished();
    std::size_t maxConcurrency() const { return m_maxConcurrency; }
    const std::string& name() const { return m_name; }

private:
    void workerLoop();
    /// Pending operations never run; running ones are flagged. Call with m_mutex held.
    void cancelAllLocked();

    std::string m_name;
    std::size_t m_maxConcurrency;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::shared_ptr<Operation>> m_pending;
    std::vector<std::shared_ptr<Operation>> m_active; ///< running now; cancelAll flags them too
    std::vector<std::thread> m_workers;
    std::size_t m_running = 0;
    std::size_t m_idleWorkers = 0;
    bool m_stopping = false;
};

} // namespace norvane
