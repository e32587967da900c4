#pragma once

#include "imageio/ColorConverter.h"
#include "imageio/Raster.h"

namespace norvane::imageio {

/// What a codec hands back before the common finishing steps (exact reduction, colour conversion,
/// orientation, premultiplication). Internal.
struct DecodedPicture {
    /// At least the target size where the codec could reduce early, else full size.
    Raster raster;
    /// The picture's size at full scale, in the raster's orientation: the exact target is worked
    /// out from it, so a DCT-scaled raster ends at the same size as a full decode would.
    int fullWidth = 0;
    int fullHeight = 0;
    /// EXIF orientation still to be applied (1 when the codec's library has already done it).
    int orientation = 1;
    ColorDescription color;
};

/// What a codec is asked for.
struct DecodeTarget {
    int maxPixelSize = 0; ///< 0 = full size
    int maxThreads = 1;
    /// Small targets (grid thumbnails) may trade a little accuracy for speed.
    bool fast() const { return maxPixelSize > 0 && maxPixelSize <= 512; }
};

} // namespace norvane::imageio
