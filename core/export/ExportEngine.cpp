#include "export/ExportEngine.h"

#include "export/ExportMemoryBudget.h"
#include "export/PhotoImageError.h"
#include "l10n/ErrorText.h"
#include "l10n/L10n.h"
#include "platform/Error.h"
#include "platform/Files.h"
#include "render/PhotoPipeline.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace norvane {

namespace {

    struct ParallelExportState {
        std::mutex lock;
        std::size_t nextIndex = 0;
        int successes = 0;
        std::vector<ExportFailure> failures;
        int64_t totalBytes = 0;
        int processed = 0;
    };

    constexpr int jobsBetweenCacheClears = 32;

    std::string messageOf(const std::exception_ptr& error)
    {
        try {
            std::rethrow_exception(error);
        } catch (const std::bad_alloc&) {
            // A photo too large for memory fails alone instead of ending the batch.
            return L10n::t("内存不足");
        } catch (const std::exception& e) {
            return errorMessage(e);
        } catch (...) {
            return "Unknown error";
        }
    }

    int64_t writtenSize(const std::string& path)
    {
        auto info = files::stat(path, false);
        return info ? info->size : 0;
    }

    // The gate of the worker loop: false when the worker must stop.
    bool gate(ExportControl* control) { return !control || control->waitUntilReady(); }

    int64_t memoryNeedOf(
        const ExportEngine::MemoryNeed& need, const ExportRequest& request, ExportFormat format)
    {
        try {
            return need ? need(request, format) : 0;
        } catch (...) {
            return 0; // the job itself will say what is wrong with the file
        }
    }

    std::string runJob(const ExportEngine::Job& job, const ExportRequest& request,
        ExportFormat format, ExportQualityTier tier, std::string& message)
    {
        try {
            return job(request, format, tier);
        } catch (...) {
            message = messageOf(std::current_exception());
            return {};
        }
    }

} // namespace

std::function<void()>& ExportEngine::cacheClearer()
{
    static std::function<void()> clearer = [] { PhotoPipeline::clearRenderCaches(); };
    return clearer;
}

ExportReport ExportEngine::exportPhotos(const std::vector<ExportRequest>& requests,
    ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
    const Progress& progress, const Job& job)
{
    return exportPhotos(
        requests, format, tier, maxConcurrent, control, progress, job, MemoryNeed(), INT64_MAX);
}

ExportReport ExportEngine::exportPhotos(const std::vector<ExportRequest>& requests,
    ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
    const Progress& progress, const Job& job, const MemoryNeed& memoryNeed, int64_t memoryBytes)
{
    if (requests.empty())
        return ExportReport { 0, {}, control && control->isCancelled(), 0, 0 };

    ParallelExportState state;
    const int total = static_cast<int>(requests.size());
    const int workerCount = std::max(std::min(total, maxConcurrent), 1);
    ExportMemoryBudget budget(memoryBytes);
    auto clearCaches = [] {
        if (auto& clear = cacheClearer())
            clear();
    };

    auto worker = [&] {
        int sinceClear = 0;
        while (true) {
            if (!gate(control))
                break;
            std::size_t index;
            {
                std::lock_guard lock(state.lock);
                if (state.nextIndex >= requests.size())
                    break;
                index = state.nextIndex++;
            }
            // A job claimed while the batch was being paused waits here; after a cancel it is
            // dropped without being counted.
            if (!gate(control))
                break;

            const ExportRequest& request = requests[index];
            std::string message;
            std::string written;
            const int64_t need = memoryNeedOf(memoryNeed, request, format);
            const ExportMemoryBudget::Grant grant = budget.acquire(need);
            if (grant == ExportMemoryBudget::Grant::never) {
                message = PhotoImageError::tooLargeForMemory(request.source).what();
            } else {
                // Memory kept for reuse by the jobs that just ended is not this job's to use.
                if (grant == ExportMemoryBudget::Grant::afterWaiting)
                    clearCaches();
                // A cancel that came while this job waited for memory drops it uncounted.
                if (!gate(control)) {
                    budget.release(need);
                    break;
                }
                written = runJob(job, request, format, tier, message);
                budget.release(need);
            }
            int done;
            if (written.empty()) {
                if (message.empty())
                    message = "Could not write: " + files::lastPathComponent(request.outputPath);
                std::lock_guard lock(state.lock);
                state.failures.push_back(ExportFailure { request.source, message });
                done = ++state.processed;
            } else {
                int64_t bytes = writtenSize(written);
                std::lock_guard lock(state.lock);
                ++state.successes;
                state.totalBytes += bytes;
                done = ++state.processed;
            }
            if (progress)
                progress(done, total);

            if (++sinceClear == jobsBetweenCacheClears) {
                clearCaches();
                sinceClear = 0;
            }
        }
        clearCaches();
    };

    std::vector<std::thread> threads;
    threads.reserve(workerCount - 1);
    try {
        for (int i = 1; i < workerCount; ++i)
            threads.emplace_back(worker);
    } catch (const std::system_error&) {
        // No thread to be had (thread or memory limits): the batch runs on fewer workers, at
        // worst on the calling thread alone, rather than ending the process with threads that
        // were never joined.
    }
    worker();
    for (auto& thread : threads)
        thread.join();

    ExportReport report;
    report.cancelled = control && control->isCancelled();
    {
        std::lock_guard lock(state.lock);
        report.successes = state.successes;
        report.failures = state.failures;
        report.totalBytes = state.totalBytes;
        report.processed = state.processed;
    }
    clearCaches();
    return report;
}

std::string ExportEngine::uniqueURL(const std::string& fileName, const std::string& folder,
    ExportFormat format, const std::function<bool(const std::string&)>& fileExists)
{
    std::string base = fileName;
    // The last extension goes, unless the only dot starts the name.
    if (auto dot = base.rfind('.'); dot != std::string::npos && dot != 0)
        base.erase(dot);
    const std::string ext(fileExtension(format));
    std::string prefix = folder;
    if (prefix.empty() || prefix.back() != '/')
        prefix += '/';

    std::string candidate = prefix + base + "." + ext;
    for (uint64_t n = 2; fileExists(candidate); ++n)
        candidate = prefix + base + " " + std::to_string(n) + "." + ext;
    return candidate;
}

bool ExportEngine::existsOnDisk(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::string ExportEngine::placeWithoutReplacing(const std::string& temporaryPath,
    const std::string& desiredPath, const std::string& sourceName, ExportFormat format)
{
    // A bare name lies in the current folder, not at the root.
    const std::string folder = desiredPath.find('/') == std::string::npos
        ? std::string(".")
        : files::deletingLastPathComponent(desiredPath);
    std::string target = desiredPath;
    while (true) {
        int result = ::renameat2(
            AT_FDCWD, temporaryPath.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without RENAME_NOREPLACE: link(2) also refuses an existing name.
            result = ::link(temporaryPath.c_str(), target.c_str());
            if (result == 0)
                ::unlink(temporaryPath.c_str());
        }
        if (result == 0)
            return target;
        if (errno != EEXIST) {
            int code = errno;
            throw FileError("Could not write", target, code);
        }
        // Someone put a file at the reserved name after the batch started: keep it, take the
        // next free name instead.
        target = uniqueURL(sourceName, folder, format, existsOnDisk);
    }
}

} // namespace norvane
