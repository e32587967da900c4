#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ImageProperties.h"

#include <optional>

namespace norvane::imageio {

class SourceBytes;

/// WebP through libwebp: the size from the first bytes (WebPGetInfo), the orientation from the
/// EXIF chunk, decoding scaled inside libwebp straight to the target size, the ICC profile from the
/// ICCP chunk, the first frame of an animation. Internal; stateless, any thread.
class WebpCodec {
public:
    static std::optional<ImageProperties> probe(SourceBytes& bytes);
    static std::optional<DecodedPicture> decode(SourceBytes& bytes, const DecodeTarget& target);
};

} // namespace norvane::imageio
