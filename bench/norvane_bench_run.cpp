// The timed work of scripts/bench: whole-run comparisons of Norvane with its peers on the same
// files in one run, printed as ratios.
//
// Every comparison times its contestants in the same form: each a call in this process (our
// image loader and export engine next to direct libjpeg-turbo and libheif calls, the floors), or
// each a whole process (this program run once per file in a mode of its own, next to djpeg,
// vipsthumbnail and ImageMagick's convert). Each is timed over the repeats, taking turns at going
// first, and printed as min / median; a ratio is refused when either side failed on a file.
// Every contestant reads files from the page cache: each file is read once before any timing.
//
//   norvane_bench_run [options] --photos FOLDER [--many FOLDER]
//     --photos FOLDER   any folder of photos (scanned recursively): grid thumbnails, editor
//                       previews and HEIC previews of its files, and the export batch
//     --many FOLDER     the files thumbnailed for the memory run (default: --photos)
//     --export FOLDER   the photos of the export run (default: --photos)
//     --work FOLDER     scratch space for caches and outputs (default: a temporary folder)
//     --reps N          timed repetitions per file and contestant (default 3)
//     --export-limit N  photos exported (default 48), --many-limit N (default 500)
//     --only LIST       comma-separated parts: grid,preview,heic,memory,export,stages,editor,
//                       and with the views built first,cold,stepping (bench/LoaderRuns.h)
//     --djpeg P --vips P --convert P   peer programs (a missing one skips its comparison)
//
// Prints one line per file that cannot be decoded, a line per comparison, and a summary line.

#include "BenchSupport.h"
#if NORVANE_BENCH_LOADER_RUNS
#include "LoaderRuns.h"
#endif
#include "ExportComparison.h"
#ifdef NORVANE_BENCH_CROP_SESSION
#include "CropSessionBench.h"
#endif
#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "loader/PhotoImageLoader.h"
#include "platform/Files.h"
#include "render/PhotoPipeline.h"
#include "scan/PhotoScanner.h"
#include "store/AppIdentity.h"

#include <libheif/heif.h>
#include <opencv2/core.hpp>
#include <turbojpeg.h>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace norvane::bench {
// EditorFrames.cpp: preview frames of editor drags through the application model.
void runEditor(const std::vector<std::string>& jpegs, const std::string& work);
}

namespace {

using Clock = std::chrono::steady_clock;
using norvane::Image;
using norvane::PhotoImageLoader;
using norvane::bench::exitedWell;
using norvane::bench::programExists;
using norvane::bench::resetPeakResident;
using norvane::bench::residentMegabytes;
using norvane::bench::since;
using norvane::bench::warmPageCache;

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Options {
    std::string photos;
    std::string many;
    std::string exported;
    std::string work;
    int reps = 3;
    int exportLimit = 48;
    int manyLimit = 500;
    std::set<std::string> only;
    std::string djpeg = "djpeg";
    std::string vips = "vipsthumbnail";
    std::string convert = "convert";
    std::string mode; // internal: "memory" or "export" in a child process of our own

    bool wants(const std::string& part) const { return only.empty() || only.count(part) > 0; }
};

// ---- Files
// ---------------------------------------------------------------------------------------

enum class Kind { jpeg, heif, other };

Kind kindOf(const std::string& path)
{
    std::string head(32, '\0');
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Kind::other;
    const ssize_t got = ::read(fd, head.data(), head.size());
    ::close(fd);
    head.resize(got > 0 ? std::size_t(got) : 0);
    if (head.size() >= 3 && uint8_t(head[0]) == 0xFF && uint8_t(head[1]) == 0xD8
        && uint8_t(head[2]) == 0xFF)
        return Kind::jpeg;
    if (head.size() >= 12 && head.compare(4, 4, "ftyp") == 0) {
        const std::string brand = head.substr(8, 4);
        if (brand == "heic" || brand == "heix" || brand == "mif1" || brand == "heif"
            || brand == "msf1" || brand == "hevc")
            return Kind::heif;
    }
    return Kind::other;
}

std::vector<std::string> photosIn(const std::string& folder, std::size_t limit)
{
    std::vector<std::string> paths;
    for (const auto& item : norvane::PhotoScanner::scan(folder, true)) {
        if (paths.size() >= limit)
            break;
        paths.push_back(item.url);
    }
    return paths;
}

// ---- Processes
// -------------------------------------------------------------------------------------

/// Runs a program to its end; the wall time, or nothing when it failed.
std::optional<double> timeProcess(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {})
{
    const auto begin = Clock::now();
    const std::optional<int> status = norvane::bench::runQuiet(arguments, extraEnv);
    if (!status)
        return std::nullopt;
    const double seconds = since(begin);
    if (!exitedWell(*status))
        return std::nullopt;
    return seconds;
}

// ---- Direct library calls (the floors) ---------------------------------------------------------

/// The DCT scale libjpeg-turbo needs for a maximum size: the smallest n/8 whose output still covers
/// the fitted size on both sides (what the image loader picks).
int dctScaleFor(int width, int height, int maxPixelSize)
{
    const int longSide = std::max(width, height);
    if (maxPixelSize <= 0 || longSide <= maxPixelSize)
        return 8;
    const double scale = double(maxPixelSize) / longSide;
    const long targetWidth = std::max(1L, std::lround(width * scale));
    const long targetHeight = std::max(1L, std::lround(height * scale));
    for (int n = 1; n < 8; ++n)
        if ((long(width) * n + 7) / 8 >= targetWidth && (long(height) * n + 7) / 8 >= targetHeight)
            return n;
    return 8;
}

/// Reads the file and decodes it at n/8 to RGBA with libjpeg-turbo (accurate DCT, fancy
/// upsampling: libjpeg-turbo's own defaults).
bool turboDecode(const std::string& path, int maxPixelSize, std::vector<uint8_t>& out,
    int* widthOut = nullptr, int* heightOut = nullptr)
{
    return norvane::bench::turboDecodeFile(
        path,
        [maxPixelSize](int width, int height) {
            return tjscalingfactor { dctScaleFor(width, height, maxPixelSize), 8 };
        },
        TJPF_RGBX, out, widthOut, heightOut);
}

/// libheif's own full decode of the primary image to interleaved RGBA, its default threads.
bool heifDecode(const std::string& path)
{
    heif_context* context = heif_context_alloc();
    bool ok = heif_context_read_from_file(context, path.c_str(), nullptr).code == heif_error_Ok;
    heif_image_handle* handle = nullptr;
    ok = ok && heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok;
    heif_image* image = nullptr;
    ok = ok
        && heif_decode_image(
               handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGBA, nullptr)
                .code
            == heif_error_Ok;
    if (image)
        heif_image_release(image);
    if (handle)
        heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

// ---- Our side
// -------------------------------------------------------------------------------------

using Road = norvane::bench::LoaderRoad;

std::optional<Image> load(PhotoImageLoader& loader, Road road, const std::string& path, int size)
{
    return norvane::bench::loadAndWait(loader, road, path, size);
}

/// A disk-cache folder the loader agrees to clear.
std::string cacheFolder(const std::string& work, const std::string& name)
{
    return norvane::bench::thumbnailCacheFolder(work, name);
}

/// The worker count the application chooses: processors − 1, capped by installed memory.
int applicationWorkerCount()
{
    return norvane::bench::applicationWorkersOf(int(::sysconf(_SC_NPROCESSORS_ONLN)));
}

// ---- Results ------------------------------------------------------------------------------------

struct Summary {
    std::map<std::string, std::string> values; // name → printed figure
    std::vector<std::string> order;
    void set(const std::string& name, const std::string& value)
    {
        if (!values.count(name))
            order.push_back(name);
        values[name] = value;
    }
};

std::string fixed(double value, int decimals = 2)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::set<std::string> g_undecodable;

void reportUndecodable(const std::string& path, const char* what)
{
    if (g_undecodable.insert(path).second)
        std::printf("cannot decode: %s (%s)\n", path.c_str(), what);
}

// ---- Comparisons --------------------------------------------------------------------------------

/// "min / median" of a list of figures.
std::string minMedian(const std::vector<double>& values, double scale = 1000, int decimals = 1)
{
    if (values.empty())
        return "-";
    return fixed(scale * *std::min_element(values.begin(), values.end()), decimals) + " / "
        + fixed(scale * median(values), decimals);
}

/// Contestants timed in the same form (each a call in this process, or each a whole process) on
/// the same items (files, or one whole batch), over repeats. The first contestant is our side.
/// A contestant's figures are the sums over the items of each item's fastest and median repeat; a
/// ratio is given only when neither side failed on any file.
class Comparison {
public:
    Comparison(std::string title, std::size_t items, std::string unit = "ms per file",
        double scale = 1000, int decimals = 1)
        : m_title(std::move(title))
        , m_items(items)
        , m_unit(std::move(unit))
        , m_scale(scale)
        , m_decimals(decimals)
    {
    }

    std::size_t add(const std::string& name)
    {
        m_contestants.push_back({ name, std::vector<std::vector<double>>(m_items), {} });
        return m_contestants.size() - 1;
    }

    void time(std::size_t who, std::size_t item, double seconds)
    {
        m_contestants[who].times[item].push_back(seconds);
    }

    void fail(std::size_t who, const std::string& file)
    {
        auto& failed = m_contestants[who].failedOn;
        if (std::find(failed.begin(), failed.end(), file) == failed.end())
            failed.push_back(file);
    }

    /// Sum over the items of each item's fastest and of each item's median time, in seconds, and
    /// how many items count.
    struct Figures {
        double fastest = 0, middle = 0;
        std::size_t items = 0;
    };
    Figures figures(std::size_t who, std::size_t other) const
    {
        Figures result;
        for (std::size_t i = 0; i < m_items; ++i) {
            const auto& times = m_contestants[who].times[i];
            if (times.empty() || m_contestants[other].times[i].empty())
                continue;
            result.fastest += *std::min_element(times.begin(), times.end());
            result.middle += median(times);
            ++result.items;
        }
        return result;
    }

    struct Ratio {
        std::size_t peer;
        std::string key; // the summary's name for the median ratio
        std::string target;
    };

    /// Prints each contestant's min and median, then ours against each peer.
    void print(Summary& summary, const std::vector<Ratio>& ratios) const
    {
        std::printf("%s (%s, min / median):", m_title.c_str(), m_unit.c_str());
        for (std::size_t who = 0; who < m_contestants.size(); ++who) {
            const Figures own = figures(who, who);
            const std::size_t count = std::max<std::size_t>(own.items, 1);
            std::printf("%s %s %s", who ? "," : "", m_contestants[who].name.c_str(),
                own.items ? (fixed(m_scale * own.fastest / count, m_decimals) + " / "
                    + fixed(m_scale * own.middle / count, m_decimals))
                                .c_str()
                          : "-");
            if (!m_contestants[who].failedOn.empty())
                std::printf(" (failed on %zu)", m_contestants[who].failedOn.size());
        }
        std::printf("\n");
        for (const Ratio& ratio : ratios) {
            const auto& ours = m_contestants[0];
            const auto& peer = m_contestants[ratio.peer];
            std::printf("  ours/%s: ", peer.name.c_str());
            const auto& failing = !ours.failedOn.empty() ? ours : peer;
            if (!failing.failedOn.empty()) {
                std::printf("refused, %s failed on %s", failing.name.c_str(),
                    failing.failedOn.front().c_str());
                if (failing.failedOn.size() > 1)
                    std::printf(" and %zu more", failing.failedOn.size() - 1);
                std::printf("\n");
                summary.set(ratio.key, "refused");
                continue;
            }
            const Figures a = figures(0, ratio.peer), b = figures(ratio.peer, 0);
            if (!a.items || b.fastest <= 0 || b.middle <= 0) {
                std::printf("no common runs\n");
                continue;
            }
            std::printf("%.2f / %.2f (min / median; target %s)\n", a.fastest / b.fastest,
                a.middle / b.middle, ratio.target.c_str());
            summary.set(ratio.key, fixed(a.middle / b.middle));
        }
    }

private:
    struct Contestant {
        std::string name;
        std::vector<std::vector<double>> times; // per item, one entry per repeat that succeeded
        std::vector<std::string> failedOn;
    };
    std::string m_title;
    std::size_t m_items;
    std::string m_unit;
    double m_scale;
    int m_decimals;
    std::vector<Contestant> m_contestants;
};

/// Runs the turns of one repeat, each contestant's first at a different place every repeat, so
/// that none gains from always following another's warm caches.
void takeTurns(const std::vector<std::function<void()>>& turns, int rep)
{
    for (std::size_t k = 0; k < turns.size(); ++k)
        turns[(k + std::size_t(rep)) % turns.size()]();
}

// ---- Grid thumbnails, warm disk, editor preview
// -----------------------------------------------------

/// One grid thumbnail in a process of its own, cold: what a whole run of ours costs next to a
/// peer's program run on one file.
int thumbnailChild(const Options& options)
{
    cv::setNumThreads(1);
    norvane::ImageSource::initializeLibraries();
    PhotoImageLoader loader(cacheFolder(options.work, "process"));
    const bool ok = load(loader, Road::thumbnail, options.photos, 360).has_value();
    loader.waitUntilAllFinished(); // its disk-cache write is part of the run
    return ok ? 0 : 1;
}

void runGrid(const Options& options, const std::vector<std::string>& jpegs, Summary& summary)
{
    cv::setNumThreads(1);
    const bool haveDjpeg = programExists(options.djpeg);
    const bool haveVips = programExists(options.vips);
    const std::string vipsOut = options.work + "/vips";
    std::filesystem::create_directories(vipsOut);
    const std::string folder = cacheFolder(options.work, "grid");
    const std::string processWork = options.work + "/grid-process";

    Comparison inProcess(
        "grid thumbnail 360 px, cold, one thread, a call in this process per file", jpegs.size());
    const auto ours = inProcess.add("ours");
    const auto turbo = inProcess.add("libjpeg-turbo 1/8 direct");
    Comparison processes(
        "grid thumbnail 360 px, cold, one thread, a whole process per file", jpegs.size());
    processes.add("ours");
    const auto djpeg = haveDjpeg ? processes.add("djpeg -scale 1/8") : 0;
    const auto vips = haveVips ? processes.add("vipsthumbnail") : 0;

    double warmTotal = 0, warmMax = 0;
    int warmCounted = 0, warmUnder3 = 0;
    std::vector<uint8_t> buffer;
    for (std::size_t file = 0; file < jpegs.size(); ++file) {
        const std::string& path = jpegs[file];
        bool failed = false;
        {
            PhotoImageLoader loader(folder);
            auto timed = [&](Comparison& comparison, std::size_t who, auto&& run) {
                const auto begin = Clock::now();
                if (run())
                    comparison.time(who, file, since(begin));
                else
                    comparison.fail(who, path);
            };
            const auto wholeRun = [&](std::vector<std::string> arguments) {
                return timeProcess(arguments).has_value();
            };
            std::vector<std::function<void()>> turns {
                [&] {
                    timed(inProcess, ours, [&] {
                        if (load(loader, Road::thumbnail, path, 360))
                            return true;
                        reportUndecodable(path, "grid thumbnail");
                        failed = true;
                        return false;
                    });
                },
                [&] { timed(inProcess, turbo, [&] { return turboDecode(path, 360, buffer); }); },
                [&] {
                    std::filesystem::remove_all(processWork); // cold: no disk cache
                    timed(processes, 0, [&] {
                        return wholeRun({ "/proc/self/exe", "--mode", "thumbnail", "--work",
                            processWork, "--photos", path });
                    });
                },
            };
            if (haveDjpeg)
                turns.push_back([&] {
                    timed(processes, djpeg, [&] {
                        return wholeRun(
                            { options.djpeg, "-scale", "1/8", "-outfile", "/dev/null", path });
                    });
                });
            if (haveVips)
                turns.push_back([&] {
                    timed(processes, vips, [&] {
                        return wholeRun({ options.vips, "--vips-concurrency=1", "-s", "360", "-o",
                            vipsOut + "/%s.jpg", path });
                    });
                });
            for (int rep = 0; rep < options.reps && !failed; ++rep) {
                loader.waitUntilAllFinished(); // the disk write that follows an answer
                loader.clearThumbnailCache();
                takeTurns(turns, rep);
            }
            loader.waitUntilAllFinished();
        }
        if (failed)
            continue;
        // Warm: a new loader (empty memory) answers from the disk file the cold runs left.
        std::vector<double> w;
        for (int rep = 0; rep < options.reps; ++rep) {
            PhotoImageLoader loader(folder);
            const auto begin = Clock::now();
            auto image = load(loader, Road::thumbnail, path, 360);
            const double seconds = since(begin);
            if (image)
                w.push_back(seconds);
        }
        if (!w.empty()) {
            const double warm = median(w);
            warmTotal += warm;
            warmMax = std::max(warmMax, warm);
            warmUnder3 += warm < 0.003;
            ++warmCounted;
        }
    }
    if (jpegs.empty()) {
        std::printf("grid: no JPEG to thumbnail\n");
        return;
    }
    inProcess.print(summary, { { turbo, "grid/turbo", "<= 1.05" } });
    std::vector<Comparison::Ratio> peers;
    if (haveDjpeg)
        peers.push_back({ djpeg, "grid/djpeg", "<= 1.05" });
    if (haveVips)
        peers.push_back({ vips, "grid/vips", "<= 1" });
    processes.print(summary, peers);
    if (warmCounted) {
        std::printf("grid thumbnail warm from the disk cache: mean %.2f ms, max %.2f ms, %d of %d "
                    "under 3 ms\n",
            1000 * warmTotal / warmCounted, 1000 * warmMax, warmUnder3, warmCounted);
        summary.set("warm_ms", fixed(1000 * warmTotal / warmCounted));
        summary.set("warm_max_ms", fixed(1000 * warmMax));
    }
}

/// Our preview (or HEIC preview) next to a direct decode in this process, file by file.
void comparePreviews(const Options& options, const std::vector<std::string>& paths,
    const std::string& title, const std::string& peerName,
    const std::function<bool(const std::string&)>& peer, const char* what,
    const Comparison::Ratio& ratio, Summary& summary)
{
    if (paths.empty())
        return;
    PhotoImageLoader loader(cacheFolder(options.work, what));
    Comparison comparison(title, paths.size());
    const auto ours = comparison.add("ours");
    const auto direct = comparison.add(peerName);
    for (std::size_t file = 0; file < paths.size(); ++file) {
        const std::string& path = paths[file];
        bool failed = false;
        const std::vector<std::function<void()>> turns {
            [&] {
                const auto begin = Clock::now();
                if (load(loader, Road::preview, path, 2400)) {
                    comparison.time(ours, file, since(begin));
                } else {
                    reportUndecodable(path, what);
                    comparison.fail(ours, path);
                    failed = true;
                }
            },
            [&] {
                const auto begin = Clock::now();
                if (peer(path))
                    comparison.time(direct, file, since(begin));
                else
                    comparison.fail(direct, path);
            },
        };
        for (int rep = 0; rep < options.reps && !failed; ++rep) {
            loader.clearThumbnailCache(); // also the memory preview cache
            takeTurns(turns, rep);
        }
    }
    comparison.print(summary, { { direct, ratio.key, ratio.target } });
}

void runPreview(const Options& options, const std::vector<std::string>& jpegs, Summary& summary)
{
    std::vector<uint8_t> buffer;
    comparePreviews(
        options, jpegs, "editor preview 2400 px, a call in this process per file",
        "libjpeg-turbo DCT-scaled direct",
        [&](const std::string& path) { return turboDecode(path, 2400, buffer); }, "editor preview",
        { 1, "preview/turbo", "<= 1.15" }, summary);
}

void runHeic(const Options& options, const std::vector<std::string>& heics, Summary& summary)
{
    comparePreviews(options, heics, "HEIC preview 2400 px, a call in this process per file",
        "plain libheif decode", heifDecode, "HEIC preview", { 1, "heic/libheif", "<= 1.10" },
        summary);
}

// ---- Memory (a child process of its own, so that its peak is its own)
// ---------------------------------

int memoryChild(const Options& options)
{
    cv::setNumThreads(1);
    const auto paths = photosIn(options.many, std::size_t(options.manyLimit));
    warmPageCache(paths);
    const std::string folder = cacheFolder(options.work, "memory");
    std::filesystem::remove_all(options.work + "/memory");
    PhotoImageLoader loader(folder);
    norvane::ImageSource::initializeLibraries();
    const double before = residentMegabytes("VmRSS:");
    resetPeakResident();
    const auto begin = Clock::now();
    const std::vector<std::string> failed = norvane::bench::thumbnailEvery(loader, paths);
    const double seconds = since(begin);
    for (const auto& path : failed)
        std::printf("cannot decode: %s (grid thumbnail)\n", path.c_str());
    std::printf("memory: %zu photos thumbnailed with %zu workers in %.1f s, %zu failed; peak "
                "resident %.0f MB (%.0f MB before)\n",
        paths.size(), PhotoImageLoader::thumbnailConcurrency, seconds, failed.size(),
        residentMegabytes("VmHWM:"), before);
    std::printf("@memory_mb %.0f\n@memory_files %zu\n", residentMegabytes("VmHWM:"), paths.size());
    return 0;
}

// ---- Export (a child process too) --------------------------------------------------------------

int exportChild(const Options& options)
{
    norvane::bench::ExportComparisonInput input;
    input.files = photosIn(options.exported, std::size_t(options.exportLimit));
    warmPageCache(input.files);
    input.applicationWorkers = applicationWorkerCount();
    input.edit = norvane::bench::exportBenchmarkEdit();
    input.convert = options.convert;
    input.work = options.work;
    input.reps = options.reps;
    return norvane::bench::runExportComparison(input);
}

/// Where one export job's time goes, on one core: each stage over the repeats.
void runStages(const Options& options, const std::vector<std::string>& files)
{
    // The first photo that decodes.
    auto usable = std::find_if(files.begin(), files.end(),
        [](const std::string& file) { return !g_undecodable.count(file); });
    if (usable == files.end())
        return;
    const std::string& path = *usable;
    const norvane::PhotoEdit edit = norvane::bench::exportBenchmarkEdit();
    auto seconds = [](auto&& work) {
        const auto begin = Clock::now();
        work();
        return since(begin);
    };
    std::vector<double> turbo, turboEncode, firstDecode, decode, render, resize, estimate, encode,
        write;
    double quality = 0;
    std::size_t encodedBytes = 0;
    int renderedWidth = 0, renderedHeight = 0;
    for (int rep = 0; rep < options.reps; ++rep) {
        Image decoded, rendered;
        std::vector<uint8_t> buffer;
        int width = 0, height = 0;
        bool turboOk = false;
        turbo.push_back(seconds([&] { turboOk = turboDecode(path, 0, buffer, &width, &height); }));
        if (turboOk) {
            tjhandle encoder = tjInitCompress();
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            turboEncode.push_back(seconds([&] {
                tjCompress2(encoder, buffer.data(), width, width * 4, height, TJPF_RGBX, &jpeg,
                    &size, TJSAMP_420, 81, 0);
            }));
            tjFree(jpeg);
            tjDestroy(encoder);
        }
        // The first full-size decode of a process also maps its memory in; the second shows the
        // steady state of a batch.
        if (rep == 0) {
            firstDecode.push_back(
                seconds([&] { decoded = norvane::ImageSource::decodeFile(path); }));
            decoded = {};
        }
        decode.push_back(seconds([&] { decoded = norvane::ImageSource::decodeFile(path); }));
        if (decoded.isNull()) {
            reportUndecodable(path, "stages");
            return;
        }
        // As the export does it: the decoded bitmap given up to the render.
        render.push_back(seconds([&] {
            norvane::RenderImage recipe
                = norvane::PhotoPipeline::apply(edit, norvane::RenderImage(std::move(decoded)));
            rendered = *norvane::PhotoPipeline::renderConsuming(std::move(recipe), 1);
        }));
        const int64_t target = norvane::ExportEncoder::targetBytes(
            rendered.width(), rendered.height(), norvane::ExportQualityTier::standard);
        norvane::ExportEncoder encoder;
        resize.push_back(seconds([&] {
            auto proxy = norvane::ExportEncoder::resized(
                rendered, 1600.0 / std::max(rendered.width(), rendered.height()));
        }));
        estimate.push_back(
            seconds([&] { quality = encoder.estimatedJPEGQuality(rendered, target); }));
        std::string bytes;
        encode.push_back(
            seconds([&] { norvane::ImageDestination::encodeJpeg(rendered, quality, bytes); }));
        const std::string folder = std::filesystem::temp_directory_path().string()
            + "/norvane-stage-" + std::to_string(::getpid());
        write.push_back(seconds([&] {
            norvane::ExportEncoder::writeEncodedData(bytes, folder + "/a.jpg",
                norvane::ExportEncoder::Placement::keepingExisting(
                    "a.jpg", norvane::ExportFormat::jpeg));
        }));
        std::filesystem::remove_all(folder);
        encodedBytes = bytes.size();
        renderedWidth = rendered.width();
        renderedHeight = rendered.height();
    }
    std::printf("stages of one export job (%s, %d x %d, one core; ms, min / median of %d): decode "
                "%s (first %.1f; libjpeg-turbo %s), render %s, proxy resize %s, quality search %s "
                "(with the resize; q %.3f), one full encode %s (%.2f MB; libjpeg-turbo q81 %s), "
                "write %s\n",
        norvane::files::lastPathComponent(path).c_str(), renderedWidth, renderedHeight,
        options.reps, minMedian(decode).c_str(), firstDecode.empty() ? 0.0 : 1000 * firstDecode[0],
        minMedian(turbo).c_str(), minMedian(render).c_str(), minMedian(resize).c_str(),
        minMedian(estimate).c_str(), quality, minMedian(encode).c_str(), encodedBytes / 1e6,
        minMedian(turboEncode).c_str(), minMedian(write).c_str());
}

/// Runs this program again for one part, so that the part's peak memory is its own, and passes its
/// lines through; lines starting with "@" are figures for the summary.
void runChild(const Options& options, const std::string& mode, Summary& summary)
{
    const std::vector<std::string> arguments { "/proc/self/exe", "--mode", mode, "--photos",
        options.photos, "--many", options.many, "--export", options.exported, "--work",
        options.work, "--reps", std::to_string(options.reps), "--export-limit",
        std::to_string(options.exportLimit), "--many-limit", std::to_string(options.manyLimit),
        "--convert", options.convert };
    std::fflush(stdout);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        std::printf("%s: could not start\n", mode.c_str());
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (error != 0) {
        ::close(fds[0]);
        std::printf("%s: could not start\n", mode.c_str());
        return;
    }
    FILE* pipe = ::fdopen(fds[0], "r");
    char line[4096];
    while (pipe && std::fgets(line, sizeof line, pipe)) {
        std::string text(line);
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        if (text.rfind("@", 0) == 0) {
            const auto space = text.find(' ');
            summary.set(text.substr(1, space - 1), text.substr(space + 1));
        } else {
            if (text.rfind("cannot decode: ", 0) == 0) {
                const std::string rest = text.substr(15);
                if (!g_undecodable.insert(rest.substr(0, rest.rfind(" ("))).second)
                    continue; // named once already
            }
            std::printf("%s\n", text.c_str());
        }
    }
    if (pipe)
        std::fclose(pipe);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    if (!exitedWell(status))
        std::printf("%s: the run failed\n", mode.c_str());
}

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "%s needs a value\n", arg.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--photos")
            options.photos = value();
        else if (arg == "--many")
            options.many = value();
        else if (arg == "--export")
            options.exported = value();
        else if (arg == "--work")
            options.work = value();
        else if (arg == "--reps")
            options.reps = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--export-limit")
            options.exportLimit = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--many-limit")
            options.manyLimit = std::max(1, std::atoi(value().c_str()));
        else if (arg == "--only") {
            std::stringstream parts(value());
            for (std::string part; std::getline(parts, part, ',');)
                options.only.insert(part);
        } else if (arg == "--djpeg")
            options.djpeg = value();
        else if (arg == "--vips")
            options.vips = value();
        else if (arg == "--convert")
            options.convert = value();
        else if (arg == "--mode")
            options.mode = value();
        else if (options.photos.empty() && arg.rfind("-", 0) != 0)
            options.photos = arg;
        else {
            std::fprintf(stderr, "unknown argument %s\n", arg.c_str());
            return false;
        }
    }
    if (options.photos.empty()) {
        std::fprintf(stderr,
            "usage: norvane_bench_run --photos FOLDER [--many FOLDER] [--work "
            "FOLDER] [--reps N] [--only grid,preview,heic,memory,export,stages,editor]\n");
        return false;
    }
    if (options.many.empty())
        options.many = options.photos;
    if (options.exported.empty())
        options.exported = options.photos;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options))
        return 2;
    setvbuf(stdout, nullptr, _IOLBF, 0);
    std::string temporary;
    if (options.work.empty()) {
        temporary = std::filesystem::temp_directory_path().string() + "/norvane-bench-XXXXXX";
        if (!::mkdtemp(temporary.data()))
            return 1;
        options.work = temporary;
    }
    std::filesystem::create_directories(options.work);
    if (options.mode == "memory")
        return memoryChild(options);
    if (options.mode == "export")
        return exportChild(options);
    if (options.mode == "thumbnail")
        return thumbnailChild(options);
#if NORVANE_BENCH_LOADER_RUNS
    const norvane::bench::LoaderRunOptions loaderOptions { options.photos, options.many,
        options.work, options.reps, options.djpeg };
    if (auto code = norvane::bench::runLoaderMode(options.mode, loaderOptions))
        return *code;
#endif

    const auto photos = photosIn(options.photos, SIZE_MAX);
    std::vector<std::string> jpegs, heics;
    for (const auto& path : photos) {
        const Kind kind = kindOf(path);
        if (kind == Kind::jpeg)
            jpegs.push_back(path);
        else if (kind == Kind::heif)
            heics.push_back(path);
    }
    std::printf("photos: %zu in %s (%zu JPEG, %zu HEIF); workers the application would choose: "
                "%d\n",
        photos.size(), options.photos.c_str(), jpegs.size(), heics.size(),
        applicationWorkerCount());
    warmPageCache(photos);
    norvane::ImageSource::initializeLibraries();

    Summary summary;
    // Every photo, whatever its format, is offered to the decoder once; those it refuses are named.
    {
        PhotoImageLoader loader(cacheFolder(options.work, "check"));
        for (const auto& path : photos)
            if (!load(loader, Road::thumbnail, path, 360))
                reportUndecodable(path, "grid thumbnail");
        loader.waitUntilAllFinished();
    }
    if (options.wants("stages"))
        runStages(options, jpegs);
    if (options.wants("grid"))
        runGrid(options, jpegs, summary);
    if (options.wants("preview"))
        runPreview(options, jpegs, summary);
    if (options.wants("heic"))
        runHeic(options, heics, summary);
    if (options.wants("memory"))
        runChild(options, "memory", summary);
    if (options.wants("export"))
        runChild(options, "export", summary);
#if NORVANE_BENCH_LOADER_RUNS
    // first, cold, stepping
    for (const auto& mode : norvane::bench::loaderRunModes())
        if (options.wants(mode.substr(mode.find('-') + 1)))
            runChild(options, mode, summary);
#endif
    if (options.wants("editor"))
        norvane::bench::runEditor(jpegs, options.work);
#ifdef NORVANE_BENCH_CROP_SESSION
    if (options.wants("editor"))
        norvane::bench::runCropSession(photos, 3);
#endif

    std::printf("summary: photos %zu (JPEG %zu, HEIF %zu), undecodable %zu", photos.size(),
        jpegs.size(), heics.size(), g_undecodable.size());
    for (const auto& name : summary.order)
        std::printf(", %s %s", name.c_str(), summary.values[name].c_str());
    std::printf("\n");
    if (!temporary.empty())
        std::filesystem::remove_all(temporary);
    return 0;
}
