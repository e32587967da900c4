#pragma once

#include <cstdint>
#include <string>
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

struct JpegOptions {
    int width = 64;
    int height = 48;
    int quality = 90;
    ExifFields exif; ///< written with exiv2 when any field is set
    /// An embedded EXIF thumbnail of this size, filled solid magenta so it is told apart from the
    /// main picture; 0 = none.
    int thumbnailWidth = 0;
    int thumbnailHeight = 0;
    bool displayP3Profile = false; ///< embed a Display P3 ICC profile (pixels encoded as P3)
    /// Solid colour instead of the pattern when set (alpha ignored).
    bool solid = false;
    Rgba solidColor { 0, 0, 0, 255 };
};
std::string makeJpeg(const std::string& path, const JpegOptions& options = {});

struct PngOptions {
    int width = 64;
    int height = 48;
    int bitDepth = 8; ///< 8 or 16
    bool alpha = false; ///< when set, the bottom-right quadrant is half transparent (alpha 128)
};
std::string makePng(const std::string& path, const PngOptions& options = {});

struct TiffOptions {
    int width = 64;
    int height = 48;
    int bitsPerSample = 8; ///< 8 or 16
    int orientation = 1;
};
std::string makeTiff(const std::string& path, const TiffOptions& options = {});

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

struct HeicOptions {
    int width = 64;
    int height = 48;
};
std::string makeHeic(const std::string& path, const HeicOptions& options = {});

struct DngOptions {
    int width = 64; ///< CFA size
    int height = 48;
    int previewWidth = 32; ///< embedded JPEG preview; 0 = none
    int previewHeight = 24;
};
std::string makeDng(const std::string& path, const DngOptions& options = {});

enum class BadKind {
    empty, ///< zero bytes
    truncatedJpeg, ///< a valid JPEG cut after half its bytes
    randomBytes, ///< 4 KiB of fixed pseudo-random bytes
    hugePngHeader, ///< a PNG whose IHDR claims 100000 × 100000
};
std::string makeBadFile(const std::string& path, BadKind kind);

/// A solid-colour JPEG whose average luminance is about the given 0…1 value (for dark-photo tests).
std::string makeJpegWithLuminance(const std::string& path, double luminance, int width = 64, int height = 48);

} // namespace norvane::test
