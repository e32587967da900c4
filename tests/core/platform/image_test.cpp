#include "platform/Image.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace norvane;

TEST(Image, FromPixelsWithStrideAndSharing)
{
    // 2 × 2 pixels in rows of 12 bytes (4 bytes of padding each).
    std::vector<uint8_t> pixels(24, 0);
    pixels[12 + 4] = 9; // R of (1, 1)
    Image image = Image::fromPixels(2, 2, std::move(pixels), 12);
    EXPECT_FALSE(image.isNull());
    EXPECT_EQ(image.stride(), 12u);
    EXPECT_EQ(image.pixel(1, 1)[0], 9);
    Image copy = image;
    EXPECT_TRUE(copy.isSameAs(image));
    EXPECT_EQ(Image::fromPixels(3, 1, std::vector<uint8_t>(12)).stride(), 12u);
    EXPECT_TRUE(Image().isNull());
    EXPECT_EQ(Image().bits(), nullptr);
}

TEST(Image, FromPixelsRefusesBadGeometry)
{
    struct Case {
        int width;
        int height;
        std::size_t bytes;
        std::size_t stride;
    };
    const Case cases[] = {
        { 0, 1, 16, 0 }, { 1, -1, 16, 0 }, { 2, 2, 15, 0 }, // one byte short
        { 2, 2, 100, 7 }, // stride shorter than a row
        { 2, 2, 20, 12 }, // stride × height larger than the buffer
        { 1 << 30, 1 << 30, 16, 0 }, { 1, 3, 16, SIZE_MAX / 2 }, // stride × height overflows
    };
    for (const auto& c : cases)
        EXPECT_THROW(Image::fromPixels(c.width, c.height, std::vector<uint8_t>(c.bytes), c.stride),
            std::invalid_argument)
            << c.width << "x" << c.height << " bytes " << c.bytes << " stride " << c.stride;
}
