// A whole export batch against its floor: the same workers each doing one full libjpeg-turbo
// decode and one encode at quality 0.81 of the same files, measured in the same run.
//
// Input: NORVANE_BENCH_EXPORT_FOLDER (any folder of photos; JPEGs are decoded by libjpeg-turbo for
// the floor, other formats by ImageSource), else NORVANE_BENCH_EXPORT_COUNT (default 8) generated
// 24-megapixel JPEGs. Ends with one summary line on stdout.

#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "platform/CpuFeatures.h"
#include "platform/Files.h"
#include "render/PhotoPipeline.h"
#include "scan/PhotoScanner.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <turbojpeg.h>

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// A photo-like picture: smooth colour fields with some fine texture and grain, so its JPEG is
// about as large as a camera's.
norvane::Image syntheticPhoto(int width, int height, unsigned seed)
{
    // Widening to std::size_t before multiplying keeps large sizes from overflowing int; 6000 ×
    // 4000 × 4 gives 96,000,000 bytes. The generator takes its seed from the argument, so a
    // picture comes out the same when it is made again.
    std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> grain(-6, 6);
    const double phase = seed * 0.7;
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels.data() + std::size_t(y) * width * 4;
        const double v = double(y) / height;
        for (int x = 0; x < width; ++x) {
            const double u = double(x) / width;
            const double texture = 12 * std::sin(x * 0.21 + phase) * std::sin(y * 0.17);
            const int r = int(150 + 80 * std::sin(u * 3 + phase) + texture) + grain(random);
            const int g = int(120 + 70 * std::cos(v * 4 + u * 2) + texture) + grain(random);
            const int b = int(100 + 90 * std::sin(v * 2.5 + phase) - texture) + grain(random);
            // The clamp matters most for blue, which can fall to 100 − 90 − 12 − 6 = −8; a bare
            // cast to uint8_t would turn that into 248, a bright speck in a dark area.
            row[4 * x] = uint8_t(std::clamp(r, 0, 255));
            row[4 * x + 1] = uint8_t(std::clamp(g, 0, 255));
            row[4 * x + 2] = uint8_t(std::clamp(b, 0, 255));
            row[4 * x + 3] = 255;
        }
    }
    return norvane::Image::fromPixels(width, height, std::move(pixels));
}

// The photos both benchmarks work on. generatedFolder stays empty when they come from the user's
// own folder, and that is what keeps the destructor from deleting them.
struct Input {
    std::vector<std::string> files;
    std::string generatedFolder; // removed at exit when set
    ~Input()
    {
        // The error_code overload reports a failed removal instead of throwing, since an exception
        // leaving a destructor would end the process.
        std::error_code ec;
        if (!generatedFolder.empty())
            std::filesystem::remove_all(generatedFolder, ec);
    }
};

// Built on the first call and then shared, so the costly generation happens once per process. Both
// benchmarks call it ahead of their timing loops, which keeps the scan or the generation out of
// the measured time.
const Input& input()
{
    static Input instance = [] {
        Input made;
        if (const char* folder = ::getenv("NORVANE_BENCH_EXPORT_FOLDER")) {
            for (const auto& item : norvane::PhotoScanner::scan(folder, true))
                made.files.push_back(item.url);
            return made;
        }
        int count = 8;
        // atoi gives 0 for text that is not a number, and max raises zero and negative values to
        // 1, so "abc" yields one photo.
        if (const char* text = ::getenv("NORVANE_BENCH_EXPORT_COUNT"))
            count = std::max(1, std::atoi(text));
        made.generatedFolder = norvane::bench::makeTemporaryFolder("norvane-bench-export-in");
        std::vector<std::thread> makers;
        // The list gets its full length before the threads start. Each maker then assigns just the
        // slot whose index it drew, so no lock is needed and the vector does not reallocate under
        // another thread.
        made.files.resize(std::size_t(count));
        std::atomic<int> next { 0 };
        // The limit of four also bounds memory: each maker holds one 96 MB picture while encoding
        // it, about 384 MB of pixels at once.
        for (int t = 0; t < std::min(count, 4); ++t)
            makers.emplace_back([&] {
                for (int i; (i = next++) < count;) {
                    std::string path
                        = made.generatedFolder + "/IMG_" + std::to_string(1000 + i) + ".jpg";
                    norvane::ImageDestination::writeJpeg(
                        syntheticPhoto(6000, 4000, unsigned(i + 1)), 0.9, path);
                    made.files[std::size_t(i)] = path;
                }
            });
        for (auto& maker : makers)
            maker.join();
        return made;
    }();
    return instance;
}

// The application's choice: processors − 1, capped by installed memory (2, 4, 6 or 8).
int applicationWorkerCount()
{
    return norvane::bench::applicationWorkersOf(norvane::CpuFeatures::availableProcessors());
}

// Returns wall time, including starting and joining the threads. Workers draw the next index from
// one shared counter, so a slow photo holds up a single worker. With 8 files and 3 workers the
// counter ends at 11, because each worker stops on its first index past the end.
double runFloor(const std::vector<std::string>& files, int workers)
{
    std::atomic<std::size_t> next { 0 };
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();)
                norvane::bench::floorJob(files[i]);
        });
    for (auto& thread : threads)
        thread.join();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_ExportBatchStandardVsFloor(benchmark::State& state)
{
    const auto& files = input().files;
    if (files.empty()) {
        state.SkipWithError("no photos to export");
        return;
    }
    const int workers = applicationWorkerCount();
    const norvane::PhotoEdit edit = norvane::bench::exportBenchmarkEdit();

    for (const auto& file : files) // page cache
        benchmark::DoNotOptimize(norvane::files::readFile(file).size());

    double floorSeconds = 0, exportSeconds = 0;
    norvane::ExportReport report;
    for (auto _ : state) {
        // The times are assigned, not summed, which fits the single iteration registered below.
        // The benchmark's own time spans the floor, the export and the folder work together, so
        // the separate figures are in the counters.
        floorSeconds = runFloor(files, workers);

        const std::string out = norvane::bench::makeTemporaryFolder("norvane-bench-export-out");
        std::vector<norvane::ExportRequest> requests;
        for (const auto& file : files)
            requests.push_back({ file, edit,
                norvane::ExportEngine::uniqueURL(norvane::files::lastPathComponent(file), out,
                    norvane::ExportFormat::jpeg, norvane::ExportEngine::existsOnDisk) });
        // Two sources with one base name would share a reserved name; the placement sorts it out.
        // The high-water mark counts neither the generated input nor the floor.
        norvane::bench::resetPeakResident();
        // The clock starts after the destination names are chosen and stops before the output
        // folder is deleted, so it covers exportPhotos alone.
        const auto start = Clock::now();
        report = norvane::ExportEngine::exportPhotos(requests, norvane::ExportFormat::jpeg,
            norvane::ExportQualityTier::standard, workers, nullptr, nullptr);
        exportSeconds = std::chrono::duration<double>(Clock::now() - start).count();
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
    }

    const double peakMegabytes = norvane::bench::residentMegabytes("VmHWM:");
    const double ratio = exportSeconds / floorSeconds;
    state.counters["workers"] = workers;
    state.counters["floor_s"] = floorSeconds;
    state.counters["export_s"] = exportSeconds;
    state.counters["ratio"] = ratio;
    // With no successful export the mean size prints as 0 instead of dividing by zero; 24,000,000
    // bytes over 8 successes print as 3.00 MB.
    std::printf(
        "export: photos %zu, workers %d, failures %zu, wall %.2f s, floor %.2f s, ratio to floor "
        "%.2f, mean size %.2f MB, peak RSS %.0f MB\n",
        files.size(), workers, report.failures.size(), exportSeconds, floorSeconds, ratio,
        report.successes ? double(report.totalBytes) / report.successes / 1e6 : 0.0, peakMegabytes);
    for (const auto& failure : report.failures)
        std::printf("  failed: %s: %s\n", failure.source.c_str(), failure.message.c_str());
}

// One iteration is a whole batch. Real time is used because the floor's work runs on threads of
// its own, which the calling thread's CPU time would miss.
BENCHMARK(BM_ExportBatchStandardVsFloor)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// Where one job's time goes, on one core: decode, render, the quality estimate on the proxy, and
// the full-size encodes the writer makes.
void BM_ExportJobStages(benchmark::State& state)
{
    const auto& files = input().files;
    if (files.empty()) {
        state.SkipWithError("no photos to export");
        return;
    }
    norvane::PhotoEdit edit = norvane::bench::exportBenchmarkEdit();
    auto seconds = [](auto&& work) {
        const auto start = Clock::now();
        work();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    double decode = 0, render = 0, estimate = 0, write = 0, encode = 0, proxy = 0, floor = 0;
    int fullEncodes = 0;
    for (auto _ : state) {
        norvane::Image decoded, rendered;
        decode = seconds([&] { decoded = norvane::ImageSource::decodeFile(files[0]); });
        // As the export does it: the decoded bitmap is given up to the render.
        render = seconds([&] {
            rendered = *norvane::PhotoPipeline::renderConsuming(
                norvane::PhotoPipeline::apply(edit, norvane::RenderImage(std::move(decoded))), 1);
        });
        const int64_t target = norvane::ExportEncoder::targetBytes(
            rendered.width(), rendered.height(), norvane::ExportQualityTier::standard);
        norvane::ExportEncoder encoder;
        // Timed before the counting encoder is installed; the result is taken off the writer's
        // total below.
        estimate = seconds(
            [&] { benchmark::DoNotOptimize(encoder.estimatedJPEGQuality(rendered, target)); });
        std::atomic<int> encodes { 0 };
        // Counts the encodes of pictures as wide as the render, so a narrower proxy passes through
        // uncounted. The counter is atomic, so it stays right even if encodes run on several
        // threads.
        encoder.setJpegEncoder([&](const norvane::Image& image, double quality, std::string& out) {
            if (image.width() == rendered.width())
                ++encodes;
            return norvane::ImageDestination::encodeJpeg(image, quality, out);
        });
        const std::string out = norvane::bench::makeTemporaryFolder("norvane-bench-export-stage");
        // Subtracting the estimate leaves the rest of the writer's work: a total of 0.9 s with an
        // estimate of 0.2 s is reported as 0.7 s.
        write = seconds([&] {
            encoder.writeJPEGToTarget(
                rendered, norvane::ExportQualityTier::standard, out + "/a.jpg");
        }) - estimate;
        fullEncodes = encodes.load();
        std::string bytes;
        encode = seconds([&] { norvane::ImageDestination::encodeJpeg(rendered, 0.81, bytes); });
        // The factor is fixed: it takes the generated photos from 6000 pixels wide to 1600. Photos
        // from a folder get the same factor whatever their size.
        proxy = seconds([&] {
            benchmark::DoNotOptimize(norvane::ExportEncoder::resized(rendered, 1600.0 / 6000));
        });
        floor = seconds([&] { norvane::bench::floorJob(files[0]); });
        std::error_code ec;
        std::filesystem::remove_all(out, ec);
    }
    state.counters["decode_s"] = decode;
    state.counters["render_s"] = render;
    state.counters["estimate_s"] = estimate;
    state.counters["write_s"] = write;
    state.counters["full_encodes"] = fullEncodes;
    state.counters["one_encode_s"] = encode;
    state.counters["proxy_resize_s"] = proxy;
    state.counters["floor_job_s"] = floor;
}

BENCHMARK(BM_ExportJobStages)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace
