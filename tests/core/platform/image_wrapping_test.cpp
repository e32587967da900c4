/*
 * Checks that an image can use pixels it did not allocate, without copying them, and that the
 * owner passed along lives until the last image sharing it is gone.
 */
#include "platform/Image.h"

#include <gtest/gtest.h>
#include <stdexcept>

namespace norvane {
namespace {

    TEST(ImageWrapping, SharesTheBufferAndKeepsItsOwnerAlive)
    {
        // 32 bytes make two rows of 16: three pixels of 4 bytes, then 4 of padding.
        auto buffer = std::make_shared<std::vector<uint8_t>>(3 * 2 * 4 + 8, uint8_t(9));
        std::weak_ptr<std::vector<uint8_t>> watch = buffer;
        const uint8_t* bits = buffer->data();
        Image image = Image::wrapping(3, 2, bits, buffer->size(), buffer, 16);
        // From here the images hold the last strong references.
        buffer.reset();
        EXPECT_FALSE(watch.expired());
        EXPECT_EQ(image.bits(), bits);
        EXPECT_EQ(image.byteCount(), 32u);
        EXPECT_EQ(image.stride(), 16u);
        // Byte 1 * 16 + 2 * 4 + 3 = 27.
        EXPECT_EQ(image.pixel(2, 1)[3], 9);
        Image copy = image;
        image = Image();
        EXPECT_FALSE(watch.expired());
        copy = Image();
        EXPECT_TRUE(watch.expired());
    }

    TEST(ImageWrapping, RefusesWhatFromPixelsRefuses)
    {
        std::vector<uint8_t> bytes(16);
        EXPECT_THROW(Image::wrapping(2, 2, bytes.data(), 15, nullptr), std::invalid_argument);
        EXPECT_THROW(Image::wrapping(0, 2, bytes.data(), 16, nullptr), std::invalid_argument);
        // Two pixels need 8 bytes, so a stride of 4 would overlap rows.
        EXPECT_THROW(Image::wrapping(2, 2, bytes.data(), 16, nullptr, 4), std::invalid_argument);
        EXPECT_THROW(Image::wrapping(1, 1, nullptr, 16, nullptr), std::invalid_argument);
    }

} // namespace
} // namespace norvane
