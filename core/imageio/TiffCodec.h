#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ImageProperties.h"

#include <optional>

namespace norvane::imageio {

class SourceBytes;

/// TIFF through libtiff, first directory only: the size and orientation from the first IFD, and
/// decoding band by band through libtiff's RGBA reader (every photometric, 8/16-bit, alpha comes
/// premultiplied) into a row reducer, with the ICC profile tag. Errors stay silent per handle.
/// Internal; stateless, any thread.
class TiffCodec {
public:
    static std::optional<ImageProperties> probe(SourceBytes& bytes);
    static std::optional<DecodedPicture> decode(SourceBytes& bytes, const DecodeTarget& target);
};

} // namespace norvane::imageio
