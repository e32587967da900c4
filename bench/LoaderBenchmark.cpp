// The image loader against libjpeg-turbo on a 24-megapixel JPEG: a cold grid thumbnail (360 px)
// next to a direct 1/8-scaled decode of the same file, a thumbnail read back from the disk cache,
// and an editor preview (2400 px) next to a direct 1/2-scaled decode. Each pair is timed in the
// same loop, alternating, and the ratio is reported as the counter "ratio" (loader / peer).
// Everything runs on one thread at a time (OpenCV's own pool is switched off).

#include "BenchSupport.h"
#include "loader/PhotoImageLoader.h"
#include "platform/Files.h"

#include <benchmark/benchmark.h>
#include <opencv2/core.hpp>
#include <turbojpeg.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <random>
#include <stdlib.h>
#include <string>
#include <vector>

namespace {

using norvane::Image;
using norvane::PhotoImageLoader;
using Clock = std::chrono::steady_clock;
using norvane::bench::since;

constexpr int photoWidth = 6000;
constexpr int photoHeight = 4000;

/// A photograph-like 6000 × 4000 JPEG (smooth gradients with fine grain, quality 90, 4:2:0), made
/// once per process in a temporary folder that is removed at exit.
class Corpus {
public:
    Corpus()
    {
        m_root = norvane::bench::makeTemporaryFolder("norvane-bench-loader");
        m_photo = m_root + "/large.jpg";

        std::vector<uint8_t> pixels(std::size_t(photoWidth) * photoHeight * 3);
        std::minstd_rand random(42);
        for (int y = 0; y < photoHeight; ++y) {
            uint8_t* row = pixels.data() + std::size_t(y) * photoWidth * 3;
            for (int x = 0; x < photoWidth; ++x) {
                const int grain = int(random() % 17) - 8;
                const int r = x * 255 / photoWidth + grain;
                const int g = y * 255 / photoHeight + grain;
                const int b = ((x / 300 + y / 200) % 2 ? 200 : 60) + grain;
                row[x * 3] = uint8_t(std::clamp(r, 0, 255));
                row[x * 3 + 1] = uint8_t(std::clamp(g, 0, 255));
                row[x * 3 + 2] = uint8_t(std::clamp(b, 0, 255));
            }
        }
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        if (!encoder
            || tjCompress2(encoder, pixels.data(), photoWidth, 0, photoHeight, TJPF_RGB, &jpeg,
                   &size, TJSAMP_420, 90, 0)
                != 0)
            std::abort();
        norvane::files::writeFileAtomically(
            m_photo, std::string_view(reinterpret_cast<const char*>(jpeg), size));
        tjFree(jpeg);
        tjDestroy(encoder);
    }
    ~Corpus()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    const std::string& photo() const { return m_photo; }
    /// A disk-cache folder that clearThumbnailCache() accepts.
    std::string thumbnailFolder(const char* name) const
    {
        return norvane::bench::thumbnailCacheFolder(m_root, name);
    }

private:
    std::string m_root;
    std::string m_photo;
};

const Corpus& corpus()
{
    static const Corpus instance;
    return instance;
}

/// What `djpeg -scale 1/denominator` does: read the file, decode it scaled, to RGBA.
bool turboDecode(const std::string& path, int denominator, std::vector<uint8_t>& out)
{
    return norvane::bench::turboDecodeFile(
        path, tjscalingfactor { 1, denominator }, TJPF_RGBA, out);
}

using Kind = norvane::bench::LoaderRoad;

std::optional<Image> load(PhotoImageLoader& loader, Kind kind, const std::string& path, int size)
{
    return norvane::bench::loadAndWait(loader, kind, path, size);
}

/// Times a cold load (both caches emptied first, untimed) against the direct decode, alternating.
void comparedWithTurbo(
    benchmark::State& state, Kind kind, int size, int denominator, const char* folder)
{
    cv::setNumThreads(1);
    const std::string& photo = corpus().photo();
    PhotoImageLoader loader(corpus().thumbnailFolder(folder));
    std::vector<uint8_t> buffer;
    double loaderSeconds = 0, turboSeconds = 0;
    for (auto _ : state) {
        loader.waitUntilAllFinished(); // the last disk write, which follows the answer
        loader.clearThumbnailCache();
        auto start = Clock::now();
        if (!turboDecode(photo, denominator, buffer)) {
            state.SkipWithError("libjpeg-turbo failed");
            break;
        }
        const double turbo = since(start);
        start = Clock::now();
        auto image = load(loader, kind, photo, size);
        const double ours = since(start);
        if (!image) {
            state.SkipWithError("the loader gave nothing");
            break;
        }
        benchmark::DoNotOptimize(image->bits());
        turboSeconds += turbo;
        loaderSeconds += ours;
        state.SetIterationTime(ours);
    }
    if (turboSeconds > 0) {
        state.counters["ratio"] = loaderSeconds / turboSeconds;
        state.counters["turbo_ms"] = 1000 * turboSeconds / double(state.iterations());
    }
}

void BM_GridThumbnailCold(benchmark::State& state)
{
    comparedWithTurbo(state, Kind::thumbnail, 360, 8, "cold");
}
BENCHMARK(BM_GridThumbnailCold)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_EditorPreviewCold(benchmark::State& state)
{
    comparedWithTurbo(state, Kind::preview, 2400, 2, "preview");
}
BENCHMARK(BM_EditorPreviewCold)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

/// The decode road alone (no queue, no disk write) against the direct 1/8 decode.
void BM_DownsampleThumbnail(benchmark::State& state)
{
    cv::setNumThreads(1);
    const std::string& photo = corpus().photo();
    std::vector<uint8_t> buffer;
    double oursSeconds = 0, turboSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        turboDecode(photo, 8, buffer);
        turboSeconds += since(start);
        start = Clock::now();
        auto image = PhotoImageLoader::downsample(photo, 360, true);
        const double ours = since(start);
        benchmark::DoNotOptimize(image);
        oursSeconds += ours;
        state.SetIterationTime(ours);
    }
    if (turboSeconds > 0)
        state.counters["ratio"] = oursSeconds / turboSeconds;
}
BENCHMARK(BM_DownsampleThumbnail)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);

/// A thumbnail a new loader (empty memory) reads back from the disk cache.
void BM_GridThumbnailWarmDisk(benchmark::State& state)
{
    const std::string& photo = corpus().photo();
    const std::string folder = corpus().thumbnailFolder("warm");
    {
        PhotoImageLoader first(folder);
        first.clearThumbnailCache();
        if (!load(first, Kind::thumbnail, photo, 360)) {
            state.SkipWithError("the loader gave nothing");
            return;
        }
    }
    std::atomic<int> decodes { 0 };
    for (auto _ : state) {
        // Untimed: manual time covers only the request. The hook proves the disk answered.
        PhotoImageLoader loader(
            folder, [&decodes](const std::string& path, int size, bool embedded) {
                ++decodes;
                return PhotoImageLoader::downsample(path, size, embedded).value_or(Image());
            });
        const auto start = Clock::now();
        auto image = load(loader, Kind::thumbnail, photo, 360);
        state.SetIterationTime(since(start));
        if (!image) {
            state.SkipWithError("the loader gave nothing");
            break;
        }
    }
    state.counters["decodes"] = decodes.load();
}
BENCHMARK(BM_GridThumbnailWarmDisk)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
