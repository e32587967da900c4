/*
 * Builds small synthetic bitmaps for the render tests and compares them by value. The solid and
 * colourful pictures both go through makeImage, which turns a function of x and y into tightly
 * packed rows of four bytes per pixel.
 */
#pragma once

#include "platform/Image.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace norvane::test {

using Pixel = std::array<int, 4>;

/// A bitmap whose every pixel is colour(x, y) (R, G, B, A, premultiplied).
inline Image makeImage(int width, int height, const std::function<Pixel(int, int)>& colour)
{
    // The cast comes first so that the whole product is computed in size_t rather than int.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Channels are narrowed without clamping, so the function must return 0 to 255: 256
            // would be stored as 0.
            const Pixel p = colour(x, y);
            for (int c = 0; c < 4; ++c)
                pixels[(static_cast<std::size_t>(y) * width + x) * 4 + c]
                    = static_cast<uint8_t>(p[c]);
        }
    return Image::fromPixels(width, height, std::move(pixels));
}

inline Image solidImage(int width, int height, Pixel colour)
{
    return makeImage(width, height, [&](int, int) { return colour; });
}

/// Every hue, saturation and brightness a little: a smooth colourful test picture.
inline Image colourfulImage(int width, int height)
{
    return makeImage(width, height, [&](int x, int y) {
        // max(1, …) keeps a picture one pixel wide or high from dividing by zero.
        return Pixel { (x * 255) / std::max(1, width - 1), (y * 255) / std::max(1, height - 1),
            ((x + y) * 97) % 256, 255 };
    });
}

inline Pixel pixelAt(const Image& image, int x, int y)
{
    const uint8_t* p = image.pixel(x, y);
    return { p[0], p[1], p[2], p[3] };
}

inline bool sameContent(const Image& a, const Image& b)
{
    if (a.width() != b.width() || a.height() != b.height())
        return false;
    // Only width * 4 bytes of each row count; anything a row holds beyond them is ignored.
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width() * 4; ++x)
            if (a.row(y)[x] != b.row(y)[x])
                return false;
    return true;
}

} // namespace norvane::test
