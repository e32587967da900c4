// The culling road end to end: the real window over a real model (Qt runtime, the stores at
// their default places in a temporary home, the shared image loader) on a folder of real JPEGs,
// driven with keys and clicks through the window as a user would, checked on the files on disk.

#include "WindowTestSupport.h"

#include "Norvane/controls/FilterChip.h"
#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/platform/QtPlatformServices.h"
#include "Norvane/window/CullingPage.h"
#include "Norvane/window/PhotoGrid.h"

#include "Fixtures.h"
#include "TempDir.h"
#include "platform/Files.h"
#include "platform/UserDefaults.h"
#include "store/AppIdentity.h"

#include <nlohmann/json.hpp>

#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace norvane {
namespace {

    class CullingEndToEnd : public ::testing::Test {
    protected:
        CullingEndToEnd()
        {
            // The interface language and appearance are read from the standard settings.
            UserDefaults::standard().remove(settingskeys::language);
            UserDefaults::standard().remove(settingskeys::appearance);
            for (int i = 1; i <= 8; ++i) {
                test::JpegOptions options;
                options.width = 120 + 20 * i;
                options.height = i % 3 == 0 ? 200 : 90;
                test::makeJpeg(
                    home.file("shoot/IMG_" + std::to_string(1000 + i) + ".jpg"), options);
            }
        }

        ~CullingEndToEnd() override
        {
            window.reset();
            model.reset();
            Appearance::apply(AppAppearance::dark);
        }

        /// The statuses catalog.json holds, by file name.
        std::map<std::string, std::string> storedStatuses()
        {
            model->flushPendingSave(); // the saving thread writes in the background
            std::map<std::string, std::string> statuses;
            const std::optional<std::string> path = AppIdentity::supportFilePath("catalog.json");
            if (!path || !files::exists(*path))
                return statuses;
            const nlohmann::json catalog = nlohmann::json::parse(files::readFile(*path));
            for (const auto& [id, edit] : catalog.at("edits").items())
                statuses[files::lastPathComponent(id)] = edit.value("status", "undecided");
            return statuses;
        }

        void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
        {
            QTest::keyClick(window->windowHandle(), key, modifiers);
        }

        void clickTile(std::size_t index, Qt::KeyboardModifiers modifiers = {})
        {
            PhotoGrid& grid = *page->photoGrid();
            const QPoint local = PhotoCell::tileRect(grid.viewportFrame(index)).center().toPoint();
            QTest::mouseClick(window->windowHandle(), Qt::LeftButton, modifiers,
                grid.viewport()->mapTo(window.get(), local));
        }

        std::string currentName() const
        {
            const std::optional<PhotoItem> photo = model->selectedPhoto();
            return photo ? photo->name : std::string();
        }

        test::TempDir home;
        windowtest::ScopedHomes homes { home.path() };
        UserDefaults defaults { home.file("config/settings.json") };
        std::unique_ptr<AppModel> model;
        std::unique_ptr<MainWindow> window;
        CullingPage* page = nullptr;
    };

    TEST_F(CullingEndToEnd, MarksMovesUndoesAndFiltersThroughTheWindow)
    {
        const std::string folder = files::standardizedPath(home.path() + "/shoot");
        AppEnvironment environment;
        environment.runtime = QtModelRuntime::create();
        environment.platform = std::make_shared<QtPlatformServices>(defaults);
        environment.defaults = &defaults;
        environment.arguments = { "/usr/bin/norvane", "--folder", folder };
        model = std::make_unique<AppModel>(std::move(environment));
        window = std::make_unique<MainWindow>(
            model.get(), std::make_shared<windowtest::FakeAlertPresenter>());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));

        // The folder named on the command line opens on the culling page, first photo current.
        QTRY_VERIFY_WITH_TIMEOUT(model->photos().size() == 8 && !model->isScanningFolder(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(
            window->contentView()->currentPage(), ContentView::Page::culling, 5000);
        page = qobject_cast<CullingPage*>(window->contentView()->pageWidget());
        ASSERT_NE(page, nullptr);
        QTRY_COMPARE_WITH_TIMEOUT(page->content(), CullingPage::Content::grid, 5000);
        PhotoGrid& grid = *page->photoGrid();
        ASSERT_EQ(grid.photos().size(), 8u);
        EXPECT_EQ(currentName(), "IMG_1001.jpg");
        EXPECT_TRUE(grid.cell(0).isPrimary);
        // The thumbnails come from the real loader, decoded off the main thread.
        QTRY_VERIFY_WITH_TIMEOUT(grid.thumbnails().hasImage(grid.photos()[0].id), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(grid.thumbnails().hasImage(grid.photos()[7].id), 10000);
        EXPECT_EQ(grid.cell(2).imageSize, QSize(180, 200)); // portrait, as decoded

        // 1 marks the current photo picked, and the catalog on disk says so at once.
        key(Qt::Key_1);
        EXPECT_EQ(storedStatuses(),
            (std::map<std::string, std::string> { { "IMG_1001.jpg", "picked" } }));
        EXPECT_EQ(grid.cell(0).status, PhotoStatus::picked);

        // → moves to the next photo.
        key(Qt::Key_Right);
        EXPECT_EQ(currentName(), "IMG_1002.jpg");
        EXPECT_TRUE(grid.cell(1).isPrimary);

        // 3 rejects it; Ctrl+Z takes that back, on disk too.
        key(Qt::Key_3);
        EXPECT_EQ(storedStatuses(),
            (std::map<std::string, std::string> {
                { "IMG_1001.jpg", "picked" }, { "IMG_1002.jpg", "rejected" } }));
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(storedStatuses(),
            (std::map<std::string, std::string> { { "IMG_1001.jpg", "picked" } }));
        EXPECT_EQ(grid.cell(1).status, PhotoStatus::undecided);

        // Ctrl+A, then 2: every photo undecided, so the catalog holds no edit at all.
        key(Qt::Key_A, Qt::ControlModifier);
        EXPECT_EQ(model->selectedCount(), 8);
        key(Qt::Key_2);
        EXPECT_TRUE(storedStatuses().empty());

        // Reject two photos with the mouse and the keys, then show the Rejected filter.
        clickTile(3);
        key(Qt::Key_3);
        clickTile(6);
        key(Qt::Key_X);
        EXPECT_EQ(storedStatuses(),
            (std::map<std::string, std::string> {
                { "IMG_1004.jpg", "rejected" }, { "IMG_1007.jpg", "rejected" } }));
        FilterChip* rejected = page->filterChip(PhotoFilter::rejected);
        ASSERT_NE(rejected, nullptr);
        EXPECT_EQ(rejected->count(), 2);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
            rejected->mapTo(window.get(), rejected->rect().center()));
        EXPECT_EQ(model->filter(), PhotoFilter::rejected);
        QTRY_COMPARE_WITH_TIMEOUT(grid.photos().size(), 2u, 2000);
        EXPECT_EQ(grid.photos()[0].name, "IMG_1004.jpg");
        EXPECT_EQ(grid.photos()[1].name, "IMG_1007.jpg");
        for (std::size_t i = 0; i < grid.photos().size(); ++i)
            EXPECT_EQ(grid.cell(i).status, PhotoStatus::rejected);
        EXPECT_TRUE(grid.isVisible());
    }

} // namespace
} // namespace norvane
