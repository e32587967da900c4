#pragma once

#include "imageio/DecodedPicture.h"
#include "imageio/ExifScanner.h"
#include "platform/Image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane::imageio {

class SourceBytes;

/// JPEG through libjpeg-turbo: a header probe of our own (segment walk to the frame header, the
/// EXIF orientation and the embedded pictures), DCT-scaled decoding and encoding. libjpeg reports
/// errors by longjmp; each setjmp sits in a small function with no C++ object alive across it.
/// Internal; stateless, any thread.
class JpegCodec {
public:
    struct Header {
        int width = 0;
        int height = 0;
        int orientation = 1;
        /// The EXIF (IFD1) thumbnail and the MPF pictures, as ranges of the probed bytes.
        std::optional<ByteRange> exifThumbnail;
        std::vector<ByteRange> mpfImages;
        /// The ICC profile from the APP2 chunks, when asked for (empty when there is none or its
        /// chunks are inconsistent).
        std::string iccProfile;
    };

    /// Reads the markers of the JPEG at [start, start + length) of `bytes` up to its frame header.
    static std::optional<Header> probe(
        const SourceBytes& bytes, int64_t start, int64_t length, bool readIcc = false);

    /// Decodes in stored orientation; a reduced decode comes back at exactly the target size,
    /// as sharp as one exact area reduction of the full decode: DCT-scaled (1/8, 2/8, 4/8) where
    /// that leaves enough cells per output pixel, else at full scale, reduced while the rows
    /// come (in bands on up to target.maxThreads threads). Data ending early is a failure;
    /// damage libjpeg recovers from at a restart marker is not.
    static std::optional<DecodedPicture> decode(
        const uint8_t* data, size_t size, const DecodeTarget& target);

    /// Encodes the RGB of an RGBA image (alpha ignored) at libjpeg's scale factor. An encode that
    /// grows past `limit` bytes stops there and succeeds with `out` longer than the limit (those
    /// bytes are no JPEG): enough to tell that it does not fit.
    static bool encode(const Image& image, int scaleFactor, bool fullChroma, std::string& out,
        size_t limit = SIZE_MAX);
};

} // namespace norvane::imageio
