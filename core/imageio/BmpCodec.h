#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ImageProperties.h"

#include <optional>

namespace norvane::imageio {

class SourceBytes;

/// Windows bitmaps, read by our own bounds-checked code (no library here reads them well):
/// BI_RGB at 1, 4, 8, 16, 24 and 32 bits, BI_BITFIELDS / BI_ALPHABITFIELDS masks (alpha only when
/// a mask says so), RLE8 and RLE4 (pixels the run data skips are transparent), bottom-up and
/// top-down rows, the OS/2 core header. Every offset and size is checked against the file; data
/// that ends before the last row is a failure. Rows are reduced as they are read.
/// Internal; stateless, any thread.
class BmpCodec {
public:
    static std::optional<ImageProperties> probe(SourceBytes& bytes);
    static std::optional<DecodedPicture> decode(SourceBytes& bytes, const DecodeTarget& target);
};

} // namespace norvane::imageio
