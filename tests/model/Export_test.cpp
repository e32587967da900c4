/*
 * Drives the model's export from the panel through to the summary and checks the state it shows
 * along the way. The fixture opens three photos and hands beginExport() a destination through the
 * test platform. beginExport() only queues a background job; the test engine records what that job
 * received, and its reports come back through the main queue. Nothing moves until the test runs
 * those queues, so a test can stop between the job and its reports, change settings or move the
 * clock, and look at the model there.
 */
#include "ModelTestSupport.h"

#include "l10n/L10n.h"
#include "platform/Error.h"

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;

    // Kept in 64 bits because multiples of it are used as memory sizes: 24 * gib is
    // 25,769,803,776, which does not fit in 32 bits.
    constexpr uint64_t gib = uint64_t(1) << 30;

    // Source and destination are separate folders, so files written to the destination by a test
    // never show up among the photos. ModelTest supplies the model, runtime, engine, platform and
    // services used below.
    class ExportTest : public ModelTest {
    protected:
        void SetUp() override
        {
            // All three files share the stem "A". Once they are exported to one format their names
            // clash, which the collision test depends on.
            m_folder = makeFolder("E", { "A.CR2", "A.JPG", "A.png" });
            m_destination = makeFolder("Out", {});
            // The chooser answers with this folder. A test that wants a cancelled chooser has to
            // reset it first.
            platform->chosenFolder = m_destination;
        }

        // Builds a model, opens the folder and lets the work that follows finish. A test that
        // calls it twice must go on with the newly returned reference, as the size estimate test
        // does with its second model.
        AppModel& start()
        {
            makeModel();
            open(m_folder);
            // Pixel counts are read one second after a folder opens. Moving the clock past that
            // and settling again means no such job is left in the queue to be mistaken for the
            // export.
            runtime->advance(1s);
            runtime->settle();
            return *model;
        }

        // A photo's id is its full path. This builds it for files that lie directly in the source
        // folder.
        std::string id(const std::string& name) const { return m_folder + "/" + name; }

        // Reads what the engine was given, not what is on disk. The list stays empty until the
        // background job has run, and afterwards holds the requests of the latest run in request
        // order.
        std::vector<std::string> outputNames() const
        {
            std::vector<std::string> names;
            for (const ExportRequest& request : engine.exportRequests)
                names.push_back(files::lastPathComponent(request.outputPath));
            return names;
        }

        /// Runs the engine's job and every report it posts.
        void runExport() { runtime->settle(); }

        std::string m_folder;
        std::string m_destination;
    };

    // Calls the static function directly, so no fixture or model is needed.
    TEST(ExportWorkers, processorsAndMemoryDecide)
    {
        // Either limit can decide. With 10 processors and 32 GiB the result is 8, while 12
        // processors with 24 GiB give only 6. The result never drops below 1, even for 0
        // processors, and 64 processors still give 8. Memory slightly under a step counts as that
        // step: with 8 processors, 15.6 GiB gives 4 workers like 16 GiB, but 15.4 GiB gives 2.
        // Unknown memory, passed as 0, still gives 2.
        const struct {
            int processors;
            double memoryGiB;
            int workers;
        } cases[] = {
            { 8, 16, 4 },
            { 10, 32, 8 },
            { 12, 24, 6 },
            { 4, 8, 2 },
            { 2, 64, 1 },
            { 1, 64, 1 },
            { 0, 64, 1 },
            { 64, 64, 8 },
            { 8, 15.6, 4 },
            { 8, 15.4, 2 },
            { 16, 31.6, 8 },
            { 16, 23.7, 6 },
            { 8, 0, 2 },
        };
        for (const auto& c : cases) {
            // The cast drops the fraction of a byte, which is far too small to move a row across a
            // step.
            EXPECT_EQ(AppModel::exportWorkerCount(
                          c.processors, static_cast<uint64_t>(c.memoryGiB * double(gib))),
                c.workers)
                << c.processors << " processors, " << c.memoryGiB << " GiB";
        }
    }

    // Covers which photos a scope yields and how their sizes add up, first without known pixel
    // counts and then with them.
    TEST_F(ExportTest, scopesAndTheSizeEstimate)
    {
        AppModel& m = start();
        // Three photos without a pixel count are estimated at 4,900,000 bytes each for this format
        // and tier, which gives 14,700,000.
        EXPECT_EQ(m.estimatedExportBytes(
                      ExportScope::all, ExportFormat::jpeg, ExportQualityTier::standard),
            14'700'000);
        // The same three photos as PNG come to 60,000,000 bytes each.
        EXPECT_EQ(m.estimatedExportBytes(
                      ExportScope::all, ExportFormat::png, ExportQualityTier::standard),
            180'000'000);
        // No photo is picked yet, so the sum is 0 and not a fallback value.
        EXPECT_EQ(m.estimatedExportBytes(
                      ExportScope::picked, ExportFormat::png, ExportQualityTier::original),
            0);

        // The plain click selects A.png alone and the second click adds A.CR2, which becomes the
        // current photo. Clicking in reverse list order shows that the result follows the list and
        // not the clicks.
        m.handlePhotoClick(id("A.png"), false);
        m.handlePhotoClick(id("A.CR2"), true);
        std::vector<std::string> names;
        for (const PhotoItem& photo : m.photosForExport(ExportScope::selected))
            names.push_back(photo.name);
        EXPECT_EQ(names, (std::vector<std::string> { "A.CR2", "A.png" })) << "in list order";
        ASSERT_EQ(m.photosForExport(ExportScope::current).size(), 1u);
        EXPECT_EQ(m.photosForExport(ExportScope::current)[0].name, "A.CR2");
        // Applies to the whole selection, so both selected photos become picked, not just the
        // current one.
        m.setStatus(PhotoStatus::picked);
        EXPECT_EQ(m.photosForExport(ExportScope::picked).size(), 2u);
        EXPECT_EQ(m.photosForExport(ExportScope::all).size(), 3u);

        // Known pixel counts are taken as they are, 0 included.
        services.pixelCount = [](const std::string& path) -> std::optional<int64_t> {
            if (files::lastPathComponent(path) == "A.CR2")
                return 1000;
            if (files::lastPathComponent(path) == "A.JPG")
                return 0;
            return std::nullopt;
        };
        // A fresh model is needed for the new pixelCount function to be asked about photos that
        // have no count yet.
        AppModel& counted = start();
        // A.JPG's 0 is stored as a known count. Only A.png, which returned nothing, is left out.
        EXPECT_EQ(counted.pixelCounts().size(), 2u);
        // PNG takes 2 bytes per known pixel here: 1000 pixels give 2000 bytes and 0 pixels give 0.
        // A.png has no count and falls back to 60,000,000. Treating 0 as unknown would add a
        // second fallback.
        EXPECT_EQ(counted.estimatedExportBytes(
                      ExportScope::all, ExportFormat::png, ExportQualityTier::ultra),
            2000 + 0 + 60'000'000);
    }

    // An empty scope is found before the folder chooser opens, so the user is not asked for a
    // destination that would never be used. The message depends on the scope.
    TEST_F(ExportTest, anEmptyScopeOnlyAlerts)
    {
        AppModel& m = start();
        m.openExportPanel(ExportScope::picked);
        ASSERT_TRUE(m.showExportPanel());
        EXPECT_EQ(m.exportPanelPreferredScope(), ExportScope::picked);
        m.beginExport(ExportScope::picked);
        // beginExport() closes the panel and clears its preferred scope even when it goes on to
        // refuse the export.
        EXPECT_FALSE(m.showExportPanel());
        EXPECT_FALSE(m.exportPanelPreferredScope());
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("没有可导出的照片"));
        EXPECT_EQ(m.alert()->message, L10n::t("还没有把照片标记为「已选」。"));

        m.setFilter(PhotoFilter::rejected); // nothing passes: no current photo
        m.beginExport(ExportScope::current);
        EXPECT_EQ(m.alert()->message, L10n::t("当前没有选中的照片。"));
        m.beginExport(ExportScope::selected);
        EXPECT_EQ(m.alert()->message, L10n::t("当前还没有打开任何照片。"));

        // A model with no folder open. The calls below go through model because m was taken from
        // the earlier one.
        makeModel();
        model->beginExport(ExportScope::all);
        EXPECT_EQ(model->alert()->message, L10n::t("当前还没有打开任何照片。"));
        // Covers all the refused calls above, since the platform records every chooser call of the
        // test.
        EXPECT_TRUE(platform->chooserCalls.empty());
        EXPECT_FALSE(model->isExporting());
    }

    // A name must be free both on disk and among the names already given out in the same batch.
    // The disk alone is not enough, because all names are chosen before the photos are written.
    TEST_F(ExportTest, namesNeverCollideWithEachOtherOrTheDisk)
    {
        AppModel& m = start();
        m.setExportFormat(ExportFormat::png);
        m.beginExport(ExportScope::all);
        EXPECT_EQ(outputNames(), (std::vector<std::string> {})) << "the engine has not run yet";
        runExport();
        // A.CR2, A.JPG and A.png all want "A.png". The first gets it, and the others take the next
        // free numbers, starting at 2.
        EXPECT_EQ(outputNames(), (std::vector<std::string> { "A.png", "A 2.png", "A 3.png" }));
        for (const ExportRequest& request : engine.exportRequests)
            EXPECT_EQ(files::deletingLastPathComponent(request.outputPath), m_destination);
        EXPECT_EQ(engine.exportRequests[1].source, id("A.JPG"));

        // Leaves a gap in the numbering. The first photo finds "A.jpg" taken and gets "A 2.jpg".
        // The second passes that and "A 3.jpg" on disk and gets "A 4.jpg", which leaves "A 5.jpg"
        // for the third.
        writeText(m_destination + "/A.jpg", "taken");
        writeText(m_destination + "/A 3.jpg", "taken");
        m.setExportFormat(ExportFormat::jpeg);
        m.beginExport(ExportScope::all);
        runExport();
        EXPECT_EQ(outputNames(), (std::vector<std::string> { "A 2.jpg", "A 4.jpg", "A 5.jpg" }));
    }

    // Follows one export from a cancelled chooser to a dismissed summary, with the background and
    // main queues run separately so the state between them can be seen.
    TEST_F(ExportTest, anExportRunsOnItsOwnThreadAndEndsWithASummary)
    {
        AppModel& m = start();
        PhotoEdit edit;
        edit.exposure = 0.5;
        m.updateEdit(edit, id("A.JPG"), false, true);
        m.setExportTier(ExportQualityTier::standard);
        // These match the row of the worker table with 12 processors and 24 GiB, so the engine
        // should be given 6 workers.
        engine.processors = 12;
        engine.memory = 24 * gib;

        // An empty answer stands for a cancelled chooser.
        platform->chosenFolder.reset();
        m.beginExport(ExportScope::all);
        ASSERT_EQ(platform->chooserCalls.size(), 1u);
        // Refers into chooserCalls, so it is read before the next beginExport() adds another
        // entry.
        const FolderChooserOptions& options = platform->chooserCalls[0];
        EXPECT_EQ(options.title, L10n::t("选择导出文件夹"));
        EXPECT_EQ(options.message,
            L10n::t("原片不会被修改；如果目标文件夹里已有同名文件，会自动加序号。"));
        EXPECT_EQ(options.prompt, L10n::t("导出到这里"));
        EXPECT_TRUE(options.canCreateFolders);
        EXPECT_EQ(options.startDirectory, m_folder);
        EXPECT_FALSE(m.isExporting()) << "cancelled chooser: nothing happens";
        EXPECT_EQ(runtime->pendingBackground(), 0u);

        platform->chosenFolder = m_destination;
        m.beginExport(ExportScope::all);
        EXPECT_TRUE(m.isExporting());
        EXPECT_EQ(m.exportPhase(), ExportPhase::running);
        EXPECT_EQ(m.exportTotal(), 3);
        EXPECT_EQ(m.exportDone(), 0);
        EXPECT_FALSE(m.exportETASeconds());
        EXPECT_EQ(m.exportDestinationName(), "Out");
        EXPECT_EQ(m.exportTierSnapshot(), ExportQualityTier::standard);
        // Changed while the export is still queued. The running export must keep the tier and
        // format it started with, both in what the model shows and in what reaches the engine
        // below.
        m.setExportTier(ExportQualityTier::compressed);
        m.setExportFormat(ExportFormat::png);
        EXPECT_EQ(m.exportFormatSnapshot(), ExportFormat::jpeg);

        // Runs the export job alone. The engine has been called after this, but its reports are
        // still waiting in the main queue.
        ASSERT_TRUE(runtime->runNextBackground());
        EXPECT_EQ(runtime->lanesRun().back(), ModelRuntime::Lane::dedicatedThread);
        EXPECT_EQ(engine.exportWorkers, 6);
        EXPECT_EQ(engine.exportTier, ExportQualityTier::standard);
        EXPECT_EQ(engine.exportFormat, ExportFormat::jpeg);
        // Request 1 is A.JPG, so the edit made before the export travelled with its own photo.
        EXPECT_EQ(engine.exportRequests[1].edit, edit);
        EXPECT_TRUE(m.isExporting()) << "reports arrive through the main thread";
        runtime->runMain();
        EXPECT_FALSE(m.isExporting());
        EXPECT_EQ(m.exportPhase(), ExportPhase::completed);
        EXPECT_EQ(m.exportDone(), 3);
        EXPECT_EQ(m.exportBytes(), 3000);
        EXPECT_EQ(m.exportFailureCount(), 0);
        // A finished export has no remaining time, just as one without progress has none.
        EXPECT_FALSE(m.exportETASeconds());
        EXPECT_FALSE(m.alert()) << "the summary is the card's";

        m.revealExportDestination();
        EXPECT_EQ(platform->opened, m_destination);
        EXPECT_FALSE(m.alert());
        // Without any file manager the user learns where the photos are.
        platform->fileManagerAvailable = false;
        m.revealExportDestination();
        // The alert carries the full path, so the user can still find the photos without help from
        // the system.
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("无法打开文件夹"));
        EXPECT_EQ(m.alert()->message,
            L10n::format("没有找到可用的文件管理器。导出的照片在：%@", { m_destination }));
        m.setAlert(std::nullopt);

        // The summary stays until it is dismissed, or the panel opens again.
        m.openExportPanel(std::nullopt);
        EXPECT_EQ(m.exportPhase(), ExportPhase::idle);
        EXPECT_TRUE(m.showExportPanel());
        EXPECT_FALSE(m.exportPanelPreferredScope());
    }

    // A report may list failures, or the engine may throw. Both end in the completed phase with a
    // failure count and a message.
    TEST_F(ExportTest, failuresReachTheSummary)
    {
        AppModel& m = start();
        engine.exportBody = [](const std::vector<ExportRequest>& requests, ExportControl&,
                                const ModelServices::ExportProgress& progress) {
            ExportReport report;
            // One success and two failures account for all three processed photos. The summary
            // counts both failures but shows only the first message.
            report.successes = 1;
            report.failures = { { requests[1].source, "first" }, { requests[2].source, "second" } };
            report.processed = 3;
            report.totalBytes = 77;
            progress(3, 3);
            return report;
        };
        m.beginExport(ExportScope::all);
        runExport();
        EXPECT_EQ(m.exportPhase(), ExportPhase::completed);
        EXPECT_EQ(m.exportFailureCount(), 2);
        EXPECT_EQ(m.exportFailureMessage(), "first");
        EXPECT_EQ(m.exportBytes(), 77);

        engine.exportBody = [](const std::vector<ExportRequest>&, ExportControl&,
                                const ModelServices::ExportProgress&) -> ExportReport {
            // No report exists after a throw, so the model counts all 3 photos as failed, uses the
            // error's text as the message and shows 0 bytes, not the 77 left from the run before.
            throw Error("disk gone");
        };
        m.beginExport(ExportScope::all);
        runExport();
        EXPECT_EQ(m.exportPhase(), ExportPhase::completed);
        EXPECT_EQ(m.exportFailureCount(), 3) << "a failure is never reported as success";
        EXPECT_EQ(m.exportFailureMessage(), "disk gone");
        EXPECT_EQ(m.exportBytes(), 0);
    }

    // Reports can arrive out of order, after the finish, or from an export that has since been
    // replaced. None of them may change the count that is shown.
    TEST_F(ExportTest, progressKeepsTheLargestCountAndLateReportsAreDropped)
    {
        AppModel& m = start();
        engine.exportBody = [](const std::vector<ExportRequest>&, ExportControl&,
                                const ModelServices::ExportProgress& progress) {
            progress(2, 40);
            progress(1, 40);
            ExportReport report;
            report.successes = 2;
            report.processed = 2;
            return report;
        };
        m.beginExport(ExportScope::all);
        // The clock moves before the job runs, so the first report finds 25 seconds elapsed.
        runtime->advance(25s);
        ASSERT_TRUE(runtime->runNextBackground());
        ASSERT_TRUE(runtime->runNextMain());
        EXPECT_EQ(m.exportDone(), 2);
        EXPECT_EQ(m.exportElapsed(), 25);
        // Two photos took 25 seconds, so the 38 that remain of the reported 40 need 25 * 38 / 2 =
        // 475 seconds.
        EXPECT_EQ(m.exportETASeconds(), 25.0 * 38 / 2);
        ASSERT_TRUE(runtime->runNextMain());
        EXPECT_EQ(m.exportDone(), 2) << "an earlier count arriving late does not go back";
        runtime->runMain();
        EXPECT_FALSE(m.isExporting());

        // The same export's reporter, called after the finish.
        engine.exportProgress(40, 40);
        runtime->runMain();
        EXPECT_EQ(m.exportDone(), 2);

        // An older export's reporter while a newer one runs.
        const ModelServices::ExportProgress old = engine.exportProgress;
        // Back to the engine's default behaviour, which processes all three photos.
        engine.exportBody = nullptr;
        m.beginExport(ExportScope::all);
        old(39, 40);
        runtime->runMain();
        // Taking 39 from the old reporter would show progress for photos the new export has not
        // touched.
        EXPECT_EQ(m.exportDone(), 0);
        runExport();
        EXPECT_EQ(m.exportDone(), 3);
    }

    // Elapsed time is running time only. Of the 90 seconds that pass, the middle 30 are spent
    // paused, which leaves 60.
    TEST_F(ExportTest, pausesDoNotCount)
    {
        AppModel& m = start();
        m.beginExport(ExportScope::all);
        runtime->advance(30s);
        m.pauseExport();
        EXPECT_TRUE(m.isExportPaused());
        EXPECT_EQ(m.exportPhase(), ExportPhase::paused);
        EXPECT_EQ(m.exportElapsed(), 30);
        // Pausing twice is harmless, and a single resume is enough to continue.
        m.pauseExport();
        runtime->advance(30s);
        m.resumeExport();
        EXPECT_EQ(m.exportPhase(), ExportPhase::running);
        EXPECT_EQ(m.exportElapsed(), 30);
        runtime->advance(30s);
        runExport();
        EXPECT_EQ(m.exportPhase(), ExportPhase::completed);
        EXPECT_EQ(m.exportElapsed(), 60);
    }

    // Asking to cancel pauses a running export, and declining restores whatever state it was in
    // before the question. The job stays queued until the end, so these steps all happen before
    // the engine starts.
    TEST_F(ExportTest, cancellingAsksFirst)
    {
        AppModel& m = start();
        // Starts as true so the check further down can pass only if the engine's body really ran
        // and saw an export that was not paused.
        bool pausedWhenRun = true;
        engine.exportBody = [&](const std::vector<ExportRequest>& requests, ExportControl& control,
                                const ModelServices::ExportProgress&) {
            pausedWhenRun = control.isPaused();
            ExportReport report;
            report.cancelled = control.isCancelled();
            report.processed = report.cancelled ? 1 : static_cast<int>(requests.size());
            return report;
        };
        m.beginExport(ExportScope::all);

        // Running: the prompt pauses it, declining resumes it.
        m.requestCancelExport();
        EXPECT_TRUE(m.showExportCancelConfirm());
        EXPECT_TRUE(m.isExportPaused());
        // A second request while the question is open must not record the export as already paused
        // by the user, or declining would leave it paused.
        m.requestCancelExport();
        m.declineCancelExport();
        EXPECT_FALSE(m.showExportCancelConfirm());
        EXPECT_FALSE(m.isExportPaused());
        EXPECT_EQ(m.exportPhase(), ExportPhase::running);
        // With no question open, declining changes nothing.
        m.declineCancelExport();
        EXPECT_FALSE(m.isExportPaused());

        // Paused: declining leaves it paused.
        m.pauseExport();
        m.requestCancelExport();
        EXPECT_TRUE(m.showExportCancelConfirm());
        m.declineCancelExport();
        EXPECT_TRUE(m.isExportPaused());
        EXPECT_EQ(m.exportPhase(), ExportPhase::paused);

        // Confirmed: the phase stays until the end, and pause and resume are refused.
        m.requestCancelExport();
        m.confirmCancelExport();
        EXPECT_FALSE(m.showExportCancelConfirm());
        EXPECT_TRUE(m.isExportCancelling());
        // The model goes on showing paused although the workers' control has been released. The
        // phase changes only when the engine's report arrives.
        EXPECT_EQ(m.exportPhase(), ExportPhase::paused);
        m.resumeExport();
        EXPECT_TRUE(m.isExportPaused());
        m.requestCancelExport();
        EXPECT_FALSE(m.showExportCancelConfirm());
        m.closeExportSummary();
        EXPECT_EQ(m.exportPhase(), ExportPhase::paused) << "no summary to close yet";

        runExport();
        EXPECT_FALSE(pausedWhenRun) << "cancelling releases paused workers";
        EXPECT_EQ(m.exportPhase(), ExportPhase::cancelled);
        EXPECT_FALSE(m.isExporting());
        EXPECT_FALSE(m.isExportPaused());
        EXPECT_FALSE(m.isExportCancelling());
        // The count comes from the report: one photo was processed before the engine stopped.
        EXPECT_EQ(m.exportDone(), 1);
        m.closeExportSummary();
        EXPECT_EQ(m.exportPhase(), ExportPhase::idle);

        m.confirmCancelExport(); // nothing runs: only hides the confirmation
        EXPECT_FALSE(m.isExportCancelling());
    }

    // Opening the panel from one photo keeps a selection that contains it, and otherwise selects
    // that photo alone.
    TEST_F(ExportTest, thePanelForOnePhoto)
    {
        AppModel& m = start();
        m.revealExportDestination();
        EXPECT_TRUE(platform->opened.empty()) << "no export yet";
        m.handlePhotoClick(id("A.CR2"), false);
        m.handlePhotoClick(id("A.JPG"), true);
        m.openExportPanelForPhoto(id("A.CR2"));
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "A.CR2", "A.JPG" }));
        EXPECT_EQ(m.exportPanelPreferredScope(), ExportScope::selected);
        m.setShowExportPanel(false);
        m.openExportPanelForPhoto(id("A.png"));
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "A.png" }));
        EXPECT_EQ(currentName(), "A.png");
        EXPECT_TRUE(m.showExportPanel());
        m.setShowExportPanel(false);
        // An id that is not in the list leaves the panel closed.
        m.openExportPanelForPhoto("/not/listed.jpg");
        EXPECT_FALSE(m.showExportPanel());
    }

    // Actions that could disturb a running export are ignored without opening a chooser, panel or
    // dialog.
    TEST_F(ExportTest, actionsRefusedWhileExporting)
    {
        AppModel& m = start();
        m.handlePhotoClick(id("A.JPG"), false);
        // The delete request needs a rejected photo. Without one, its refusal below would say
        // nothing about the export.
        m.setStatus(PhotoStatus::rejected);
        m.handlePhotoClick(id("A.JPG"), false);
        m.beginExport(ExportScope::all);
        ASSERT_TRUE(m.isExporting());
        // Counted after the first export has used the chooser, so a later call would show as a
        // difference.
        const std::size_t chooserCalls = platform->chooserCalls.size();

        m.openFolderPanel();
        m.beginExport(ExportScope::all);
        EXPECT_EQ(platform->chooserCalls.size(), chooserCalls);
        m.toggleDarkroom();
        EXPECT_FALSE(m.isDarkroomMode());
        m.requestDeleteRejected();
        m.requestDeletePhoto(id("A.JPG"));
        EXPECT_FALSE(m.showDeleteOptions());
        m.openExportPanel(ExportScope::all);
        EXPECT_FALSE(m.showExportPanel());
        m.analyzeLuminance();
        EXPECT_FALSE(m.isAnalyzingLuminance());
        // The job is still queued, so every refusal above came from the model's own state and not
        // from the engine.
        EXPECT_EQ(engine.exportRuns, 0);

        runExport();
        EXPECT_EQ(engine.exportRuns, 1) << "one export only";
        m.requestDeleteRejected();
        EXPECT_TRUE(m.showDeleteOptions()) << "allowed again";
    }

    // Checks that a change signal fires once when its value changes and not at all otherwise.
    // Repeated or needless signals would make listeners do their work again.
    TEST_F(ExportTest, eachStepAnnouncesWhatItChangedOnce)
    {
        AppModel& m = start();
        std::map<std::string, int> heard;
        const std::pair<const char*, void (AppModel::*)()> announcements[] = {
            { "isExporting", &AppModel::isExportingChanged },
            { "total", &AppModel::exportTotalChanged },
            { "phase", &AppModel::exportPhaseChanged },
            { "paused", &AppModel::isExportPausedChanged },
            { "cancelling", &AppModel::isExportCancellingChanged },
            { "bytes", &AppModel::exportBytesChanged },
            { "destination", &AppModel::exportDestinationChanged },
            { "destinationName", &AppModel::exportDestinationNameChanged },
            { "format", &AppModel::exportFormatSnapshotChanged },
            { "tier", &AppModel::exportTierSnapshotChanged },
            { "failureCount", &AppModel::exportFailureCountChanged },
            { "failureMessage", &AppModel::exportFailureMessageChanged },
            { "cancelConfirm", &AppModel::showExportCancelConfirmChanged },
        };
        // The name is copied into the lambda because it has to outlive this loop. The counter map
        // is shared by all the connections.
        for (const auto& [name, signal] : announcements)
            QObject::connect(&m, signal, [&heard, name = std::string(name)] { ++heard[name]; });
        using Heard = std::map<std::string, int>;
        // The steps run in order on one model, and each starts from the state the one before it
        // left. Inserting or moving a step changes what the later ones should announce.
        const struct {
            const char* step;
            std::function<void()> act;
            Heard expected;
        } steps[] = {
            { "begin", [&] { m.beginExport(ExportScope::all); },
                { { "isExporting", 1 }, { "phase", 1 }, { "total", 1 }, { "destination", 1 },
                    { "destinationName", 1 } } },
            { "pause", [&] { m.pauseExport(); }, { { "paused", 1 }, { "phase", 1 } } },
            { "pause again", [&] { m.pauseExport(); }, {} },
            { "ask to cancel while paused", [&] { m.requestCancelExport(); },
                { { "cancelConfirm", 1 } } },
            { "continue", [&] { m.declineCancelExport(); }, { { "cancelConfirm", 1 } } },
            { "resume", [&] { m.resumeExport(); }, { { "paused", 1 }, { "phase", 1 } } },
            { "ask to cancel while running", [&] { m.requestCancelExport(); },
                { { "cancelConfirm", 1 }, { "paused", 1 }, { "phase", 1 } } },
            { "continue and resume", [&] { m.declineCancelExport(); },
                { { "cancelConfirm", 1 }, { "paused", 1 }, { "phase", 1 } } },
            { "the end", [&] { runExport(); },
                { { "isExporting", 1 }, { "phase", 1 }, { "bytes", 1 } } },
            { "close the summary", [&] { m.closeExportSummary(); }, { { "phase", 1 } } },
            { "close it again", [&] { m.closeExportSummary(); }, {} },
            { "begin another with other settings",
                [&] {
                    // Destination and total are the same as last time and stay silent. Bytes is
                    // announced because it drops back to 0, and format and tier because their
                    // snapshots differ from the first export's.
                    m.setExportFormat(ExportFormat::png);
                    m.setExportTier(ExportQualityTier::compressed);
                    m.beginExport(ExportScope::all);
                },
                { { "isExporting", 1 }, { "phase", 1 }, { "bytes", 1 }, { "format", 1 },
                    { "tier", 1 } } },
            { "cancel",
                [&] {
                    // The question is shown and then hidden, hence two signals for it. Asking
                    // pauses the export once, and confirming leaves the phase alone.
                    m.requestCancelExport();
                    m.confirmCancelExport();
                },
                { { "cancelConfirm", 2 }, { "paused", 1 }, { "phase", 1 }, { "cancelling", 1 } } },
        };
        for (const auto& step : steps) {
            // Cleared before each step, so the whole map is compared: a signal that is missing,
            // repeated or unexpected fails the step, and an empty map means silence.
            heard.clear();
            step.act();
            EXPECT_EQ(heard, step.expected) << step.step;
        }
    }

} // namespace
} // namespace norvane::test
