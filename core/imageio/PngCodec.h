#pragma once

#include "imageio/DecodedPicture.h"
#include "platform/Image.h"

#include <optional>
#include <string>
#include <string_view>

namespace norvane::imageio {

class SourceBytes;

/// PNG through libpng: the size from IHDR, decoding reduced row by row (16-bit scaled to 8,
/// palette and grey expanded; interlaced files are read whole first), and encoding. libpng's
/// errors longjmp inside small C-style functions; user limits and a pixel cap guard memory.
/// Internal; stateless, any thread.
class PngCodec {
public:
    struct Header {
        int width = 0;
        int height = 0;
    };
    /// From the first 33 bytes (signature and IHDR).
    static std::optional<Header> probe(std::string_view head);
    static std::optional<DecodedPicture> decode(
        const SourceBytes& bytes, const DecodeTarget& target);
    static bool encode(const Image& image, int compressionLevel, std::string& out);
};

} // namespace norvane::imageio
