#pragma once

// Helpers the benchmark executables share. Header-only: bench/ builds two executables.
#include "imageio/ImageSource.h"
#include "loader/PhotoImageLoader.h"
#include "model/PhotoEdit.h"
#include "platform/Files.h"
#include "store/AppIdentity.h"

#include <turbojpeg.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace norvane::bench {

inline double since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Files ----------------------------------------------------------------------------------

/// Reads every file once so that no contestant pays for the disk.
inline void warmPageCache(const std::vector<std::string>& paths)
{
    for (const auto& path : paths) {
        try {
            volatile std::size_t size = files::readFile(path).size();
            (void)size;
        } catch (...) {
        }
    }
}

/// A new folder "<name>-XXXXXX" in the system's temporary folder; aborts when none can be made.
inline std::string makeTemporaryFolder(const char* name)
{
    std::string base = std::filesystem::temp_directory_path().string() + "/" + name + "-XXXXXX";
    if (!::mkdtemp(base.data()))
        std::abort();
    return base;
}

/// Makes an empty file at `path` (emptying one that is there).
inline void makeEmptyFile(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    if (fd >= 0)
        ::close(fd);
}

/// A disk-cache folder below `root` that the loader agrees to clear.
inline std::string thumbnailCacheFolder(const std::string& root, const std::string& name)
{
    return root + "/" + name + "/" + AppIdentity::bundleIdentifier + "/Thumbnails";
}

// ---- Memory ---------------------------------------------------------------------------------

/// A figure of /proc/self/status in megabytes ("VmRSS:", "VmHWM:"); 0 when it is missing.
inline double residentMegabytes(const char* field)
{
    double kilobytes = 0;
    if (FILE* file = std::fopen("/proc/self/status", "r")) {
        char line[256];
        const std::size_t length = std::strlen(field);
        while (std::fgets(line, sizeof line, file))
            if (std::strncmp(line, field, length) == 0) {
                kilobytes = std::atof(line + length);
                break;
            }
        std::fclose(file);
    }
    return kilobytes / 1024.0;
}

/// Resets the kernel's high-water mark of resident memory to what is resident now.
inline void resetPeakResident()
{
    if (FILE* file = std::fopen("/proc/self/clear_refs", "w")) {
        std::fputs("5", file);
        std::fclose(file);
    }
}

/// The worker count the application chooses of `processors`: one fewer, capped by installed
/// memory.
inline int applicationWorkersOf(int processors)
{
    const double gib
        = double(::sysconf(_SC_PHYS_PAGES)) * double(::sysconf(_SC_PAGESIZE)) / 1073741824.0;
    const int memoryCap = gib >= 32 ? 8 : gib >= 24 ? 6 : gib >= 16 ? 4 : 2;
    return std::min(std::max(processors - 1, 1), memoryCap);
}

// ---- Processes ------------------------------------------------------------------------------

/// Whether a program can be run: a path with a slash as it stands, else a name found on PATH.
inline bool programExists(const std::string& program)
{
    if (program.find('/') != std::string::npos)
        return ::access(program.c_str(), X_OK) == 0;
    const char* path = ::getenv("PATH");
    const std::string folders = path ? path : "";
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

/// Starts a program (searched on PATH) with its output thrown away and `extraEnv` ahead of this
/// process's environment; -1 when it cannot be started.
inline pid_t startQuiet(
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

/// Runs a program as `startQuiet` does, to its end; its wait status, nothing when it cannot be
/// started.
inline std::optional<int> runQuiet(
    const std::vector<std::string>& arguments, const std::vector<std::string>& extraEnv = {})
{
    const pid_t pid = startQuiet(arguments, extraEnv);
    if (pid < 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
    return status;
}

inline bool exitedWell(int status) { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }

// ---- Our side -------------------------------------------------------------------------------

enum class LoaderRoad { thumbnail, preview };

/// Asks the loader and waits for its one answer.
inline std::optional<Image> loadAndWait(
    PhotoImageLoader& loader, LoaderRoad road, const std::string& path, int size)
{
    std::promise<std::optional<Image>> answer;
    auto done = answer.get_future();
    auto completion = [&answer](std::optional<Image> image) { answer.set_value(std::move(image)); };
    if (road == LoaderRoad::thumbnail)
        loader.thumbnail(path, size, completion);
    else
        loader.preview(path, size, completion);
    return done.get();
}

/// Asks the loader for every file's grid thumbnail (360 px) and waits until all have answered
/// and its work, the disk writes included, is done; the files that failed.
inline std::vector<std::string> thumbnailEvery(
    PhotoImageLoader& loader, const std::vector<std::string>& paths)
{
    std::mutex lock;
    std::condition_variable changed;
    std::size_t answered = 0;
    std::vector<std::string> failed;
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
    return failed;
}

/// Exposure, contrast and one band of the mixer: the edit of the export runs.
inline PhotoEdit exportBenchmarkEdit()
{
    PhotoEdit edit;
    edit.exposure = 0.4;
    edit.contrast = 0.25;
    edit.hsl.saturation[1] = 0.3; // the orange band
    return edit;
}

/// A full colour chain (tone, vibrance, saturation, the mixer) at an exposure, as while its
/// slider moves.
inline PhotoEdit colourChainEdit(double exposure)
{
    PhotoEdit edit;
    edit.exposure = exposure;
    edit.contrast = 0.3;
    edit.temperature = -0.2;
    edit.shadows = 0.5;
    edit.highlights = -0.3;
    edit.vibrance = 0.35;
    edit.saturation = 0.1;
    edit.hsl.hue[0] = 0.2;
    edit.hsl.saturation[4] = -0.4;
    edit.hsl.luminance[3] = 0.3;
    return edit;
}

// ---- The floors -----------------------------------------------------------------------------

/// One libjpeg-turbo decode of JPEG bytes at the scale `factorFor(width, height)` picks from the
/// full size, to `pixelFormat` (libjpeg-turbo's own defaults otherwise). `out` holds the pixels;
/// the scaled size goes to `widthOut` and `heightOut` when given.
template <typename FactorFor>
bool turboDecodeScaled(const std::string& data, FactorFor factorFor, int pixelFormat,
    std::vector<unsigned char>& out, int* widthOut = nullptr, int* heightOut = nullptr)
{
    tjhandle decoder = tjInitDecompress();
    if (!decoder)
        return false;
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    bool ok = tjDecompressHeader3(
                  decoder, bytes, data.size(), &width, &height, &subsampling, &colorspace)
        == 0;
    if (ok) {
        const tjscalingfactor factor = factorFor(width, height);
        const int w = TJSCALED(width, factor), h = TJSCALED(height, factor);
        out.resize(std::size_t(w) * h * tjPixelSize[pixelFormat]);
        ok = tjDecompress2(decoder, bytes, data.size(), out.data(), w, 0, h, pixelFormat, 0) == 0;
        if (widthOut)
            *widthOut = w;
        if (heightOut)
            *heightOut = h;
    }
    tjDestroy(decoder);
    return ok;
}

/// The same at a fixed scale.
inline bool turboDecodeScaled(const std::string& data, tjscalingfactor factor, int pixelFormat,
    std::vector<unsigned char>& out, int* widthOut = nullptr, int* heightOut = nullptr)
{
    return turboDecodeScaled(
        data, [factor](int, int) { return factor; }, pixelFormat, out, widthOut, heightOut);
}

/// The file's bytes; false when it cannot be read.
inline bool readPhotoBytes(const std::string& path, std::string& bytes)
{
    try {
        bytes = files::readFile(path);
        return true;
    } catch (...) {
        return false;
    }
}

/// turboDecodeScaled of a file's bytes, read first (what djpeg does); false when the file cannot
/// be read or decoded.
template <typename Factor>
bool turboDecodeFile(const std::string& path, Factor factor, int pixelFormat,
    std::vector<unsigned char>& out, int* widthOut = nullptr, int* heightOut = nullptr)
{
    std::string bytes;
    return readPhotoBytes(path, bytes)
        && turboDecodeScaled(bytes, factor, pixelFormat, out, widthOut, heightOut);
}

/// The floor's decode of a photo in full to RGBX: a JPEG by libjpeg-turbo, any other format by
/// ImageSource. False when it cannot be decoded.
inline bool decodeFloorPixels(const std::string& path, const std::string& bytes,
    std::vector<unsigned char>& pixels, int& width, int& height)
{
    if (bytes.size() > 3 && uint8_t(bytes[0]) == 0xFF && uint8_t(bytes[1]) == 0xD8)
        return turboDecodeScaled(
            bytes, tjscalingfactor { 1, 1 }, TJPF_RGBX, pixels, &width, &height);
    Image image = ImageSource::decodeFile(path);
    if (image.isNull())
        return false;
    width = image.width();
    height = image.height();
    pixels.assign(image.bits(), image.bits() + image.byteCount());
    return true;
}

/// The floor's encode: one plain libjpeg-turbo encode at quality 81, 4:2:0, of RGBX pixels.
/// Returns the encoded size, 0 on failure.
inline unsigned long encodeFloorJpeg(
    const std::vector<unsigned char>& pixels, int width, int height)
{
    tjhandle encoder = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const bool ok = tjCompress2(encoder, pixels.data(), width, width * 4, height, TJPF_RGBX, &jpeg,
                        &size, TJSAMP_420, 81, 0)
        == 0;
    tjFree(jpeg);
    tjDestroy(encoder);
    return ok ? size : 0;
}

/// One floor job: read the file, decode it in full (decodeFloorPixels), encode it once
/// (encodeFloorJpeg). False when any of it fails.
inline bool floorJob(const std::string& path)
{
    std::string bytes;
    std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    return readPhotoBytes(path, bytes) && decodeFloorPixels(path, bytes, pixels, width, height)
        && encodeFloorJpeg(pixels, width, height) > 0;
}

} // namespace norvane::bench
