#pragma once

namespace norvane {

/// Converts the 1…12 quality scale of image editors to a 0…1 JPEG quality. Pure; any thread.
struct ExportQuality {
    static constexpr int defaultPhotoshopQuality = 10;

    /// The table value for 1…12; 0.92 (the value of the default) for anything else.
    static double normalized(int photoshopQuality);
};

} // namespace norvane
