#include "OperationQueue.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <pthread.h>

namespace norvane {

namespace {

    // Linux thread names hold 15 bytes. Queue names are reverse-DNS labels whose distinguishing
    // part is the last one ("….thumbnail-loader"), so that part is kept.
    std::string threadName(const std::string& queueName)
    {
        std::size_t dot = queueName.rfind('.');
        std::string name = dot == std::string::npos || dot + 1 == queueName.size()
            ? queueName
            : queueName.substr(dot + 1);
        if (name.size() > 15) {
            std::size_t cut = 15;
            while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
                --cut; // never split a UTF-8 sequence
            name.resize(cut);
        }
        return name;
    }

} // namespace

OperationQueue::OperationQueue(std::string name, std::size_t maxConcurrency)
    : m_name(std::move(name))
    , m_maxConcurrency(
          maxConcurrency ? maxConcurrency : std::max(1u, std::thread::hardware_concurrency()))
{
}

OperationQueue::~OperationQueue()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        cancelAllLocked();
    }
    m_wake.notify_all();
    m_idle.notify_all();
    for (auto& worker : m_workers) {
        // A worker cannot join itself, and one left running would go on using the freed queue.
        if (worker.get_id() == std::this_thread::get_id()) {
            std::fprintf(
                stderr, "%s: the queue was destroyed by its own operation\n", m_name.c_str());
            std::abort();
        }
        worker.join();
    }
}

std::shared_ptr<Operation> OperationQueue::add(std::function<void(const Operation&)> work)
{
    auto operation = std::make_shared<Operation>(std::move(work));
    std::unique_lock lock(m_mutex);
    if (m_stopping) {
        operation->cancel();
        operation->m_finished.store(true, std::memory_order_release);
        return operation;
    }
    m_pending.push_back(operation);
    if (m_pending.size() > m_idleWorkers && m_workers.size() < m_maxConcurrency) {
        try {
            m_workers.emplace_back([this] { workerLoop(); });
        } catch (...) {
            // Not queued after all: the caller learns it from the throw, and no worker that
            // exists runs it later behind its back.
            m_pending.pop_back();
            throw;
        }
    }
    m_wake.notify_one();
    lock.unlock();
    return operation;
}

std::shared_ptr<Operation> OperationQueue::add(std::function<void()> work)
{
    return add(std::function<void(const Operation&)>(
        [work = std::move(work)](const Operation&) { work(); }));
}

void OperationQueue::cancelAll()
{
    std::lock_guard lock(m_mutex);
    cancelAllLocked();
    if (m_running == 0)
        m_idle.notify_all();
}

void OperationQueue::cancelAllLocked()
{
    for (auto& operation : m_pending) {
        operation->cancel();
        operation->m_finished.store(true, std::memory_order_release);
    }
    m_pending.clear();
    for (auto& operation : m_active)
        operation->cancel();
}

void OperationQueue::waitUntilAllFinished()
{
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [this] { return m_pending.empty() && m_running == 0; });
}

void OperationQueue::workerLoop()
{
    pthread_setname_np(pthread_self(), threadName(m_name).c_str());
    std::unique_lock lock(m_mutex);
    for (;;) {
        ++m_idleWorkers;
        m_wake.wait(lock, [this] { return m_stopping || !m_pending.empty(); });
        --m_idleWorkers;
        if (m_stopping)
            return;
        std::shared_ptr<Operation> operation = std::move(m_pending.front());
        m_pending.pop_front();
        if (operation->isCancelled()) {
            // Cancelled before it started: it never runs.
            operation->m_finished.store(true, std::memory_order_release);
        } else {
            ++m_running;
            m_active.push_back(operation);
            lock.unlock();
            try {
                operation->m_work(*operation);
            } catch (const std::exception& error) {
                std::fprintf(stderr, "%s: an operation failed: %s\n", m_name.c_str(), error.what());
            } catch (...) {
                std::fprintf(stderr, "%s: an operation failed\n", m_name.c_str());
            }
            // The work (and what it captured) goes before anyone is told the queue is idle.
            operation->m_work = nullptr;
            lock.lock();
            m_active.erase(std::find(m_active.begin(), m_active.end(), operation));
            --m_running;
            operation->m_finished.store(true, std::memory_order_release);
        }
        if (m_pending.empty() && m_running == 0)
            m_idle.notify_all();
    }
}

} // namespace norvane
