#pragma once

namespace norvane {

/// What the processor offers the vector paths, and the one switch for them all.
///
/// The vector paths are the hand-written SSE2 and AVX2 kernels and the loops built a second time
/// for x86-64-v3; each has a portable road beside it that gives the same pixels within a level.
/// A path is taken where the processor has what it needs and the switch is on (use()). The
/// switch starts from the environment variable NORVANE_SIMD, read once, at the first question:
/// "off" (or "0") keeps every vector path off, so that only the portable code runs (to tell a
/// fault of the vector code from one of the maths, or to measure what it gains). Tests turn it
/// with setSimdEnabled to render the same work both ways in one process.
///
/// Thread safety: any thread. What the processor offers is read once. A change of the switch
/// holds for the work that starts after it; work under way, or an object that chose its road when
/// it was built (a compiled colour plan), keeps what it chose.
class CpuFeatures {
public:
    enum class Feature {
        sse2,
        avx2, ///< with the system keeping the 256-bit registers
        x86v3, ///< the x86-64-v3 level: AVX2, FMA, BMI1 and BMI2, F16C, LZCNT, MOVBE
    };

    /// Whether the processor has the feature, whatever the switch says.
    static bool has(Feature feature);
    /// Whether a vector path that needs the feature is taken: has(feature) and simdEnabled().
    static bool use(Feature feature);

    /// The switch: NORVANE_SIMD at the first call, then what setSimdEnabled made it.
    static bool simdEnabled();
    /// Turns every vector path on (where the processor has it) or off, for the whole process.
    static void setSimdEnabled(bool enabled);

    /// The processors this process may run on (its CPU affinity, not the machine's count: a
    /// process confined to some cores, by a container or taskset, must not start more workers
    /// than it can run), at least 1.
    static int availableProcessors();
};

} // namespace norvane
