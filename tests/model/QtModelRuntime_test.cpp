/*
 * Runs QtModelRuntime with real threads and a real event loop, first alone and then beneath an
 * AppModel. The tests of the runtime cover its lanes, the way back to the main thread, timers, and
 * a destructor that waits for its jobs; the later ones destroy a model while a scan, an export or
 * an analysis is running. Jobs report through atomics or under a mutex, while results posted to
 * the main thread arrive only as the event loop runs. That is why some waits run the loop and
 * others leave it alone on purpose. Short sleeps inside jobs keep them busy long enough for a
 * missing wait to show.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"

#include "Fixtures.h"
#include "WithoutNewThreads.h"
#include "scan/PhotoScanner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <vector>

namespace norvane::test {
namespace {

    class QtModelRuntimeTest : public ::testing::Test {
    protected:
        // The runtime's timers are children of the application object, so that object has to exist
        // before a runtime is made.
        static void SetUpTestSuite() { ensureCoreApplication(); }
        static bool runUntil(const std::function<bool()>& condition)
        {
            return runEventLoopUntil(condition);
        }

        std::shared_ptr<QtModelRuntime> runtime = QtModelRuntime::create();
    };

    TEST_F(QtModelRuntimeTest, backgroundJobsRunOffTheMainThreadAndHopBackInOrder)
    {
        QThread* main = QThread::currentThread();
        // Touched on the main thread only, so it needs no lock; offMain is raised on the workers
        // and is atomic for that reason.
        std::vector<int> arrived;
        std::atomic<int> offMain = 0;
        for (ModelRuntime::Lane lane :
            { ModelRuntime::Lane::dedicatedThread, ModelRuntime::Lane::pool }) {
            runtime->runInBackground(lane, [&, main] {
                if (QThread::currentThread() != main)
                    ++offMain;
                for (int i = 0; i < 3; ++i) {
                    runtime->postToMain([&, main, i] {
                        EXPECT_EQ(QThread::currentThread(), main);
                        arrived.push_back(i);
                    });
                }
            });
            // The posted calls wait in the main thread's event queue, so this wait has to run the
            // loop; a plain spin would never see them.
            ASSERT_TRUE(runUntil([&] { return arrived.size() == 3; }));
            EXPECT_EQ(arrived, (std::vector<int> { 0, 1, 2 }));
            arrived.clear();
        }
        // One job for each of the two lanes.
        EXPECT_EQ(offMain, 2);
    }

    TEST_F(QtModelRuntimeTest, savingJobsRunOneAfterAnotherOnOneThreadThatTheRuntimeJoins)
    {
        std::mutex mutex;
        std::vector<int> order;
        std::set<std::thread::id> threads;
        std::atomic<int> running = 0;
        std::atomic<bool> overlapped = false;
        {
            // Lives in its own scope, so the runtime is destroyed at the closing brace while
            // saving jobs may still be queued.
            std::shared_ptr<QtModelRuntime> owner = QtModelRuntime::create();
            for (int i = 0; i < 20; ++i) {
                owner->runInBackground(ModelRuntime::Lane::saving, [&, i] {
                    // fetch_add returns the count before the addition, so anything but 0 means
                    // that another saving job is inside at the same moment.
                    if (running.fetch_add(1) != 0)
                        overlapped = true;
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                    {
                        std::lock_guard lock(mutex);
                        order.push_back(i);
                        threads.insert(std::this_thread::get_id());
                    }
                    running.fetch_sub(1);
                });
            }
            // At least one job must have run before the runtime goes, or the checks on order and
            // thread would have nothing to look at.
            ASSERT_TRUE(runUntil([&] {
                std::lock_guard lock(mutex);
                return !order.empty();
            }));
        }
        // The runtime is gone: its thread has been joined, so nothing runs any more.
        std::vector<int> done;
        {
            std::lock_guard lock(mutex);
            done = order;
        }
        // A job still running after the join would add to order during this sleep and make it
        // differ from the copy.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::lock_guard lock(mutex);
        EXPECT_EQ(order, done);
        // Checks the order of however many jobs ran; that the queued ones are run too is the
        // subject of theDestructorWaitsForTheJobsOfEveryLaneQueuedOnesIncluded.
        for (std::size_t i = 0; i < order.size(); ++i)
            EXPECT_EQ(order[i], static_cast<int>(i));
        EXPECT_EQ(threads.size(), 1u);
        EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
        EXPECT_FALSE(overlapped);
    }

    TEST_F(QtModelRuntimeTest, aCancelledTimerNeverFires)
    {
        bool cancelledFired = false;
        bool fired = false;
        ModelRuntime::TimerID cancelled
            = runtime->startTimer(std::chrono::milliseconds(1), [&] { cancelledFired = true; });
        // Due later than the cancelled timer, so once this one has fired the other has had its
        // chance.
        runtime->startTimer(std::chrono::milliseconds(5), [&] { fired = true; });
        runtime->cancelTimer(cancelled);
        // Cancelling an ID that matches no timer must do nothing; the 5 ms timer still has to
        // fire.
        runtime->cancelTimer(12345);
        ASSERT_TRUE(runUntil([&] { return fired; }));
        EXPECT_FALSE(cancelledFired);
    }

    TEST_F(QtModelRuntimeTest, theDestructorWaitsForTheJobsOfEveryLaneQueuedOnesIncluded)
    {
        constexpr int jobs = 4;
        for (ModelRuntime::Lane lane : { ModelRuntime::Lane::dedicatedThread,
                 ModelRuntime::Lane::pool, ModelRuntime::Lane::saving }) {
            // The jobs hold the counters by shared pointer, so a job that wrongly outlived the
            // runtime would still write to live memory and fail the count instead of crashing.
            auto started = std::make_shared<std::atomic<int>>(0);
            auto ended = std::make_shared<std::atomic<int>>(0);
            std::shared_ptr<QtModelRuntime> owner = QtModelRuntime::create();
            for (int i = 0; i < jobs; ++i) {
                owner->runInBackground(lane, [started, ended] {
                    ++*started;
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
                    ++*ended;
                });
            }
            // Makes sure the runtime is destroyed in the middle of the work. On the saving lane,
            // which runs one job at a time, the other three are then normally still queued.
            while (started->load() == 0)
                std::this_thread::yield();
            owner.reset();
            // Read with no further wait: all four jobs must have ended by the time reset()
            // returns.
            EXPECT_EQ(ended->load(), jobs) << "lane " << static_cast<int>(lane);
        }
    }

    TEST_F(QtModelRuntimeTest, aJobThatFindsNoThreadIsNotWaitedFor)
    {
        // The saving lane reports a job it has no thread for by throwing; the end of the runtime
        // must not wait for that job.
        const int answer = test::withoutNewThreads([] {
            std::shared_ptr<QtModelRuntime> owner = QtModelRuntime::create();
            try {
                owner->runInBackground(ModelRuntime::Lane::saving, [] {});
                // Reaching this line means that the lane did not throw, which the check at the end
                // reports as a failure.
                return 1;
            } catch (const std::system_error&) {
            }
            // If the refused job were still counted as running, this call or the reset after it
            // would wait forever.
            owner->waitForBackgroundJobs();
            owner.reset();
            return 0;
        });
        // Forbidding threads can itself be impossible, and then the result says nothing about the
        // runtime, so the test is skipped.
        if (answer == test::cannotForbidThreads)
            GTEST_SKIP() << "this machine cannot forbid a process new threads";
        EXPECT_EQ(answer, 0);
    }

    TEST_F(QtModelRuntimeTest, aJobHoldingTheLastOwnerLeavesTheDestructionToTheMainThread)
    {
        // The runtime's timers are children of the application object and go with the runtime,
        // so one of them tells when and where it was destroyed.
        const QList<QTimer*> before = qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly);
        std::shared_ptr<QtModelRuntime> owner = QtModelRuntime::create();
        // An hour is far beyond the length of the test, so the timer can go only by being
        // destroyed, not by firing.
        owner->startTimer(std::chrono::hours(1), [] {});
        // A QPointer turns null when its object is deleted, which makes the end of the timer
        // visible from here.
        QPointer<QTimer> timer;
        for (QTimer* child : qApp->findChildren<QTimer*>(Qt::FindDirectChildrenOnly)) {
            if (!before.contains(child))
                timer = child;
        }
        ASSERT_TRUE(timer);

        std::weak_ptr<QtModelRuntime> watch = owner;
        // The lambda takes over the only owner, so the call goes through a raw pointer and not
        // through the shared pointer being emptied. The sleep in the job leaves the call time to
        // return before that owner is dropped.
        QtModelRuntime* raw = owner.get();
        raw->runInBackground(
            ModelRuntime::Lane::dedicatedThread, [owner = std::move(owner)]() mutable {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                owner.reset(); // the job ends holding no owner; its captured copy was the last
            });
        QElapsedTimer bound;
        bound.start();
        // Waits without running the event loop, so a destruction handed to the main thread cannot
        // happen yet.
        while (!watch.expired() && bound.elapsed() < 20'000)
            std::this_thread::yield();
        ASSERT_TRUE(watch.expired());
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // No owner is left, but the timer must still exist: the worker may only pass the
        // destruction on, and the loop run below carries it out.
        EXPECT_TRUE(timer) << "destroyed off the main thread";
        EXPECT_TRUE(runUntil([&] { return timer.isNull(); }));
    }

    /// What a job of the model did, shared with it so that a job outliving the test stays sound.
    struct JobProbe {
        std::atomic<bool> started = false;
        std::atomic<bool> stopSeen = false;
        std::atomic<bool> ended = false;
        std::atomic<int> calls = 0;
        // Goes up as a job begins and down as it ends, so 0 means that no job is inside.
        std::atomic<int> inFlight = 0;
    };

    /// Waits, without running the event loop, until the condition holds (bounded).
    bool spinUntil(const std::function<bool()>& condition)
    {
        QElapsedTimer bound;
        bound.start();
        while (!condition() && bound.elapsed() < 20'000)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // Asks once more, so a condition that came true right at the limit of 20 seconds still
        // counts, and a timeout returns false.
        return condition();
    }

    // A model on the real runtime, destroyed while its background work runs: the work is told to
    // stop and has ended when the destructor returns.
    class QtModelRuntimeTeardownTest : public ModelTest {
    protected:
        static void SetUpTestSuite() { ensureCoreApplication(); }

        AppModel& startModel()
        {
            AppEnvironment env = environment();
            // Puts the real runtime in place of the one the environment came with. The environment
            // is built here, so a test sets its services before it starts the model.
            env.runtime = QtModelRuntime::create();
            model = std::make_unique<AppModel>(std::move(env));
            return *model;
        }

        AppModel& startModelWithPhotos(const std::string& folder, std::size_t count)
        {
            AppModel& m = startModel();
            m.loadFolder(folder);
            // The photos reach the model on the main thread, so this wait has to run the event
            // loop.
            EXPECT_TRUE(runEventLoopUntil([&] { return m.photos().size() == count; }));
            return m;
        }

        std::shared_ptr<JobProbe> probe = std::make_shared<JobProbe>();
    };

    TEST_F(QtModelRuntimeTeardownTest, destroyingTheModelMidScanStopsTheScanAndWaitsForIt)
    {
        const std::string folder = makeFolder("Tree", photoFileNames(3));
        services.scan
            = [probe = probe](const std::string& root, bool recursive, std::stop_token stop) {
                  probe->started = true;
                  // Holds the scan open until the model asks it to stop. If that never happens,
                  // the wait gives up at its limit and stopSeen stays false.
                  spinUntil([&] { return stop.stop_requested(); });
                  probe->stopSeen = stop.stop_requested();
                  // Keeps the job alive after it has seen the stop, so a destructor that only
                  // signalled and did not wait would return before ended is set.
                  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // winding down
                  probe->ended = true;
                  return PhotoScanner::scan(root, recursive, stop);
              };
        startModel().loadFolder(folder);
        // The event loop stays still here, so the model cannot receive a scan result before it is
        // destroyed.
        ASSERT_TRUE(spinUntil([&] { return probe->started.load(); }));
        model.reset();
        EXPECT_TRUE(probe->stopSeen);
        EXPECT_TRUE(probe->ended);
    }

    TEST_F(QtModelRuntimeTeardownTest, destroyingTheModelMidExportCancelsItAndWaitsForIt)
    {
        const std::string folder = makeFolder("Shoot", photoFileNames(3));
        platform->chosenFolder = makeFolder("Out", {});
        services.exportPhotos
            = [probe = probe](const std::vector<ExportRequest>&, ExportFormat, ExportQualityTier,
                  int, ExportControl& control, const ModelServices::ExportProgress&) {
                  probe->started = true;
                  // The export likewise stays open until it is cancelled, so the model is certain
                  // to be destroyed in the middle of it.
                  spinUntil([&] { return control.isCancelled(); });
                  probe->stopSeen = control.isCancelled();
                  std::this_thread::sleep_for(std::chrono::milliseconds(20)); // the running photos
                  probe->ended = true;
                  ExportReport report;
                  report.cancelled = true;
                  return report;
              };
        startModelWithPhotos(folder, 3).beginExport(ExportScope::all);
        ASSERT_TRUE(spinUntil([&] { return probe->started.load(); }));
        model.reset();
        EXPECT_TRUE(probe->stopSeen);
        EXPECT_TRUE(probe->ended);
    }

    TEST_F(QtModelRuntimeTeardownTest, destroyingTheModelMidExportWaitsForTheEnginesWorkers)
    {
        const std::string folder = makeFolder("Shoot", {});
        // The standard export runs here, so the folder needs real JPEG files; at 96 by 64 pixels
        // they are quick to make and to export.
        for (const std::string& name : photoFileNames(24)) {
            JpegOptions options;
            options.width = 96;
            options.height = 64;
            makeJpeg(folder + "/" + name, options);
        }
        platform->chosenFolder = makeFolder("Out", {});
        services.exportPhotos = [probe = probe, engine = ModelServices::standard().exportPhotos](
                                    const std::vector<ExportRequest>& requests, ExportFormat format,
                                    ExportQualityTier tier, int workers, ExportControl& control,
                                    const ModelServices::ExportProgress& progress) {
            // Counts each progress call and passes it on, so the test can tell that the export is
            // under way while the model still gets its reports.
            const ModelServices::ExportProgress counted = [&](int done, int total) {
                ++probe->calls;
                progress(done, total);
            };
            ExportReport report = engine(requests, format, tier, workers, control, counted);
            // Read once the engine has returned, so it tells whether the cancel arrived while the
            // export was still running.
            probe->stopSeen = control.isCancelled();
            probe->ended = true;
            return report;
        };
        startModelWithPhotos(folder, 24).beginExport(ExportScope::all);
        ASSERT_TRUE(spinUntil([&] { return probe->calls.load() > 0; }));
        model.reset();
        EXPECT_TRUE(probe->ended);
        // Small photos may all be finished before the cancel arrives. Then stopSeen can be false,
        // but all 24 progress calls must have been made.
        EXPECT_TRUE(probe->stopSeen || probe->calls.load() == 24) << "cancelled, or already done";
    }

    TEST_F(QtModelRuntimeTeardownTest, destroyingTheModelMidAnalysisWaitsForThePoolsJobs)
    {
        const std::string folder = makeFolder("Many", photoFileNames(20));
        // This function gets no stop signal, so a call that has begun runs its 10 ms to the end,
        // and the destructor has to wait for it.
        services.averageLuminance = [probe = probe](const std::string&) -> std::optional<double> {
            ++probe->inFlight;
            ++probe->calls;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            --probe->inFlight;
            return 0.4;
        };
        startModelWithPhotos(folder, 20).analyzeLuminance();
        ASSERT_TRUE(spinUntil([&] { return probe->calls.load() > 0; }));
        model.reset();
        EXPECT_EQ(probe->inFlight.load(), 0);
        const int calls = probe->calls.load();
        // Three times the length of one job: a job left behind in the pool would start within this
        // time and raise the count. The count itself may be below 20, since jobs that had not
        // begun need not run.
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        EXPECT_EQ(probe->calls.load(), calls) << "nothing runs after the model is gone";
    }

} // namespace
} // namespace norvane::test
