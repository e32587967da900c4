// Draws the application's own pictures at build time: the application icon and the tip
// picture of the About panel, a placeholder in the look of a QR code that encodes nothing.
// Usage: norvane_make_resources OUTPUT_FOLDER

#include "imageio/ImageDestination.h"
#include "platform/Files.h"
#include "platform/Image.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace {

using norvane::Image;
using norvane::ImageDestination;

// Components run from 0 to 1 and are not premultiplied; fill multiplies them by the alpha.
struct Color {
    double r, g, b, a;
};

/// A picture drawn by coverage: each pixel is sampled 4 × 4 times, so edges are smooth.
class Canvas {
public:
    Canvas(int width, int height)
        : m_width(width)
        , m_height(height)
        , m_pixels(static_cast<std::size_t>(width) * height * 4, 0)
    {
    }

    /// Paints `color` where `inside(x, y)` holds, over what is there.
    void fill(const std::function<bool(double, double)>& inside,
        const std::function<Color(double, double)>& color)
    {
        // Samples sit at the centres of a 4 × 4 grid, at offsets 0.125, 0.375, 0.625 and 0.875, so
        // none falls on a pixel's border.
        constexpr int samples = 4;
        for (int y = 0; y < m_height; ++y) {
            for (int x = 0; x < m_width; ++x) {
                int hits = 0;
                for (int sy = 0; sy < samples; ++sy) {
                    for (int sx = 0; sx < samples; ++sx) {
                        if (inside(x + (sx + 0.5) / samples, y + (sy + 0.5) / samples))
                            ++hits;
                    }
                }
                if (hits == 0)
                    continue;
                // The colour is taken once, at the pixel's centre; only the shape is sampled 16
                // times.
                const Color c = color(x + 0.5, y + 0.5);
                const double alpha = c.a * hits / (samples * samples);
                uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
                // Premultiplied "over".
                const double keep = 1 - alpha;
                // With components and alpha within 0 to 1 the weighted sum stays within 0 to 255,
                // so the cast cannot wrap. Opaque black covering 8 of 16 samples has alpha 0.5 and
                // turns white's 255 into 128, while the pixel's own alpha stays 255.
                p[0] = static_cast<uint8_t>(std::lround(c.r * alpha * 255 + p[0] * keep));
                p[1] = static_cast<uint8_t>(std::lround(c.g * alpha * 255 + p[1] * keep));
                p[2] = static_cast<uint8_t>(std::lround(c.b * alpha * 255 + p[2] * keep));
                p[3] = static_cast<uint8_t>(std::lround(alpha * 255 + p[3] * keep));
            }
        }
    }

    void fill(const std::function<bool(double, double)>& inside, Color color)
    {
        fill(inside, [color](double, double) { return color; });
    }

    Image image() const { return Image::fromPixels(m_width, m_height, m_pixels); }

private:
    int m_width;
    int m_height;
    // RGBA bytes, row by row without padding, fully transparent at the start. In a canvas 256
    // wide, pixel (2, 1) begins at byte (256 + 2) * 4 = 1032.
    std::vector<uint8_t> m_pixels;
};

bool inRoundedRect(double x, double y, double left, double top, double size, double radius)
{
    // The nearest point of the inner square that holds the corner centres; the distance to it
    // rounds the corners and leaves the sides straight. For the icon's tile (8, 8, 240, 54) the
    // centres span 62 to 194, so (8, 8) is 54 off both ways and lies outside, while (100, 8) is
    // exactly 54 away and inside. The radius must not exceed half the size, or clamp gets reversed
    // bounds.
    const double cx = std::clamp(x, left + radius, left + size - radius);
    const double cy = std::clamp(y, top + radius, top + size - radius);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= radius * radius && x >= left
        && x <= left + size && y >= top && y <= top + size;
}

/// A dark rounded tile with an orange ring around a lens and a green dot: a photo being picked.
Image appIcon()
{
    constexpr int side = 256;
    Canvas canvas(side, side);
    canvas.fill([](double x, double y) { return inRoundedRect(x, y, 8, 8, 240, 54); },
        [](double, double y) {
            const double t = y / side;
            return Color { 0.17 - 0.08 * t, 0.18 - 0.085 * t, 0.21 - 0.09 * t, 1 };
        });
    const double c = side / 2.0;
    auto ring = [c](double inner, double outer) {
        return [c, inner, outer](double x, double y) {
            const double d = std::hypot(x - c, y - c);
            return d >= inner && d <= outer;
        };
    };
    // Order matters, as later fills cover earlier ones. The tile shows through between radius 40
    // and 58 and tints the translucent lens. The green dot's centre lies about 82 from the middle,
    // on the ring, so it has to come last.
    canvas.fill(ring(58, 84), Color { 0.96, 0.64, 0.27, 1 });
    canvas.fill(ring(0, 40), Color { 0.96, 0.64, 0.27, 0.35 });
    canvas.fill([](double x, double y) { return std::hypot(x - 186, y - 70) <= 22; },
        Color { 0.32, 0.82, 0.51, 1 });
    return canvas.image();
}

/// Black modules on white in a QR code's layout (finder squares, timing lines), the rest from a
/// fixed pseudo-random sequence: it looks like a code and scans as none.
Image paymentQR()
{
    constexpr int modules = 29;
    constexpr int quiet = 4;
    constexpr int moduleSize = 12;
    // (29 + 2 * 4) * 12 = 444 pixels.
    constexpr int side = (modules + 2 * quiet) * moduleSize;
    std::vector<int> dark(modules * modules, 0);
    // The xorshift steps below need a nonzero start, since zero would stay zero. The fixed seed
    // makes every build draw the same picture.
    uint32_t state = 0x2545F491u;
    for (int& module : dark) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        module = (state >> 7) % 2;
    }
    // Does no bounds check; callers pass rows and columns within 0 to 28.
    auto set = [&dark](int row, int column, int value) { dark[row * modules + column] = value; };
    // Timing lines run from module 8 to 20, dark on even numbers, and overwrite the random modules
    // there.
    for (int i = 8; i < modules - 8; ++i) {
        set(6, i, i % 2 == 0);
        set(i, 6, i % 2 == 0);
    }
    for (auto [top, left] : { std::pair { 0, 0 }, { 0, modules - 7 }, { modules - 7, 0 } }) {
        // From -1 to 7 rather than 0 to 6, to include the light border around each 7 × 7 finder
        // square. Where that border leaves the grid, as at row -1, it is skipped.
        for (int r = -1; r <= 7; ++r) {
            for (int c = -1; c <= 7; ++c) {
                const int row = top + r;
                const int column = left + c;
                if (row < 0 || column < 0 || row >= modules || column >= modules)
                    continue;
                // Distance from the square's centre in whole rings: 0 and 1 form the dark core, 2
                // is light, 3 is the dark frame, 4 the light border.
                const int ring = std::max(std::abs(r - 3), std::abs(c - 3));
                set(row, column, ring == 3 || ring <= 1);
            }
        }
    }
    Canvas canvas(side, side);
    canvas.fill([](double, double) { return true; }, Color { 1, 1, 1, 1 });
    canvas.fill(
        [&dark](double x, double y) {
            // Pixel 48 gives 48 / 12 - 4 = 0, the first module; pixel 10 gives -4, which lies in
            // the quiet zone and stays white. Module edges fall on whole pixels, so no pixel is
            // partly covered.
            const int column = static_cast<int>(std::floor(x / moduleSize)) - quiet;
            const int row = static_cast<int>(std::floor(y / moduleSize)) - quiet;
            return row >= 0 && column >= 0 && row < modules && column < modules
                && dark[row * modules + column];
        },
        Color { 0.07, 0.07, 0.08, 1 });
    return canvas.image();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT_FOLDER\n", argv[0]);
        return 2;
    }
    // Any exception ends the run with status 1, which lets a build step notice the failure; wrong
    // usage gives 2.
    try {
        const std::string folder = argv[1];
        norvane::files::createDirectories(folder);
        ImageDestination::writePng(appIcon(), folder + "/app-icon.png");
        ImageDestination::writeJpeg(paymentQR(), 0.92, folder + "/payment-qr.jpg");
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
