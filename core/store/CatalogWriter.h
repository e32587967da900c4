#pragma once

#include "store/CatalogSnapshot.h"
#include "store/CatalogStore.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace norvane {

/// Saves catalog snapshots through a CatalogStore away from the caller's thread, one write at a
/// time and only the newest: a snapshot handed over while another is being written waits, and a
/// newer one replaces it. A whole catalog takes far longer to encode and write than a mark takes
/// to make, so the caller only copies its state and goes on.
/// Thread-safe. The completion is called once per write, on the thread that wrote: the schedule's
/// or the one calling flush().
class CatalogWriter {
public:
    struct Result {
        /// The submit() whose snapshot was written (the newest one at the time).
        uint64_t generation = 0;
        /// The store's error text when the write failed.
        std::optional<std::string> error;
    };
    /// Runs a job later on another thread; the jobs of one writer never run at the same time
    /// as one another's writes (the writer takes care of that).
    using Schedule = std::function<void(std::function<void()> job)>;
    using Completion = std::function<void(const Result&)>;

    CatalogWriter(CatalogStore store, Schedule schedule, Completion completion);
    /// close().
    ~CatalogWriter();
    CatalogWriter(const CatalogWriter&) = delete;
    CatalogWriter& operator=(const CatalogWriter&) = delete;

    /// Hands over the state to save; returns its generation (1, 2, …). After close() the
    /// snapshot is written at once on this thread.
    uint64_t submit(CatalogSnapshot snapshot);
    /// Returns when every submitted snapshot is written: waits for the write under way and
    /// writes a waiting snapshot on this thread.
    void flush();
    /// flush(), then no more completions: a job that still runs later finds nothing to do.
    void close();

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace norvane
