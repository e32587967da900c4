#pragma once

#include "imageio/ImageFormat.h"

namespace norvane {

/// What a file's header says about its main picture, read without decoding any pixel.
struct ImageProperties {
    /// The stored pixel size (before the orientation is applied); always positive.
    int width = 0;
    int height = 0;
    /// EXIF orientation 1…8 that turns the stored picture upright; 1 when the file has none.
    /// HEIF is always 1: libheif applies the file's own rotation and mirroring, so its width and
    /// height are already the upright size.
    int orientation = 1;
    ImageFormat format = ImageFormat::jpeg;

    /// The size once the orientation is applied (width and height exchanged for 5…8).
    int uprightWidth() const { return orientation >= 5 && orientation <= 8 ? height : width; }
    int uprightHeight() const { return orientation >= 5 && orientation <= 8 ? width : height; }

    bool operator==(const ImageProperties&) const = default;
};

} // namespace norvane
