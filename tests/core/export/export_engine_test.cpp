/*
 * Runs photo batches through ExportEngine with injected jobs that note what ran instead of
 * encoding pictures, then compares the returned report with those notes. Where workers have to
 * overlap or a batch has to be paused mid-flight, a Latch holds jobs inside their callback until
 * the test lets them go. The fixture swaps the shared cache clearer for a counter before each of
 * its tests and for a no-op afterwards. Naming tests use an invented set of taken paths or a
 * temporary folder. The thread shortage test works in a child process, because it lowers that
 * process's address space limit and exits.
 */
#include "export/ExportEngine.h"
#include "platform/Error.h"
#include "platform/Files.h"

#include "TempDir.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <mutex>
#include <set>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace norvane;

namespace {

// Gives every request its own source and output, so count 3 yields /src/0.jpg to /src/2.jpg.
// Distinct sources let a test tell a job that ran twice from two different jobs.
std::vector<ExportRequest> makeRequests(int count)
{
    std::vector<ExportRequest> requests;
    for (int i = 0; i < count; ++i)
        requests.push_back(ExportRequest { "/src/" + std::to_string(i) + ".jpg", PhotoEdit {},
            "/out/" + std::to_string(i) + ".jpg" });
    return requests;
}

// Counts how many jobs run at once and which ran.
struct JobRecorder {
    // Guards `ran` alone; the two counters are atomic and are updated outside the lock.
    std::mutex mutex;
    // A multiset, because a plain set would hide a source that was run twice.
    std::multiset<std::string> ran;
    std::atomic<int> running { 0 };
    std::atomic<int> peak { 0 };

    // The returned callable keeps a pointer to this recorder, so the recorder must outlive the
    // batch. `during` is called without the mutex held, which lets one job block there while
    // others still record themselves. A source containing "bad" is recorded first and then throws,
    // so failed jobs also count as run.
    ExportEngine::Job job(std::function<void()> during = {})
    {
        return [this, during](const ExportRequest& request, ExportFormat, ExportQualityTier) {
            int now = ++running;
            int seen = peak.load();
            // A failed exchange reloads `seen`, so the loop ends once this thread has stored its
            // value or another has stored one at least as high. With now = 3 and seen = 2, a rival
            // storing 4 makes the exchange fail, seen becomes 4 and the peak stays 4.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
            if (during)
                during();
            {
                std::lock_guard lock(mutex);
                ran.insert(request.source);
            }
            // Comes before the throw, so that a failing job does not stay counted as running.
            --running;
            if (request.source.find("bad") != std::string::npos)
                throw Error("无法读取图片：" + request.source);
            return request.outputPath;
        };
    }
};

// A gate the test opens by hand, so jobs can be held in flight without timing.
struct Latch {
    std::mutex mutex;
    std::condition_variable changed;
    // Arrivals are never taken back and the gate never closes again, so each scenario needs a
    // fresh Latch.
    int arrived = 0;
    bool open = false;

    void arriveAndWait()
    {
        std::unique_lock lock(mutex);
        ++arrived;
        // Both kinds of waiter share one condition variable, so everyone is woken; waking a single
        // thread might pick a job whose own condition has not changed. A job arriving after
        // release finds `open` set and passes straight through.
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    void waitForArrivals(int count)
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return arrived >= count; });
    }
    void release()
    {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }
};

class ExportEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds a pointer to the fixture, so TearDown has to replace it before the
        // fixture is destroyed. The counter is atomic because workers may clear from several
        // threads.
        ExportEngine::cacheClearer() = [this] { ++clears; };
    }
    void TearDown() override
    {
        ExportEngine::cacheClearer() = [] {};
    }
    std::atomic<int> clears { 0 };
};

} // namespace

TEST_F(ExportEngineTest, EmptyBatchReturnsAtOnceAndMirrorsACancelledControl)
{
    JobRecorder recorder;
    ExportReport report = ExportEngine::exportPhotos(
        {}, ExportFormat::jpeg, ExportQualityTier::standard, 4, nullptr, nullptr, recorder.job());
    EXPECT_EQ(report, ExportReport {});

    ExportControl control;
    control.cancel();
    report = ExportEngine::exportPhotos(
        {}, ExportFormat::jpeg, ExportQualityTier::standard, 4, &control, nullptr, recorder.job());
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.processed, 0);
    // With no jobs the cache is not cleared at all, whereas a cancelled batch that does have jobs
    // clears it at least once.
    EXPECT_EQ(clears.load(), 0);
}

TEST_F(ExportEngineTest, EveryJobRunsOnceAndProgressReportsEachCount)
{
    JobRecorder recorder;
    auto requests = makeRequests(100);
    requests[10].source = "/src/bad-10.jpg";
    requests[70].source = "/src/bad-70.jpg";

    std::mutex progressMutex;
    // Four workers may report out of order, so the test compares which counts arrived, each of 1
    // to 100 exactly once, and not their sequence.
    std::multiset<int> reported;
    ExportReport report = ExportEngine::exportPhotos(
        requests, ExportFormat::jpeg, ExportQualityTier::standard, 4, nullptr,
        [&](int done, int total) {
            EXPECT_EQ(total, 100);
            std::lock_guard lock(progressMutex);
            reported.insert(done);
        },
        recorder.job());

    EXPECT_EQ(report.processed, 100);
    EXPECT_EQ(report.successes, 98);
    // An ASSERT, because failures[0] is read further down. Two of the 100 sources contain "bad",
    // which leaves 98 successes.
    ASSERT_EQ(report.failures.size(), 2u);
    EXPECT_EQ(report.successes + static_cast<int>(report.failures.size()), report.processed);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(recorder.ran.size(), 100u);
    for (const auto& request : requests)
        EXPECT_EQ(recorder.ran.count(request.source), 1u) << request.source;
    std::multiset<int> expected;
    for (int i = 1; i <= 100; ++i)
        expected.insert(i);
    EXPECT_EQ(reported, expected);
    // rfind with position 0 only tests for a prefix. It shows that the text of the thrown Error
    // reaches the report; which of the two failures comes first is left open.
    EXPECT_EQ(report.failures[0].message.rfind("无法读取图片：", 0), 0u);
    // Four workers stop and the batch ends: at least five clears, plus one per 32 jobs.
    EXPECT_GE(clears.load(), 5);
}

TEST_F(ExportEngineTest, WorkerCountIsBoundedByJobsAndAtLeastOne)
{
    struct Case {
        int maxConcurrent;
        int jobs;
        int expectedPeak;
    };
    // Limits of 0 and -1 still give one worker, a limit of 8 with 3 jobs gives 3, and a limit of 2
    // with 6 jobs stays at 2.
    for (Case c : { Case { 0, 3, 1 }, Case { -1, 3, 1 }, Case { 8, 3, 3 }, Case { 2, 6, 2 } }) {
        JobRecorder recorder;
        Latch latch;
        std::atomic<int> started { 0 };
        // Hold every job until as many as the expected workers are in flight at once.
        auto job = recorder.job([&] {
            // Only the first expectedPeak jobs wait, and the last of them opens the gate. In the
            // case { 2, 6, 2 } job one waits, job two releases both, and jobs three to six run
            // straight through. Were there too few workers, the gate would stay shut and the test
            // would hang.
            if (++started <= c.expectedPeak) {
                if (started == c.expectedPeak)
                    latch.release();
                latch.arriveAndWait();
            }
        });
        ExportReport report = ExportEngine::exportPhotos(makeRequests(c.jobs), ExportFormat::png,
            ExportQualityTier::original, c.maxConcurrent, nullptr, nullptr, job);
        EXPECT_EQ(report.processed, c.jobs);
        EXPECT_EQ(recorder.peak.load(), c.expectedPeak) << "maxConcurrent " << c.maxConcurrent;
    }
}

TEST_F(ExportEngineTest, PreCancelledControlRunsNothing)
{
    JobRecorder recorder;
    ExportControl control;
    control.cancel();
    ExportReport report = ExportEngine::exportPhotos(makeRequests(10), ExportFormat::jpeg,
        ExportQualityTier::ultra, 4, &control, nullptr, recorder.job());
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.processed, 0);
    EXPECT_TRUE(recorder.ran.empty());
    EXPECT_GT(clears.load(), 0);
}

TEST_F(ExportEngineTest, PauseHoldsNewJobsAndCancelWhilePausedStopsTheBatch)
{
    JobRecorder recorder;
    ExportControl control;
    Latch inFlight;
    // The first two jobs wait in flight until the test has paused the batch.
    std::atomic<int> started { 0 };
    // Only the first two jobs stop at the gate. A third that started despite the pause would run
    // through and show up in recorder.ran.
    auto job = recorder.job([&] {
        if (++started <= 2)
            inFlight.arriveAndWait();
    });
    std::atomic<int> progressCalls { 0 };
    ExportReport report;
    // exportPhotos returns only when the batch is over, so it needs its own thread while the test
    // steers it. `report` is written there and may be read only after the join.
    std::thread batch([&] {
        report = ExportEngine::exportPhotos(
            makeRequests(20), ExportFormat::jpeg, ExportQualityTier::standard, 2, &control,
            [&](int, int) { ++progressCalls; }, job);
    });
    // Both workers must be busy before the pause is set; otherwise one could still pick up a third
    // job.
    inFlight.waitForArrivals(2);
    control.pause();
    inFlight.release();
    // The two running jobs finish and report; nothing new starts while paused.
    while (progressCalls.load() < 2)
        std::this_thread::yield();
    EXPECT_EQ(recorder.ran.size(), 2u);
    // Cancelling has to wake the paused workers too, or the join below would never return. It also
    // ends the paused state, as the last check shows.
    control.cancel();
    batch.join();

    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.processed, 2);
    EXPECT_EQ(recorder.ran.size(), 2u);
    EXPECT_FALSE(control.isPaused());
}

TEST_F(ExportEngineTest, ProgressCallbackMayPauseAndResumeWithoutDeadlock)
{
    JobRecorder recorder;
    ExportControl control;
    ExportReport report = ExportEngine::exportPhotos(
        makeRequests(12), ExportFormat::jpeg, ExportQualityTier::standard, 3, &control,
        [&](int, int) {
            // Were the engine to hold a lock across the callback that these calls also need, the
            // test would hang here. All 12 jobs being processed shows that no worker stays paused.
            control.pause();
            control.resume();
        },
        recorder.job());
    EXPECT_EQ(report.processed, 12);
}

TEST_F(ExportEngineTest, OneWorkerRunsTheJobsInOrderAndKeepsGoingPastFailures)
{
    JobRecorder recorder;
    auto requests = makeRequests(4);
    requests[1].source = "/src/bad.jpg";
    // Needs no mutex, as the batch has a single worker reporting one job after another; that also
    // makes the exact order 1, 2, 3, 4 checkable.
    std::vector<int> reported;
    ExportReport report = ExportEngine::exportPhotos(
        requests, ExportFormat::jpeg, ExportQualityTier::standard, 1, nullptr,
        [&](int done, int) { reported.push_back(done); }, recorder.job());
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].source, "/src/bad.jpg");
    EXPECT_EQ(report.successes, 3);
    EXPECT_EQ(report.processed, 4);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(recorder.peak.load(), 1);
    EXPECT_EQ(reported, (std::vector<int> { 1, 2, 3, 4 }));
}

TEST(ExportEngineNames, UniqueURLTakesTheFirstFreeName)
{
    struct Case {
        std::string fileName;
        ExportFormat format;
        std::set<std::string> taken;
        std::string expected;
    };
    // Numbering starts at 2, so with the plain name and " 2" taken the answer is " 3". Only the
    // full result counts as a clash: a taken .jpg does not block a .png. Just the last extension
    // is replaced, and the leading dot of ".hidden" does not start one.
    const Case cases[] = {
        { "IMG_0001.CR2", ExportFormat::jpeg, { "/o/IMG_0001.jpg", "/o/IMG_0001 2.jpg" },
            "/o/IMG_0001 3.jpg" },
        { "IMG_0001.jpg", ExportFormat::jpeg, {}, "/o/IMG_0001.jpg" },
        { "IMG_0001.jpg", ExportFormat::png, { "/o/IMG_0001.jpg" }, "/o/IMG_0001.png" },
        { "scan", ExportFormat::jpeg, {}, "/o/scan.jpg" },
        { "a.b.tif", ExportFormat::png, {}, "/o/a.b.png" },
        { ".hidden", ExportFormat::jpeg, {}, "/o/.hidden.jpg" },
    };
    for (const auto& c : cases) {
        auto exists = [&](const std::string& path) { return c.taken.count(path) != 0; };
        EXPECT_EQ(ExportEngine::uniqueURL(c.fileName, "/o", c.format, exists), c.expected)
            << c.fileName;
    }
    // A folder given with its closing slash gets no second one.
    EXPECT_EQ(ExportEngine::uniqueURL(
                  "x.png", "/o/", ExportFormat::jpeg, [](const std::string&) { return false; }),
        "/o/x.jpg");
}

TEST(ExportEngineNames, PlacementNeverReplacesAFileThatAppearedAtTheReservedName)
{
    test::TempDir dir;
    const std::string reserved = dir.file("IMG_1.jpg");
    // The name was free when the batch started; then someone put a file there.
    files::writeFileAtomically(reserved, "theirs");
    files::writeFileAtomically(dir.file(".norvane-tmp.jpg"), "ours");

    // The reserved name is occupied, so the next one is built from the source name: IMG_1.jpg is
    // taken and "IMG_1 2.jpg" is free. The temporary file must be gone afterwards and the other
    // file untouched.
    std::string placed = ExportEngine::placeWithoutReplacing(
        dir.file(".norvane-tmp.jpg"), reserved, "IMG_1.CR2", ExportFormat::jpeg);

    EXPECT_EQ(placed, dir.file("IMG_1 2.jpg"));
    EXPECT_EQ(files::readFile(reserved), "theirs");
    EXPECT_EQ(files::readFile(placed), "ours");
    EXPECT_FALSE(files::exists(dir.file(".norvane-tmp.jpg")));
}

TEST(ExportEngineNames, DanglingLinkCountsAsTaken)
{
    test::TempDir dir;
    // The target does not exist, so a check that follows links would call the name free.
    // existsOnDisk has to look at the link itself.
    ASSERT_EQ(::symlink("/nonexistent/target", dir.file("a.jpg").c_str()), 0);
    EXPECT_TRUE(ExportEngine::existsOnDisk(dir.file("a.jpg")));
    EXPECT_EQ(ExportEngine::uniqueURL(
                  "a.heic", dir.path(), ExportFormat::jpeg, ExportEngine::existsOnDisk),
        dir.path() + "/a 2.jpg");
}

namespace {

// Runs a batch with room for the jobs' small allocations but none for a thread's stack, so that
// starting a worker fails as it does under a thread or memory limit; exits 0 when every job ran.
[[noreturn]] void exportWithoutRoomForThreads()
{
    ExportEngine::cacheClearer() = [] {};
    long pages = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        // The first field of statm is the total mapped size in pages. If it can't be read, exit
        // code 2 makes the death test fail instead of running without a proper limit.
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    if (pages <= 0)
        std::_Exit(2);
    // Current size plus 1 MiB: 5000 pages of 4096 bytes give 20,480,000 + 1,048,576 = 21,528,576
    // bytes.
    const rlim_t limit = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (rlim_t(1) << 20);
    const rlimit addressSpace { limit, limit };
    if (::setrlimit(RLIMIT_AS, &addressSpace) != 0)
        std::_Exit(3);
    auto job = [](const ExportRequest& request, ExportFormat, ExportQualityTier) {
        return request.outputPath;
    };
    ExportReport report = ExportEngine::exportPhotos(
        makeRequests(6), ExportFormat::jpeg, ExportQualityTier::standard, 6, nullptr, nullptr, job);
    std::_Exit(report.processed == 6 && report.successes == 6 ? 0 : 1);
}

} // namespace

TEST(ExportEngineDeathTest, BatchFallsBackToTheCallingThreadWhenNoThreadCanBeStarted)
{
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "a sanitizer needs more address space than the limit leaves";
#endif
    // This style runs the test binary afresh for the child, so the size read from statm is not
    // that of a process in which other tests have already run.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(exportWithoutRoomForThreads(), ::testing::ExitedWithCode(0), "");
}

TEST(ExportEngineNames, PlacementOfABareNameStaysInTheCurrentFolder)
{
    test::TempDir dir;
    char previous[4096];
    ASSERT_NE(::getcwd(previous, sizeof previous), nullptr);
    // The working folder belongs to the whole process, so it is saved above and put back at the
    // end for the tests that follow.
    ASSERT_EQ(::chdir(dir.path().c_str()), 0);
    files::writeFileAtomically("IMG.jpg", "theirs");
    files::writeFileAtomically(".tmp.jpg", "ours");

    std::string placed = ExportEngine::placeWithoutReplacing(
        ".tmp.jpg", "IMG.jpg", "IMG.heic", ExportFormat::jpeg);

    // A bare name has no folder part, and the new path is built on "." instead.
    EXPECT_EQ(placed, "./IMG 2.jpg");
    EXPECT_EQ(files::readFile(dir.file("IMG 2.jpg")), "ours");
    ASSERT_EQ(::chdir(previous), 0);
}

TEST_F(ExportEngineTest, MemoryBudgetHoldsJobsBackAndFailsOneTooLargeAlone)
{
    // Each source says what it needs; the budget is 100.
    std::vector<ExportRequest> requests;
    for (const char* name : { "60a", "60b", "30c", "150big", "60d", "30e" })
        requests.push_back(
            { std::string("/src/") + name, PhotoEdit {}, "/out/" + std::string(name) });
    // "/src/" is five characters long and stoll stops at the first non-digit, so "/src/150big"
    // needs 150.
    auto needOf = [](const ExportRequest& request, ExportFormat) -> int64_t {
        return std::stoll(request.source.substr(5));
    };
    std::mutex mutex;
    int64_t held = 0, peak = 0;
    std::multiset<std::string> ran;
    auto job = [&](const ExportRequest& request, ExportFormat format, ExportQualityTier) {
        const int64_t need = needOf(request, format);
        {
            std::lock_guard lock(mutex);
            held += need;
            // The highest sum of needs held at once. 60a with 30c makes 90 and may overlap, while
            // 60a with 60b would make 120 and must not.
            peak = std::max(peak, held);
            ran.insert(request.source);
        }
        // Long enough for the other workers to start theirs.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::lock_guard lock(mutex);
        held -= need;
        return request.outputPath;
    };
    ExportReport report = ExportEngine::exportPhotos(requests, ExportFormat::jpeg,
        ExportQualityTier::standard, 4, nullptr, nullptr, job, needOf, 100);

    EXPECT_LE(peak, 100);
    EXPECT_EQ(report.processed, 6);
    EXPECT_EQ(report.successes, 5);
    ASSERT_EQ(report.failures.size(), 1u);
    EXPECT_EQ(report.failures[0].source, "/src/150big");
    EXPECT_EQ(report.failures[0].message, "图片太大，内存不足以导出：150big");
    // The oversized photo fails without its job ever being called, and the other five still
    // succeed.
    EXPECT_EQ(ran.count("/src/150big"), 0u);
    EXPECT_EQ(ran.size(), 5u);
}
