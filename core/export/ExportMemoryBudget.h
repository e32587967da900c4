#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace norvane {

/// The memory one export batch lets its jobs hold at once. A job asks for what it will need
/// before it starts and gives it back when it ends; a request that does not fit next to the
/// running jobs waits for them, first come first served, so a large photo is not passed over by
/// a stream of small ones. Thread-safe.
class ExportMemoryBudget {
public:
    explicit ExportMemoryBudget(int64_t capacityBytes);

    int64_t capacity() const { return m_capacity; }

    enum class Grant { atOnce, afterWaiting, never };
    /// never, at once, when the bytes alone exceed the capacity. Otherwise blocks until they fit
    /// beside what running jobs hold and takes them. Every wait ends, since the jobs that hold
    /// memory finish.
    Grant acquire(int64_t bytes);
    void release(int64_t bytes);

    /// The memory an export may take now, in bytes: the least of what the system says is
    /// available, what the process's control group has left, and the address space its limit
    /// leaves (less the stacks and allocator arenas of `workers` threads), with a margin.
    static int64_t availableBytes(int workers);

private:
    const int64_t m_capacity;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int64_t m_held = 0;
    uint64_t m_nextTicket = 0;
    uint64_t m_serving = 0;
};

} // namespace norvane
