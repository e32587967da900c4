/*
 * Times the export engine against two references on the same photos and prints the ratios. A round
 * fixes the worker count; each of its repetitions runs the floor in forked processes, then our
 * export in this process, then, at most twice, mogrify as a child. The samples gather in a Round,
 * which the printing at the end reads. During the rounds the process-wide fsync hook is replaced
 * by one that adds up waiting time; it is put back before a last, untimed batch counts full-size
 * encodes.
 */
#include "ExportComparison.h"

#include "BenchSupport.h"
#include "export/ExportEncoder.h"
#include "export/ExportEngine.h"
#include "imageio/ImageDestination.h"
#include "imageio/ImageSource.h"
#include "platform/Files.h"
#include "render/PhotoPipeline.h"

#include <turbojpeg.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace norvane::bench {

namespace {

    using Clock = std::chrono::steady_clock;

    // Holds one sample per run. Both figures need at least one: ours and floor get one per
    // repetition, while magick may stay empty and is checked before use.
    struct Times {
        std::vector<double> seconds;
        double min() const { return *std::min_element(seconds.begin(), seconds.end()); }
        double median() const
        {
            std::vector<double> sorted = seconds;
            std::sort(sorted.begin(), sorted.end());
            const std::size_t n = sorted.size();
            // An even count averages the two middle values: 2, 4, 7 and 9 give 5.5. Two
            // ImageMagick runs therefore have their mean as the median.
            return n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        }
    };

    struct Usage {
        double user = 0, system = 0;
        long minorFaults = 0;
    };

    // Reads running totals, for RUSAGE_SELF or RUSAGE_CHILDREN, so the cost of one piece of work
    // is the difference of two readings, taken with minus.
    Usage usageOf(int who)
    {
        rusage usage {};
        ::getrusage(who, &usage);
        auto seconds = [](const timeval& t) { return double(t.tv_sec) + t.tv_usec / 1e6; };
        return { seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_minflt };
    }

    Usage minus(const Usage& a, const Usage& b)
    {
        return { a.user - b.user, a.system - b.system, a.minorFaults - b.minorFaults };
    }

    // The floor as whole processes, one per worker, each taking every n-th photo; the wall time
    // and the children's CPU.
    double runFloorProcesses(
        const std::vector<std::string>& files, int processes, int& failures, Usage& children)
    {
        // Flushed before forking, so that no child inherits a copy of pending output that could
        // then be printed twice.
        std::fflush(nullptr);
        const Usage before = usageOf(RUSAGE_CHILDREN);
        const auto begin = Clock::now();
        std::vector<pid_t> pids;
        for (int p = 0; p < processes; ++p) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                int failed = 0;
                // Shares are fixed by position, so the processes need no common counter: with 3 of
                // them, process 1 takes photos 1, 4, 7 and so on.
                for (std::size_t i = std::size_t(p); i < files.size(); i += std::size_t(processes))
                    failed += floorJob(files[i]) ? 0 : 1;
                // _Exit keeps the child from running the parent's exit handlers and static
                // destructors. An exit status carries 8 bits, so 256 failures would read as 0; the
                // cap at 100 keeps them visible.
                std::_Exit(std::min(failed, 100));
            }
            if (pid > 0)
                pids.push_back(pid);
        }
        failures = 0;
        for (pid_t pid : pids) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
            failures += WIFEXITED(status) ? WEXITSTATUS(status) : 1;
        }
        const double seconds = since(begin);
        // RUSAGE_CHILDREN covers only children already waited for, so this reading has to follow
        // the loop. The subtraction removes earlier children, such as a previous mogrify.
        children = minus(usageOf(RUSAGE_CHILDREN), before);
        return seconds;
    }

    // ImageMagick as one batch process, as ours is: the same edit in spirit, quality 81.
    std::optional<double> runMogrify(const std::string& mogrify,
        const std::vector<std::string>& files, int threads, const std::string& out)
    {
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        // Without -path, mogrify would overwrite the source photos.
        std::vector<std::string> arguments { mogrify, "-path", out, "-modulate", "115,110,100",
            "-quality", "81" };
        arguments.insert(arguments.end(), files.begin(), files.end());
        const std::vector<std::string> environment { "MAGICK_THREAD_LIMIT="
                + std::to_string(threads),
            "OMP_NUM_THREADS=" + std::to_string(threads) };
        const auto begin = Clock::now();
        const std::optional<int> status = runQuiet(arguments, environment);
        if (!status)
            return std::nullopt;
        const double seconds = since(begin);
        // A good exit status is not enough: the time counts only when there is one output per
        // photo, since a run that skipped some would look too fast.
        std::size_t written = 0;
        std::error_code ec;
        for (auto it = std::filesystem::directory_iterator(out, ec);
             it != std::filesystem::directory_iterator(); ++it)
            ++written;
        std::filesystem::remove_all(out);
        if (!exitedWell(*status) || written != files.size())
            return std::nullopt;
        return seconds;
    }

    std::vector<ExportRequest> requestsFor(
        const std::vector<std::string>& files, const PhotoEdit& edit, const std::string& out)
    {
        // Emptying the folder first lets uniqueURL, which asks existsOnDisk about taken names,
        // choose the same names in each repetition. Whatever is in the folder is lost, so pass a
        // scratch path.
        std::filesystem::remove_all(out);
        std::filesystem::create_directories(out);
        std::vector<ExportRequest> requests;
        for (const auto& file : files)
            requests.push_back({ file, edit,
                ExportEngine::uniqueURL(files::lastPathComponent(file), out, ExportFormat::jpeg,
                    ExportEngine::existsOnDisk) });
        return requests;
    }

    // Full-size encodes each photo's export makes: an untimed batch whose encoder counts the
    // encodes of pictures that are neither the proxy nor a sample of rows.
    std::vector<int> fullSizeEncodes(const ExportComparisonInput& input, int workers)
    {
        // One counter per thread keeps photos exported at the same time apart. The wrapper below
        // zeroes it, runs the job and reads it on one thread, so it sees the encodes made on that
        // thread.
        thread_local int count = 0;
        ExportEncoder encoder;
        encoder.setJpegEncoder([](const Image& image, double quality, std::string& out) {
            // Both sides must exceed 1600: a 6000 × 4000 picture counts, while a 1600 × 1067 proxy
            // or a 6000 × 64 strip does not.
            if (image.width() > 1600 && image.height() > 1600)
                ++count;
            return ImageDestination::encodeJpeg(image, quality, out);
        });
        const ExportEngine::Job job = encoder.job();
        std::mutex lock;
        std::vector<int> counts;
        const auto requests = requestsFor(input.files, input.edit, input.work + "/export-count");
        ExportEngine::exportPhotos(requests, ExportFormat::jpeg, ExportQualityTier::standard,
            workers, nullptr, nullptr,
            [&](const ExportRequest& request, ExportFormat format, ExportQualityTier tier) {
                count = 0;
                std::string written = job(request, format, tier);
                std::lock_guard guard(lock);
                counts.push_back(count);
                return written;
            });
        std::filesystem::remove_all(input.work + "/export-count");
        return counts;
    }

    // The Times gather a sample per repetition and peakMegabytes keeps the highest value, but
    // usage, failure counts, mean size and beforeMegabytes are overwritten, so they describe the
    // last run.
    struct Round {
        int workers = 1;
        const char* name = "";
        Times ours, floor, magick;
        bool magickFailed = false;
        int floorFailures = 0;
        std::size_t ourFailures = 0;
        double peakMegabytes = 0, beforeMegabytes = 0;
        Usage ourUsage, floorUsage;
        double meanBytes = 0;
        double syncSeconds = 0; ///< the workers' waits in fsync, in the last run
    };

} // namespace

int runExportComparison(const ExportComparisonInput& input)
{
    const auto& files = input.files;
    if (files.empty()) {
        std::printf("export: no photos\n");
        return 0;
    }
    ImageSource::initializeLibraries();
    const int cores = std::max(1, int(::sysconf(_SC_NPROCESSORS_ONLN)));
    std::string mogrify = input.convert;
    // Only the last "convert" is replaced, so a folder of that name survives:
    // /opt/convert/bin/convert becomes /opt/convert/bin/mogrify.
    if (auto at = mogrify.rfind("convert"); at != std::string::npos)
        mogrify.replace(at, 7, "mogrify");
    const bool haveMogrify = !mogrify.empty() && ::access(mogrify.c_str(), X_OK) == 0;
    const int reps = std::max(1, input.reps);

    auto roundOf = [](int workers, const char* name) {
        Round round;
        round.workers = workers;
        round.name = name;
        return round;
    };
    // The application's round must stay first: the summary reads it with front() and takes
    // rounds[1] as the all-cores one, which is left out when both counts are equal.
    std::vector<Round> rounds { roundOf(input.applicationWorkers, "the application's") };
    if (cores != input.applicationWorkers)
        rounds.push_back(roundOf(cores, "all cores"));

    // The time the workers spend waiting for their files to reach the disk, which the floor
    // (encoding in memory) never pays.
    static std::atomic<int64_t> syncNanoseconds { 0 };
    // Static, so that the replacement lambda can reach it without a capture and still convert to a
    // plain function pointer. It has to be set before the hook is installed, because the hook
    // calls through it.
    static int (*plainSync)(int) = nullptr;
    const files::DurabilityCalls plainCalls = files::durabilityCalls();
    plainSync = plainCalls.fsync;
    files::durabilityCalls().fsync = [](int fd) {
        const auto begin = Clock::now();
        const int result = plainSync(fd);
        syncNanoseconds
            += std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - begin).count();
        return result;
    };
    for (Round& round : rounds) {
        for (int rep = 0; rep < reps; ++rep) {
            Usage floorUsage;
            round.floor.seconds.push_back(
                runFloorProcesses(files, round.workers, round.floorFailures, floorUsage));
            round.floorUsage = floorUsage;

            const auto requests = requestsFor(files, input.edit, input.work + "/export-ours");
            // Dropped each time, so that no repetition profits from what an earlier one rendered.
            PhotoPipeline::clearRenderCaches();
            // Resident memory is read first and the peak reset after it, so the later VmHWM
            // reading belongs to this export and not to earlier work.
            round.beforeMegabytes = residentMegabytes("VmRSS:");
            resetPeakResident();
            const Usage before = usageOf(RUSAGE_SELF);
            syncNanoseconds = 0;
            const auto begin = Clock::now();
            const ExportReport report = ExportEngine::exportPhotos(requests, ExportFormat::jpeg,
                ExportQualityTier::standard, round.workers, nullptr, nullptr);
            round.ours.seconds.push_back(since(begin));
            round.ourUsage = minus(usageOf(RUSAGE_SELF), before);
            round.syncSeconds = double(syncNanoseconds.load()) / 1e9;
            round.peakMegabytes = std::max(round.peakMegabytes, residentMegabytes("VmHWM:"));
            round.ourFailures = report.failures.size();
            round.meanBytes = report.successes ? double(report.totalBytes) / report.successes : 0;
            for (const auto& failure : report.failures)
                std::printf("cannot decode: %s (export: %s)\n", failure.source.c_str(),
                    failure.message.c_str());
            std::filesystem::remove_all(input.work + "/export-ours");

            // ImageMagick takes ten times as long as we do: two runs give its min and median.
            if (haveMogrify && rep < 2) {
                if (auto seconds
                    = runMogrify(mogrify, files, round.workers, input.work + "/export-magick"))
                    round.magick.seconds.push_back(*seconds);
                else
                    round.magickFailed = true;
            }
        }
    }

    // Restored once timing is over, so the counting batch and later callers use the original fsync
    // again.
    files::durabilityCalls() = plainCalls;
    const std::vector<int> encodes = fullSizeEncodes(input, input.applicationWorkers);
    int encodeTotal = 0, once = 0;
    for (int count : encodes) {
        encodeTotal += count;
        once += count == 1 ? 1 : 0;
    }

    std::printf("export: %zu photos edited (exposure, contrast, one HSL band), tier standard, "
                "%d repetitions; seconds as min / median\n",
        files.size(), reps);
    for (const Round& round : rounds) {
        const double n = double(files.size());
        std::printf("  %d workers (%s): ours %.2f / %.2f, floor (%d processes) %.2f / %.2f",
            round.workers, round.name, round.ours.min(), round.ours.median(), round.workers,
            round.floor.min(), round.floor.median());
        if (!round.magick.seconds.empty() && !round.magickFailed)
            std::printf(", ImageMagick (one mogrify, %d threads) %.2f / %.2f", round.workers,
                round.magick.min(), round.magick.median());
        else if (haveMogrify)
            std::printf(", ImageMagick failed: no ratio");
        // The minima are compared because they are the runs least disturbed by other load; 12 s
        // against 10 s prints 1.20, inside the goal.
        std::printf(
            "\n    ratios: ours/floor %.2f (goal <= 1.25)", round.ours.min() / round.floor.min());
        if (!round.magick.seconds.empty() && !round.magickFailed)
            std::printf(", ours/ImageMagick %.2f", round.ours.min() / round.magick.min());
        std::printf("; %zu failed, mean size %.2f MB, peak resident %.0f MB (%.0f MB per worker "
                    "above the start)\n",
            round.ourFailures, round.meanBytes / 1e6, round.peakMegabytes,
            (round.peakMegabytes - round.beforeMegabytes) / round.workers);
        std::printf("    per photo: ours CPU %.0f + %.0f ms (user + system), %.0f minor faults; "
                    "floor CPU %.0f + %.0f ms, %.0f minor faults\n",
            1000 * round.ourUsage.user / n, 1000 * round.ourUsage.system / n,
            round.ourUsage.minorFaults / n, 1000 * round.floorUsage.user / n,
            1000 * round.floorUsage.system / n, round.floorUsage.minorFaults / n);
        // The waits are summed over all workers, so they are set against wall time times workers:
        // 4 s of waiting in a 10 s run with 8 workers is 5 %. back() picks the last run, the one
        // syncSeconds comes from.
        std::printf("    waiting in fsync: %.0f ms per photo, %.0f %% of the workers' time\n",
            1000 * round.syncSeconds / n,
            100 * round.syncSeconds / (round.ours.seconds.back() * round.workers));
        if (round.floorFailures)
            std::printf("    floor jobs failed: %d\n", round.floorFailures);
    }
    std::printf("  full-size encodes per photo %.2f; one full-size encode for %d of %zu photos\n",
        encodes.empty() ? 0.0 : double(encodeTotal) / encodes.size(), once, encodes.size());

    const Round& app = rounds.front();
    std::printf("@export_photos %zu\n@export_workers %d\n@export_floor %.2f\n", files.size(),
        app.workers, app.ours.min() / app.floor.min());
    if (rounds.size() > 1)
        std::printf("@export_floor_all_cores %.2f\n", rounds[1].ours.min() / rounds[1].floor.min());
    // The figure is left out, not printed as zero, when mogrify was absent or one of its runs
    // failed.
    if (!app.magick.seconds.empty() && !app.magickFailed)
        std::printf("@export_magick %.2f\n", app.ours.min() / app.magick.min());
    std::printf("@export_failures %zu\n@export_worker_mb %.0f\n@export_full_encodes %.2f\n",
        app.ourFailures, (app.peakMegabytes - app.beforeMegabytes) / app.workers,
        encodes.empty() ? 0.0 : double(encodeTotal) / encodes.size());
    return 0;
}

} // namespace norvane::bench
