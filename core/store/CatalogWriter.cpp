#include "store/CatalogWriter.h"
#include "l10n/ErrorText.h"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace norvane {

struct CatalogWriter::State {
    State(CatalogStore catalogStore, CatalogSnapshot written, Schedule scheduleJob,
        Completion onWritten)
        : store(std::move(catalogStore))
        , current(std::move(written))
        , schedule(std::move(scheduleJob))
        , completion(std::move(onWritten))
    {
    }

    std::mutex mutex;
    std::condition_variable idle;
    /// Used only by the thread that set `writing`.
    CatalogStore store;
    /// The state the next write saves, and the encoded text of its edits; used only by the
    /// thread that set `writing`.
    CatalogSnapshot current;
    CatalogStore::EncodedEdits encoded;
    Schedule schedule;
    Completion completion;
    // What waits: a whole state, then the changes made after it.
    bool hasPending = false;
    std::optional<CatalogSnapshot> pendingWhole;
    std::unordered_map<std::string, std::optional<PhotoEdit>> pendingEdits;
    std::optional<std::unordered_set<std::string>> pendingHidden;
    uint64_t pendingGeneration = 0;
    uint64_t submitted = 0;
    bool writing = false;
    std::optional<Result> lastResult;
    bool jobQueued = false;
    bool closed = false;

    void addWhole(CatalogSnapshot snapshot)
    {
        pendingWhole = std::move(snapshot);
        pendingEdits.clear();
        pendingHidden.reset();
        hasPending = true;
    }

    void addChange(Change change)
    {
        for (auto& [id, edit] : change.edits)
            pendingEdits.insert_or_assign(std::move(id), std::move(edit));
        if (change.hiddenPhotoIDs)
            pendingHidden = std::move(change.hiddenPhotoIDs);
        hasPending = true;
    }

    /// Writes what waits, on this thread. Called with the lock held, something waiting and no
    /// write under way; returns with the lock held.
    void writePending(std::unique_lock<std::mutex>& lock)
    {
        std::optional<CatalogSnapshot> whole = std::move(pendingWhole);
        std::unordered_map<std::string, std::optional<PhotoEdit>> edits = std::move(pendingEdits);
        std::optional<std::unordered_set<std::string>> hidden = std::move(pendingHidden);
        pendingWhole.reset();
        pendingEdits.clear();
        pendingHidden.reset();
        hasPending = false;
        Result result { pendingGeneration, std::nullopt };
        writing = true;
        Completion report = completion;
        lock.unlock();
        if (whole) {
            current = std::move(*whole);
            encoded.clear();
        }
        for (auto& [id, edit] : edits) {
            encoded.erase(id);
            if (edit)
                current.edits.insert_or_assign(id, std::move(*edit));
            else
                current.edits.erase(id);
        }
        if (hidden)
            current.hiddenPhotoIDs = std::move(*hidden);
        try {
            store.saveSnapshot(current, encoded);
        } catch (const std::exception& error) {
            result.error = errorMessage(error);
        } catch (...) {
            result.error = "unknown error";
        }
        if (report)
            report(result);
        // The copies go before the write counts as done: close() waits for that, then drops
        // what the completion holds.
        report = nullptr;
        whole.reset();
        lock.lock();
        lastResult = result;
        writing = false;
        idle.notify_all();
    }

    static void runJob(const std::shared_ptr<State>& state)
    {
        std::unique_lock lock(state->mutex);
        state->jobQueued = false;
        // What arrives during a write is taken by this same job, merged.
        while (!state->closed && state->hasPending && !state->writing)
            state->writePending(lock);
    }

    /// Counts a submit whose content is already added; writes it or makes sure a job will.
    static uint64_t afterAdding(
        const std::shared_ptr<State>& state, std::unique_lock<std::mutex>& lock)
    {
        const uint64_t generation = ++state->submitted;
        state->pendingGeneration = generation;
        if (state->closed) {
            state->idle.wait(lock, [&] { return !state->writing; });
            state->writePending(lock);
            return generation;
        }
        if (state->writing || state->jobQueued)
            return generation; // the job under way or waiting takes it
        state->jobQueued = true;
        Schedule schedule = state->schedule;
        lock.unlock();
        try {
            schedule([weak = std::weak_ptr<State>(state)] {
                if (std::shared_ptr<State> alive = weak.lock())
                    runJob(alive);
            });
        } catch (...) {
            // No thread for it: the change waits for the next submit or flush().
            lock.lock();
            state->jobQueued = false;
        }
        return generation;
    }
};

CatalogWriter::CatalogWriter(
    CatalogStore store, CatalogSnapshot current, Schedule schedule, Completion completion)
    : m_state(std::make_shared<State>(
        std::move(store), std::move(current), std::move(schedule), std::move(completion)))
{
}

CatalogWriter::~CatalogWriter() { close(); }

uint64_t CatalogWriter::submit(CatalogSnapshot snapshot)
{
    std::unique_lock lock(m_state->mutex);
    m_state->addWhole(std::move(snapshot));
    return State::afterAdding(m_state, lock);
}

uint64_t CatalogWriter::submit(Change change)
{
    std::unique_lock lock(m_state->mutex);
    m_state->addChange(std::move(change));
    return State::afterAdding(m_state, lock);
}

std::optional<CatalogWriter::Result> CatalogWriter::flush()
{
    State& state = *m_state;
    std::unique_lock lock(state.mutex);
    for (;;) {
        if (state.writing)
            state.idle.wait(lock);
        else if (state.hasPending)
            state.writePending(lock);
        else
            return state.lastResult;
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
