// Pictures of the export cards in both schemes and both languages, for a person to look at:
// written to $NORVANE_SCREENSHOT_DIR as export-<state>-<scheme>-<language>.png when that is set.
// The checks are only what each picture must hold: its card.

#include "WindowTestSupport.h"

#include "Norvane/panels/ExportCancelConfirmOverlay.h"
#include "Norvane/panels/ExportPanel.h"
#include "Norvane/panels/ExportProgressHUD.h"
#include "Norvane/window/OverlayHost.h"

#include "l10n/L10n.h"

#include <QDir>

namespace norvane::windowtest {
namespace {

    using namespace std::chrono_literals;

    class ExportSnapshotTest : public WindowTest {
    protected:
        static void save(QWidget* widget, const QString& name)
        {
            // The state and the variant's suffix follow the prefix: "panel" with "-dark-zh" gives
            // "export-panel-dark-zh".
            saveScreenshot(widget, QStringLiteral("export-") + name);
        }

        QWidget* layer(int z) const
        {
            settleEvents();
            return window->contentView()->overlays()->overlay(z);
        }
    };

    // Each variant gets its own model and window and goes through two exports: one that is paused,
    // asked about and ends with a failure, and one that is cancelled early. The states build on
    // each other, so moving a step changes the pictures after it.
    TEST_F(ExportSnapshotTest, ExportCardsInBothSchemesAndLanguages)
    {
        const struct {
            AppAppearance appearance;
            AppLanguage language;
            const char* name;
        } variants[] = {
            { AppAppearance::dark, AppLanguage::chinese, "dark-zh" },
            { AppAppearance::dark, AppLanguage::english, "dark-en" },
            { AppAppearance::light, AppLanguage::chinese, "light-zh" },
            { AppAppearance::light, AppLanguage::english, "light-en" },
        };
        for (const auto& variant : variants) {
            SCOPED_TRACE(variant.name);
            const QString suffix = QStringLiteral("-") + variant.name;
            makeWindowModel(variant.appearance, variant.language);
            const std::string folder = makePhotoFolder("Shoot 2024-05 Lakeside", 8);
            platform->chosenFolder = makeFolder("Exports", {});
            MainWindow& shown = showWindow();
            open(folder);
            runtime->advance(1s); // the pixel counts
            runtime->settle();
            // The panel is opened for the selected photos, so the selection has to exist first.
            model->handlePhotoClick(model->photos()[1].id, false);
            model->handlePhotoClick(model->photos()[2].id, true);

            model->openExportPanel(ExportScope::selected);
            // Runs the event loop in real time so that pending layout, painting and timers are
            // done before the picture is taken. The same goes for the later waits.
            QTest::qWait(250);
            ASSERT_NE(qobject_cast<ExportPanel*>(layer(ContentView::exportPanel)), nullptr);
            save(&shown, QStringLiteral("panel") + suffix);
            model->setExportFormat(ExportFormat::png);
            QTest::qWait(50);
            save(&shown, QStringLiteral("panel-png") + suffix);
            model->setExportFormat(ExportFormat::jpeg);

            // Three of eight done in six seconds, then an end with one failure.
            engine.exportBody = [](const std::vector<ExportRequest>& requests, ExportControl&,
                                    const ModelServices::ExportProgress& progress) {
                progress(3, static_cast<int>(requests.size()));
                ExportReport report;
                report.processed = 8;
                report.successes = 7;
                report.totalBytes = 23'456'789;
                report.failures.push_back(ExportFailure {
                    requests[4].source, L10n::format("无法读取图片：%@", { "p05.jpg" }) });
                return report;
            };
            // The queues must be empty before the export begins, or the single runNextBackground()
            // below could pick up preview work instead of the engine's job.
            runtime->settle(); // the preview's frames
            model->beginExport(ExportScope::all);
            // Three photos in 6 seconds are 2 seconds each, so the five left make about 10 seconds
            // remaining in the picture.
            runtime->advance(6s);
            ASSERT_TRUE(runtime->runNextBackground());
            ASSERT_TRUE(runtime->runNextMain()); // the report of three, not yet the end
            auto* hud = qobject_cast<ExportProgressHUD*>(layer(ContentView::exportProgress));
            ASSERT_NE(hud, nullptr);
            // The delivered report reaches the card only with its next tick, so the picture waits
            // for the shown count.
            ASSERT_TRUE(QTest::qWaitFor([&] { return hud->displayedDone() == 3; }));
            QTest::qWait(200);
            save(&shown, QStringLiteral("running") + suffix);
            model->pauseExport();
            QTest::qWait(50);
            save(&shown, QStringLiteral("paused") + suffix);
            model->requestCancelExport();
            QTest::qWait(250);
            ASSERT_NE(
                qobject_cast<ExportCancelConfirmOverlay*>(layer(ContentView::exportCancelConfirm)),
                nullptr);
            save(&shown, QStringLiteral("confirm") + suffix);
            // The engine's function has already returned, and its end still waits on the main
            // queue. That keeps the card in its cancelling state for the picture until settle()
            // delivers the end.
            model->confirmCancelExport();
            QTest::qWait(250);
            save(&shown, QStringLiteral("cancelling") + suffix);
            runtime->settle();
            QTest::qWait(50);
            ASSERT_TRUE(hud->isFinished());
            save(&shown, QStringLiteral("finished") + suffix);

            // An export cancelled after two photos.
            model->closeExportSummary();
            engine.exportBody = [](const std::vector<ExportRequest>&, ExportControl& control,
                                    const ModelServices::ExportProgress&) {
                ExportReport report;
                report.processed = 2;
                report.successes = 2;
                report.totalBytes = 4'200'000;
                // The cancel is confirmed below before settle() lets this function run, so the
                // flag is already set here and the end counts as cancelled with 2 of 8 photos
                // done.
                report.cancelled = control.isCancelled();
                return report;
            };
            model->beginExport(ExportScope::all);
            model->requestCancelExport();
            model->confirmCancelExport();
            runtime->settle();
            QTest::qWait(250);
            ASSERT_EQ(model->exportPhase(), ExportPhase::cancelled);
            save(&shown, QStringLiteral("cancelled") + suffix);
            // The window goes at the end of each pass, so the next variant sets up its model and
            // language with no earlier window still showing.
            window.reset();
        }
    }

} // namespace
} // namespace norvane::windowtest
