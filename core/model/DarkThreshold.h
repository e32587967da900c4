#pragma once

namespace norvane {

/// Luminance limits (0…1 average luminance) for dark photos and the exposure boost they suggest.
/// Every comparison is strict. Pure; any thread.
struct DarkThreshold {
    static constexpr double dark = 90.0 / 255.0;
    static constexpr double medium = 70.0 / 255.0;
    static constexpr double deep = 55.0 / 255.0;

    /// luminance < dark (NaN is not dark).
    static bool isDark(double luminance) { return luminance < dark; }
    /// 1.0 below deep, 0.8 below medium, 0.6 below dark, otherwise 0 EV.
    static double suggestedEV(double luminance);
};

} // namespace norvane
