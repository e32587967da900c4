#pragma once

#include "imageio/Raster.h"

#include <array>
#include <string>

namespace norvane::imageio {

/// Where a decoded picture's colours come from: an embedded ICC profile, or a HEIF "nclx"
/// description (primaries and transfer code). Neither = sRGB.
struct ColorDescription {
    std::string iccProfile;
    bool hasNclx = false;
    /// CIE xy of red, green, blue and white.
    std::array<float, 8> primaries {};
    int primariesCode = 2; ///< ITU-T H.273 colour primaries (1 = BT.709, 2 = unspecified)
    int transferCode = 2; ///< ITU-T H.273 transfer characteristics

    bool isEmpty() const { return iccProfile.empty() && !hasNclx; }
};

/// Converts decoded pixels to sRGB with lcms2. One transform per distinct profile is made and kept
/// (a bounded cache keyed by the profile's bytes); a profile that is sRGB, or that maps every
/// colour to itself, is remembered as needing no work. Profiles that are not RGB, that lcms2 cannot
/// read, or transfer functions it cannot model (PQ, HLG) leave the pixels as they are.
/// Thread-safe: the cache is locked; transforms are made without lcms2's shared cache so that
/// several threads may run one at once.
class ColorConverter {
public:
    /// Converts in place; premultiplied rasters are divided out and multiplied back.
    static void convertToSrgb(Raster& raster, const ColorDescription& description);
    /// Transforms currently cached (for tests).
    static size_t cachedTransformCount();
};

} // namespace norvane::imageio
