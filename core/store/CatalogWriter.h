#pragma once

#include "store/CatalogSnapshot.h"
#include "store/CatalogStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace norvane {

/// Saves the catalog through a CatalogStore away from the caller's thread, one write at a time and
/// only the newest state: what is handed over while a write is under way waits, merged with what
/// waits already. A whole catalog takes far longer to encode and write than a mark takes to make,
/// so the caller hands over only what changed (or a whole snapshot) and goes on; the writer keeps
/// the whole state it writes.
/// Thread-safe. The completion is called once per write, on the thread that wrote: the schedule's
/// or the one calling flush().
class CatalogWriter {
public:
    struct Result {
        /// The submit() whose snapshot was written (the newest one at the time).
        uint64_t generation = 0;
        /// Why the write failed, for the user in the interface language.
        std::optional<std::string> error;
    };
    /// Runs a job later on another thread; the jobs of one writer never run at the same time
    /// as one another's writes (the writer takes care of that).
    using Schedule = std::function<void(std::function<void()> job)>;
    using Completion = std::function<void(const Result&)>;
    /// What changed since the state the writer holds: edits set (a value) or removed (none), and
    /// the hidden ids when they changed.
    struct Change {
        std::vector<std::pair<std::string, std::optional<PhotoEdit>>> edits;
        std::optional<std::unordered_set<std::string>> hiddenPhotoIDs;
    };

    /// `current` is the state the store holds now (as loaded); changes apply to it.
    CatalogWriter(
        CatalogStore store, CatalogSnapshot current, Schedule schedule, Completion completion);
    /// close().
    ~CatalogWriter();
    CatalogWriter(const CatalogWriter&) = delete;
    CatalogWriter& operator=(const CatalogWriter&) = delete;

    /// Hands over the whole state to save; returns its generation (1, 2, …). After close() it is
    /// written at once on this thread.
    uint64_t submit(CatalogSnapshot snapshot);
    /// Hands over a change of the state to save; the file is written whole, with it, even when
    /// the change is empty. As submit(CatalogSnapshot) otherwise.
    uint64_t submit(Change change);
    /// Returns when every submitted snapshot is written: waits for the write under way and
    /// writes a waiting snapshot on this thread. Returns the newest write's result (none before
    /// the first write), so a caller can act on it at once even where the completion of a write
    /// made on another thread reaches it only later.
    std::optional<Result> flush();
    /// flush(), then no more completions: a job that still runs later finds nothing to do.
    void close();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace norvane
