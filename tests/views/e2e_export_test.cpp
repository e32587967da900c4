// Exporting end to end: the real window over a real model (Qt runtime, the real export engine)
// on a generated folder. Photos are picked with the keys, the export is set up in the panel and
// started with its button, the folder chooser answers a temporary folder, and the files written
// are checked. Closing the window in the middle of an export cancels it cleanly.

#include "WindowTestSupport.h"

#include "Norvane/controls/ColoredTopBarButton.h"
#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/panels/ExportPanel.h"
#include "Norvane/panels/ExportProgressHUD.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/TopBar.h"
#include "Norvane/window/WrappingLabel.h"

#include "Fixtures.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"
#include "loader/PhotoImageLoader.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"

#include <QMenu>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>

namespace norvane {
namespace {

    // Drives exports through a real window and model over six generated JPEGs, with only the
    // platform services and the alerts faked. The fixture prepares the folders and the folder
    // chooser's answer, and start() must succeed before a test touches `model` or `window`. One
    // test goes through the panel and reads the written files back; the other wraps the export
    // service to hold a worker still while the window is closed. The work runs on other threads,
    // so the tests wait on conditions, each for at most this long, and go on as soon as the
    // condition holds.
    constexpr int waitMs = 30000;

    class ExportEndToEnd : public ::testing::Test {
    protected:
        ExportEndToEnd()
        {
            UserDefaults& settings = UserDefaults::standard();
            // The interface language is read from the standard store, not from `defaults`; a
            // language left there would break the comparisons with Chinese texts below.
            for (const char* key :
                { settingskeys::language, settingskeys::appearance, settingskeys::lastFolder,
                    settingskeys::recentFolders, settingskeys::extraPhotos,
                    settingskeys::exportFormat, settingskeys::exportTier })
                settings.remove(key);
            // Standardized because idOf() builds photo ids from this path, and they have to match
            // the model's ids exactly.
            folder = files::standardizedPath(home.path() + "/Shoot");
            exportFolder = files::standardizedPath(home.path() + "/Exports");
            files::createDirectories(exportFolder);
            files::createDirectories(folder);
            for (const std::string& name : test::photoFileNames(6)) {
                test::JpegOptions options;
                options.width = 120;
                options.height = 80;
                test::makeJpeg(folder + "/" + name, options);
            }
            platform->chosenFolder = exportFolder;
        }

        ~ExportEndToEnd() override
        {
            // The window points to the model, so it goes first. The two waits that follow let
            // background image work finish before the members, the temporary folder among them,
            // are destroyed.
            window.reset();
            model.reset();
            PhotoImageLoader::shared().waitUntilAllFinished();
            QThreadPool::globalInstance()->waitForDone();
            UserDefaults::standard().remove(settingskeys::recentFolders);
            UserDefaults::standard().remove(settingskeys::lastFolder);
        }

        // Opens `folder` through the command line arguments and returns once the scan has ended
        // with all six photos; either condition alone could hold too early. A failed ASSERT only
        // leaves this function, so callers wrap it in ASSERT_NO_FATAL_FAILURE.
        void start(ModelServices services = ModelServices::standard())
        {
            AppEnvironment environment;
            environment.runtime = QtModelRuntime::create();
            environment.platform = platform;
            environment.defaults = &defaults;
            environment.arguments = { "/usr/bin/norvane", "--folder", folder };
            environment.services = std::move(services);
            model = std::make_unique<AppModel>(std::move(environment));
            window = std::make_unique<MainWindow>(model.get(), alerts);
            window->show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return !model->isScanningFolder() && model->photos().size() == 6; }, waitMs));
        }

        // Returns the overlay at level `z`, or null. Deferred deletions are sent first, so that an
        // overlay that was just closed is not still found.
        QWidget* layer(int z) const
        {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
            return window->contentView()->overlays()->overlay(z);
        }

        std::string idOf(const std::string& name) const { return folder + "/" + name; }

        /// The entries of the export folder, hidden ones included.
        std::set<std::string> exported() const
        {
            // A leftover temporary file would show up here and fail the comparison with the
            // expected names. The set makes the directory's own order irrelevant.
            std::set<std::string> names;
            for (const auto& entry : std::filesystem::directory_iterator(exportFolder))
                names.insert(entry.path().filename().string());
            return names;
        }

        // Declared first because `homes` and `defaults` are built from its path; it is also
        // destroyed last, after `homes` has put the environment back.
        test::TempDir home;
        windowtest::ScopedHomes homes { home.path() };
        UserDefaults defaults { home.file("config/settings.json") };
        std::string folder;
        std::string exportFolder;
        std::shared_ptr<windowtest::FakeAlertPresenter> alerts
            = std::make_shared<windowtest::FakeAlertPresenter>();
        std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>();
        std::unique_ptr<AppModel> model;
        std::unique_ptr<MainWindow> window;
    };

    TEST_F(ExportEndToEnd, PickedPhotosExportedThroughThePanel)
    {
        ASSERT_NO_FATAL_FAILURE(start());
        for (const char* name : { "p02.jpg", "p05.jpg" }) {
            // The click makes the photo current, and the key then marks it as picked.
            model->handlePhotoClick(idOf(name), false);
            QTest::keyClick(window->windowHandle(), Qt::Key_1);
        }
        ASSERT_EQ(model->count(PhotoFilter::picked), 2);

        // The top bar's button opens the panel; choose the picked photos, PNG, and export.
        uitest::click(window->contentView()->topBar()->exportButton());
        auto* panel = qobject_cast<ExportPanel*>(layer(ContentView::exportPanel));
        ASSERT_NE(panel, nullptr);
        uitest::click(panel->scopeButtonFor(ExportScope::picked));
        // Picks the format by its position in the menu, the second entry; the names and formats of
        // the written files confirm below that it was PNG.
        panel->formatButton()->menu()->actions()[1]->trigger();
        EXPECT_EQ(panel->exportButton()->title(), "导出 2 张");
        uitest::click(panel->exportButton());
        // The fake chooser answers at once, so the export is already running when the click
        // returns.
        ASSERT_EQ(platform->chooserCalls.size(), 1u);
        ASSERT_TRUE(model->isExporting());

        ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isExporting(); }, waitMs));
        auto* hud = qobject_cast<ExportProgressHUD*>(layer(ContentView::exportProgress));
        ASSERT_NE(hud, nullptr);
        EXPECT_EQ(hud->title(), "导出完成");
        EXPECT_EQ(hud->countsLabel()->text(), "成功 2 张");
        EXPECT_TRUE(hud->summaryLabel()->text().startsWith("Exports · "));
        uitest::click(hud->confirmButton());
        // Confirming must remove the progress overlay, not just hide it.
        EXPECT_EQ(layer(ContentView::exportProgress), nullptr);

        EXPECT_EQ(exported(), (std::set<std::string> { "p02.png", "p05.png" }));
        for (const std::string& name : exported()) {
            SCOPED_TRACE(name);
            // Decodes each file again, so a wrong extension or a resized picture is caught: the
            // sources were 120 by 80 and must stay so.
            auto source = ImageSource::open(exportFolder + "/" + name);
            ASSERT_TRUE(source);
            EXPECT_EQ(source->format(), ImageFormat::png);
            const Image image = source->decode();
            EXPECT_EQ(image.width(), 120);
            EXPECT_EQ(image.height(), 80);
        }
        EXPECT_TRUE(alerts->shown.empty());
    }

    TEST_F(ExportEndToEnd, ClosingTheWindowCancelsCleanly)
    {
        // One worker, held after its first photo until the window has been asked to close.
        std::mutex mutex;
        std::condition_variable released;
        bool closeRequested = false;
        ModelServices services = ModelServices::standard();
        // The test needs a single worker. With more, another photo could finish while the first is
        // held, and the final count would not be 1.
        services.processorCount = [] { return 2; };
        // Copied out before the member is replaced; calling services.exportPhotos from inside the
        // wrapper would call the wrapper itself.
        auto realExport = services.exportPhotos;
        services.exportPhotos = [&, realExport](const std::vector<ExportRequest>& requests,
                                    ExportFormat format, ExportQualityTier tier, int workers,
                                    ExportControl& control,
                                    const ModelServices::ExportProgress& progress) {
            return realExport(requests, format, tier, workers, control, [&](int done, int total) {
                // Reports before blocking. The other way round, exportDone() would stay at 0 and
                // the wait for the first photo would time out.
                progress(done, total);
                std::unique_lock lock(mutex);
                // Once the flag is set, this returns immediately, so later progress calls are not
                // held.
                released.wait(lock, [&] { return closeRequested; });
            });
        };
        ASSERT_NO_FATAL_FAILURE(start(std::move(services)));

        model->beginExport(ExportScope::all);
        ASSERT_TRUE(model->isExporting());
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->exportDone() >= 1; }, waitMs));

        // The first close only asks the export to cancel. The worker is still held here, so the
        // window has to stay visible.
        window->close();
        EXPECT_TRUE(window->isVisible()) << "the window waits for the export to stop";
        EXPECT_TRUE(model->isExportCancelling());
        {
            // Setting the flag under the mutex keeps the worker from missing the wake-up between
            // its check and its sleep. It is released only after the cancel request, so it finds
            // that request before starting a second photo.
            std::lock_guard lock(mutex);
            closeRequested = true;
        }
        released.notify_all();
        // Nobody closes the window again; it has to go away by itself once the export has stopped.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->isVisible(); }, waitMs));
        EXPECT_EQ(model->exportPhase(), ExportPhase::cancelled);
        // One of six: the photo finished before the close counts, and no other was started.
        EXPECT_EQ(model->exportDone(), 1);
        EXPECT_EQ(exported(), (std::set<std::string> { "p01.jpg" }))
            << "the finished photo is kept and nothing half-written is left";
    }

} // namespace
} // namespace norvane
