#pragma once

#include "Fixtures.h"
#include "loader/PhotoImageLoader.h"
#include "platform/Image.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace norvane::test {

/// Generous bound on every wait, so a broken guarantee fails the test instead of hanging it.
inline constexpr auto patience = std::chrono::seconds(60);

/// Collects the answers of completions, in arrival order. Must outlive the loader it is used with.
class Answers {
public:
    PhotoImageLoader::Completion completion()
    {
        return [this](std::optional<Image> image) {
            std::lock_guard lock(m_mutex);
            m_answers.push_back(std::move(image));
            m_changed.notify_all();
        };
    }
    /// True when at least `count` answers arrived in time.
    bool waitFor(std::size_t count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_answers.size() >= count; });
    }
    std::size_t count()
    {
        std::lock_guard lock(m_mutex);
        return m_answers.size();
    }
    std::optional<Image> at(std::size_t index)
    {
        std::lock_guard lock(m_mutex);
        return m_answers.at(index);
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::optional<Image>> m_answers;
};

/// A barrier for fake decoders: each decode arrives, then waits until the gate is opened.
/// Records how many decodes were inside at once.
class Gate {
public:
    void pass()
    {
        std::unique_lock lock(m_mutex);
        ++m_arrived;
        ++m_inside;
        m_maxInside = std::max(m_maxInside, m_inside);
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_open; });
        --m_inside;
    }
    void open()
    {
        std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    bool waitForArrivals(int count)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, patience, [&] { return m_arrived >= count; });
    }
    int arrived()
    {
        std::lock_guard lock(m_mutex);
        return m_arrived;
    }
    int maxInside()
    {
        std::lock_guard lock(m_mutex);
        return m_maxInside;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
    int m_arrived = 0;
    int m_inside = 0;
    int m_maxInside = 0;
};

inline JpegOptions jpegOfSize(int width, int height)
{
    JpegOptions options;
    options.width = width;
    options.height = height;
    return options;
}

inline Image solidImage(int width, int height, Rgba color)
{
    std::vector<uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = color.r;
        pixels[i + 1] = color.g;
        pixels[i + 2] = color.b;
        pixels[i + 3] = color.a;
    }
    return Image::fromPixels(width, height, std::move(pixels));
}

inline ::testing::AssertionResult pixelNear(
    const Image& image, int x, int y, Rgba want, int tolerance = 12)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "null image";
    const uint8_t* got = image.pixel(x, y);
    const int diffs[4] = { got[0] - want.r, got[1] - want.g, got[2] - want.b, got[3] - want.a };
    for (int d : diffs)
        if (std::abs(d) > tolerance)
            return ::testing::AssertionFailure()
                << "pixel (" << x << "," << y << ") of " << image.width() << "x" << image.height()
                << " is " << int(got[0]) << "," << int(got[1]) << "," << int(got[2]) << ","
                << int(got[3]) << ", want " << int(want.r) << "," << int(want.g) << ","
                << int(want.b) << "," << int(want.a);
    return ::testing::AssertionSuccess();
}

/// The centre of each quadrant shows the upright test pattern.
inline ::testing::AssertionResult showsPattern(const Image& image, int tolerance = 12)
{
    if (image.isNull())
        return ::testing::AssertionFailure() << "null image";
    const int w = image.width(), h = image.height();
    for (int y : { h / 4, h - 1 - h / 4 })
        for (int x : { w / 4, w - 1 - w / 4 })
            if (auto result = pixelNear(image, x, y, patternPixel(x, y, w, h), tolerance); !result)
                return result;
    return ::testing::AssertionSuccess();
}

/// The names of the regular files in a folder (not below it).
inline std::vector<std::string> filesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename().string());
    return names;
}

} // namespace norvane::test
