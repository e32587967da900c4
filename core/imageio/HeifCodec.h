#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ExifValues.h"
#include "imageio/ImageProperties.h"

#include <optional>

namespace norvane::imageio {

class SourceBytes;

/// HEIF/HEIC through libheif, read through a stream so a probe never loads the coded data: the
/// primary picture's size (after libheif's own rotation and mirroring, so always upright),
/// decoding with capped threads, thumbnail items when they fill the request, the ICC profile or
/// nclx description, and the "Exif" metadata block. libheif does not scale while decoding: the
/// reduction follows the full decode. Internal; stateless, any thread.
class HeifCodec {
public:
    static std::optional<ImageProperties> probe(SourceBytes& bytes);
    /// `useThumbnail`: the smallest thumbnail item whose longer side is at least the target.
    static std::optional<DecodedPicture> decode(
        SourceBytes& bytes, const DecodeTarget& target, bool useThumbnail);
    /// The primary picture's EXIF block (after its 4-byte offset field) parsed by exiv2.
    static bool readExif(SourceBytes& bytes, ExifValues& values);
};

} // namespace norvane::imageio
