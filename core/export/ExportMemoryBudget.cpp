/*
 * Shares a fixed number of bytes among export jobs and estimates how large that number may be.
 * acquire and release move one running total under a mutex, and tickets grant requests in the
 * order they took the lock. Each granted amount must come back through release, or later requests
 * may wait forever. The estimate is the least of three Linux probes, where INT64_MAX stands for no
 * known limit.
 */
#include "export/ExportMemoryBudget.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace norvane {

namespace {

    constexpr int64_t mebibyte = int64_t(1) << 20;
    // A thread's stack and the arena the allocator reserves for it: address space, not memory.
    constexpr int64_t perThreadAddressSpace = 80 * mebibyte;
    // The rest of the application (caches, the interface) keeps working during an export.
    constexpr double usableShare = 0.85;

    // A missing file, the word max and text that is no number all give INT64_MAX.
    int64_t readNumber(const std::string& path)
    {
        std::ifstream file(path);
        std::string text;
        if (!(file >> text) || text == "max")
            return INT64_MAX;
        try {
            return std::stoll(text);
        } catch (...) {
            return INT64_MAX;
        }
    }

    int64_t systemAvailable()
    {
        std::ifstream meminfo("/proc/meminfo");
        std::string key;
        int64_t kilobytes = 0;
        std::string unit;
        while (meminfo >> key >> kilobytes) {
            // Drops the rest of the line, with or without a unit, so the next read starts at a
            // key.
            std::getline(meminfo, unit);
            if (key == "MemAvailable:")
                return kilobytes * 1024;
        }
        return INT64_MAX;
    }

    // cgroup v2: the group's limit less what it holds, when the group has a limit.
    int64_t groupAvailable()
    {
        std::ifstream cgroup("/proc/self/cgroup");
        std::string line;
        while (std::getline(cgroup, line)) {
            if (line.rfind("0::", 0) != 0)
                continue;
            const std::string folder = "/sys/fs/cgroup" + line.substr(3);
            const int64_t limit = readNumber(folder + "/memory.max");
            if (limit == INT64_MAX)
                return INT64_MAX;
            const int64_t used = readNumber(folder + "/memory.current");
            return used == INT64_MAX ? INT64_MAX : std::max<int64_t>(0, limit - used);
        }
        return INT64_MAX;
    }

    int64_t addressSpaceAvailable(int workers)
    {
        rlimit limit {};
        if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
            return INT64_MAX;
        long pages = 0;
        if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1)
                pages = 0;
            std::fclose(statm);
        }
        const int64_t mapped = int64_t(pages) * ::sysconf(_SC_PAGESIZE);
        const int64_t left = int64_t(std::min<rlim_t>(limit.rlim_cur, INT64_MAX)) - mapped
            - int64_t(std::max(workers, 1)) * perThreadAddressSpace;
        return std::max<int64_t>(0, left);
    }

} // namespace

ExportMemoryBudget::ExportMemoryBudget(int64_t capacityBytes)
    : m_capacity(std::max<int64_t>(0, capacityBytes))
{
}

ExportMemoryBudget::Grant ExportMemoryBudget::acquire(int64_t bytes)
{
    bytes = std::max<int64_t>(0, bytes);
    // Refused before a ticket is drawn, since a ticket never served would block all later ones.
    if (bytes > m_capacity)
        return Grant::never;
    std::unique_lock lock(m_mutex);
    const uint64_t ticket = m_nextTicket++;
    // With capacity 100 and 60 held, a request for 50 waits, and a later one for 10 waits behind
    // it although it would fit.
    auto fits = [&] { return ticket == m_serving && m_held + bytes <= m_capacity; };
    const bool waited = !fits();
    m_changed.wait(lock, fits);
    m_held += bytes;
    ++m_serving;
    // The next ticket may fit too, and waking a single thread could miss its holder.
    m_changed.notify_all();
    return waited ? Grant::afterWaiting : Grant::atOnce;
}

void ExportMemoryBudget::release(int64_t bytes)
{
    {
        std::lock_guard lock(m_mutex);
        // Clamped as in acquire, so a negative request gives back the zero it took.
        m_held -= std::max<int64_t>(0, bytes);
    }
    m_changed.notify_all();
}

int64_t ExportMemoryBudget::availableBytes(int workers)
{
    const int64_t available
        = std::min({ systemAvailable(), groupAvailable(), addressSpaceAvailable(workers) });
    // Passed on unscaled, as a share of no limit would look like a real one.
    if (available == INT64_MAX)
        return INT64_MAX;
    return static_cast<int64_t>(static_cast<double>(available) * usableShare);
}

} // namespace norvane
