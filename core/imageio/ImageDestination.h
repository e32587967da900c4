#pragma once

#include "platform/Image.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

/// Encoders for the two formats the program writes: JPEG (disk thumbnails, exports) and PNG
/// (exports). No metadata is written (no EXIF, no orientation: pixels are already upright).
///
/// JPEG: quality 0…1 is mapped continuously onto libjpeg-turbo's quantisation scale (see
/// jpegScaleFactor), baseline, standard Huffman tables (optimised ones are about 4 % smaller but
/// make an encode nearly three times slower), 4:4:4 chroma at quality 0.9 and above and 4:2:0
/// below. JPEG has no alpha: the premultiplied colour is written as it is, which is the
/// picture composited over black.
/// PNG: 8-bit, colours un-premultiplied, alpha kept; an image whose pixels are all opaque is
/// written as RGB without the alpha channel. Tagged sRGB.
///
/// Thread safety: every function is independent; call from any thread.
class ImageDestination {
public:
    /// Encodes into `out` (replacing its contents; its capacity is reused). False for a null image
    /// or an encoder failure; `out` is then unspecified. With a limit, an encode that grows past
    /// `limit` bytes is abandoned there: true, and `out` is longer than the limit but no JPEG
    /// (for size searches, which only ask whether a quality fits).
    static bool encodeJpeg(
        const Image& image, double quality, std::string& out, std::size_t limit = SIZE_MAX);
    static std::optional<std::string> encodeJpeg(const Image& image, double quality);
    static bool encodePng(const Image& image, std::string& out, int compressionLevel = 6);
    static std::optional<std::string> encodePng(const Image& image, int compressionLevel = 6);

    /// Encodes and writes the file atomically (files::writeFileAtomically). Throws EncodeError when
    /// the image cannot be encoded and FileError when the file cannot be written.
    static void writeJpeg(const Image& image, double quality, const std::string& path);
    static void writePng(const Image& image, const std::string& path);

    /// libjpeg's percentage scale of its standard quantisation tables for a quality 0…1
    /// (clamped): 5000 / (100 q) below 0.5, 200 − 200 q from 0.5 on. 0.82 gives 36, the scale of
    /// libjpeg quality 82; 1 gives 0 (every quantiser 1).
    static int jpegScaleFactor(double quality);
    /// True when jpegScaleFactor's quality is encoded with full-resolution chroma (4:4:4).
    static bool jpegUsesFullChroma(double quality) { return quality >= 0.9; }
};

} // namespace norvane
