#pragma once

#include "platform/Image.h"

#include <optional>
#include <string>

namespace norvane {

/// Measures a photo's average luminance (0…1), the number the dark-photo thresholds compare.
///
/// The picture is stretched to 64 × 64 pixels (aspect ratio ignored) by area resampling, rounded
/// to 8 bits as a bitmap would hold it, and the ITU-R BT.709 luma weights are applied to the
/// sRGB-encoded, premultiplied bytes without linearising them; alpha is ignored, so transparent
/// areas count as dark. Decoded pixels are already converted to sRGB from any embedded profile,
/// so a wide-gamut photo measures like its sRGB rendition.
///
/// Stateless: both functions may run on any number of threads at once.
struct ImageAnalyzer {
    /// The longer side of the decode that is measured (an embedded thumbnail may be used).
    static constexpr int measuredPixelSize = 160;
    /// Side of the square the picture is stretched to.
    static constexpr int sampleSide = 64;

    /// The average luminance of a photo file; nullopt when it cannot be decoded.
    static std::optional<double> averageLuminance(const std::string& path);
    /// The average luminance of a decoded bitmap; nullopt for a null image.
    static std::optional<double> averageLuminance(const Image& image);
};

} // namespace norvane
