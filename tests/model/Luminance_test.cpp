/*
 * Runs the luminance analysis and the brightening of dark photos through a whole AppModel. Most
 * tests use the manual runtime: a measurement runs as a background job, its result comes back as a
 * hop to the main queue, and the test decides when either happens, so it can stop between the two.
 * The fake engine supplies the measured values and counts the requests, and the cache file is read
 * back from disk to see what was saved. The last fixture swaps in the Qt runtime to check the
 * limit with real threads.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"

#include "l10n/L10n.h"
#include "store/LuminanceStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThreadPool>

#include <thread>

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    // Tests call start first, since id builds on the folder it makes. The engine's answers can be
    // set afterwards, because they are looked up when a measurement runs.
    class LuminanceTest : public ModelTest {
    protected:
        /// A model over a folder of `count` photos, past the pixel-count reading.
        AppModel& start(int count, const std::map<std::string, double>& cached = {})
        {
            m_folder = makeFolder("L", photoFileNames(count));
            // Written before the model is made, so that the model finds the values when it opens
            // the folder. With no values given, the file is saved without entries.
            storeLuminance(m_folder, cached);
            makeModel();
            open(m_folder);
            // Advancing fires the timers due within the second but leaves background jobs queued;
            // settle then runs those. Both queues are empty afterwards, so the job counts in the
            // tests start from zero.
            runtime->advance(1s);
            runtime->settle();
            return *model;
        }

        // Takes the last of the first number names, so 4 gives p04.jpg whatever the folder's size.
        // The number must be at least 1, as an empty list has no last element.
        std::string id(int number) const { return m_folder + "/" + photoFileNames(number).back(); }
        std::string name(int number) const { return photoFileNames(number).back(); }

        // Measures nothing itself; it sets what the engine will answer. A photo left without an
        // answer counts as a failed measurement.
        void measureAll(int count, double value)
        {
            for (int i = 1; i <= count; ++i)
                engine.luminanceByName[name(i)] = value;
        }

        /// Runs the analysis to its end one job at a time; the most jobs ever queued at once.
        std::size_t runAnalysis()
        {
            // The hop after each job lets the model take the result and queue a successor, so the
            // count read next shows the jobs in flight again. Running all jobs before the hops
            // would hide how many the model keeps going.
            std::size_t most = runtime->pendingBackground();
            while (runtime->runNextBackground()) {
                runtime->runMain();
                most = std::max(most, runtime->pendingBackground());
            }
            return most;
        }

        std::string m_folder;
    };

    TEST_F(LuminanceTest, twentyPhotosArriveInBatchesOfEightTwoAtATime)
    {
        AppModel& m = start(20);
        measureAll(20, 0.3);
        std::vector<int64_t> done;
        std::vector<bool> analysingAtEachStep;
        int luminanceChanges = 0;
        // Connected before the analysis starts, so a signal for the initial count of 0 would also
        // land in the list.
        QObject::connect(&m, &AppModel::analysisDoneChanged, [&] {
            done.push_back(m.analysisDone());
            analysingAtEachStep.push_back(m.isAnalyzingLuminance());
        });
        QObject::connect(&m, &AppModel::luminanceChanged, [&] { ++luminanceChanges; });

        m.analyzeLuminance();
        EXPECT_TRUE(m.isAnalyzingLuminance());
        EXPECT_EQ(m.analysisTotal(), 20);
        EXPECT_EQ(m.analysisDone(), 0);
        EXPECT_EQ(runtime->pendingBackground(), 2u);

        // Up to the first flush the cache file is not written.
        for (int i = 0; i < 8; ++i) {
            runtime->runNextBackground();
            runtime->runMain();
        }
        // The eighth result completes the first batch, and count and values appear together. A
        // fresh store reads the file from disk and finds it still without entries.
        EXPECT_EQ(m.analysisDone(), 8);
        EXPECT_EQ(m.luminance().size(), 8u);
        EXPECT_TRUE(LuminanceStore(luminancePath()).load().empty());

        EXPECT_LE(runAnalysis(), AppModel::analysisConcurrency);
        // The 12 photos left after the first flush come as 8 and then 4, which takes the count
        // from 8 to 16 and 20.
        EXPECT_EQ(done, (std::vector<int64_t> { 8, 16, 20 }));
        EXPECT_EQ(analysingAtEachStep, (std::vector<bool> { true, true, true }))
            << "the flag drops only after the last result";
        EXPECT_FALSE(m.isAnalyzingLuminance());
        EXPECT_EQ(m.analysisDone(), 20);
        EXPECT_EQ(luminanceChanges, 3) << "one change per batch";
        EXPECT_EQ(m.luminance().size(), 20u);
        EXPECT_EQ(LuminanceStore(luminancePath()).load().size(), 20u) << "saved at the end";
        EXPECT_EQ(engine.measurements, 20);
    }

    TEST_F(LuminanceTest, aShortRunIsOneFlushAndFailuresArePendingAgain)
    {
        AppModel& m = start(5);
        measureAll(5, 0.3);
        // The engine now has no answer for p04, so its measurement fails.
        engine.luminanceByName.erase(name(4));
        std::vector<int64_t> done;
        QObject::connect(
            &m, &AppModel::analysisDoneChanged, [&] { done.push_back(m.analysisDone()); });
        m.analyzeLuminance();
        m.analyzeLuminance(); // refused while running
        // Still the two jobs of the first call; a second run would have queued more or replaced
        // them.
        EXPECT_EQ(runtime->pendingBackground(), 2u);
        runAnalysis();
        // Five results are fewer than a batch of eight, so they are published once, at the end.
        // The failure counts as done, which is why done reaches 5 while four values are stored.
        EXPECT_EQ(done, (std::vector<int64_t> { 5 }));
        EXPECT_EQ(m.luminance().size(), 4u);
        EXPECT_FALSE(m.luminance().contains(id(4))) << "a failure stores nothing";
        EXPECT_EQ(engine.measurements, 5);

        engine.luminanceByName[name(4)] = 0.1;
        m.analyzeLuminance();
        EXPECT_EQ(m.analysisTotal(), 1) << "only the failed photo is measured again";
        runAnalysis();
        EXPECT_EQ(m.luminance().at(id(4)), 0.1);

        m.analyzeLuminance();
        // With every photo measured, the call only shows a toast and queues no job.
        EXPECT_EQ(m.toastMessage(), L10n::t("亮度已分析完成"));
        EXPECT_FALSE(m.isAnalyzingLuminance());
        EXPECT_EQ(runtime->pendingBackground(), 0u);
    }

    TEST_F(LuminanceTest, aFolderOpenedMidRunDropsTheOldRun)
    {
        AppModel& m = start(12);
        measureAll(12, 0.3);
        const std::string other = makeFolder("Other", { "o.jpg" });
        m.analyzeLuminance();
        for (int i = 0; i < 3; ++i) {
            runtime->runNextBackground();
            runtime->runMain();
        }
        // One job has measured; its result waits for the main thread when the folder changes.
        runtime->runNextBackground();
        // Three results have been received, too few for a batch, and a fourth waits as a hop. One
        // more job is still in the queue, so the folder changes with the old run in both queues.
        m.loadFolder(other);
        EXPECT_FALSE(m.isAnalyzingLuminance());
        EXPECT_EQ(m.analysisTotal(), 0);
        std::vector<int64_t> done;
        // Connected after the folder change, so the reset to zero is not recorded and whatever
        // appears here would come from the old run.
        QObject::connect(
            &m, &AppModel::analysisDoneChanged, [&] { done.push_back(m.analysisDone()); });
        runtime->settle();
        EXPECT_TRUE(done.empty()) << "no old flush";
        EXPECT_TRUE(m.luminance().empty());
        EXPECT_EQ(m.analysisDone(), 0);
        // Four measurements had run before the change. The fifth job was already queued and may or
        // may not measure, hence an upper bound.
        EXPECT_LE(engine.measurements, 5);
        EXPECT_EQ(LuminanceStore(luminancePath()).load().size(), 0u)
            << "nothing of the run had been applied when the folder changed";
    }

    TEST_F(LuminanceTest, nothingToAnalyseDoesNothing)
    {
        // No folder is opened, so there are no photos. Unlike a folder that is fully analysed,
        // this shows no toast.
        ModelTest::makeModel();
        model->analyzeLuminance();
        EXPECT_FALSE(model->isAnalyzingLuminance());
        EXPECT_FALSE(model->toastMessage());
        EXPECT_EQ(runtime->pendingBackground(), 0u);
    }

    TEST_F(LuminanceTest, candidatesFollowTheThresholds)
    {
        // The ninth photo gets no cached value and so cannot count as dark. The first eight differ
        // in brightness here and in their edits below.
        AppModel& m = start(9,
            { { "p01.jpg", 0.20 }, { "p02.jpg", 0.25 }, { "p03.jpg", 0.30 }, { "p04.jpg", 0.36 },
                { "p05.jpg", 0.20 }, { "p06.jpg", 0.20 }, { "p07.jpg", 0.20 },
                { "p08.jpg", 0.20 } });
        // Starts from the photo's present edit and changes two fields, so the rest is passed back
        // as it was.
        auto set = [&](int number, double exposure, PhotoStatus status) {
            PhotoEdit edit = m.edit(id(number));
            edit.exposure = exposure;
            edit.status = status;
            m.updateEdit(edit, id(number), false, true);
        };
        set(5, 0, PhotoStatus::rejected);
        set(6, 0.00005, PhotoStatus::picked); // kept: a status is a change
        set(7, -0.3, PhotoStatus::undecided);
        set(8, 0.5, PhotoStatus::undecided);
        set(2, 0, PhotoStatus::picked);
        // Contrast and rotation are changed but not exposure, so p03 stays a candidate. The copy
        // is kept to compare the whole edit after the undo.
        PhotoEdit kept = m.edit(id(3));
        kept.contrast = 0.4;
        kept.crop.rotation = 8;
        m.updateEdit(kept, id(3), false, true);

        std::vector<std::string> names;
        for (const PhotoItem& photo : m.autoBrightenCandidates())
            names.push_back(photo.name);
        // p04 is out for its brightness of 0.36, p05 as rejected, p07 and p08 for an exposure
        // already set, and p09 for having no value. p06 stays because 0.00005 is small enough to
        // pass as no exposure.
        EXPECT_EQ(names, (std::vector<std::string> { "p01.jpg", "p02.jpg", "p03.jpg", "p06.jpg" }));

        m.requestAutoBrighten();
        EXPECT_FALSE(m.alert());
        EXPECT_TRUE(m.showAutoBrightenConfirm());
        EXPECT_EQ(m.autoBrightenPhase(), AutoBrightenPhase::confirm);
        EXPECT_EQ(m.pendingAutoBrightenCount(), 4);

        m.autoBrightenDarkPhotos();
        // The darker the photo, the larger the exposure: 0.20 gives 1.0, 0.25 gives 0.8 and 0.30
        // gives 0.6. Status, contrast and crop stay as they were.
        EXPECT_EQ(m.edit(id(1)).exposure, 1.0);
        EXPECT_EQ(m.edit(id(2)).exposure, 0.8);
        EXPECT_EQ(m.edit(id(2)).status, PhotoStatus::picked);
        EXPECT_EQ(m.edit(id(3)).exposure, 0.6);
        EXPECT_EQ(m.edit(id(3)).contrast, 0.4);
        EXPECT_EQ(m.edit(id(3)).crop.rotation, 8);
        // The tiny earlier exposure is replaced, not added to, so the result is exactly 1.0.
        EXPECT_EQ(m.edit(id(6)).exposure, 1.0);
        // Looks in the map itself, since reading the edit would not show whether an untouched
        // photo had gained an entry.
        EXPECT_FALSE(m.edits().contains(id(4)));
        EXPECT_EQ(m.edit(id(5)).exposure, 0);
        EXPECT_EQ(m.edit(id(7)).exposure, -0.3);
        EXPECT_EQ(m.pendingAutoBrightenCount(), 4);
        EXPECT_EQ(m.autoBrightenPhase(), AutoBrightenPhase::done);
        EXPECT_TRUE(m.showAutoBrightenConfirm()) << "the card stays up with the count";

        // One undo takes back the whole brightening, all four photos at once, and p06 returns to
        // its 0.00005 rather than to zero.
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(1)).exposure, 0);
        EXPECT_EQ(m.edit(id(2)).exposure, 0);
        EXPECT_EQ(m.edit(id(3)), kept);
        EXPECT_EQ(m.edit(id(6)).exposure, 0.00005);
    }

    TEST_F(LuminanceTest, brighteningAlertsAndVanishedCandidates)
    {
        AppModel& m = start(3, { { "p01.jpg", 0.5 } });
        engine.luminanceByName = { { name(2), 0.5 }, { name(3), 0.1 } };
        m.analyzeLuminance();
        m.requestAutoBrighten();
        // Asserted because the alert is dereferenced next. The two uncached photos are still
        // queued, so the request is refused with this alert instead of opening the card.
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("还在分析亮度"));
        EXPECT_EQ(m.alert()->message, L10n::t("请等照片亮度分析完成后再试。"));
        runAnalysis();

        // p03 is dark; once it is rejected no candidate is left.
        m.handlePhotoClick(id(3), false);
        m.setStatus(PhotoStatus::rejected);
        // Clears the earlier alert, so that the check below can only pass on a new one.
        m.setAlert(std::nullopt);
        m.requestAutoBrighten();
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("没有需要提亮的暗片"));
        EXPECT_EQ(
            m.alert()->message, L10n::t("没有找到仍偏暗、未标记为废片且尚未设置曝光的照片。"));
        EXPECT_EQ(m.pendingAutoBrightenCount(), 0);
        EXPECT_FALSE(m.showAutoBrightenConfirm());

        // Confirmed, then the candidate went away before the button.
        m.handlePhotoClick(id(3), false);
        m.setStatus(PhotoStatus::undecided);
        m.requestAutoBrighten();
        ASSERT_EQ(m.pendingAutoBrightenCount(), 1);
        // The card was opened with one candidate, which is now rejected behind its back. The
        // candidates must be worked out again on confirming: the count falls from 1 to 0, and the
        // phase still reaches done.
        m.setStatus(PhotoStatus::rejected);
        m.pushUndo(false); // marks the undo depth: the next undo must pop exactly this one
        m.autoBrightenDarkPhotos();
        EXPECT_EQ(m.autoBrightenPhase(), AutoBrightenPhase::done);
        EXPECT_EQ(m.pendingAutoBrightenCount(), 0);
        m.undoLastChange();
        EXPECT_EQ(m.edit(id(3)).status, PhotoStatus::rejected) << "no step was pushed";

        ModelTest::makeModel();
        // The scan is queued but not run, so the model has no photos although the cache file
        // already holds values for this folder.
        model->loadFolder(m_folder);
        model->requestAutoBrighten();
        ASSERT_TRUE(model->alert()) << "no photos yet";
        EXPECT_EQ(model->alert()->title, L10n::t("还没有分析亮度"));
        EXPECT_EQ(
            model->alert()->message, L10n::t("请先点右上角的「分析」，分析完成后再点「提亮」。"));
    }

    // The real runtime: measurements on the thread pool never overlap more than two.
    class QtModelRuntimeLuminanceTest : public ModelTest {
    protected:
        // The event loop needs an application object before the first test pumps it.
        static void SetUpTestSuite() { ensureCoreApplication(); }
        static bool runUntil(const std::function<bool()>& condition)
        {
            // Gives back the condition's final state, so a wait that runs out of time fails the
            // assertion around it.
            return runEventLoopUntil(condition);
        }
    };

    TEST_F(QtModelRuntimeLuminanceTest, neverMoreThanTwoMeasurementsAtOnce)
    {
        const std::string folder = makeFolder("Threads", photoFileNames(20));
        // Atomic because the measuring function below runs on pool threads while the test thread
        // reads the totals.
        std::atomic<int> inFlight = 0;
        std::atomic<int> most = 0;
        std::atomic<int> calls = 0;
        // Must be set before environment is called, which copies the services into what the model
        // receives.
        services.averageLuminance = [&](const std::string&) -> std::optional<double> {
            const int now = ++inFlight;
            int seen = most.load();
            // Raises the maximum without a lock. A failed exchange reloads seen, so if this thread
            // has 2 and another stores 2 first, the loop stops; otherwise it tries again until its
            // own value is in.
            while (now > seen && !most.compare_exchange_weak(seen, now)) { }
            std::this_thread::sleep_for(2ms); // room for an overlap, were one allowed
            --inFlight;
            ++calls;
            return 0.4;
        };
        AppEnvironment env = environment();
        env.runtime = QtModelRuntime::create();
        model = std::make_unique<AppModel>(env);
        AppModel& m = *model;
        m.loadFolder(folder);
        // The scan now runs on another thread, so the photos must have arrived before the analysis
        // has something to measure.
        ASSERT_TRUE(runUntil([&] { return m.photos().size() == 20; }));
        m.analyzeLuminance();
        ASSERT_TRUE(runUntil([&] { return !m.isAnalyzingLuminance(); }));
        EXPECT_EQ(calls.load(), 20);
        // An upper bound, since the scheduler decides whether two measurements really overlap.
        EXPECT_LE(most.load(), 2);
        EXPECT_EQ(m.luminance().size(), 20u);
        model.reset();
        // The measuring function refers to this test's local counters, so the pool is drained
        // before they go out of scope.
        QThreadPool::globalInstance()->waitForDone();
    }

} // namespace
} // namespace norvane::test
