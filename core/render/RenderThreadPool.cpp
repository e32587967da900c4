#include "render/RenderThreadPool.h"

#include "platform/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <exception>

namespace norvane {

struct RenderThreadPool::Batch {
    const std::function<void(int)>* task = nullptr;
    int count = 0;
    std::atomic<int> next { 0 };
    // Guarded by the pool's mutex.
    int helpersWanted = 0;
    int helpersJoined = 0;
    int helpersActive = 0;
    std::exception_ptr error;
};

RenderThreadPool& RenderThreadPool::shared()
{
    // Destroyed with the other statics at exit: every thread that renders belongs to an owner
    // that has joined it by then, so the workers are parked and only need waking.
    static RenderThreadPool pool(std::min(CpuFeatures::availableProcessors(), 64) - 1);
    return pool;
}

RenderThreadPool::RenderThreadPool(int workerCount)
{
    m_workers.reserve(std::max(workerCount, 0));
    for (int i = 0; i < workerCount; ++i)
        m_workers.emplace_back([this] { workerLoop(); });
}

RenderThreadPool::~RenderThreadPool()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_workAvailable.notify_all();
    for (auto& worker : m_workers)
        worker.join();
}

void RenderThreadPool::runTasks(Batch& batch)
{
    for (int i = batch.next.fetch_add(1); i < batch.count; i = batch.next.fetch_add(1)) {
        try {
            (*batch.task)(i);
        } catch (...) {
            std::lock_guard lock(m_mutex);
            if (!batch.error)
                batch.error = std::current_exception();
            batch.next.store(batch.count);
        }
    }
}

void RenderThreadPool::run(int count, int threads, const std::function<void(int)>& task)
{
    if (count <= 0)
        return;
    const int limit = threads <= 0 ? concurrency() : std::min(threads, concurrency());
    const int helpers = std::min(limit, count) - 1;
    if (helpers <= 0) {
        for (int i = 0; i < count; ++i)
            task(i);
        return;
    }

    Batch batch;
    batch.task = &task;
    batch.count = count;
    batch.helpersWanted = helpers;
    {
        std::lock_guard lock(m_mutex);
        m_open.push_back(&batch);
    }
    if (helpers >= static_cast<int>(m_workers.size()))
        m_workAvailable.notify_all();
    else
        for (int i = 0; i < helpers; ++i)
            m_workAvailable.notify_one();

    runTasks(batch);

    std::unique_lock lock(m_mutex);
    // Once the batch is off the list no worker can join it; the ones inside finish their task.
    std::erase(m_open, &batch);
    m_helperLeft.wait(lock, [&] { return batch.helpersActive == 0; });
    if (batch.error)
        std::rethrow_exception(batch.error);
}

void RenderThreadPool::workerLoop()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_workAvailable.wait(lock, [this] { return m_stopping || !m_open.empty(); });
        // Batches still open are finished by their callers, who always take part.
        if (m_stopping)
            return;
        Batch* batch = m_open.front();
        ++batch->helpersJoined;
        ++batch->helpersActive;
        if (batch->helpersJoined >= batch->helpersWanted)
            m_open.erase(m_open.begin());
        lock.unlock();
        runTasks(*batch);
        lock.lock();
        if (--batch->helpersActive == 0)
            m_helperLeft.notify_all();
    }
}

} // namespace norvane
