#include "platform/CpuFeatures.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace norvane;

namespace {

/// In a process of its own (the switch reads the environment once): the switch as the
/// environment variable leaves it, and the vector paths it lets through, as an exit code.
[[noreturn]] void exitWithSwitchUnder(const char* value)
{
    if (value)
        setenv("NORVANE_SIMD", value, 1);
    else
        unsetenv("NORVANE_SIMD");
    const bool enabled = CpuFeatures::simdEnabled();
    // A path is taken only with the switch on and the processor able.
    const bool consistent = CpuFeatures::use(CpuFeatures::Feature::avx2)
        == (enabled && CpuFeatures::has(CpuFeatures::Feature::avx2));
    std::_Exit(!consistent ? 2 : enabled ? 1 : 0);
}

} // namespace

TEST(CpuFeaturesDeathTest, NorvaneSimdOffTurnsEveryVectorPathOff)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* value; ///< nullptr: unset
        bool enabled;
    };
    const Case cases[] = {
        { nullptr, true },
        { "off", false },
        { "0", false },
        { "on", true },
        { "", true },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        EXPECT_EXIT(exitWithSwitchUnder(c.value), ::testing::ExitedWithCode(c.enabled ? 1 : 0), "");
    }
}

TEST(CpuFeatures, TheSwitchGatesThePathsButNotWhatTheProcessorHas)
{
    const bool was = CpuFeatures::simdEnabled();
    const bool avx2 = CpuFeatures::has(CpuFeatures::Feature::avx2);
    // x86-64-v3 includes AVX2, and every x86-64 processor has SSE2.
    if (CpuFeatures::has(CpuFeatures::Feature::x86v3)) {
        EXPECT_TRUE(avx2);
    }
#if defined(__x86_64__)
    EXPECT_TRUE(CpuFeatures::has(CpuFeatures::Feature::sse2));
#endif
    CpuFeatures::setSimdEnabled(false);
    EXPECT_FALSE(CpuFeatures::simdEnabled());
    EXPECT_FALSE(CpuFeatures::use(CpuFeatures::Feature::sse2));
    EXPECT_FALSE(CpuFeatures::use(CpuFeatures::Feature::avx2));
    EXPECT_EQ(CpuFeatures::has(CpuFeatures::Feature::avx2), avx2);
    CpuFeatures::setSimdEnabled(true);
    EXPECT_EQ(CpuFeatures::use(CpuFeatures::Feature::avx2), avx2);
    CpuFeatures::setSimdEnabled(was);
}
