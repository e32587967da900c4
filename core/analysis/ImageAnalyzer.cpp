#include "analysis/ImageAnalyzer.h"

#include "loader/PhotoImageLoader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace norvane {

namespace {

    struct Tap {
        int index;
        double weight;
    };

    /// For each of `to` output cells, the input cells it covers and the share of each (the shares
    /// of one output cell add up to 1). Works both ways: shrinking averages, stretching repeats.
    std::vector<std::vector<Tap>> areaTaps(int from, int to)
    {
        std::vector<std::vector<Tap>> taps(static_cast<std::size_t>(to));
        const double scale = double(from) / double(to);
        for (int out = 0; out < to; ++out) {
            const double begin = out * scale;
            const double end = (out + 1) * scale;
            const int first = int(std::floor(begin));
            const int last = std::min(from - 1, int(std::ceil(end)) - 1);
            for (int in = first; in <= last; ++in) {
                const double overlap = std::min(end, double(in + 1)) - std::max(begin, double(in));
                if (overlap > 0)
                    taps[std::size_t(out)].push_back({ in, overlap / scale });
            }
        }
        return taps;
    }

} // namespace

std::optional<double> ImageAnalyzer::averageLuminance(const std::string& path)
{
    auto image = PhotoImageLoader::downsample(path, measuredPixelSize, true);
    if (!image)
        return std::nullopt;
    return averageLuminance(*image);
}

std::optional<double> ImageAnalyzer::averageLuminance(const Image& image)
{
    if (image.isNull())
        return std::nullopt;
    constexpr int side = sampleSide;
    const int width = image.width();
    const int height = image.height();
    const auto columns = areaTaps(width, side);
    const auto rows = areaTaps(height, side);

    // The rows each input row feeds, so the picture is read once, row by row.
    std::vector<std::vector<Tap>> feeds(static_cast<std::size_t>(height));
    for (int out = 0; out < side; ++out)
        for (const Tap& tap : rows[std::size_t(out)])
            feeds[std::size_t(tap.index)].push_back({ out, tap.weight });

    std::vector<double> square(std::size_t(side) * side * 3, 0.0);
    std::array<double, side * 3> line {};
    for (int y = 0; y < height; ++y) {
        if (feeds[std::size_t(y)].empty())
            continue;
        const uint8_t* row = image.row(y);
        for (int out = 0; out < side; ++out) {
            double r = 0, g = 0, b = 0;
            for (const Tap& tap : columns[std::size_t(out)]) {
                const uint8_t* p = row + 4 * std::size_t(tap.index);
                r += tap.weight * p[0];
                g += tap.weight * p[1];
                b += tap.weight * p[2];
            }
            line[std::size_t(out) * 3] = r;
            line[std::size_t(out) * 3 + 1] = g;
            line[std::size_t(out) * 3 + 2] = b;
        }
        for (const Tap& feed : feeds[std::size_t(y)]) {
            double* target = square.data() + std::size_t(feed.index) * side * 3;
            for (std::size_t i = 0; i < line.size(); ++i)
                target[i] += feed.weight * line[i];
        }
    }

    // Each sample is rounded to a byte, as the 8-bit bitmap of the measurement holds it.
    auto byte = [](double value) { return std::clamp(std::nearbyint(value), 0.0, 255.0); };
    double sum = 0;
    for (std::size_t i = 0; i < square.size(); i += 3) {
        sum += byte(square[i]) / 255.0 * 0.2126 + byte(square[i + 1]) / 255.0 * 0.7152
            + byte(square[i + 2]) / 255.0 * 0.0722;
    }
    return sum * (1.0 / (side * side));
}

} // namespace norvane
