/*
 * Encodes an Image as JPEG or PNG, into a string or a file. The bool overloads call the codecs;
 * the optional overloads and the write functions build on them, reporting failure as nullopt or
 * EncodeError.
 */
#include "imageio/ImageDestination.h"

#include "imageio/JpegCodec.h"
#include "imageio/PngCodec.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include <algorithm>
#include <cmath>

namespace norvane {

// Maps quality to libjpeg's percentage for scaling quantization tables, where larger is coarser:
// 0.01 gives 5000, 0.25 gives 200, 0.5 gives 100, 0.9 gives 20 and 1.0 gives 0. The two formulas
// meet at 0.5.
int ImageDestination::jpegScaleFactor(double quality)
{
    if (!(quality >= 0.01)) // NaN included
        quality = 0.01;
    quality = std::min(quality, 1.0);
    const double scale = quality < 0.5 ? 5000.0 / (100.0 * quality) : 200.0 - 200.0 * quality;
    return int(std::lround(scale));
}

bool ImageDestination::encodeJpeg(
    const Image& image, double quality, std::string& out, std::size_t limit)
{
    // NaN is replaced here so the chroma choice and the scale factor see the same number.
    const double q = std::isnan(quality) ? 0.0 : quality;
    return imageio::JpegCodec::encode(image, jpegScaleFactor(q), jpegUsesFullChroma(q), out, limit);
}

std::optional<std::string> ImageDestination::encodeJpeg(const Image& image, double quality)
{
    std::string out;
    if (!encodeJpeg(image, quality, out))
        return std::nullopt;
    return out;
}

bool ImageDestination::encodePng(const Image& image, std::string& out, int compressionLevel)
{
    // Levels outside zlib's 0 to 9 are clamped, not rejected.
    return imageio::PngCodec::encode(image, std::clamp(compressionLevel, 0, 9), out);
}

std::optional<std::string> ImageDestination::encodePng(const Image& image, int compressionLevel)
{
    std::string out;
    if (!encodePng(image, out, compressionLevel))
        return std::nullopt;
    return out;
}

void ImageDestination::writeJpeg(const Image& image, double quality, const std::string& path)
{
    std::string bytes;
    // Encoding finishes before the path is touched, so a failed encode leaves an existing file
    // unchanged.
    if (!encodeJpeg(image, quality, bytes))
        throw EncodeError("The image could not be encoded as JPEG");
    files::writeFileAtomically(path, bytes);
}

void ImageDestination::writePng(const Image& image, const std::string& path)
{
    std::string bytes;
    if (!encodePng(image, bytes))
        throw EncodeError("The image could not be encoded as PNG");
    files::writeFileAtomically(path, bytes);
}

} // namespace norvane
