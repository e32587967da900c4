/*
 * Checks the export progress card and its cancel question from the first photo to the summary,
 * with the engine's work replaced by a function that the test supplies. start() installs that
 * function and begins the export, runEngine() runs it and queues its reports, and step() hands the
 * queued items to the model one by one. The order matters: the function sees a cancel only if it
 * was confirmed before runEngine(), and the card shows old values until its ticker or
 * refreshProgress() takes a new sample. Elapsed export time comes from the runtime's clock, moved
 * by advance(), so remaining times are exact, while the card's ticker runs in real time.
 */
#include "WindowTestSupport.h"

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/panels/ExportCancelConfirmOverlay.h"
#include "Norvane/panels/ExportProgressHUD.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"

#include <QSignalSpy>

namespace norvane::windowtest {
namespace {

    using namespace std::chrono_literals;

    /// Five photos; the engine's job and its reports run only when the test lets them.
    class ExportProgressTest : public WindowTest {
    protected:
        // The chosen folder is set before any export begins, since the export's destination comes
        // from it; later texts rely on its name, "Out". The folder is opened and settled before
        // the content is shown, so each test starts with five photos and no work pending.
        void SetUp() override
        {
            folder = makeFolder("Shoot", test::photoFileNames(5));
            destination = makeFolder("Out", {});
            platform->chosenFolder = destination;
            makeWindowModel();
            open(folder);
            runtime->advance(1s);
            runtime->settle();
            showContent();
        }

        // Events are settled first because overlays come and go through the event loop; without
        // that, a test could get a card that is about to leave or miss one that is about to
        // appear. Gives null when nothing is shown at that level.
        QWidget* layer(int z) const
        {
            settleEvents();
            return content->overlays()->overlay(z);
        }
        ExportProgressHUD* hud() const
        {
            return qobject_cast<ExportProgressHUD*>(layer(ContentView::exportProgress));
        }
        ExportCancelConfirmOverlay* confirmation() const
        {
            return qobject_cast<ExportCancelConfirmOverlay*>(
                layer(ContentView::exportCancelConfirm));
        }

        /// Starts the export; the engine reports `reports` counts and then ends with `report`,
        /// each report and the end arriving one main-thread step at a time (see step()).
        void start(std::vector<int> reports, ExportReport report)
        {
            // The lambda holds copies of reports and report, because it runs in runEngine(), after
            // start() has returned and its parameters are gone.
            engine.exportBody
                = [reports, report](const std::vector<ExportRequest>& requests,
                      ExportControl& control, const ModelServices::ExportProgress& progress) {
                      for (int done : reports)
                          progress(done, static_cast<int>(requests.size()));
                      ExportReport end = report;
                      // The flag is read after the reports have gone out, so a cancelled run still
                      // delivers every count it was given. It is overwritten on each run, whatever
                      // the passed report held.
                      end.cancelled = control.isCancelled();
                      return end;
                  };
            model->beginExport(ExportScope::all);
            // A failed assertion here leaves only start(), not the calling test; the tests check
            // the card for null themselves before using it.
            ASSERT_TRUE(model->isExporting());
        }
        /// Lets the engine run (its reports and its end wait on the main queue).
        void runEngine() { ASSERT_TRUE(runtime->runNextBackground()); }
        /// Delivers the next report (or the end) to the model.
        void step() { ASSERT_TRUE(runtime->runNextMain()); }

        // Successes are derived, not clamped: endOf(5, 2, 3000) gives 3, while endOf(1, 3, 0)
        // gives -2, which a test uses to see that the card shows 0. Each failure carries the same
        // message, the one expected after "首个错误：".
        static ExportReport endOf(int processed, int failures, int64_t bytes)
        {
            ExportReport report;
            report.processed = processed;
            report.successes = processed - failures;
            report.totalBytes = bytes;
            for (int i = 0; i < failures; ++i)
                report.failures.push_back(ExportFailure { "/x", "坏文件" });
            return report;
        }

        std::string folder;
        std::string destination;
    };

    // Rounding comes before the split into units, so 59.5 becomes 60 and reads as 1 minute 0
    // seconds, never as 60 seconds. Negative input counts as 0. From one hour on the seconds are
    // dropped: 7384 is 2 hours, 3 minutes and 4 seconds, and shows as 2 hours 3 minutes.
    TEST(ExportDuration, FormatsSecondsMinutesAndHours)
    {
        const struct {
            double seconds;
            const char* text;
        } cases[] = {
            { 59.4, "59 秒" },
            { -3, "0 秒" },
            { 0.5, "1 秒" },
            { 59.5, "1 分 0 秒" },
            { 125, "2 分 5 秒" },
            { 3599.5, "1 小时 0 分" },
            { 7384, "2 小时 3 分" },
        };
        for (const auto& c : cases)
            EXPECT_EQ(ExportProgressHUD::formatDuration(c.seconds).toStdString(), c.text)
                << c.seconds;
    }

    TEST_F(ExportProgressTest, TitleRemainingTimeAndCounterFollowTheExport)
    {
        // One report of two photos, then the end: two step() calls in all. The end has 5 processed
        // and 1 failure, hence the 4 successes in the summary texts.
        start({ 2 }, endOf(5, 1, 12'345));
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);
        struct Expect {
            const char* title;
            const char* eta;
            const char* counter;
            const char* pause;
            bool buttonsEnabled;
        };
        // Refreshes by hand so that the result doesn't depend on when the ticker last fired. The
        // checks after the texts hold in each running state: the summary part stays hidden and the
        // header symbol doesn't change, even while paused or cancelling.
        auto check = [&](const Expect& e) {
            card->refreshProgress();
            EXPECT_EQ(card->title().toStdString(), e.title);
            EXPECT_EQ(card->titleLabel()->text(), card->title());
            EXPECT_EQ(card->etaLabel()->text().toStdString(), e.eta);
            EXPECT_EQ(card->counterLabel()->text().toStdString(), e.counter);
            EXPECT_EQ(card->pauseButton()->title().toStdString(), e.pause);
            EXPECT_EQ(card->pauseButton()->isEnabled(), e.buttonsEnabled);
            EXPECT_EQ(card->cancelButton()->isEnabled(), e.buttonsEnabled);
            EXPECT_TRUE(card->finishedContent()->isHidden());
            EXPECT_EQ(card->headerSymbol(), "square.and.arrow.up");
        };
        {
            SCOPED_TRACE("before the first photo");
            check({ "正在导出照片", "计算中…", "0 / 5", "暂停", true });
            EXPECT_EQ(card->progress(), 0);
        }
        model->pauseExport();
        {
            SCOPED_TRACE("paused");
            check({ "导出已暂停", "已暂停", "0 / 5", "继续", true });
            EXPECT_EQ(card->pauseButton()->labelStyle().fill, Theme::exportGreen());
        }
        model->resumeExport();
        check({ "正在导出照片", "计算中…", "0 / 5", "暂停", true });
        // The cancel is confirmed before the engine runs, so the function finds the flag set and
        // marks its end as cancelled. The clock moves only after this point, which is why the
        // summary can expect a duration of 0 seconds despite the 4 seconds that pass.
        model->requestCancelExport();
        model->confirmCancelExport();
        runtime->advance(4s);
        runEngine();
        step(); // two of five arrive while the export winds down
        {
            SCOPED_TRACE("cancelling");
            check({ "正在取消导出…", "正在停止…", "2 / 5", "继续", false });
            // Two of five photos make 0.4. The opacity on the next line is also 0.4, but that is
            // the look of a disabled button and has nothing to do with the progress.
            EXPECT_DOUBLE_EQ(card->progress(), 0.4);
            EXPECT_DOUBLE_EQ(card->pauseButton()->labelStyle().opacity, 0.4);
            EXPECT_EQ(card->noteLabel()->text(), "已完成的照片会保留在目标文件夹。");
        }

        step(); // the end: cancelled
        // The same card turns into the summary, so the pointer taken at the start stays valid
        // until the summary is closed.
        EXPECT_TRUE(card->isFinished());
        // Being cancelled takes precedence over the failure in the title; without the flag, an end
        // with failures reads "导出完成，但有失败".
        EXPECT_EQ(card->title(), "导出已取消");
        EXPECT_EQ(card->headerSymbol(), "xmark.circle.fill");
        EXPECT_TRUE(card->runningContent()->isHidden());
        EXPECT_TRUE(card->counterLabel()->isHidden());
        EXPECT_EQ(card->countsLabel()->text(), "成功 4 张 · 失败 1 张");
        EXPECT_EQ(card->errorLabel()->text(), "首个错误：坏文件");
        EXPECT_FALSE(card->cancelledNoteLabel()->isHidden());
        EXPECT_EQ(card->cancelledNoteLabel()->text(),
            "剩余未处理的照片没有继续导出；已经完成的 4 张保留在目标文件夹。");
        EXPECT_EQ(card->summaryLabel()->text().toStdString(),
            "Out · 用时 0 秒 · 共 " + L10n::byteCount(12'345))
            << "the paused time does not count";
    }

    TEST_F(ExportProgressTest, FinishedTitlesAndCounts)
    {
        const struct {
            const char* what;
            ExportReport end;
            const char* title;
            const char* symbol;
            const char* counts;
            bool error;
        } cases[] = {
            { "complete", endOf(5, 0, 5000), "导出完成", "checkmark.circle.fill", "成功 5 张",
                false },
            { "with failures", endOf(5, 2, 3000), "导出完成，但有失败", "checkmark.circle.fill",
                "成功 3 张 · 失败 2 张", true },
            { "more failures than done", endOf(1, 3, 0), "导出完成，但有失败",
                "checkmark.circle.fill", "成功 0 张 · 失败 3 张", true },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            // With no reports queued, the first step() already delivers the end.
            start({}, c.end);
            runEngine();
            step();
            ExportProgressHUD* card = hud();
            ASSERT_NE(card, nullptr);
            EXPECT_EQ(card->title().toStdString(), c.title);
            EXPECT_EQ(card->headerSymbol().toStdString(), c.symbol);
            EXPECT_EQ(card->countsLabel()->text().toStdString(), c.counts);
            EXPECT_EQ(!card->errorLabel()->isHidden(), c.error);
            EXPECT_EQ(card->errorLabel()->text().isEmpty(), !c.error);
            EXPECT_TRUE(card->cancelledNoteLabel()->isHidden());
            // Closing the summary brings the model back to idle, which the next pass needs before
            // it can start an export. The card is destroyed or detached with it, so each pass
            // fetches its own.
            click(card->confirmButton());
            EXPECT_EQ(model->exportPhase(), ExportPhase::idle);
            EXPECT_EQ(hud(), nullptr) << "Confirm removes the card";
        }
    }

    TEST_F(ExportProgressTest, TheLongestRemainingTimesShowWhole)
    {
        start({}, endOf(5, 0, 1));
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);
        // The texts are written straight into the label, as the engine never runs here. Both
        // languages are tried, since either could be the wider one.
        for (const char* text : { "剩余约 1 小时 23 分", "About 59m 59s left",
                 "剩余约 23 小时 59 分", "About 23h 59m left" }) {
            SCOPED_TRACE(text);
            card->etaLabel()->setText(QString::fromUtf8(text));
            settleEvents();
            // displayedText() is what the label really paints, so it differs from the text that
            // was set as soon as something is cut off. The width check catches a label squeezed
            // below its natural size.
            EXPECT_EQ(card->etaLabel()->displayedText(), QString::fromUtf8(text));
            EXPECT_GE(card->etaLabel()->width(), card->etaLabel()->sizeHint().width());
        }
    }

    TEST_F(ExportProgressTest, TheCardSamplesOnItsTickerAndWritesOnlyChanges)
    {
        start({ 1, 3 }, endOf(5, 0, 1));
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);
        EXPECT_TRUE(card->progressTicker().isActive());
        EXPECT_EQ(card->progressTicker().interval(), ExportProgressHUD::tickMilliseconds);
        // The spy is attached after the card has been set up, so the first fill isn't counted.
        QSignalSpy writes(card, &ExportProgressHUD::displayedValuesChanged);
        card->refreshProgress();
        EXPECT_EQ(writes.count(), 0) << "nothing changed yet";

        runtime->advance(2s);
        runEngine();
        step();
        // The report does not reach the card by itself: the next tick brings it.
        EXPECT_EQ(card->displayedDone(), 0);
        // Waits in real time for the ticker to fire, with refreshProgress() deliberately not
        // called. The limit only matters when the tick never comes.
        ASSERT_TRUE(QTest::qWaitFor([&] { return card->displayedDone() == 1; }, 2000));
        EXPECT_EQ(writes.count(), 1);
        // One photo in 2 seconds leaves four at 2 seconds each, which makes 8. Count and remaining
        // time change together, yet they are announced by a single signal.
        EXPECT_EQ(card->displayedETASeconds(), 8.0);
        EXPECT_EQ(card->etaLabel()->text(), "剩余约 8 秒");
        // Several ticks pass in real time while the runtime's clock stands still, so the samples
        // are equal and nothing may be written.
        QTest::qWait(3 * ExportProgressHUD::tickMilliseconds);
        card->refreshProgress();
        EXPECT_EQ(writes.count(), 1) << "unchanged values are not written again";

        step(); // three of five at the same moment
        card->refreshProgress();
        EXPECT_EQ(writes.count(), 2);
        EXPECT_EQ(card->displayedDone(), 3);

        step(); // the end: the card keeps its last sample
        card->refreshProgress();
        EXPECT_EQ(writes.count(), 2);
        EXPECT_TRUE(card->isFinished());
    }

    TEST_F(ExportProgressTest, PauseResumeCancelAndDecline)
    {
        start({}, endOf(5, 0, 1));
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);

        click(card->pauseButton());
        EXPECT_EQ(model->exportPhase(), ExportPhase::paused);
        click(card->pauseButton());
        EXPECT_EQ(model->exportPhase(), ExportPhase::running);

        // Declined by each of its ways, a running export runs again.
        struct Decline {
            const char* how;
            std::function<void(ExportCancelConfirmOverlay&)> act;
        };
        // The backdrop click lands near the overlay's corner, away from the question itself.
        // Return counts as declining, so a stray key press can't end an export.
        const std::vector<Decline> declines {
            { "Return",
                [this](ExportCancelConfirmOverlay&) { key(content.get(), Qt::Key_Return); } },
            { "backdrop", [](ExportCancelConfirmOverlay& c) { click(&c, QPoint(5, 5)); } },
            { "continue", [](ExportCancelConfirmOverlay& c) { click(c.continueButton()); } },
        };
        for (const Decline& d : declines) {
            SCOPED_TRACE(d.how);
            click(card->cancelButton());
            EXPECT_TRUE(model->showExportCancelConfirm());
            EXPECT_EQ(model->exportPhase(), ExportPhase::paused) << "it waits while asked";
            // Fetched anew on each pass, because the overlay is gone once it has been declined.
            ExportCancelConfirmOverlay* asked = confirmation();
            ASSERT_NE(asked, nullptr);
            EXPECT_EQ(asked->messageText(),
                "确定要取消这次导出吗？已经完成的 0 张会保留在「Out」中，剩余照片不会再导出。");
            d.act(*asked);
            settleEvents();
            EXPECT_FALSE(model->showExportCancelConfirm());
            EXPECT_EQ(confirmation(), nullptr);
            EXPECT_EQ(model->exportPhase(), ExportPhase::running);
        }

        // Asked while paused, declining leaves it paused.
        click(card->pauseButton());
        click(card->cancelButton());
        key(content.get(), Qt::Key_Return);
        settleEvents();
        EXPECT_FALSE(model->showExportCancelConfirm());
        EXPECT_EQ(model->exportPhase(), ExportPhase::paused);

        // Only the red button cancels; the engine then stops before the next photo.
        click(card->cancelButton());
        click(confirmation()->cancelExportButton());
        settleEvents();
        EXPECT_TRUE(model->isExportCancelling());
        EXPECT_EQ(confirmation(), nullptr);
        // The engine's job has been waiting since start() and sees the flag only now. Its end says
        // 5 of 5 processed, yet the phase becomes cancelled: the flag decides, not the count.
        runEngine();
        step();
        EXPECT_EQ(model->exportPhase(), ExportPhase::cancelled);
        EXPECT_EQ(card->title(), "导出已取消");
    }

    TEST_F(ExportProgressTest, QuickOpenRevealsTheFolderOrSaysWhyNot)
    {
        start({}, endOf(5, 0, 1));
        runEngine();
        step();
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);
        click(card->revealButton());
        EXPECT_EQ(platform->opened, destination);
        EXPECT_TRUE(alerts->shown.empty());

        // Cleared so that the next check proves a second request and doesn't pass on the path left
        // by the first.
        platform->opened.clear();
        platform->fileManagerAvailable = false;
        click(card->revealButton());
        EXPECT_EQ(platform->opened, destination) << "asked";
        ASSERT_EQ(alerts->shown.size(), 1u) << "a reveal that did nothing is said so";
        EXPECT_EQ(alerts->shown[0].title, "无法打开文件夹");
        EXPECT_TRUE(alerts->shown[0].message.contains(QString::fromStdString(destination)));
        EXPECT_EQ(model->exportPhase(), ExportPhase::completed) << "the summary stays";
    }

    TEST_F(ExportProgressTest, TheCardTakesClicksOnlyOnItself)
    {
        start({}, endOf(5, 0, 1));
        ExportProgressHUD* card = hud();
        ASSERT_NE(card, nullptr);
        const QRect frame = card->cardGeometry();
        EXPECT_EQ(frame.width(), ExportProgressHUD::cardWidth);
        EXPECT_EQ(frame.top(), ExportProgressHUD::topOffset);
        // Compares doubled values to avoid a division, so the margins must match to the pixel.
        EXPECT_EQ(2 * frame.left() + frame.width(), content->width()) << "centred";
        // childAt() gives the deepest widget at a point, often a label or button inside the card,
        // so the search climbs through the parents. A point with no child widget counts as a miss.
        auto hitsCard = [&](QPoint at) {
            for (QWidget* hit = content->childAt(at); hit; hit = hit->parentWidget()) {
                if (hit == card)
                    return true;
            }
            return false;
        };
        EXPECT_TRUE(hitsCard(frame.center()));
        EXPECT_FALSE(hitsCard(QPoint(frame.left() - 60, frame.center().y())));
        EXPECT_FALSE(hitsCard(QPoint(frame.center().x(), frame.bottom() + 12))) << "its shadow";
        // QRect::right() is the last column inside the card, so this point lies 4 pixels beyond
        // it, just past the edge.
        EXPECT_FALSE(hitsCard(QPoint(frame.right() + 4, frame.center().y())));
        EXPECT_FALSE(hitsCard(QPoint(20, content->height() / 2)));
    }

} // namespace
} // namespace norvane::windowtest
