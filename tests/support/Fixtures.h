#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// Makers of small photo files for tests. Each writes one file and returns its path; each throws
/// std::runtime_error when its library fails. The picture is the asymmetric test pattern below,
/// so a wrong orientation or a swapped channel shows.
namespace norvane::test {

/// The pattern: the top-left quadrant red, top-right green, bottom-left blue, bottom-right white,
/// opaque. Quadrant boundaries are at width/2 and height/2. Returns R, G, B, A.
struct Rgba {
    uint8_t r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
Rgba patternPixel(int x, int y, int width, int height);
/// The pattern as tightly packed RGBA8 rows.
std::vector<uint8_t> patternPixels(int width, int height);
/// The raster an oriented file stores so that, once its EXIF/TIFF orientation (1…8) is applied,
/// the upright picture is the width × height pattern: the inverse of the orientation's transform.
/// For orientations 5…8 the stored raster is height × width. Tightly packed RGBA8 rows.
std::vector<uint8_t> storedPatternPixels(int width, int height, int orientation);
/// Width and height of the stored raster for an upright width × height picture.
inline std::pair<int, int> storedSize(int width, int height, int orientation)
{
    if (orientation >= 5 && orientation <= 8)
        return { height, width };
    return { width, height };
}

struct ExifFields {
    int orientation = 0; ///< 0 = no orientation tag; 1…8 otherwise
    std::string make; ///< empty = not written
    std::string model;
    std::string lensModel;
    double exposureTime = 0; ///< seconds; 0 = not written
    double fNumber = 0;
    int iso = 0;
    double focalLength = 0;
    int focalLength35mm = 0;
    double exposureBias = 0; ///< written when writeExposureBias
    bool writeExposureBias = false;
    int meteringMode = -1; ///< -1 = not written
};

/// How `encodeSamplesJpeg` writes: libjpeg's defaults but for these.
struct SampleJpegOptions {
    int components = 4; ///< samples per pixel
    int colorSpace = -1; ///< a J_COLOR_SPACE of jpeglib.h; -1 = RGBA (JCS_EXT_RGBA)
    int quality = 90;
    bool fullChroma = false; ///< 4:4:4 instead of libjpeg's default subsampling
    int restartRows = 0; ///< a restart marker after every that many MCU rows; 0 = none
    std::vector<uint8_t> iccProfile; ///< written in APP2 when not empty
};
/// A baseline JPEG of tightly packed samples, encoded in memory by libjpeg.
std::string encodeSamplesJpeg(const std::vector<uint8_t>& samples, int width, int height,
    const SampleJpegOptions& options = {});

/// width × height is the upright picture; with an orientation the file stores
/// storedPatternPixels(), so a decoder that applies the orientation yields patternPixel().
/// Chroma is not subsampled (4:4:4), so colours stay true up to the quadrant edges.
struct JpegOptions {
    int width = 64;
    int height = 48;
    int quality = 90;
    ExifFields exif; ///< written with exiv2 when any field is set
    /// An embedded EXIF thumbnail of this size, filled solid magenta so it is told apart from the
    /// main picture; 0 = none.
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
    /// Embed a Display P3 ICC profile (D65, sRGB tone curve) and store the pattern converted from
    /// sRGB to P3, so that a colour-managed decode looks like the sRGB pattern.
    bool displayP3Profile = false;
    /// Solid colour instead of the pattern when set (alpha ignored).
    bool solid = false;
    Rgba solidColor { 0, 0, 0, 255 };
};
std::string makeJpeg(const std::string& path, const JpegOptions& options = {});

/// A JPEG as cameras and phones write it: `primary` (a whole JPEG file) with an MPF index in APP2
/// that lists it and one more picture, `second` (a whole JPEG file, appended after the primary's
/// end), of MPF type `type` (0x010001: a large thumbnail; 0x000000, "undefined": what phones give
/// an HDR gain map).
std::string withMpfPicture(const std::string& primary, const std::string& second, uint32_t type);

/// RGB or RGBA (straight, not premultiplied, alpha), 16-bit samples are the 8-bit value × 257.
struct PngOptions {
    int width = 64;
    int height = 48;
    int bitDepth = 8; ///< 8 or 16
    bool alpha = false; ///< when set, the bottom-right quadrant is half transparent (alpha 128)
};
std::string makePng(const std::string& path, const PngOptions& options = {});

/// Uncompressed, RGB, one strip. Like JPEG, width × height is the upright picture and the file
/// stores storedPatternPixels() with the ORIENTATION tag. 16-bit samples are the 8-bit value × 257.
struct TiffOptions {
    int width = 64;
    int height = 48;
    int bitsPerSample = 8; ///< 8 or 16
    int orientation = 1;
};
std::string makeTiff(const std::string& path, const TiffOptions& options = {});

/// BI_RGB bitmaps written by hand: rows bottom-up (rgb24TopDown: negative height, top-down), each
/// padded to 4 bytes. rgb32 stores B, G, R and an unused byte written 0 (BI_RGB has no alpha, so
/// the picture is opaque). palette8 has a 4-entry colour table.
enum class BmpKind { rgb24, rgb32, palette8, rgb24TopDown };
struct BmpOptions {
    int width = 64;
    int height = 48;
    BmpKind kind = BmpKind::rgb24;
};
std::string makeBmp(const std::string& path, const BmpOptions& options = {});

struct WebpOptions {
    int width = 64;
    int height = 48;
    bool lossless = false;
};
std::string makeWebp(const std::string& path, const WebpOptions& options = {});

/// Encoded with libheif's HEVC (x265) encoder; throws when libheif has none, so tests that need a
/// HEIC should catch that and skip.
struct HeicOptions {
    int width = 64;
    int height = 48;
};
std::string makeHeic(const std::string& path, const HeicOptions& options = {});

/// A minimal uncompressed DNG that LibRaw opens: 16-bit RGGB CFA data in a SubIFD (the mosaiced
/// pattern, white level 4095, black 0, camera space = linear sRGB, neutral white balance) and the
/// JPEG preview in IFD0 (NewSubFileType 1). Without a preview the CFA is IFD0. Make "Norvane Test",
/// model "CFA Fixture".
struct DngOptions {
    int width = 64; ///< CFA size
    int height = 48;
    int previewWidth = 32; ///< embedded JPEG preview; 0 = none
    int previewHeight = 24;
};
std::string makeDng(const std::string& path, const DngOptions& options = {});

enum class BadKind {
    empty, ///< zero bytes
    truncatedJpeg, ///< a valid 256 × 192 JPEG cut halfway through its scan data (headers whole)
    randomBytes, ///< 4 KiB of fixed pseudo-random bytes
    hugePngHeader, ///< a PNG whose IHDR (valid CRC) claims 100000 × 100000 RGB8, an
                   ///< IDAT holding no pixels, IEND
};
std::string makeBadFile(const std::string& path, BadKind kind);

/// A solid grey JPEG whose average luminance is about the given 0…1 value (for dark-photo tests):
/// grey round(luminance × 255), so any luminance weighting gives the same average.
std::string makeJpegWithLuminance(
    const std::string& path, double luminance, int width = 64, int height = 48);

} // namespace norvane::test
