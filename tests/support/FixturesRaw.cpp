/*
 * Writes small DNG files with libtiff: a raw colour mosaic of the test pattern, optionally
 * preceded by a JPEG preview. makeDng picks the layout. With a preview, writePreview fills IFD0
 * and announces one SubIFD, which the directory from writeCfa then becomes; otherwise writeCfa
 * writes IFD0 itself. The camera tags go into whichever directory is IFD0, and the two writers
 * must run in that order.
 */
#include "FixturesInternal.h"

#include <tiffio.h>

namespace norvane::test {

using namespace detail;

namespace {

    // The largest 12-bit value, although each sample is stored in 16 bits.
    constexpr uint32_t whiteLevel = 4095;

    // The tags LibRaw needs to take the file for a DNG and develop it.
    void setCameraTags(TIFF* tiff)
    {
        const uint8_t version[4] = { 1, 4, 0, 0 };
        const uint8_t backwardVersion[4] = { 1, 1, 0, 0 };
        // XYZ (D65) to linear sRGB: the camera sees in sRGB primaries, so developing gives the
        // pattern.
        const float colorMatrix[9] = { 3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f, 0.0415f,
            0.0557f, -0.2040f, 1.0570f };
        // Equal camera values mean grey, so white balance needs no channel gains.
        const float neutral[3] = { 1, 1, 1 };
        TIFFSetField(tiff, TIFFTAG_MAKE, "Norvane Test");
        TIFFSetField(tiff, TIFFTAG_MODEL, "CFA Fixture");
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // TIFFSetField is variadic and the compiler cannot check its arguments: the version tags
        // have a fixed length and take just a pointer, while the matrix and neutral tags take a
        // count first.
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, backwardVersion);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Norvane Test CFA Fixture");
        TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, colorMatrix);
        TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21); // D65
        TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
    }

    bool writeCfa(TIFF* tiff, int width, int height, bool isMainImage)
    {
        const uint16_t repeat[2] = { 2, 2 };
        // The values are also channel offsets within an RGBA pixel, which the sample loop relies
        // on.
        const uint8_t pattern[4] = { 0, 1, 1, 2 }; // RGGB
        const uint32_t white[1] = { whiteLevel };
        const float black[1] = { 0 };
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_CFA);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // The whole image forms a single strip.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_CFAREPEATPATTERNDIM, repeat);
        TIFFSetField(tiff, TIFFTAG_CFAPATTERN, 4, pattern);
        TIFFSetField(tiff, TIFFTAG_BLACKLEVEL, 1, black);
        TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 1, white);
        if (isMainImage)
            setCameraTags(tiff);

        // The mosaiced pattern: each photosite keeps its filter colour of the pattern, a little
        // below the white level so nothing clips.
        const std::vector<uint8_t> pixels = patternPixels(width, height);
        std::vector<uint16_t> row(static_cast<size_t>(width));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                // Row and column parity pick the filter: x = 1, y = 0 reads pattern[1], green, and
                // x = 1, y = 1 reads pattern[3], blue.
                int channel = pattern[(y % 2) * 2 + x % 2];
                // Multiplying before dividing keeps the precision: 255 becomes 3600 and 128
                // becomes 1807.
                row[size_t(x)]
                    = uint16_t(pixels[(size_t(y) * width + x) * 4 + channel] * 3600 / 255);
            }
            if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) != 1)
                return false;
        }
        return TIFFWriteDirectory(tiff) == 1;
    }

    bool writePreview(TIFF* tiff, int width, int height)
    {
        // A self-contained JPEG in one strip (no JPEGTables), as DNG previews are stored.
        std::vector<uint8_t> jpeg = encodeJpeg(patternPixels(width, height), width, height, 90);
        // libtiff replaces this zero with the real offset when it writes the next directory; the
        // count of 1 makes that directory a SubIFD.
        uint64_t subIfd[1] = { 0 };
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, FILETYPE_REDUCEDIMAGE);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_JPEG);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
        // Must match the JPEG data, which encodeJpeg writes without chroma subsampling.
        TIFFSetField(tiff, TIFFTAG_YCBCRSUBSAMPLING, 1, 1);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
        setCameraTags(tiff);
        TIFFSetField(tiff, TIFFTAG_SUBIFD, 1, subIfd);
        // The raw call stores the finished JPEG as it is, bypassing libtiff's own encoder. A
        // result other than the full length is a failure.
        if (TIFFWriteRawStrip(tiff, 0, jpeg.data(), tmsize_t(jpeg.size())) != tmsize_t(jpeg.size()))
            return false;
        return TIFFWriteDirectory(tiff) == 1;
    }

} // namespace

std::string makeDng(const std::string& path, const DngOptions& options)
{
    // Both dimensions must be positive, or no preview is written.
    const bool preview = options.previewWidth > 0 && options.previewHeight > 0;
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    if (!tiff)
        fail("libtiff cannot create " + path);
    // With a preview, IFD0 is the preview and the CFA follows as its SubIFD.
    bool ok = (!preview || writePreview(tiff, options.previewWidth, options.previewHeight))
        && writeCfa(tiff, options.width, options.height, !preview);
    // Closed before the check, since fail() does not return and the handle would stay open.
    TIFFClose(tiff);
    if (!ok)
        fail("libtiff cannot write " + path);
    return path;
}

} // namespace norvane::test
