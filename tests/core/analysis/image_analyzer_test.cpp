/*
 * Checks the average luminance that the analyzer gives for pictures in memory and for JPEG files,
 * as a number from 0 for black to 1 for white. The expected values come from the BT.709 weights
 * 0.2126, 0.7152 and 0.0722 applied to the stored channel values. File tests write their fixtures
 * into a temporary directory and then measure them by path, covering gain maps, colour profiles,
 * embedded thumbnails and damaged data. Pictures that cannot be measured have to give no value,
 * which keeps them apart from black. The last test runs the analyzer from several threads
 * together.
 */
#include "Fixtures.h"
#include "TempDir.h"
#include "analysis/ImageAnalyzer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <thread>
#include <vector>

namespace norvane {
namespace {

    using namespace test;

    std::string readBytes(const std::string& path)
    {
        // Binary mode keeps the JPEG bytes unchanged. A file that cannot be opened gives an empty
        // string.
        std::ifstream in(path, std::ios::binary);
        return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
    }

    /// A bitmap from premultiplied RGBA pixels given row by row.
    Image bitmap(int width, int height, const std::vector<Rgba>& pixels)
    {
        // The pixel list must not be empty, because the index below is taken modulo its size.
        std::vector<uint8_t> bytes;
        for (int i = 0; i < width * height; ++i) {
            // A short list repeats until the bitmap is full: one pixel makes a solid picture, and
            // white and black at the even width 200 make one-pixel columns that line up in every
            // row.
            const Rgba& p = pixels[std::size_t(i) % pixels.size()];
            bytes.insert(bytes.end(), { p.r, p.g, p.b, p.a });
        }
        return Image::fromPixels(width, height, std::move(bytes));
    }

    // One picture with the luminance it should give and how far off the result may be.
    struct OfCase {
        const char* name;
        Image image;
        double want;
        double tolerance;
    };

    TEST(ImageAnalyzer, MeasuresTheBT709LumaOfThePremultipliedBytes)
    {
        const Rgba white { 255, 255, 255, 255 }, black { 0, 0, 0, 255 };
        // Solid pictures get tight tolerances, since averaging equal pixels changes nothing, while
        // mixed ones get 0.01 for the resampling. The half-transparent white gives 128 / 255,
        // about 0.502: dividing by alpha first would give 1 instead.
        const OfCase cases[] = {
            { "opaque white", bitmap(80, 50, { white }), 1.0, 1e-12 },
            { "opaque black", bitmap(80, 50, { black }), 0.0, 1e-12 },
            { "opaque red", bitmap(80, 50, { { 255, 0, 0, 255 } }), 0.2126, 1e-9 },
            { "opaque green", bitmap(7, 300, { { 0, 255, 0, 255 } }), 0.7152, 1e-9 },
            { "transparent counts as dark", bitmap(64, 64, { { 0, 0, 0, 0 } }), 0.0, 1e-12 },
            { "half-transparent white", bitmap(64, 64, { { 128, 128, 128, 128 } }), 128.0 / 255,
                1e-9 },
            { "one pixel, stretched", bitmap(1, 1, { { 255, 0, 0, 255 } }), 0.2126, 1e-9 },
            // Stretched to the square whatever its aspect: each pixel covers a third of it.
            { "3 x 1 stretched", bitmap(3, 1, { white, black, white }), 2.0 / 3, 0.01 },
            { "1 x 3 stretched", bitmap(1, 3, { black, black, white }), 1.0 / 3, 0.01 },
            { "half white, half black", bitmap(200, 100, { white, black }), 0.5, 0.01 },
        };
        for (const OfCase& c : cases) {
            auto luminance = ImageAnalyzer::averageLuminance(c.image);
            // Ends the test before the empty optional would be read.
            ASSERT_TRUE(luminance) << c.name;
            EXPECT_NEAR(*luminance, c.want, c.tolerance) << c.name;
        }
        // An empty image has no luminance at all, unlike the black one, which measures 0.
        EXPECT_FALSE(ImageAnalyzer::averageLuminance(Image()));
    }

    TEST(ImageAnalyzer, MeasuresPhotoFiles)
    {
        TempDir dir;
        for (double level : { 0.0, 0.2, 90.0 / 255, 0.8 }) {
            // Each round writes over the same path, so a result remembered by file name would fail
            // from the second level on.
            const std::string path = makeJpegWithLuminance(dir.file("grey.jpg"), level, 640, 480);
            auto luminance = ImageAnalyzer::averageLuminance(path);
            ASSERT_TRUE(luminance) << level;
            // Two 8-bit steps, about 0.008, cover rounding to a grey level and the loss in JPEG
            // coding.
            EXPECT_NEAR(*luminance, level, 2.0 / 255) << level;
        }
        // The quadrants: red, green, blue, white.
        JpegOptions options;
        options.width = 400;
        options.height = 300;
        auto pattern = ImageAnalyzer::averageLuminance(makeJpeg(dir.file("p.jpg"), options));
        ASSERT_TRUE(pattern);
        // The three weights add up to 1, so the four equal quadrants average (1 + 1) / 4 = 0.5.
        EXPECT_NEAR(*pattern, (0.2126 + 0.7152 + 0.0722 + 1) / 4, 0.01);
    }

    TEST(ImageAnalyzer, MeasuresThePhotoNotItsGainMap)
    {
        // A phone's HDR JPEG: a bright photo, then a dark gain map listed in its MPF index.
        TempDir dir;
        // The two levels, 0.8 and 0.02, are far apart, so measuring the wrong picture or a mix of
        // both would miss the tolerance clearly.
        const std::string photo
            = readBytes(makeJpegWithLuminance(dir.file("p.jpg"), 0.8, 800, 600));
        const std::string gainMap
            = readBytes(makeJpegWithLuminance(dir.file("g.jpg"), 0.02, 400, 300));
        const std::string path = dir.file("hdr.jpg");
        // The temporary stream is closed at the end of this statement, so the whole file is
        // written before the analyzer opens it.
        std::ofstream(path, std::ios::binary) << withMpfPicture(photo, gainMap, 0x000000);
        auto luminance = ImageAnalyzer::averageLuminance(path);
        ASSERT_TRUE(luminance);
        EXPECT_NEAR(*luminance, 0.8, 2.0 / 255);
    }

    TEST(ImageAnalyzer, UndecodableFilesHaveNoValue)
    {
        TempDir dir;
        // Three ways to fail: no file, bytes that are no picture, and a JPEG that breaks off. For
        // the last one a partly decoded picture is not accepted either.
        EXPECT_FALSE(ImageAnalyzer::averageLuminance(dir.file("missing.jpg")));
        EXPECT_FALSE(
            ImageAnalyzer::averageLuminance(makeBadFile(dir.file("r.jpg"), BadKind::randomBytes)));
        EXPECT_FALSE(ImageAnalyzer::averageLuminance(
            makeBadFile(dir.file("t.jpg"), BadKind::truncatedJpeg)));
    }

    // A Display P3 file measures like its sRGB rendition: read as raw P3 bytes the red and green
    // quadrants would count about 0.06 brighter.
    TEST(ImageAnalyzer, IsColourManaged)
    {
        TempDir dir;
        JpegOptions srgb;
        srgb.width = 320;
        srgb.height = 240;
        // Copied from the sRGB options, so size and pattern are equal and only the profile
        // differs.
        JpegOptions p3 = srgb;
        p3.displayP3Profile = true;
        auto plain = ImageAnalyzer::averageLuminance(makeJpeg(dir.file("srgb.jpg"), srgb));
        auto wide = ImageAnalyzer::averageLuminance(makeJpeg(dir.file("p3.jpg"), p3));
        ASSERT_TRUE(plain);
        ASSERT_TRUE(wide);
        EXPECT_NEAR(*wide, *plain, 0.01);

        // Display P3 and sRGB share their white point and tone curve, so a neutral grey keeps its
        // value: 100 / 255, about 0.392, with either profile.
        JpegOptions grey = p3;
        grey.solid = true;
        grey.solidColor = { 100, 100, 100, 255 };
        auto p3Grey = ImageAnalyzer::averageLuminance(makeJpeg(dir.file("p3grey.jpg"), grey));
        ASSERT_TRUE(p3Grey);
        EXPECT_NEAR(*p3Grey, 100.0 / 255, 2.0 / 255);
    }

    TEST(ImageAnalyzer, UsesTheEmbeddedThumbnailWhenLargeEnough)
    {
        TempDir dir;
        JpegOptions options;
        options.width = 640;
        options.height = 480;
        options.solid = true; // black, with a magenta thumbnail
        // The same 4:3 shape as the 640 by 480 photo.
        options.thumbnailWidth = 160;
        options.thumbnailHeight = 120;
        auto luminance = ImageAnalyzer::averageLuminance(makeJpeg(dir.file("t.jpg"), options));
        ASSERT_TRUE(luminance);
        // Magenta is full red and full blue, so the thumbnail measures 0.2848. The black photo
        // would measure 0, which tells the two sources apart.
        EXPECT_NEAR(*luminance, 0.2126 + 0.0722, 0.02);
    }

    TEST(ImageAnalyzer, CanRunOnSeveralThreadsAtOnce)
    {
        TempDir dir;
        const std::string dark = makeJpegWithLuminance(dir.file("dark.jpg"), 0.1, 800, 600);
        const std::string light = makeJpegWithLuminance(dir.file("light.jpg"), 0.9, 600, 800);
        std::vector<std::thread> threads;
        // Sized before the threads start and never resized after that. Each thread writes its own
        // elements, so no lock is needed.
        std::vector<std::optional<double>> results(40);
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                // Thread t takes every fourth slot from t on; thread 1 fills 1, 5, 9 up to 37. The
                // step is even, so threads 0 and 2 read only the dark file and 1 and 3 only the
                // light one, and each file can be open in two threads at once.
                for (std::size_t i = std::size_t(t); i < results.size(); i += 4)
                    results[i] = ImageAnalyzer::averageLuminance(i % 2 ? light : dark);
            });
        // All threads have to finish before the results are read and before the temporary
        // directory goes away.
        for (auto& thread : threads)
            thread.join();
        for (std::size_t i = 0; i < results.size(); ++i) {
            ASSERT_TRUE(results[i]);
            // A result that leaked from another thread's picture would be off by 0.8, far beyond
            // the tolerance.
            EXPECT_NEAR(*results[i], i % 2 ? 0.9 : 0.1, 2.0 / 255);
        }
    }

} // namespace
} // namespace norvane
