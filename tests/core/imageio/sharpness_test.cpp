#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <tiffio.h>

namespace norvane {
namespace {

    using namespace test;

    // Fine stripes both ways (periods of a few output pixels, so a reduction keeps them), in
    // different mixes per channel, with a bright bar along the right and bottom edges: blur
    // shows as lost detail, a shift as a misplaced bar.
    std::vector<uint8_t> stripes(int width, int height, double period)
    {
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        const double pi = 3.14159265358979;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                const double u = std::sin(2 * pi * x / period);
                const double v = std::sin(2 * pi * y / (period * 1.37));
                const bool bar = x >= width - period || y >= height - period;
                p[0] = uint8_t(std::lround(bar ? 250 : 128 + 90 * u));
                p[1] = uint8_t(std::lround(bar ? 250 : 128 + 90 * v));
                p[2] = uint8_t(std::lround(bar ? 250 : 128 + 45 * (u + v)));
                p[3] = 255;
            }
        return pixels;
    }

    // One exact area reduction, in double precision: each output pixel is the mean of the
    // source area it covers.
    std::vector<double> areaReduced(
        const std::vector<uint8_t>& source, int width, int height, int outWidth, int outHeight)
    {
        auto weights = [](int from, int to) {
            std::vector<std::vector<std::pair<int, double>>> taps { size_t(to) };
            const double ratio = double(from) / to;
            for (int o = 0; o < to; ++o)
                for (int i = int(o * ratio); i < std::min(from, int(std::ceil((o + 1) * ratio)));
                     ++i) {
                    const double w
                        = std::min((o + 1) * ratio, i + 1.0) - std::max(o * ratio, 1.0 * i);
                    if (w > 0)
                        taps[size_t(o)].push_back({ i, w / ratio });
                }
            return taps;
        };
        const auto columns = weights(width, outWidth), rows = weights(height, outHeight);
        std::vector<double> across(size_t(outWidth) * height * 3);
        for (int y = 0; y < height; ++y)
            for (int o = 0; o < outWidth; ++o)
                for (const auto& [x, w] : columns[size_t(o)])
                    for (int c = 0; c < 3; ++c)
                        across[(size_t(y) * outWidth + o) * 3 + c]
                            += w * source[(size_t(y) * width + x) * 4 + c];
        std::vector<double> out(size_t(outWidth) * outHeight * 3);
        for (int o = 0; o < outHeight; ++o)
            for (const auto& [y, w] : rows[size_t(o)])
                for (size_t i = 0; i < size_t(outWidth) * 3; ++i)
                    out[size_t(o) * outWidth * 3 + i] += w * across[size_t(y) * outWidth * 3 + i];
        return out;
    }

    double sample(const Image& image, int x, int y, int c) { return image.pixel(x, y)[c]; }
    double sample(const std::vector<double>& p, int width, int x, int y, int c)
    {
        return p[(size_t(y) * width + x) * 3 + c];
    }

    // Edge detail: the summed differences of neighbouring pixels, both ways.
    template <typename At> double edgeDetail(int width, int height, At at)
    {
        double sum = 0;
        for (int y = 0; y + 1 < height; ++y)
            for (int x = 0; x + 1 < width; ++x)
                for (int c = 0; c < 3; ++c)
                    sum += std::abs(at(x + 1, y, c) - at(x, y, c))
                        + std::abs(at(x, y + 1, c) - at(x, y, c));
        return sum;
    }

    std::string readFileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    std::string tiffBytes(
        const std::string& path, const std::vector<uint8_t>& rgba, int width, int height)
    {
        TIFF* tif = TIFFOpen(path.c_str(), "w");
        if (!tif)
            return {};
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
        std::vector<uint8_t> row(size_t(width) * 3);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x)
                for (int c = 0; c < 3; ++c)
                    row[size_t(x) * 3 + c] = rgba[(size_t(y) * width + x) * 4 + c];
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFClose(tif);
        return path;
    }

    TEST(ReducedDecode, IsAsSharpAsOneExactAreaReductionAndAligned)
    {
        struct Case {
            const char* format;
            int width, height, maxPixelSize, maxThreads;
        };
        // Long sides just above a whole multiple of the target (a whole-factor shrink leaves a
        // near 1:1 rest, a partial last block) and a preview-sized reduction.
        const Case cases[] = {
            { "png", 1210, 810, 300, 1 }, { "png", 1210, 2410, 600, 1 },
            { "tiff", 1210, 810, 300, 1 }, { "tiff", 2410, 1610, 800, 0 },
            { "jpeg", 1210, 810, 300, 1 }, // 4/8
            { "jpeg", 2426, 1630, 300, 1 }, // 2/8
            { "jpeg", 1510, 1010, 90, 1 }, // 1/8
            { "jpeg", 810, 1210, 400, 1 }, // full scale, one thread
            { "jpeg", 3010, 2010, 1200, 0 }, // 4/8 for a preview: 1¼ cells per pixel
            { "jpeg", 2650, 1770, 1200, 0 }, // full scale, in bands
        };
        TempDir dir;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message()
                << c.format << " " << c.width << "x" << c.height << " to " << c.maxPixelSize);
            const double ratio = double(std::max(c.width, c.height)) / c.maxPixelSize;
            const std::vector<uint8_t> pixels = stripes(c.width, c.height, 3.3 * ratio);
            const Image full = Image::fromPixels(c.width, c.height, std::vector<uint8_t>(pixels));
            std::string bytes;
            if (std::string(c.format) == "png")
                bytes = *ImageDestination::encodePng(full, 1);
            else if (std::string(c.format) == "jpeg")
                bytes = *ImageDestination::encodeJpeg(full, 0.95);
            else
                bytes = readFileBytes(tiffBytes(dir.file("s.tif"), pixels, c.width, c.height));
            auto source = ImageSource::openData(bytes);
            ASSERT_TRUE(source);
            // The reference: the whole decode (JPEG loses a little of its own), reduced once.
            const Image whole = source->decode();
            ASSERT_EQ(whole.width(), c.width);
            std::vector<uint8_t> wholePixels(whole.bits(), whole.bits() + whole.byteCount());
            const Image reduced
                = source->decode({ .maxPixelSize = c.maxPixelSize, .maxThreads = c.maxThreads });
            ASSERT_FALSE(reduced.isNull());
            const int w = reduced.width(), h = reduced.height();
            ASSERT_EQ(std::max(w, h), c.maxPixelSize);
            const std::vector<double> reference = areaReduced(wholePixels, c.width, c.height, w, h);

            const double ours
                = edgeDetail(w, h, [&](int x, int y, int ch) { return sample(reduced, x, y, ch); });
            const double exact = edgeDetail(
                w, h, [&](int x, int y, int ch) { return sample(reference, w, x, y, ch); });
            EXPECT_GE(ours / exact, 0.97);
            // Aligned: no row or column (the last ones included) strays from the reference.
            double worstRow = 0, worstColumn = 0;
            for (int y = 0; y < h; ++y) {
                double sum = 0;
                for (int x = 0; x < w; ++x)
                    for (int ch = 0; ch < 3; ++ch)
                        sum += std::abs(sample(reduced, x, y, ch) - sample(reference, w, x, y, ch));
                worstRow = std::max(worstRow, sum / (3 * w));
            }
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int y = 0; y < h; ++y)
                    for (int ch = 0; ch < 3; ++ch)
                        sum += std::abs(sample(reduced, x, y, ch) - sample(reference, w, x, y, ch));
                worstColumn = std::max(worstColumn, sum / (3 * h));
            }
            // (A half-pixel shift costs tens of levels; a hard edge inside a block of a scaled
            // JPEG decode costs a few.)
            EXPECT_LE(worstRow, 6.0);
            EXPECT_LE(worstColumn, 6.0);
        }
    }

} // namespace
} // namespace norvane
