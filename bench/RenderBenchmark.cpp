// Preview frames of the render pipeline on a 2400 × 1600 base: the colour half (plan compiled
// anew every frame, as while a slider moves), a crop frame and both at once (the plan's compile
// also alone), each also as a multiple of one
// parallel copy of the same buffer ("x_memcpy"). Argument: cores used (0 = all). Also one
// single-core full-size render per road, as an export worker makes it.

#include "BenchSupport.h"

#include "render/PhotoPipeline.h"
#include "render/RenderThreadPool.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <vector>

namespace {

using namespace norvane;
using Clock = std::chrono::steady_clock;

constexpr int previewWidth = 2400;
constexpr int previewHeight = 1600;

// Width and height must be at least 2, because the ramps divide by width − 1 and height − 1. Red
// climbs from left to right and green from top to bottom, both reaching 255 at the far edge: at
// width 2400, x = 1200 gives 127.
Image makeBase(int width, int height)
{
    // The cast comes first so that the whole product is computed in std::size_t, not int.
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uint8_t* p = &pixels[(static_cast<std::size_t>(y) * width + x) * 4];
            p[0] = static_cast<uint8_t>((x * 255) / (width - 1));
            p[1] = static_cast<uint8_t>((y * 255) / (height - 1));
            // Blue changes every 3 columns and every 5 rows, which adds fine detail to the smooth
            // ramps: x = 30, y = 20 gives 10 ^ 4 = 14. The mask is needed because x / 3 reaches
            // 799 at width 2400.
            p[2] = static_cast<uint8_t>(((x / 3) ^ (y / 5)) & 255);
            p[3] = 255;
        }
    return Image::fromPixels(width, height, std::move(pixels));
}

const Image& previewBase()
{
    // Built on the first call and then shared, so the benchmarks read the same pixels.
    static const Image base = makeBase(previewWidth, previewHeight);
    return base;
}

/// Seconds of one copy of the base into another buffer, in row bands on the render pool.
double parallelCopySeconds(const Image& image, int threads)
{
    // The vector zero-fills its memory here, so the first write to these pages falls outside the
    // timed rounds.
    std::vector<uint8_t> target(image.byteCount());
    constexpr int rowsPerBand = 32;
    // Rounds up so that a short last band is still copied: 1600 rows make 50 bands, 1601 would
    // make 51, the last cut to one row by the min below.
    const int bands = (image.height() + rowsPerBand - 1) / rowsPerBand;
    double best = 1e9;
    for (int round = 0; round < 30; ++round) {
        const auto start = Clock::now();
        RenderThreadPool::shared().run(bands, threads, [&](int band) {
            const int y0 = band * rowsPerBand;
            const int y1 = std::min(image.height(), y0 + rowsPerBand);
            // Bands cover separate row ranges of the target, so the threads need no lock.
            std::memcpy(target.data() + image.stride() * y0, image.row(y0),
                image.stride() * static_cast<std::size_t>(y1 - y0));
        });
        // The fastest of the 30 rounds counts, which drops rounds slowed by other load.
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    benchmark::DoNotOptimize(target.data());
    return best;
}

PhotoEdit colourEdit(int frame)
{
    // The value runs from 0.4 to 0.499 and starts over after 100 frames: frame 250 gives 0.45.
    return bench::colourChainEdit(0.4 + 0.001 * (frame % 100)); // a new plan every frame
}

CropAdjustment cropFrame(int frame)
{
    CropAdjustment crop;
    crop.rotation = 7.5 + 0.01 * (frame % 100);
    crop.scale = 1.2;
    crop.vertical = 0.15;
    crop.offsetX = 0.3;
    return crop;
}

template <typename Render> void runFrames(benchmark::State& state, Render&& render)
{
    const int threads = static_cast<int>(state.range(0));
    // Measured before the state loop, with the same thread count as the renders, so the copy adds
    // nothing to the benchmark's own time.
    const double copy = parallelCopySeconds(previewBase(), threads);
    int frame = 0;
    double total = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        auto image = render(frame++, threads);
        // This sum leaves out the release of the image, which the library's own time includes.
        total += std::chrono::duration<double>(Clock::now() - start).count();
        if (!image)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(image);
    }
    // Mean seconds per frame divided by the copy's seconds: 6 ms against 1.5 ms gives 4. The max
    // avoids dividing by zero when no frame ran.
    state.counters["x_memcpy"] = total / std::max<double>(1, frame) / copy;
    state.counters["memcpy_ms"] = copy * 1e3;
}

void BM_PreviewColourHalf(benchmark::State& state)
{
    runFrames(state, [](int frame, int threads) {
        return PhotoPipeline::render(
            PhotoPipeline::applyNonCrop(colourEdit(frame), RenderImage(previewBase())), threads);
    });
}

void BM_PreviewColourHalfChannelSteps(benchmark::State& state)
{
    runFrames(state, [](int frame, int threads) {
        // Exposure alone moves between frames; temperature and shadows stay fixed.
        PhotoEdit edit;
        edit.exposure = 0.4 + 0.001 * (frame % 100);
        edit.temperature = 0.2;
        edit.shadows = 0.4;
        return PhotoPipeline::render(
            PhotoPipeline::applyNonCrop(edit, RenderImage(previewBase())), threads);
    });
}

void BM_PreviewCropFrame(benchmark::State& state)
{
    runFrames(state, [](int frame, int threads) {
        return PhotoPipeline::render(
            PhotoPipeline::applyCrop(cropFrame(frame), RenderImage(previewBase())), threads);
    });
}

void BM_PreviewColourAndCropFrame(benchmark::State& state)
{
    runFrames(state, [](int frame, int threads) {
        PhotoEdit edit = colourEdit(frame);
        edit.crop = cropFrame(frame);
        return PhotoPipeline::render(
            PhotoPipeline::apply(edit, RenderImage(previewBase())), threads);
    });
}

/// The colour plan's compile alone: a new plan every frame on a picture of a few pixels.
void BM_ColourPlanCompile(benchmark::State& state)
{
    // With 16 pixels there is next to no pixel work, so the time left is mostly the compile. The
    // ramps step by 85.
    static const Image tiny = makeBase(4, 4);
    const int threads = static_cast<int>(state.range(0));
    int frame = 0;
    for (auto _ : state) {
        auto image = PhotoPipeline::render(
            PhotoPipeline::applyNonCrop(colourEdit(frame++), RenderImage(tiny)), threads);
        if (!image)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(image);
    }
}

void BM_ExportRenderOneCore(benchmark::State& state)
{
    static const Image photo = makeBase(6000, 4000); // 24 megapixels
    // The argument switches the crop here; the thread count is fixed at 1 in the render call.
    const bool withCrop = state.range(0) != 0;
    int frame = 0;
    for (auto _ : state) {
        PhotoEdit edit = colourEdit(frame++);
        if (withCrop)
            edit.crop = cropFrame(frame);
        auto image = PhotoPipeline::render(PhotoPipeline::apply(edit, RenderImage(photo)), 1);
        if (!image)
            state.SkipWithError("render failed");
        benchmark::DoNotOptimize(image);
    }
    // Placed after the loop so that clearing is not timed.
    PhotoPipeline::clearRenderCaches();
}

} // namespace

// The arguments are thread counts. Real time is used because the calling thread's CPU time would
// miss work done on pool threads.
BENCHMARK(BM_PreviewColourHalf)
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewColourAndCropFrame)
    ->Arg(1)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ColourPlanCompile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PreviewColourHalfChannelSteps)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PreviewCropFrame)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Arguments 0 and 1 mean without and with crop. The iteration count is fixed at three, so the
// library does not repeat these large renders to fill its minimum time.
BENCHMARK(BM_ExportRenderOneCore)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
