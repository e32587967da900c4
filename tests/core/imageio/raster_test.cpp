#include "imageio/AreaResampler.h"
#include "imageio/Raster.h"
#include "imageio/RowReducer.h"
#include "platform/CpuFeatures.h"

#include <gtest/gtest.h>
#include <random>

namespace norvane::imageio {
namespace {

    std::vector<uint8_t> resample(const std::vector<uint8_t>& in, int w, int h, int ow, int oh)
    {
        std::vector<uint8_t> out(size_t(ow) * oh * 4);
        AreaResampler::resample(in.data(), w, h, out.data(), ow, oh);
        return out;
    }

    std::vector<uint8_t> greys(std::initializer_list<int> values)
    {
        std::vector<uint8_t> out;
        for (int v : values)
            out.insert(out.end(), { uint8_t(v), uint8_t(v), uint8_t(v), 255 });
        return out;
    }

    TEST(AreaResampler, AveragesExactlyTheAreaEachOutputCovers)
    {
        // Whole pixels: plain means.
        EXPECT_EQ(resample(greys({ 0, 100, 200, 255 }), 4, 1, 2, 1), greys({ 50, 228 }));
        // 3 → 2: each output covers one and a half inputs.
        EXPECT_EQ(resample(greys({ 0, 90, 180 }), 3, 1, 2, 1), greys({ 30, 150 }));
        // Columns the same way.
        EXPECT_EQ(resample(greys({ 0, 90, 180 }), 1, 3, 1, 2), greys({ 30, 150 }));
        // Unchanged size copies.
        EXPECT_EQ(resample(greys({ 7, 8, 9 }), 3, 1, 3, 1), greys({ 7, 8, 9 }));
    }

    TEST(AreaResampler, FlatPicturesStayFlatAtAnyRatio)
    {
        std::mt19937 random(3);
        for (int round = 0; round < 40; ++round) {
            const int w = 1 + int(random() % 300), h = 1 + int(random() % 200);
            const int ow = 1 + int(random() % w), oh = 1 + int(random() % h);
            SCOPED_TRACE(testing::Message() << w << "x" << h << " -> " << ow << "x" << oh);
            const uint8_t colour[4]
                = { uint8_t(random()), uint8_t(random()), uint8_t(random()), 255 };
            std::vector<uint8_t> in(size_t(w) * h * 4);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = colour[i % 4];
            const std::vector<uint8_t> out = resample(in, w, h, ow, oh);
            for (size_t i = 0; i < out.size(); ++i)
                ASSERT_NEAR(out[i], colour[i % 4], 1) << i;
        }
    }

    TEST(AreaResampler, VectorAndPlainPassesGiveTheSamePixels)
    {
        // The passes are exact integer sums, so the SSE2 and AVX2 loops and the plain one must
        // agree to the bit: row tails shorter than a vector, more taps than the vector loops
        // take, and the negative weights of cell means, whose overshoot on hard edges saturates.
        if (!CpuFeatures::has(CpuFeatures::Feature::sse2))
            GTEST_SKIP() << "this processor has no vector passes to compare with the plain one";
        struct Case {
            int w, h, ow, oh;
            double extentX, extentY; ///< 0: the whole source
            bool cellMeans;
        };
        const Case cases[] = {
            { 1000, 7, 333, 7, 0, 0, false }, // rows of 4000 bytes: a tail after 32-byte steps
            { 257, 301, 64, 75, 0, 0, false },
            { 301, 2000, 17, 13, 0, 0, false }, // over 128 taps a column: the plain loop only
            { 600, 40, 3, 40, 0, 0, false }, // over 128 taps a row
            { 97, 61, 40, 25, 96.4, 60.3, true },
            { 250, 190, 117, 83, 249.6, 189.2, true },
        };
        const bool was = CpuFeatures::simdEnabled();
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " -> " << c.ow << "x" << c.oh
                                            << (c.cellMeans ? " cell means" : ""));
            // Noise over a checkerboard of black and white blocks: every value, and hard edges.
            std::mt19937 random(uint32_t(c.w * 31 + c.h));
            std::vector<uint8_t> in(size_t(c.w) * c.h * 4);
            for (int y = 0; y < c.h; ++y)
                for (int x = 0; x < c.w; ++x)
                    for (int k = 0; k < 4; ++k)
                        in[(size_t(y) * c.w + x) * 4 + k] = (x / 3 + y / 2) % 3 == 0
                            ? uint8_t(((x / 3 + y / 2) % 2) * 255)
                            : uint8_t(random());
            std::vector<uint8_t> out[2];
            for (bool simd : { true, false }) {
                CpuFeatures::setSimdEnabled(simd);
                auto& o = out[simd];
                o.assign(size_t(c.ow) * c.oh * 4, 0);
                AreaResampler::resample(in.data(), c.w, c.h, size_t(c.w) * 4,
                    c.extentX ? c.extentX : c.w, c.extentY ? c.extentY : c.h, o.data(), c.ow, c.oh,
                    1, c.cellMeans);
            }
            CpuFeatures::setSimdEnabled(was);
            EXPECT_EQ(out[1], out[0]);
        }
    }

    TEST(RowReducer, MakesWhatOneAreaReductionOfTheWholePictureMakes)
    {
        // Sizes just above a whole multiple (a partial last block), odd ratios, the same size.
        const int sizes[][4] = { { 5, 3, 3, 2 }, { 13, 7, 4, 3 }, { 61, 41, 30, 20 },
            { 8, 8, 8, 8 }, { 9, 40, 2, 9 },
            { 20000, 450, 40, 1 } }; // so many rows to one that sums are kept, not rows
        for (const auto& size : sizes) {
            const int w = size[0], h = size[1], ow = size[2], oh = size[3];
            std::vector<uint8_t> in(size_t(w) * h * 4);
            for (size_t i = 0; i < in.size(); ++i)
                in[i] = uint8_t(i % 4 == 3 ? 255 : (i * 7919) % 251);
            const std::vector<uint8_t> want = ow == w && oh == h ? in : resample(in, w, h, ow, oh);
            for (bool bottomUp : { false, true }) {
                SCOPED_TRACE(testing::Message() << w << "x" << h << (bottomUp ? " bottom-up" : ""));
                auto reducer = RowReducer::make(w, h, ow, oh, false, false);
                ASSERT_TRUE(reducer);
                for (int i = 0; i < h; ++i) {
                    const int y = bottomUp ? h - 1 - i : i;
                    reducer->addRow(y, in.data() + size_t(y) * w * 4);
                }
                const Raster out = reducer->finish();
                ASSERT_EQ(out.width, ow);
                ASSERT_EQ(out.height, oh);
                EXPECT_TRUE(std::equal(want.begin(), want.end(), out.pixels.begin()));
            }
        }
        // Straight alpha is multiplied in before the reduction, as for a whole picture.
        std::vector<uint8_t> in(16 * 4, 0);
        for (int p = 0; p < 16; ++p) {
            in[size_t(p) * 4 + 0] = 255;
            in[size_t(p) * 4 + 3] = p % 2 ? 255 : 0;
        }
        auto alpha = RowReducer::make(4, 4, 2, 2, true, false);
        for (int y = 0; y < 4; ++y)
            alpha->addRow(y, in.data() + size_t(y) * 16);
        const Raster reduced = alpha->finish();
        ASSERT_EQ(reduced.width, 2);
        EXPECT_TRUE(reduced.premultiplied);
        EXPECT_NEAR(reduced.row(0)[0], 128, 1); // red only where opaque
        EXPECT_NEAR(reduced.row(0)[3], 128, 1);
        // A row short: no picture.
        auto reducer = RowReducer::make(4, 4, 2, 2, false, false);
        std::vector<uint8_t> row(16, 255);
        for (int y = 0; y < 3; ++y)
            reducer->addRow(y, row.data());
        EXPECT_TRUE(reducer->finish().isEmpty());
    }

    TEST(Raster, FitSizeBoundsTheLongSideWithoutEnlarging)
    {
        EXPECT_EQ(fitSize(1000, 500, 360), std::make_pair(360, 180));
        EXPECT_EQ(fitSize(500, 1000, 360), std::make_pair(180, 360));
        EXPECT_EQ(fitSize(6000, 4000, 2400), std::make_pair(2400, 1600));
        EXPECT_EQ(fitSize(100, 50, 360), std::make_pair(100, 50));
        EXPECT_EQ(fitSize(10000, 1, 16), std::make_pair(16, 1));
        EXPECT_EQ(fitSize(640, 480, 0), std::make_pair(640, 480));
        EXPECT_FALSE(pixelCountAllowed(40000, 30000));
        EXPECT_TRUE(pixelCountAllowed(40000, 25000));
        EXPECT_FALSE(pixelCountAllowed(0, 10));
    }

} // namespace
} // namespace norvane::imageio
