#include "imageio/AreaResampler.h"
#include "imageio/ImageDestination.h"
#include "imageio/Raster.h"

#include <gtest/gtest.h>
#include <random>

namespace norvane::imageio {
namespace {

    std::vector<uint8_t> noise(int width, int height, unsigned seed)
    {
        std::mt19937 random(seed);
        std::vector<uint8_t> pixels(size_t(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = i % 4 == 3 ? 255 : uint8_t(random());
        return pixels;
    }

    TEST(PixelMemory, LargeBlocksAreReusedOnlyWhileAskedFor)
    {
        constexpr size_t photo = size_t(6000) * 4000 * 4;
        const PixelMemoryReuse reuse;
        const uint8_t* first;
        {
            PixelBuffer buffer(photo);
            buffer[0] = 1;
            buffer[photo - 1] = 2;
            first = buffer.data();
        }
        {
            // A photo of the same size gets the same memory back, whole and writable.
            PixelBuffer again(photo);
            EXPECT_EQ(again.data(), first);
            again[photo - 1] = 3;
            // A block more than a quarter too large for a request is not handed out for it.
            PixelBuffer smaller(photo / 2);
            EXPECT_NE(smaller.data(), first);
        }
        PixelMemoryReuse::releaseKept();
        // Small buffers never go through the pool.
        PixelBuffer small(64);
        small[63] = 1;
    }

    TEST(AreaResampler, RowsFarApartGiveWhatPackedRowsGive)
    {
        // Wide enough for the 32-byte road, with a tail for the narrower ones.
        const int width = 203, height = 61;
        const std::vector<uint8_t> packed = noise(width, height, 5);
        const size_t stride = size_t(width) * 4 + 36;
        std::vector<uint8_t> padded(stride * height, 0xEE);
        for (int y = 0; y < height; ++y)
            std::copy_n(&packed[size_t(y) * width * 4], size_t(width) * 4, &padded[stride * y]);
        for (auto [w, h] : { std::pair { 101, 30 }, { 57, 61 }, { 203, 17 }, { 1, 1 } }) {
            std::vector<uint8_t> a(size_t(w) * h * 4), b(a.size());
            AreaResampler::resample(packed.data(), width, height, a.data(), w, h);
            AreaResampler::resample(padded.data(), width, height, stride, b.data(), w, h);
            EXPECT_EQ(a, b) << w << " x " << h;
        }
    }

    TEST(ImageDestination, AnEncodeWithALimitStopsOnceItCannotFit)
    {
        const int width = 256, height = 192;
        const Image image = Image::fromPixels(width, height, noise(width, height, 11));
        std::string whole;
        ASSERT_TRUE(ImageDestination::encodeJpeg(image, 0.8, whole));
        const size_t size = whole.size();
        struct Case {
            size_t limit;
            bool fits;
        };
        for (const Case c : { Case { size, true }, { size + 1, true }, { size * 3, true },
                 { size - 1, false }, { size / 5, false }, { 0, false } }) {
            std::string out = "left over";
            ASSERT_TRUE(ImageDestination::encodeJpeg(image, 0.8, out, c.limit)) << c.limit;
            if (c.fits) {
                EXPECT_EQ(out, whole) << c.limit; // the very file an unlimited encode makes
            } else {
                EXPECT_GT(out.size(), c.limit);
                EXPECT_LE(out.size(), c.limit + 1); // stopped as soon as it was too long
            }
        }
    }

} // namespace
} // namespace norvane::imageio
