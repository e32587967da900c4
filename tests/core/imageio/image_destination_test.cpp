/*
 * Encodes small generated pictures with ImageDestination and, where the pixels matter, decodes the
 * result with ImageSource to compare them. The cases cover how a quality turns into a JPEG
 * quantisation scale, what JPEG and PNG do with alpha, and how a failed encode or write reaches
 * the caller. Each test builds its own deterministic input, so they share no state and can run in
 * any order.
 */
#include "ImageTestSupport.h"
#include "TempDir.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "platform/Error.h"

#include <cmath>
#include <filesystem>
#include <random>

namespace norvane {
namespace {

    using namespace test;

    Image pattern(int width, int height)
    {
        return Image::fromPixels(width, height, patternPixels(width, height));
    }

    // Smooth gradients plus fixed noise: every quality step changes the size.
    Image photoLike(int width, int height)
    {
        // The fixed seed gives the same noise on each run, so comparing sizes between qualities
        // cannot fail at random.
        std::mt19937 random(7);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(size_t(y) * width + x) * 4];
                // The noise adds -16 to 15, so the sum can leave the byte range: at x = 0 it may
                // be -16, which would wrap to 240 without the clamp. The cast to int keeps the sum
                // signed.
                p[0] = uint8_t(std::clamp(x * 255 / width + int(random() % 32) - 16, 0, 255));
                p[1] = uint8_t(std::clamp(y * 255 / height + int(random() % 32) - 16, 0, 255));
                p[2] = uint8_t(128 + 100 * std::sin(x * 0.1) * std::cos(y * 0.07));
                p[3] = 255;
            }
        return Image::fromPixels(width, height, std::move(pixels));
    }

    TEST(ImageDestination, QualityMapsContinuouslyOntoLibjpegsScale)
    {
        struct Case {
            double quality;
            int scale;
        };
        // From 0.5 up the scale is 200 - 200 * quality, so 0.82 gives 36. Below that it is 50 /
        // quality, so 0.25 gives 200 and 0.03 gives 1666.67, rounded to 1667. The two halves meet
        // at 100, which 0.4999 checks. Out-of-range input is held to the nearer end, and NaN
        // counts as the lowest quality.
        const Case cases[] = { { 1.0, 0 }, { 0.95, 10 }, { 0.82, 36 }, { 0.5, 100 },
            { 0.4999, 100 }, { 0.25, 200 }, { 0.03, 1667 }, { 0.01, 5000 }, { 0.0, 5000 },
            { -1, 5000 }, { 7, 0 }, { std::nan(""), 5000 } };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.quality);
            EXPECT_EQ(ImageDestination::jpegScaleFactor(c.quality), c.scale);
        }
        EXPECT_TRUE(ImageDestination::jpegUsesFullChroma(0.9));
        EXPECT_FALSE(ImageDestination::jpegUsesFullChroma(0.89));
    }

    TEST(ImageDestination, HigherQualityNeverGivesASmallerFile)
    {
        const Image image = photoLike(256, 192);
        size_t previous = 0;
        for (int step = 1; step <= 20; ++step) {
            const double quality = step / 20.0;
            SCOPED_TRACE(quality);
            const auto bytes = ImageDestination::encodeJpeg(image, quality);
            ASSERT_TRUE(bytes);
            EXPECT_GE(bytes->size(), previous);
            previous = bytes->size();
        }
    }

    TEST(ImageDestination, JpegRoundTripKeepsThePictureAndWritesNoMetadata)
    {
        // Text already in the buffer shows that the encoder replaces the contents: appended output
        // would fail the check of the first three bytes.
        std::string buffer = "reused";
        ASSERT_TRUE(ImageDestination::encodeJpeg(pattern(64, 48), 0.9, buffer));
        EXPECT_EQ(buffer.compare(0, 3, "\xFF\xD8\xFF"), 0);
        EXPECT_EQ(buffer.find("Exif"), std::string::npos);
        auto source = ImageSource::openData(buffer);
        ASSERT_TRUE(source);
        EXPECT_EQ(source->properties().orientation, 1);
        EXPECT_TRUE(showsPattern(source->decode()));

        // 4:2:0 below 0.9 still keeps the quadrant colours at their centres.
        ASSERT_TRUE(ImageDestination::encodeJpeg(pattern(64, 48), 0.5, buffer));
        EXPECT_TRUE(showsPattern(ImageSource::openData(buffer)->decode(), 24));
    }

    TEST(ImageDestination, JpegDropsAlphaAsOverBlack)
    {
        // Premultiplied white at alpha 128 is grey 128; fully transparent is black.
        std::vector<uint8_t> pixels { 128, 128, 128, 128, 0, 0, 0, 0 };
        pixels.resize(16 * 16 * 4, 0);
        for (size_t i = 0; i < pixels.size(); i += 8) {
            pixels[i] = pixels[i + 1] = pixels[i + 2] = pixels[i + 3] = 128;
            pixels[i + 4] = pixels[i + 5] = pixels[i + 6] = pixels[i + 7] = 128;
        }
        const auto bytes
            = ImageDestination::encodeJpeg(Image::fromPixels(16, 16, std::move(pixels)), 1.0);
        ASSERT_TRUE(bytes);
        // White at alpha 128 over black is 255 * 128 / 255 = 128, the premultiplied value itself.
        // Dividing the alpha out first would give 255 here.
        EXPECT_TRUE(
            pixelNear(ImageSource::openData(*bytes)->decode(), 8, 8, { 128, 128, 128, 255 }, 2));
    }

    TEST(ImageDestination, PngRoundTripKeepsAlphaAndDropsItWhenOpaque)
    {
        std::vector<uint8_t> pixels = patternPixels(64, 48);
        // Bottom-right quadrant: premultiplied white at alpha 128, and one transparent pixel.
        for (int y = 24; y < 48; ++y)
            for (int x = 32; x < 64; ++x) {
                uint8_t* p = &pixels[(size_t(y) * 64 + x) * 4];
                p[0] = p[1] = p[2] = p[3] = 128;
            }
        uint8_t* corner = &pixels[(size_t(47) * 64 + 63) * 4];
        corner[0] = corner[1] = corner[2] = corner[3] = 0;
        const Image withAlpha = Image::fromPixels(64, 48, std::move(pixels));
        const auto bytes = ImageDestination::encodePng(withAlpha);
        ASSERT_TRUE(bytes);
        // Byte 25 comes after the signature (8 bytes), the chunk length and type (8), the width
        // and height (8) and the bit depth (1).
        EXPECT_EQ(uint8_t((*bytes)[25]), 6); // IHDR colour type RGBA
        const Image back = ImageSource::openData(*bytes)->decode();
        EXPECT_TRUE(pixelNear(back, 40, 30, { 128, 128, 128, 128 }, 1));
        // At alpha 0 no colour can be recovered by division, so the pixel must come back as exact
        // zeros.
        EXPECT_TRUE(pixelNear(back, 63, 47, { 0, 0, 0, 0 }, 0));
        EXPECT_TRUE(pixelNear(back, 10, 10, { 255, 0, 0, 255 }, 0));

        const auto opaque = ImageDestination::encodePng(pattern(64, 48), 1);
        ASSERT_TRUE(opaque);
        EXPECT_EQ(uint8_t((*opaque)[25]), 2); // RGB: no alpha channel to store
        const Image exact = ImageSource::openData(*opaque)->decode();
        const std::vector<uint8_t> want = patternPixels(64, 48);
        EXPECT_EQ(std::vector<uint8_t>(exact.bits(), exact.bits() + exact.byteCount()), want);
    }

    TEST(ImageDestination, WritesFilesAtomicallyAndReportsFailures)
    {
        TempDir dir;
        const std::string jpeg = dir.file("out.jpg");
        const std::string png = dir.file("out.png");
        ImageDestination::writeJpeg(pattern(64, 48), 0.82, jpeg);
        ImageDestination::writePng(pattern(64, 48), png);
        EXPECT_TRUE(showsPattern(ImageSource::decodeFile(jpeg)));
        EXPECT_TRUE(showsPattern(ImageSource::decodeFile(png)));
        // Replacing works and leaves no temporary file behind.
        ImageDestination::writeJpeg(pattern(32, 24), 0.82, jpeg);
        EXPECT_EQ(ImageSource::open(jpeg)->properties().width, 32);
        int files = 0;
        // The count runs before the failing writes below, so it covers just the two finished
        // outputs and would show a leftover from the replacement.
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
            ++files;
        EXPECT_EQ(files, 2);

        // A null image throws when written to a path, while encoding it to memory reports a false
        // result. The last case has a valid image but no folder to write into, so it expects
        // FileError instead of EncodeError.
        EXPECT_THROW(ImageDestination::writeJpeg(Image(), 0.8, dir.file("null.jpg")), EncodeError);
        EXPECT_THROW(ImageDestination::writePng(Image(), dir.file("null.png")), EncodeError);
        EXPECT_FALSE(ImageDestination::encodeJpeg(Image(), 0.8));
        EXPECT_THROW(
            ImageDestination::writeJpeg(pattern(8, 8), 0.8, dir.path() + "/missing/out.jpg"),
            FileError);
    }

} // namespace
} // namespace norvane
