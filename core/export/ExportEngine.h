#pragma once

#include "export/ExportControl.h"
#include "export/ExportFailure.h"
#include "export/ExportReport.h"
#include "export/ExportRequest.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"

#include <functional>
#include <string>
#include <vector>

namespace norvane {

/// Schedules a batch of export jobs on parallel workers and collects the outcome; writing one
/// file is the encoder's work. Every entry blocks its caller until the batch is over, so none may
/// run on the UI thread. Thread-safe: several batches may run at once.
class ExportEngine {
public:
    /// Called once per finished job with (done, total), on worker threads, outside every lock;
    /// calls may arrive out of order, so the receiver keeps the largest value.
    using Progress = std::function<void(int done, int total)>;
    /// Writes one file and returns the path actually written (another name when a file appeared
    /// at the reserved one meanwhile). Throws norvane::Error (or anything) on failure.
    using Job = std::function<std::string(const ExportRequest&, ExportFormat, ExportQualityTier)>;

    /// The most memory one job will hold, in bytes; 0 when it cannot be told (the job then runs
    /// without waiting). Called on worker threads.
    using MemoryNeed = std::function<int64_t(const ExportRequest&, ExportFormat)>;

    /// Runs the batch on max(min(jobs, maxConcurrent), 1) workers, the calling thread included.
    static ExportReport exportPhotos(const std::vector<ExportRequest>& requests,
        ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
        const Progress& progress, const Job& job);
    /// The same within a memory budget: the jobs running at once never need more than
    /// memoryBytes together. A job that does not fit waits for running ones (in the order the jobs
    /// were taken); one that needs more than memoryBytes alone fails without running, as
    /// PhotoImageError::tooLargeForMemory, and the batch goes on.
    static ExportReport exportPhotos(const std::vector<ExportRequest>& requests,
        ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
        const Progress& progress, const Job& job, const MemoryNeed& memoryNeed,
        int64_t memoryBytes);
    /// The real encoder as the job, within the memory the system has for the batch
    /// (ExportMemoryBudget::availableBytes) by what each source's header declares
    /// (ExportEncoder::memoryNeeded).
    static ExportReport exportPhotos(const std::vector<ExportRequest>& requests,
        ExportFormat format, ExportQualityTier tier, int maxConcurrent, ExportControl* control,
        const Progress& progress);

    /// "base.ext", else "base 2.ext", "base 3.ext", … in the folder: the first name fileExists
    /// says is free. base is the file name without its last extension.
    static std::string uniqueURL(const std::string& fileName, const std::string& folder,
        ExportFormat format, const std::function<bool(const std::string&)>& fileExists);

    /// Does a name count as taken on disk: anything at all, a dangling link included.
    static bool existsOnDisk(const std::string& path);

    /// Moves a finished temporary file to its name without ever replacing a file. When a file has
    /// appeared at that name meanwhile, the next free name for sourceName by the uniqueURL rule
    /// is taken. Returns the final path; throws FileError when the move fails otherwise (the
    /// temporary file is then left to the caller).
    static std::string placeWithoutReplacing(const std::string& temporaryPath,
        const std::string& desiredPath, const std::string& sourceName, ExportFormat format);

    /// Releases render memory; called every 32 jobs per worker, when a worker stops and once at
    /// the end of a batch. Replaceable for tests.
    static std::function<void()>& cacheClearer();
};

} // namespace norvane
