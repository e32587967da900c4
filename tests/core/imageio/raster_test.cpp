#include "imageio/AreaResampler.h"
#include "imageio/Raster.h"
#include "imageio/RowReducer.h"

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

    TEST(RowReducer, BlocksAverageAndRowsMayComeBottomUp)
    {
        // 5 × 3 in blocks of 2: the right column and the bottom row are partial blocks.
        const int values[3][5]
            = { { 10, 30, 50, 70, 90 }, { 20, 40, 60, 80, 100 }, { 200, 200, 0, 0, 255 } };
        for (bool bottomUp : { false, true }) {
            SCOPED_TRACE(bottomUp);
            auto reducer = RowReducer::make(5, 3, 2, false, false);
            ASSERT_TRUE(reducer);
            for (int i = 0; i < 3; ++i) {
                const int y = bottomUp ? 2 - i : i;
                std::vector<uint8_t> row;
                for (int x = 0; x < 5; ++x)
                    row.insert(row.end(), { uint8_t(values[y][x]), 0, 0, 255 });
                reducer->addRow(y, row.data());
            }
            const Raster out = reducer->finish();
            ASSERT_EQ(out.width, 3);
            ASSERT_EQ(out.height, 2);
            const int want[2][3] = { { 25, 65, 95 }, { 200, 0, 255 } };
            for (int y = 0; y < 2; ++y)
                for (int x = 0; x < 3; ++x)
                    EXPECT_EQ(out.row(y)[x * 4], want[y][x]) << x << "," << y;
        }
        // A row short: no picture.
        auto reducer = RowReducer::make(4, 4, 2, false, false);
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
