// The timed work of scripts/bench: whole-run comparisons of Norvane with its peers on the same
// files in one run, printed as ratios.
//
// Our side runs in this process (the image loader, the export engine); the peers run as processes
// (djpeg, vipsthumbnail, ImageMagick's convert), and the floors are direct libjpeg-turbo and
// libheif calls. Every contestant reads files from the page cache: each file is read once before
// any timing.
//
//   norvane_bench_run [options] --photos FOLDER [--many FOLDER]
//     --photos FOLDER   any folder of photos (scanned recursively): grid thumbnails, editor
//                       previews and HEIC previews of its files, and the export batch
//     --many FOLDER     the files thumbnailed for the memory run (default: --photos)
//     --export FOLDER   the photos of the export run (default: --photos)
//     --work FOLDER     scratch space for caches and outputs (default: a temporary folder)
//     --reps N          timed repetitions per file and contestant (default 3; the median counts)
//     --export-limit N  photos exported (default 48), --many-limit N (default 500)
//     --only LIST       comma-separated parts: grid,preview,heic,memory,export,stages,editor
//     --djpeg P --vips P --convert P   peer programs (a missing one skips its comparison)
//
// Prints one line per file that cannot be decoded, a line per comparison, and a summary line.

#include "BenchSupport.h"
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

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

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

/// Reads every file once so that no contestant pays for the disk.
void warmPageCache(const std::vector<std::string>& paths)
{
    for (const auto& path : paths) {
        try {
            volatile std::size_t size = norvane::files::readFile(path).size();
            (void)size;
        } catch (...) {
        }
    }
}

// ---- Processes
// -------------------------------------------------------------------------------------

bool programExists(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = ::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

/// Starts a program with its output thrown away; -1 when it cannot be started.
pid_t start(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {})
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment(extraEnv);
    for (char** e = environ; *e; ++e)
        environment.emplace_back(*e);
    std::vector<char*> envp;
    for (auto& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return error == 0 ? pid : -1;
}

bool succeeded(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

/// Runs a program to its end; the wall time, or nothing when it failed.
std::optional<double> timeProcess(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {})
{
    const auto begin = Clock::now();
    const pid_t pid = start(arguments, extraEnv);
    if (pid < 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    const double seconds = since(begin);
    if (!succeeded(status))
        return std::nullopt;
    return seconds;
}

/// Runs one command per job, `parallel` at a time; the wall time and the number that failed.
std::pair<double, int> runConcurrently(const std::vector<std::vector<std::string>>& commands,
    int parallel, const std::vector<std::string>& extraEnv)
{
    const auto begin = Clock::now();
    std::size_t next = 0;
    int running = 0, failed = 0;
    while (next < commands.size() || running > 0) {
        while (running < parallel && next < commands.size()) {
            if (start(commands[next++], extraEnv) < 0)
                ++failed;
            else
                ++running;
        }
        int status = 0;
        const pid_t done = ::waitpid(-1, &status, 0);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        --running;
        if (!succeeded(status))
            ++failed;
    }
    return { since(begin), failed };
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
    const std::string data = norvane::files::readFile(path);
    tjhandle decoder = tjInitDecompress();
    if (!decoder)
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    bool ok = tjDecompressHeader3(
                  decoder, bytes, data.size(), &width, &height, &subsampling, &colorspace)
        == 0;
    if (ok) {
        const tjscalingfactor factor { dctScaleFor(width, height, maxPixelSize), 8 };
        const int w = TJSCALED(width, factor), h = TJSCALED(height, factor);
        out.resize(std::size_t(w) * h * 4);
        ok = tjDecompress2(decoder, bytes, data.size(), out.data(), w, 0, h, TJPF_RGBX, 0) == 0;
        if (widthOut)
            *widthOut = w;
        if (heightOut)
            *heightOut = h;
    }
    tjDestroy(decoder);
    return ok;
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

/// One floor export job: read, one full decode, one encode at quality 81 (4:2:0), in memory.
bool floorJob(const std::string& path)
{
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
    if (kindOf(path) == Kind::jpeg) {
        if (!turboDecode(path, 0, pixels, &width, &height))
            return false;
    } else {
        Image image = norvane::ImageSource::decodeFile(path);
        if (image.isNull())
            return false;
        width = image.width();
        height = image.height();
        pixels.assign(image.bits(), image.bits() + image.byteCount());
    }
    return norvane::bench::encodeFloorJpeg(pixels, width, height) > 0;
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
    return work + "/" + name + "/" + norvane::AppIdentity::bundleIdentifier + "/Thumbnails";
}

double peakResidentMegabytes(const char* field = "VmHWM:")
{
    double kilobytes = 0;
    if (FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, file))
            if (std::strncmp(line, field, std::strlen(field)) == 0) {
                kilobytes = std::atof(line + std::strlen(field));
                break;
            }
        std::fclose(file);
    }
    return kilobytes / 1024.0;
}

void resetPeakResident()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

/// The worker count the application chooses: processors − 1, capped by installed memory.
int applicationWorkerCount()
{
    const long processors = ::sysconf(_SC_NPROCESSORS_ONLN);
    const double gib
        = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGESIZE)) / 1073741824.0;
    const int memoryCap = gib >= 32 ? 8 : gib >= 24 ? 6 : gib >= 16 ? 4 : 2;
    return std::min(std::max(int(processors) - 1, 1), memoryCap);
}

/// Exposure, contrast and one band of the mixer.
norvane::PhotoEdit benchmarkEdit()
{
    norvane::PhotoEdit edit;
    edit.exposure = 0.4;
    edit.contrast = 0.25;
    edit.hsl.saturation[1] = 0.3; // the orange band
    return edit;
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

// ---- Grid thumbnails, warm disk, editor preview
// -----------------------------------------------------

void runGrid(const Options& options, const std::vector<std::string>& jpegs, Summary& summary)
{
    cv::setNumThreads(1);
    const bool haveDjpeg = programExists(options.djpeg);
    const bool haveVips = programExists(options.vips);
    const std::string vipsOut = options.work + "/vips";
    std::filesystem::create_directories(vipsOut);
    const std::string folder = cacheFolder(options.work, "grid");
    double ours = 0, turbo = 0, djpeg = 0, vips = 0, warmTotal = 0, warmMax = 0;
    int counted = 0, warmCounted = 0, warmUnder3 = 0, peerFailures = 0;
    std::vector<uint8_t> buffer;
    for (const auto& path : jpegs) {
        std::vector<double> o, t, d, v, w;
        bool failed = false;
        {
            PhotoImageLoader loader(folder);
            for (int rep = 0; rep < options.reps && !failed; ++rep) {
                loader.waitUntilAllFinished(); // the disk write that follows an answer
                loader.clearThumbnailCache();
                // The contestants take turns at going first.
                for (int turn = 0; turn < 4 && !failed; ++turn) {
                    const auto begin = Clock::now();
                    switch ((turn + rep) % 4) {
                    case 0:
                        if (!load(loader, Road::thumbnail, path, 360)) {
                            reportUndecodable(path, "grid thumbnail");
                            failed = true;
                        } else {
                            o.push_back(since(begin));
                        }
                        break;
                    case 1:
                        if (turboDecode(path, 360, buffer))
                            t.push_back(since(begin));
                        break;
                    case 2:
                        if (!haveDjpeg)
                            break;
                        if (auto s = timeProcess(
                                { options.djpeg, "-scale", "1/8", "-outfile", "/dev/null", path }))
                            d.push_back(*s);
                        else
                            ++peerFailures;
                        break;
                    case 3:
                        if (!haveVips)
                            break;
                        if (auto s = timeProcess({ options.vips, "--vips-concurrency=1", "-s",
                                "360", "-o", vipsOut + "/%s.jpg", path }))
                            v.push_back(*s);
                        else
                            ++peerFailures;
                        break;
                    }
                }
            }
            loader.waitUntilAllFinished();
        }
        if (failed)
            continue;
        // Warm: a new loader (empty memory) answers from the disk file the cold runs left.
        for (int rep = 0; rep < options.reps; ++rep) {
            PhotoImageLoader loader(folder);
            const auto begin = Clock::now();
            auto image = load(loader, Road::thumbnail, path, 360);
            const double seconds = since(begin);
            if (image)
                w.push_back(seconds);
        }
        ++counted;
        ours += median(o);
        turbo += median(t);
        djpeg += median(d);
        vips += median(v);
        if (!w.empty()) {
            const double warm = median(w);
            warmTotal += warm;
            warmMax = std::max(warmMax, warm);
            warmUnder3 += warm < 0.003;
            ++warmCounted;
        }
    }
    if (counted == 0) {
        std::printf("grid: no JPEG could be thumbnailed\n");
        return;
    }
    std::printf("grid thumbnail 360 px, cold, one thread, %d JPEGs: ours %.1f ms, libjpeg-turbo "
                "1/8 direct %.1f ms",
        counted, 1000 * ours / counted, 1000 * turbo / counted);
    if (haveDjpeg)
        std::printf(", djpeg -scale 1/8 %.1f ms", 1000 * djpeg / counted);
    if (haveVips)
        std::printf(", vipsthumbnail %.1f ms", 1000 * vips / counted);
    std::printf(" (per file)\n");
    std::printf("  ratios: ours/turbo-direct %.2f (target <= 1.05)", ours / turbo);
    summary.set("grid/turbo", fixed(ours / turbo));
    if (haveDjpeg) {
        std::printf(", ours/djpeg %.2f (target <= 1.05)", ours / djpeg);
        summary.set("grid/djpeg", fixed(ours / djpeg));
    }
    if (haveVips) {
        std::printf(", ours/vipsthumbnail %.2f (target <= 1)", ours / vips);
        summary.set("grid/vips", fixed(ours / vips));
    }
    std::printf("\n");
    if (peerFailures)
        std::printf("  peer runs that failed: %d\n", peerFailures);
    if (warmCounted) {
        std::printf("grid thumbnail warm from the disk cache: mean %.2f ms, max %.2f ms, %d of %d "
                    "under 3 ms\n",
            1000 * warmTotal / warmCounted, 1000 * warmMax, warmUnder3, warmCounted);
        summary.set("warm_ms", fixed(1000 * warmTotal / warmCounted));
        summary.set("warm_max_ms", fixed(1000 * warmMax));
    }
}

void runPreview(const Options& options, const std::vector<std::string>& jpegs, Summary& summary)
{
    const std::string folder = cacheFolder(options.work, "preview");
    PhotoImageLoader loader(folder);
    double ours = 0, turbo = 0;
    int counted = 0;
    std::vector<uint8_t> buffer;
    for (const auto& path : jpegs) {
        std::vector<double> o, t;
        bool failed = false;
        for (int rep = 0; rep < options.reps && !failed; ++rep) {
            loader.clearThumbnailCache(); // also the memory preview cache
            // Each goes first every other time, so neither gains from the other's warm caches.
            for (int turn = 0; turn < 2; ++turn) {
                const auto begin = Clock::now();
                if ((turn + rep) % 2 == 0) {
                    if (!turboDecode(path, 2400, buffer)) {
                        failed = true;
                        break;
                    }
                    t.push_back(since(begin));
                } else {
                    if (!load(loader, Road::preview, path, 2400)) {
                        reportUndecodable(path, "editor preview");
                        failed = true;
                        break;
                    }
                    o.push_back(since(begin));
                }
            }
        }
        if (o.size() != t.size() || o.empty())
            continue;
        ours += median(o);
        turbo += median(t);
        ++counted;
    }
    if (!counted)
        return;
    std::printf("editor preview 2400 px, %d JPEGs: ours %.1f ms, libjpeg-turbo DCT-scaled direct "
                "%.1f ms (per file); ratio %.2f (target <= 1.15)\n",
        counted, 1000 * ours / counted, 1000 * turbo / counted, ours / turbo);
    summary.set("preview/turbo", fixed(ours / turbo));
}

void runHeic(const Options& options, const std::vector<std::string>& heics, Summary& summary)
{
    const std::string folder = cacheFolder(options.work, "heic");
    PhotoImageLoader loader(folder);
    double ours = 0, plain = 0;
    int counted = 0;
    for (const auto& path : heics) {
        std::vector<double> o, p;
        bool failed = false;
        for (int rep = 0; rep < options.reps && !failed; ++rep) {
            loader.clearThumbnailCache();
            for (int turn = 0; turn < 2; ++turn) {
                const auto begin = Clock::now();
                if ((turn + rep) % 2 == 0) {
                    if (!heifDecode(path)) {
                        failed = true;
                        break;
                    }
                    p.push_back(since(begin));
                } else {
                    if (!load(loader, Road::preview, path, 2400)) {
                        reportUndecodable(path, "HEIC preview");
                        failed = true;
                        break;
                    }
                    o.push_back(since(begin));
                }
            }
        }
        if (o.size() != p.size() || o.empty())
            continue;
        ours += median(o);
        plain += median(p);
        ++counted;
    }
    if (!counted)
        return;
    std::printf("HEIC preview 2400 px, %d files: ours %.1f ms, plain libheif decode %.1f ms (per "
                "file); ratio %.2f (target <= 1.10)\n",
        counted, 1000 * ours / counted, 1000 * plain / counted, ours / plain);
    summary.set("heic/libheif", fixed(ours / plain));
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
    const double before = peakResidentMegabytes("VmRSS:");
    resetPeakResident();
    std::mutex lock;
    std::condition_variable changed;
    std::size_t answered = 0;
    std::vector<std::string> failed;
    const auto begin = Clock::now();
    for (const auto& path : paths)
        loader.thumbnail(path, 360, [&, path](std::optional<Image> image) {
            std::lock_guard guard(lock);
            if (!image)
                failed.push_back(path);
            ++answered;
            changed.notify_all();
        });
    {
        std::unique_lock guard(lock);
        changed.wait(guard, [&] { return answered == paths.size(); });
    }
    loader.waitUntilAllFinished();
    const double seconds = since(begin);
    for (const auto& path : failed)
        std::printf("cannot decode: %s (grid thumbnail)\n", path.c_str());
    std::printf("memory: %zu photos thumbnailed with %zu workers in %.1f s, %zu failed; peak "
                "resident %.0f MB (%.0f MB before)\n",
        paths.size(), PhotoImageLoader::thumbnailConcurrency, seconds, failed.size(),
        peakResidentMegabytes(), before);
    std::printf("@memory_mb %.0f\n@memory_files %zu\n", peakResidentMegabytes(), paths.size());
    return 0;
}

// ---- Export (a child process too) --------------------------------------------------------------

/// CPU seconds this process has used, user and system.
std::pair<double, double> cpuSeconds()
{
    rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
    return { seconds(usage.ru_utime), seconds(usage.ru_stime) };
}

double runFloor(const std::vector<std::string>& files, int workers, int& failures)
{
    std::atomic<std::size_t> next { 0 };
    std::atomic<int> failed { 0 };
    const auto begin = Clock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < workers; ++w)
        threads.emplace_back([&] {
            for (std::size_t i; (i = next++) < files.size();)
                if (!floorJob(files[i]))
                    ++failed;
        });
    for (auto& thread : threads)
        thread.join();
    failures = failed;
    return since(begin);
}

int exportChild(const Options& options)
{
    const auto files = photosIn(options.exported, std::size_t(options.exportLimit));
    if (files.empty()) {
        std::printf("export: no photos\n");
        return 0;
    }
    warmPageCache(files);
    norvane::ImageSource::initializeLibraries();
    const int workers = applicationWorkerCount();
    const norvane::PhotoEdit edit = benchmarkEdit();
    const bool haveConvert = programExists(options.convert);
    const int rounds = std::max(1, std::min(options.reps, 2));

    std::vector<double> floorTimes, ourTimes, magickTimes;
    norvane::ExportReport report;
    double peak = 0, before = 0;
    int floorFailures = 0, magickFailures = 0;
    std::pair<double, double> floorCpu {}, ourCpu {};
    for (int round = 0; round < rounds; ++round) {
        auto cpuBefore = cpuSeconds();
        floorTimes.push_back(runFloor(files, workers, floorFailures));
        auto cpuAfter = cpuSeconds();
        floorCpu = { cpuAfter.first - cpuBefore.first, cpuAfter.second - cpuBefore.second };

        const std::string out = options.work + "/export-ours";
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::vector<norvane::ExportRequest> requests;
        for (const auto& file : files)
            requests.push_back({ file, edit,
                norvane::ExportEngine::uniqueURL(norvane::files::lastPathComponent(file), out,
                    norvane::ExportFormat::jpeg, norvane::ExportEngine::existsOnDisk) });
        norvane::PhotoPipeline::clearRenderCaches();
        before = peakResidentMegabytes("VmRSS:");
        resetPeakResident();
        cpuBefore = cpuSeconds();
        const auto begin = Clock::now();
        report = norvane::ExportEngine::exportPhotos(requests, norvane::ExportFormat::jpeg,
            norvane::ExportQualityTier::standard, workers, nullptr, nullptr);
        ourTimes.push_back(since(begin));
        cpuAfter = cpuSeconds();
        ourCpu = { cpuAfter.first - cpuBefore.first, cpuAfter.second - cpuBefore.second };
        peak = std::max(peak, peakResidentMegabytes());
        std::filesystem::remove_all(out);

        if (haveConvert) {
            const std::string magickOut = options.work + "/export-magick";
            std::filesystem::remove_all(magickOut);
            std::filesystem::create_directories(magickOut);
            std::vector<std::vector<std::string>> commands;
            for (std::size_t i = 0; i < files.size(); ++i)
                commands.push_back({ options.convert, files[i], "-modulate", "115,110,100",
                    "-quality", "81", magickOut + "/" + std::to_string(i) + ".jpg" });
            // One thread per process, as each of our workers has one.
            auto [seconds, failed] = runConcurrently(
                commands, workers, { "MAGICK_THREAD_LIMIT=1", "OMP_NUM_THREADS=1" });
            magickTimes.push_back(seconds);
            magickFailures = failed;
            std::filesystem::remove_all(magickOut);
        }
    }
    for (const auto& failure : report.failures)
        std::printf(
            "cannot decode: %s (export: %s)\n", failure.source.c_str(), failure.message.c_str());
    const double floorSeconds = *std::min_element(floorTimes.begin(), floorTimes.end());
    const double ourSeconds = *std::min_element(ourTimes.begin(), ourTimes.end());
    const double perWorker = (peak - before) / workers;
    std::printf("export: %zu photos edited (exposure, contrast, one HSL band), tier standard, %d "
                "workers: ours %.2f s, floor %.2f s (decode + encode q81 per photo)",
        files.size(), workers, ourSeconds, floorSeconds);
    if (!magickTimes.empty())
        std::printf(
            ", ImageMagick %.2f s", *std::min_element(magickTimes.begin(), magickTimes.end()));
    std::printf("\n  ratios: ours/floor %.2f (target <= 1.6)", ourSeconds / floorSeconds);
    if (!magickTimes.empty())
        std::printf(", ours/ImageMagick %.2f (target < 1)",
            ourSeconds / *std::min_element(magickTimes.begin(), magickTimes.end()));
    std::printf("; %zu failed, mean size %.2f MB, peak resident %.0f MB (%.0f MB per worker "
                "above the start)\n",
        report.failures.size(),
        report.successes ? double(report.totalBytes) / report.successes / 1e6 : 0.0, peak,
        perWorker);
    std::printf("  CPU per photo (user + system): ours %.0f + %.0f ms, floor %.0f + %.0f ms\n",
        1000 * ourCpu.first / files.size(), 1000 * ourCpu.second / files.size(),
        1000 * floorCpu.first / files.size(), 1000 * floorCpu.second / files.size());
    if (floorFailures || magickFailures)
        std::printf("  floor jobs failed: %d, ImageMagick jobs failed: %d\n", floorFailures,
            magickFailures);
    std::printf("@export_photos %zu\n@export_workers %d\n@export_floor %.2f\n", files.size(),
        workers, ourSeconds / floorSeconds);
    if (!magickTimes.empty())
        std::printf("@export_magick %.2f\n",
            ourSeconds / *std::min_element(magickTimes.begin(), magickTimes.end()));
    std::printf(
        "@export_failures %zu\n@export_worker_mb %.0f\n", report.failures.size(), perWorker);
    return 0;
}

/// Where one export job's time goes, on one core.
void runStages(const std::vector<std::string>& files)
{
    // The first photo that decodes.
    auto usable = std::find_if(files.begin(), files.end(),
        [](const std::string& file) { return !g_undecodable.count(file); });
    if (usable == files.end())
        return;
    const std::string& path = *usable;
    const norvane::PhotoEdit edit = benchmarkEdit();
    auto seconds = [](auto&& work) {
        const auto begin = Clock::now();
        work();
        return since(begin);
    };
    Image decoded, rendered;
    std::vector<uint8_t> buffer;
    int width = 0, height = 0;
    const double turbo = seconds([&] { turboDecode(path, 0, buffer, &width, &height); });
    double turboEncode = 0;
    {
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        turboEncode = seconds([&] {
            tjCompress2(encoder, buffer.data(), width, width * 4, height, TJPF_RGBX, &jpeg, &size,
                TJSAMP_420, 81, 0);
        });
        tjFree(jpeg);
        tjDestroy(encoder);
    }
    // The first full-size decode of a process also maps its memory in; the second shows the
    // steady state of a batch.
    const double firstDecode = seconds([&] { decoded = norvane::ImageSource::decodeFile(path); });
    decoded = {};
    const double decode = seconds([&] { decoded = norvane::ImageSource::decodeFile(path); });
    if (decoded.isNull()) {
        reportUndecodable(path, "stages");
        return;
    }
    // As the export does it: the decoded bitmap given up to the render.
    const double render = seconds([&] {
        norvane::RenderImage recipe
            = norvane::PhotoPipeline::apply(edit, norvane::RenderImage(std::move(decoded)));
        rendered = *norvane::PhotoPipeline::renderConsuming(std::move(recipe), 1);
    });
    const int64_t target = norvane::ExportEncoder::targetBytes(
        rendered.width(), rendered.height(), norvane::ExportQualityTier::standard);
    norvane::ExportEncoder encoder;
    double quality = 0;
    const double resize = seconds([&] {
        auto proxy = norvane::ExportEncoder::resized(
            rendered, 1600.0 / std::max(rendered.width(), rendered.height()));
    });
    const double estimate
        = seconds([&] { quality = encoder.estimatedJPEGQuality(rendered, target); });
    std::string bytes;
    const double encode
        = seconds([&] { norvane::ImageDestination::encodeJpeg(rendered, quality, bytes); });
    const std::string folder = std::filesystem::temp_directory_path().string() + "/norvane-stage-"
        + std::to_string(::getpid());
    const double write = seconds([&] {
        norvane::ExportEncoder::writeEncodedData(bytes, folder + "/a.jpg",
            norvane::ExportEncoder::Placement::keepingExisting(
                "a.jpg", norvane::ExportFormat::jpeg));
    });
    std::filesystem::remove_all(folder);
    std::printf("stages of one export job (%s, %d x %d, one core): decode %.0f ms (first %.0f; "
                "libjpeg-turbo %.0f), render %.0f ms, proxy resize %.0f ms, quality search %.0f ms "
                "(with the "
                "resize; q %.3f), one full encode %.0f ms (%.2f MB; libjpeg-turbo q81 %.0f ms), "
                "write %.0f ms\n",
        norvane::files::lastPathComponent(path).c_str(), rendered.width(), rendered.height(),
        1000 * decode, 1000 * firstDecode, 1000 * turbo, 1000 * render, 1000 * resize,
        1000 * estimate, quality, 1000 * encode, bytes.size() / 1e6, 1000 * turboEncode,
        1000 * write);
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
    if (!succeeded(status))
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
        runStages(jpegs);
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
    if (options.wants("editor"))
        norvane::bench::runEditor(jpegs, options.work);

    std::printf("summary: photos %zu (JPEG %zu, HEIF %zu), undecodable %zu", photos.size(),
        jpegs.size(), heics.size(), g_undecodable.size());
    for (const auto& name : summary.order)
        std::printf(", %s %s", name.c_str(), summary.values[name].c_str());
    std::printf("\n");
    if (!temporary.empty())
        std::filesystem::remove_all(temporary);
    return 0;
}
