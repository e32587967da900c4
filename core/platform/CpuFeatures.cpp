/*
 * Answers which vector instructions may be used and how many processors the process can run on.
 * Detection and the switch are separate function-local statics, each initialised once even when
 * threads race to the first call; use() needs both to say yes.
 */
#include "platform/CpuFeatures.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>

#include <sched.h>

namespace norvane {

namespace {

    struct Offered {
        bool sse2 = false;
        bool avx2 = false;
        bool x86v3 = false;
    };

    const Offered& offered()
    {
        static const Offered features = [] {
            // On other processors or compilers everything stays false, so only the portable code
            // is chosen.
            Offered f;
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
            // The library's own question, so that this answer and that of a compiler-made
            // dispatch never disagree; it also checks that the system keeps the AVX registers.
            __builtin_cpu_init();
            f.sse2 = __builtin_cpu_supports("sse2");
            f.avx2 = __builtin_cpu_supports("avx2");
#if defined(__clang__)
            // Older clang cannot name the level.
            f.x86v3 = f.avx2 && __builtin_cpu_supports("fma") && __builtin_cpu_supports("bmi")
                && __builtin_cpu_supports("bmi2");
#else
            f.x86v3 = __builtin_cpu_supports("x86-64-v3");
#endif
#endif
            return f;
        }();
        return features;
    }

    std::atomic<bool>& simdSwitch()
    {
        static std::atomic<bool> enabled = [] {
            const char* value = std::getenv("NORVANE_SIMD");
            // Unset means on, and so does any other text: the comparison is exact, so "OFF" leaves
            // the switch on.
            return !(value && (std::strcmp(value, "off") == 0 || std::strcmp(value, "0") == 0));
        }();
        return enabled;
    }

} // namespace

bool CpuFeatures::has(Feature feature)
{
    const Offered& f = offered();
    switch (feature) {
    case Feature::sse2:
        return f.sse2;
    case Feature::avx2:
        return f.avx2;
    case Feature::x86v3:
        return f.x86v3;
    }
    return false;
}

bool CpuFeatures::use(Feature feature) { return simdEnabled() && has(feature); }

// Relaxed order is enough because the flag publishes no other data.
bool CpuFeatures::simdEnabled() { return simdSwitch().load(std::memory_order_relaxed); }

void CpuFeatures::setSimdEnabled(bool enabled)
{
    simdSwitch().store(enabled, std::memory_order_relaxed);
}

int CpuFeatures::availableProcessors()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0) {
        // An empty set or a failed call, for example a kernel mask larger than cpu_set_t, falls
        // through to the library's count.
        if (const int count = CPU_COUNT(&set); count > 0)
            return count;
    }
    // hardware_concurrency() may return 0 when the count is unknown, hence the lower bound of 1.
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

} // namespace norvane
