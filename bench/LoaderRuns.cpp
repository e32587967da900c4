/*
 * Runs a named loader measurement and prints its figures as text, with key results repeated on
 * lines that begin with "@". runLoaderMode picks the run: cold thumbnails compared with
 * libjpeg-turbo and djpeg, the first grid screen of the real culling page, or resident memory
 * while stepping through previews. The runs collect JPEG paths, warm the page cache, and take
 * competing measurements in an order that changes from repeat to repeat. The whole-process
 * comparison starts this same program again in the mode "loader-cold-once" and reads the outcome
 * from its exit status. The page runs redirect the XDG folders before they build a page.
 */
#include "LoaderRuns.h"

#include "BenchApplication.h"
#include "BenchSupport.h"

#include "Norvane/model/AppModel.h"
#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/window/CullingPage.h"
#include "Norvane/window/MemoryTrimmer.h"
#include "Norvane/window/PhotoGrid.h"
#include "Norvane/window/PhotoGridLayout.h"

#include "loader/PhotoImageLoader.h"
#include "platform/CpuFeatures.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "scan/PhotoScanner.h"

#include <QApplication>
#include <QScrollBar>

#include <turbojpeg.h>

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>

namespace norvane::bench {

namespace {

    using Clock = std::chrono::steady_clock;

    /// Photos stepped through in the memory run (the editor's previews of a shoot's first cards).
    constexpr std::size_t steppedPhotos = 48;
    /// Thumbnails of the cold run at most.
    constexpr std::size_t coldLimit = 2000;
    /// The application's window, as the grid benchmark sizes it.
    constexpr int pageWidth = 1440, pageHeight = 820;

    struct Spread {
        double min = 0, median = 0;
    };

    // Takes its values by copy because it sorts them. An even count averages the two middle
    // values: 4, 1, 3, 2 sorts to 1, 2, 3, 4 and gives min 1, median 2.5. No values give zeros, so
    // a caller that divides must check for an empty list itself.
    Spread spreadOf(std::vector<double> values)
    {
        if (values.empty())
            return {};
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        return { values.front(), n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2 };
    }

    // Decides by the first three bytes, FF D8 FF, and not by the file name. A file that can't be
    // opened or holds fewer than three bytes counts as no JPEG.
    bool isJpeg(const std::string& path)
    {
        unsigned char head[3] = {};
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        const ssize_t got = ::read(fd, head, sizeof head);
        ::close(fd);
        return got == 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
    }

    // The limit counts accepted JPEGs, not scanned items, so other formats in the folder don't use
    // it up. An empty folder name returns before the scan, which makes an unset option an empty
    // list.
    std::vector<std::string> jpegsIn(const std::string& folder, std::size_t limit)
    {
        std::vector<std::string> paths;
        if (folder.empty())
            return paths;
        for (const auto& item : PhotoScanner::scan(folder, true)) {
            if (paths.size() >= limit)
                break;
            if (isJpeg(item.url))
                paths.push_back(item.url);
        }
        return paths;
    }

    /// The cold run's files: the folder with more JPEGs of the two.
    std::vector<std::string> coldFiles(const LoaderRunOptions& options)
    {
        auto photos = jpegsIn(options.photos, coldLimit);
        // Equal folder names skip the second scan. A tie keeps the first folder, which includes
        // the case where both reach coldLimit.
        if (options.many != options.photos) {
            auto many = jpegsIn(options.many, coldLimit);
            if (many.size() > photos.size())
                return many;
        }
        return photos;
    }

    std::size_t processors() { return std::size_t(CpuFeatures::availableProcessors()); }

    // ---- Processes ------------------------------------------------------------------------------

    /// Runs every command, `parallel` at a time; the wall time and how many failed.
    std::pair<double, int> runAll(
        const std::vector<std::vector<std::string>>& commands, int parallel)
    {
        const auto begin = Clock::now();
        std::size_t next = 0;
        int running = 0, failed = 0;
        while (next < commands.size() || running > 0) {
            // Refills to `parallel` children before waiting, so a finished process is replaced at
            // once. A command that fails to start is counted here and takes no slot, since there
            // is no child to wait for.
            while (running < parallel && next < commands.size()) {
                if (startQuiet(commands[next++]) < 0)
                    ++failed;
                else
                    ++running;
            }
            int status = 0;
            // Waits for whichever child ends first. Since -1 matches any child of this process, no
            // other child may be running during the call, or its exit would be counted as one of
            // these commands.
            const pid_t done = ::waitpid(-1, &status, 0);
            if (done < 0) {
                if (errno == EINTR)
                    continue;
                // Also the way out when the last commands failed to start: nothing is running
                // then, waitpid finds no child, and the loop must end.
                break;
            }
            --running;
            if (!exitedWell(status))
                ++failed;
        }
        return { since(begin), failed };
    }

    // /proc/self/exe names the running program whatever path it was started by. The option names
    // must match what the program's command line accepts. The djpeg path is not passed on, because
    // the only mode started this way, coldOnce, doesn't use it.
    std::vector<std::string> childArguments(
        const std::string& mode, const LoaderRunOptions& options)
    {
        return { "/proc/self/exe", "--mode", mode, "--photos", options.photos, "--many",
            options.many, "--work", options.work, "--reps", std::to_string(options.reps) };
    }

    // ---- Our side and the floor ----------------------------------------------------------------

    /// A disk-cache folder the loader agrees to clear, emptied.
    std::string freshCacheFolder(const std::string& work, const std::string& name)
    {
        // The error code overload keeps a folder that doesn't exist yet, as on the first run, from
        // throwing.
        std::error_code ec;
        std::filesystem::remove_all(work + "/" + name, ec);
        return thumbnailCacheFolder(work, name);
    }

    /// Every file's grid thumbnail from a new loader with an empty disk cache, the disk writes
    /// included; the seconds and the number that failed.
    std::pair<double, int> thumbnailAll(
        const std::vector<std::string>& paths, const std::string& folder, std::size_t workers = 0)
    {
        // Built before the clock starts, so the loader's construction is not timed. Its
        // destruction is not timed either, as the result is computed while it still lives. A
        // `workers` of 0 is passed on as it is and is what the runs at the loader's ordinary width
        // use; the comparison runs pass 3.
        PhotoImageLoader loader(folder, {}, workers);
        const auto begin = Clock::now();
        const int failed = int(thumbnailEvery(loader, paths).size());
        return { since(begin), failed };
    }

    /// What `djpeg -scale 1/8` does, in this process: read the file, decode it at 1/8 to RGB.
    bool turboEighth(const std::string& path, std::vector<unsigned char>& out)
    {
        return turboDecodeFile(path, tjscalingfactor { 1, 8 }, TJPF_RGB, out);
    }

    /// The floor in one process: one decoding thread per processor.
    std::pair<double, int> turboAll(const std::vector<std::string>& paths, std::size_t threads)
    {
        std::atomic<std::size_t> next { 0 };
        std::atomic<int> failed { 0 };
        const auto begin = Clock::now();
        std::vector<std::thread> workers;
        for (std::size_t t = 0; t < threads; ++t)
            workers.emplace_back([&] {
                std::vector<unsigned char> buffer;
                // The atomic increment hands each index to one thread only, so slow files don't
                // hold up a fixed share of the list. Each thread stops at its first index past the
                // end: 4 threads over 10 files leave `next` at 14.
                for (std::size_t i; (i = next++) < paths.size();)
                    if (!turboEighth(paths[i], buffer))
                        ++failed;
            });
        // The joins must come before the return: they let the time cover the slowest thread and
        // make the failure count final.
        for (auto& worker : workers)
            worker.join();
        return { since(begin), failed };
    }

    // Prints the spreads in any case, but a ratio only when both sides have times and no failures,
    // since a failed file shortens a run and an empty list would divide by zero. With medians of
    // 1.2 s and 1.0 s over 2000 files it prints a ratio of 1.20 and 0.6 ms per file. The "@" line
    // repeats the ratio of medians alone, and is left out together with the ratio.
    void printComparison(const char* form, std::size_t files, const std::vector<double>& ours,
        const std::vector<double>& peer, const char* peerName, int peerFailures, int ourFailures,
        const char* summaryName)
    {
        const Spread o = spreadOf(ours), p = spreadOf(peer);
        std::printf("  %s: ours min %.2f s, median %.2f s; %s min %.2f s, median %.2f s", form,
            o.min, o.median, peerName, p.min, p.median);
        if (peerFailures || ourFailures || peer.empty() || ours.empty()) {
            std::printf("; no ratio: %d peer runs and %d of ours failed on a file\n", peerFailures,
                ourFailures);
            return;
        }
        std::printf("; ratio of medians %.2f, of mins %.2f (target <= 1.15), %.1f ms per file\n",
            o.median / p.median, o.min / p.min, 1000 * o.median / double(files));
        std::printf("@%s %.2f\n", summaryName, o.median / p.median);
    }

    // The child side of the whole-process comparison. It prints nothing: the parent times the
    // process from outside and learns of failures from the exit status, so any number of failed
    // files becomes one failed run. Its cache folder is its own, apart from the "cold" one of the
    // parent.
    int coldOnce(const LoaderRunOptions& options)
    {
        const auto paths = coldFiles(options);
        auto [seconds, failed] = thumbnailAll(paths, freshCacheFolder(options.work, "cold-once"));
        (void)seconds;
        return failed == 0 ? 0 : 1;
    }

    // Compares in two rounds, first inside one process, then with whole processes. Having no JPEGs
    // or no djpeg is reported in the text and still returns 0, and failed files only suppress the
    // ratio.
    int coldChild(const LoaderRunOptions& options)
    {
        const auto paths = coldFiles(options);
        if (paths.empty()) {
            std::printf("cold thumbnails: no JPEGs\n");
            return 0;
        }
        // "Cold" refers to the loader's own caches. The source files are warmed beforehand so that
        // the side that happens to run first doesn't also pay for reading them from the disk.
        warmPageCache(paths);
        const std::size_t cores = processors();
        const int reps = std::max(1, options.reps);
        std::printf("cold grid thumbnails 360 px, %zu JPEGs, %zu processors, %zu thumbnail "
                    "workers, %d repeats:\n",
            paths.size(), cores, PhotoImageLoader::thumbnailConcurrency, reps);

        // A batch in one process for both: the loader against one libjpeg-turbo 1/8 decoding
        // thread per processor.
        // Also at three workers, the width the queue had before it followed the processors.
        std::vector<double> ours, three, floor;
        // These add up over the repeats, so a file that fails each time in 5 repeats counts 5
        // times.
        int ourFailures = 0, threeFailures = 0, floorFailures = 0;
        for (int rep = 0; rep < reps; ++rep) {
            for (int turn = 0; turn < 3; ++turn) {
                // Rotates the order so that no side keeps the same place. Repeat 0 runs ours,
                // three workers, floor; repeat 1 runs three workers, floor, ours; repeat 2 runs
                // floor, ours, three workers.
                switch ((turn + rep) % 3) {
                case 0: {
                    auto [seconds, failed]
                        = thumbnailAll(paths, freshCacheFolder(options.work, "cold"));
                    ours.push_back(seconds);
                    ourFailures += failed;
                    break;
                }
                case 1: {
                    // Shares the "cold" folder with the case above. That works because the runs
                    // follow one another and freshCacheFolder empties it before each.
                    auto [seconds, failed]
                        = thumbnailAll(paths, freshCacheFolder(options.work, "cold"), 3);
                    three.push_back(seconds);
                    threeFailures += failed;
                    break;
                }
                default: {
                    auto [seconds, failed] = turboAll(paths, cores);
                    floor.push_back(seconds);
                    floorFailures += failed;
                }
                }
            }
        }
        printComparison("one process each", paths.size(), ours, floor,
            "libjpeg-turbo 1/8 on every core", floorFailures, ourFailures, "cold_turbo");
        printComparison("one process each, three workers", paths.size(), three, floor,
            "libjpeg-turbo 1/8 on every core", floorFailures, threeFailures, "cold_turbo_three");

        // Whole processes for both: this program thumbnailing every file and exiting, against one
        // `djpeg -scale 1/8` process per file, one per processor at a time.
        if (!programExists(options.djpeg)) {
            std::printf("  djpeg is missing: no process comparison\n");
            return 0;
        }
        std::vector<std::vector<std::string>> djpegCommands;
        for (const auto& path : paths)
            djpegCommands.push_back(
                { options.djpeg, "-scale", "1/8", "-outfile", "/dev/null", path });
        // The list and the failure count are used again for process times. Without both resets the
        // in-process results would mix into this comparison.
        ours.clear();
        std::vector<double> djpeg;
        ourFailures = 0;
        int djpegFailures = 0;
        for (int rep = 0; rep < reps; ++rep) {
            for (int turn = 0; turn < 2; ++turn) {
                if ((turn + rep) % 2 == 0) {
                    // One command, so one slot is enough: the parallel work happens on the
                    // loader's threads inside that process. The djpeg side instead gets its
                    // parallelism from `cores` processes at a time.
                    auto [seconds, failed]
                        = runAll({ childArguments("loader-cold-once", options) }, 1);
                    ours.push_back(seconds);
                    ourFailures += failed;
                } else {
                    auto [seconds, failed] = runAll(djpegCommands, int(cores));
                    djpeg.push_back(seconds);
                    djpegFailures += failed;
                }
            }
        }
        printComparison("whole processes", paths.size(), ours, djpeg,
            "djpeg -scale 1/8 on every core", djpegFailures, ourFailures, "cold_djpeg");
        return 0;
    }

    // ---- The application's page
    // ------------------------------------------------------------------

    QApplication& application() { return headlessApplication("norvane_bench_run"); }

    /// Points the caches, settings and data folders into the work folder, so that the shared
    /// loader's disk cache and the stores are the run's own.
    void ownHomes(const std::string& work)
    {
        // Both callers do this before they build a Page, and the order matters: a component that
        // has already worked out its folder from the environment would not notice the change.
        for (const char* name : { "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME" }) {
            const std::string folder = work + "/homes/" + name;
            std::filesystem::create_directories(folder);
            ::setenv(name, folder.c_str(), 1);
        }
    }

    /// A model over stores in the work folder and the culling page at the window's size.
    struct Page {
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<AppModel> model;
        std::unique_ptr<CullingPage> page;

        Page(const std::string& stores, PhotoGridThumbnails::Fetch fetch)
        {
            // Qt widgets need an existing QApplication, so this comes before anything else here.
            application();
            std::filesystem::create_directories(stores);
            defaults = std::make_unique<UserDefaults>(stores + "/settings.json");
            AppEnvironment environment;
            environment.runtime = QtModelRuntime::create();
            // Only a raw pointer is handed over, so `defaults` has to outlive the model. It is
            // declared first and therefore destroyed last.
            environment.defaults = defaults.get();
            environment.stores.catalog = stores + "/catalog.json";
            environment.stores.presets = stores + "/presets.json";
            environment.stores.luminance = stores + "/luminance.json";
            environment.arguments = { "norvane_bench_run" };
            model = std::make_unique<AppModel>(std::move(environment));
            page = std::make_unique<CullingPage>(model.get(), nullptr, std::move(fetch));
            page->resize(pageWidth, pageHeight);
            page->show();
            // Handles the events that showing the page has queued, so that this work falls outside
            // the times measured afterwards.
            QCoreApplication::processEvents();
        }
        ~Page()
        {
            // The page was given a raw pointer to the model, so it has to go first.
            page.reset();
            model.reset();
        }

        /// Runs the event loop until `done` or the deadline.
        template <typename Done> bool waitFor(Done done, double seconds = 60)
        {
            const auto deadline = Clock::now() + std::chrono::duration<double>(seconds);
            // Tests the condition before the clock, so one that already holds returns true without
            // running any events. Each pass handles events for at most about 2 ms, which keeps the
            // condition checked often and the measured times fine-grained.
            while (!done()) {
                if (Clock::now() > deadline)
                    return false;
                QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            }
            return true;
        }

        // The count must come from photosShown for the same folder: it includes photos of any
        // format the scanner finds, while the JPEG lists hold fewer files in a mixed folder.
        bool showsFolder(std::size_t count)
        {
            return page->content() == CullingPage::Content::grid
                && page->photoGrid()->photos().size() == count;
        }

        /// The ids of the cells the view shows now.
        std::vector<std::string> visibleIDs()
        {
            PhotoGrid& grid = *page->photoGrid();
            const double top = grid.verticalScrollBar()->value();
            // The scroll bar's value is the top of the view in content coordinates. The result is
            // empty when no row lies in that range.
            auto rows = grid.gridLayout().rowsBetween(top, top + grid.viewport()->height());
            std::vector<std::string> ids;
            if (!rows)
                return ids;
            const auto& photos = grid.photos();
            const std::size_t end
                = std::min(photos.size(), (rows->second + 1) * PhotoGridLayout::columns);
            // `second` is the last visible row itself, hence the + 1 in the end index: rows 2 to 4
            // cover the cells from 2 × columns up to, but not including, 5 × columns. The clamp to
            // the number of photos covers a last row that isn't full.
            for (std::size_t i = rows->first * PhotoGridLayout::columns; i < end; ++i)
                ids.push_back(photos[i].id);
            return ids;
        }
    };

    std::string folderOfFirst(const std::vector<std::string>& paths)
    {
        return paths.empty() ? std::string() : files::deletingLastPathComponent(paths.front());
    }

    /// The photos the model shows for a folder (not recursive, as the application opens it).
    std::size_t photosShown(const std::string& folder)
    {
        return PhotoScanner::scan(folder, false).size();
    }

    // Opens the folder of the first JPEG found, which may lie below the given folder because that
    // search is recursive. A screen that doesn't arrive within waitFor's deadline ends the whole
    // run with 1.
    int firstScreenChild(const LoaderRunOptions& options)
    {
        const auto jpegs = jpegsIn(options.photos, coldLimit);
        const std::string folder = folderOfFirst(jpegs);
        if (folder.empty()) {
            std::printf("first screen: no JPEGs\n");
            return 0;
        }
        const std::size_t count = photosShown(folder);
        warmPageCache(jpegsIn(folder, 64));
        ownHomes(options.work);
        // One cold first screen: a new loader of `workers` with an empty disk cache, a new page.
        int run = 0;
        std::size_t cells = 0;
        std::vector<std::string> visiblePaths;
        // Returns the seconds until the grid is painted and until the visible thumbnails are
        // there, both from the same start, or nothing on a timeout. It also leaves the cell count
        // and the visible files' paths in the variables outside, and the floor decodes those
        // paths.
        auto firstScreen = [&](std::size_t workers) -> std::optional<std::pair<double, double>> {
            // Declared before the page so that it is destroyed after it: the page's fetch function
            // goes through this loader.
            PhotoImageLoader loader(freshCacheFolder(options.work, "first"), {}, workers);
            // The running number gives each page its own stores, so no settings or catalog carry
            // over from an earlier turn.
            Page page(options.work + "/first-stores-" + std::to_string(run++),
                PhotoGridThumbnails::loaderFetch(loader));
            const auto begin = Clock::now();
            page.model->loadFolder(folder);
            if (!page.waitFor([&] { return page.showsFolder(count); })) {
                std::printf("first screen: the grid did not show the folder\n");
                return std::nullopt;
            }
            // repaint() paints at once instead of queueing an update, so the time to the grid
            // includes the painting.
            page.page->photoGrid()->viewport()->repaint();
            const double toGrid = since(begin);
            std::vector<std::string> visible;
            const bool loaded = page.waitFor([&] {
                visible = page.visibleIDs();
                // all_of is true for an empty list, so without this test the wait would end before
                // any cell is in view. The ids are read again on each pass because the layout can
                // still change while events run.
                return !visible.empty()
                    && std::all_of(visible.begin(), visible.end(), [&](const std::string& id) {
                           return page.page->photoGrid()->thumbnails().hasImage(id);
                       });
            });
            if (!loaded) {
                std::printf("first screen: the visible thumbnails did not all arrive\n");
                return std::nullopt;
            }
            const double toThumbnails = since(begin);
            cells = visible.size();
            visiblePaths.clear();
            for (const auto& photo : page.page->photoGrid()->photos())
                if (std::find(visible.begin(), visible.end(), photo.id) != visible.end())
                    visiblePaths.push_back(photo.url);
            // After the clock has been read: thumbnails still in the queue and disk writes must
            // not run on into the next turn's time.
            loader.waitUntilAllFinished();
            return std::make_pair(toGrid, toThumbnails);
        };
        // Also at three workers, the width the queue had before it followed the processors; and
        // the floor, the same files decoded at 1/8 at once, one thread per processor.
        std::vector<double> toGrid, toThumbnails, threeWorkers, floor;
        int floorFailures = 0;
        for (int rep = 0; rep < std::max(1, options.reps); ++rep) {
            for (int turn = 0; turn < 2; ++turn) {
                // Alternates which width goes first: repeat 0 runs the ordinary width and then
                // three workers, repeat 1 the other way round.
                const bool ours = (turn + rep) % 2 == 0;
                auto times = firstScreen(ours ? 0 : 3);
                if (!times)
                    return 1;
                if (ours) {
                    toGrid.push_back(times->first);
                    toThumbnails.push_back(times->second);
                } else {
                    threeWorkers.push_back(times->second);
                }
            }
            // Runs after both turns because it needs the paths that the latest first screen left
            // behind. A floor run with a failed file is dropped from the times, as it did less
            // work.
            auto [seconds, failed] = turboAll(visiblePaths, processors());
            if (failed)
                floorFailures += failed;
            else
                floor.push_back(seconds);
        }
        const Spread grid = spreadOf(toGrid), thumbs = spreadOf(toThumbnails),
                     three = spreadOf(threeWorkers);
        std::printf(
            "first screen, cold, %zu photos in the folder, %zu cells in view, %zu thumbnail "
            "workers: grid painted min %.0f ms, median %.0f ms; every visible thumbnail "
            "min %.0f ms, median %.0f ms (target <= 400); with three workers min %.0f ms, "
            "median %.0f ms\n",
            count, cells, PhotoImageLoader::thumbnailConcurrency, 1000 * grid.min,
            1000 * grid.median, 1000 * thumbs.min, 1000 * thumbs.median, 1000 * three.min,
            1000 * three.median);
        const Spread turbo = spreadOf(floor);
        if (floorFailures)
            std::printf("  libjpeg-turbo failed on %d files: no floor\n", floorFailures);
        else
            std::printf("  the floor, libjpeg-turbo 1/8 of the same files on every core (no grid): "
                        "min %.0f ms, median %.0f ms\n",
                1000 * turbo.min, 1000 * turbo.median);
        std::printf("@first_screen_ms %.0f\n", 1000 * thumbs.median);
        return 0;
    }

    // Measures the resident memory left after a walk through the previews and back. Returns 1 if
    // the grid didn't appear or any preview failed to show in time, and 0 when there is nothing to
    // step through.
    int steppingChild(const LoaderRunOptions& options)
    {
        const auto jpegs = jpegsIn(options.photos, coldLimit);
        const std::string folder = folderOfFirst(jpegs);
        if (folder.empty()) {
            std::printf("stepping: no JPEGs\n");
            return 0;
        }
        const std::size_t count = photosShown(folder);
        warmPageCache(jpegsIn(folder, steppedPhotos));
        ownHomes(options.work);
        // The application's own road: the shared loader for the grid and the previews.
        Page page(options.work + "/stepping-stores", {});
        // As the application sets it up.
        MemoryTrimmer trimmer(page.model.get());
        // Taken with the page already up but before the folder is opened, so the baseline includes
        // Qt and the window.
        const double start = residentMegabytes("VmRSS:");
        page.model->loadFolder(folder);
        if (!page.waitFor([&] { return page.showsFolder(count); })) {
            std::printf("stepping: the grid did not show the folder\n");
            return 1;
        }
        // A copy, so that the indices keep meaning the same photos while the event loop runs and
        // the grid may change.
        const auto photos = page.page->photoGrid()->photos();
        const std::size_t steps = std::min(photos.size(), steppedPhotos);
        // Clicks only for the first photo or when nothing is selected; otherwise the caller has
        // already moved the selection. It then waits until that very photo is selected, loading
        // has ended and an image is there, so a step isn't counted as shown on the strength of the
        // selection alone. False means the deadline passed.
        auto showPreviewOf = [&](std::size_t index) {
            if (index == 0 || !page.model->selectedPhotoID())
                page.model->handlePhotoClick(photos[index].id, false);
            return page.waitFor([&] {
                return page.model->selectedPhotoID() == photos[index].id
                    && !page.model->isPreviewLoading() && !page.model->previewImage().isNull();
            });
        };
        const auto begin = Clock::now();
        int missing = 0;
        // Forward through the first photos, then back to the first, one arrow key at a time.
        missing += !showPreviewOf(0);
        for (std::size_t i = 1; i < steps; ++i) {
            page.model->moveSelection(1);
            missing += !showPreviewOf(i);
        }
        // Read at the far end, together with the malloc figures, before the way back can change
        // either.
        const double forward = residentMegabytes("VmRSS:");
        const struct mallinfo2 heap = ::mallinfo2();
        // The decrement happens in the test, so the body runs from steps - 2 down to 0. With 48
        // photos that is 47 steps back after 48 previews forward, the 95 that 2 * steps - 1
        // reports.
        for (std::size_t i = steps - 1; i-- > 0;) {
            page.model->moveSelection(-1);
            missing += !showPreviewOf(i);
        }
        // Stops before the rest below, so the waiting isn't part of the stepping time.
        const double seconds = since(begin);
        // A rest after the last key press, long enough for the trimmer's quiet time.
        const std::size_t trimsBefore = trimmer.trimCount();
        // The result is ignored on purpose: if no new trim comes within twice the quiet interval,
        // the memory is measured as it stands. Counting from `trimsBefore` keeps a trim made
        // during the stepping from ending the wait.
        page.waitFor([&] { return trimmer.trimCount() > trimsBefore; },
            2.0 * std::chrono::duration<double>(MemoryTrimmer::quietInterval).count());

        const double after = residentMegabytes("VmRSS:");
        const double mb = 1.0 / 1048576.0;
        // VmHWM is the highest resident size of the process so far, so the peak also covers
        // start-up and opening the folder, not only the stepping.
        std::printf("stepping through %zu photos and back (%zu previews, %.1f s, %d not shown): "
                    "resident %.0f MB after (target <= 500), %.0f MB at the far end, peak %.0f MB, "
                    "%.0f MB at the start\n",
            steps, 2 * steps - 1, seconds, missing, after, forward, residentMegabytes("VmHWM:"),
            start);
        std::printf("  malloc at the far end: %.0f MB in use, %.0f MB free in its heaps, %.0f MB "
                    "in mappings of their own; loader caches: thumbnails %.0f MB, previews %.0f "
                    "MB\n",
            double(heap.uordblks) * mb, double(heap.fordblks) * mb, double(heap.hblkhd) * mb,
            double(PhotoImageLoader::shared().thumbnailMemoryCost()) * mb,
            double(PhotoImageLoader::shared().previewMemoryCost()) * mb);
        std::printf("  trims during the run: %zu, the last one %.1f ms (off the main thread)\n",
            trimmer.trimCount(), 1000 * trimmer.lastTrimSeconds());
        std::printf("@stepping_mb %.0f\n", after);
        return missing == 0 ? 0 : 1;
    }

} // namespace

// Leaves out "loader-cold-once", which runLoaderMode accepts as well: it is a step that coldChild
// starts in a child process, not a measurement that prints results.
std::vector<std::string> loaderRunModes()
{
    return { "loader-first", "loader-cold", "loader-stepping" };
}

// The value is the exit status for the process. No value means the mode isn't one of these, which
// a caller can tell apart from a run that failed.
std::optional<int> runLoaderMode(const std::string& mode, const LoaderRunOptions& options)
{
    if (mode == "loader-first")
        return firstScreenChild(options);
    if (mode == "loader-cold")
        return coldChild(options);
    if (mode == "loader-cold-once")
        return coldOnce(options);
    if (mode == "loader-stepping")
        return steppingChild(options);
    return std::nullopt;
}

} // namespace norvane::bench
