#include "store/CatalogWriter.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <utility>

namespace norvane {

struct CatalogWriter::State {
    explicit State(CatalogStore catalogStore, Schedule scheduleJob, Completion onWritten)
        : store(std::move(catalogStore))
        , schedule(std::move(scheduleJob))
        , completion(std::move(onWritten))
    {
    }

    std::mutex mutex;
    std::condition_variable idle;
    /// Used only by the thread that set `writing`.
    CatalogStore store;
    Schedule schedule;
    Completion completion;
    std::optional<CatalogSnapshot> pending;
    uint64_t pendingGeneration = 0;
    uint64_t submitted = 0;
    bool writing = false;
    bool jobQueued = false;
    bool closed = false;

    /// Writes the waiting snapshot on this thread. Called with the lock held, a snapshot
    /// waiting and no write under way; returns with the lock held.
    void writePending(std::unique_lock<std::mutex>& lock)
    {
        CatalogSnapshot snapshot = std::move(*pending);
        pending.reset();
        Result result { pendingGeneration, std::nullopt };
        writing = true;
        Completion report = completion;
        lock.unlock();
        try {
            store.saveSnapshot(snapshot);
        } catch (const std::exception& error) {
            result.error = error.what();
        } catch (...) {
            result.error = "unknown error";
        }
        if (report)
            report(result);
        // The copies go before the write counts as done: close() waits for that, then drops
        // what the completion holds.
        report = nullptr;
        snapshot = CatalogSnapshot();
        lock.lock();
        writing = false;
        idle.notify_all();
    }

    static void runJob(const std::shared_ptr<State>& state)
    {
        std::unique_lock lock(state->mutex);
        state->jobQueued = false;
        // Snapshots that arrive during a write are taken by this same job, newest only.
        while (!state->closed && state->pending && !state->writing)
            state->writePending(lock);
    }
};

CatalogWriter::CatalogWriter(CatalogStore store, Schedule schedule, Completion completion)
    : m_state(std::make_shared<State>(std::move(store), std::move(schedule), std::move(completion)))
{
}

CatalogWriter::~CatalogWriter() { close(); }

uint64_t CatalogWriter::submit(CatalogSnapshot snapshot)
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    const uint64_t generation = ++state.submitted;
    state.pending = std::move(snapshot);
    state.pendingGeneration = generation;
    if (state.closed) {
        state.idle.wait(lock, [&] { return !state.writing; });
        state.writePending(lock);
        return generation;
    }
    if (state.writing || state.jobQueued)
        return generation; // the job under way or waiting takes it
    state.jobQueued = true;
    Schedule schedule = state.schedule;
    lock.unlock();
    try {
        schedule([weak = std::weak_ptr<State>(m_state)] {
            if (std::shared_ptr<State> alive = weak.lock())
                State::runJob(alive);
        });
    } catch (...) {
        // No thread for it: the snapshot waits for the next submit or flush().
        lock.lock();
        state.jobQueued = false;
    }
    return generation;
}

void CatalogWriter::flush()
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.writing)
            state.idle.wait(lock);
        else if (state.pending)
            state.writePending(lock);
        else
            return;
    }
}

void CatalogWriter::close()
{
    flush();
    Schedule schedule;
    Completion completion;
    {
        std::lock_guard lock(m_state->mutex);
        m_state->closed = true;
        schedule = std::move(m_state->schedule);
        completion = std::move(m_state->completion);
        m_state->schedule = nullptr;
        m_state->completion = nullptr;
    }
}

} // namespace norvane
