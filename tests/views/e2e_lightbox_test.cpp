// The whole road through the real window, model and stores, on generated photos in a temporary
// home: reopening a folder from the lightbox, measuring it, brightening its dark photos through
// the card, and taking photos out of the library or off the disk through the delete card.

#include "LightboxTestSupport.h"
#include "WindowTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/window/AutoBrightenConfirmOverlay.h"
#include "Norvane/window/CardActionButton.h"
#include "Norvane/window/DeleteOptionsOverlay.h"
#include "Norvane/window/LightboxView.h"
#include "Norvane/window/RecentFolderCard.h"

#include "Fixtures.h"
#include "TempDir.h"
#include "platform/Files.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace norvane {
namespace {

    // Upper bound in milliseconds for each wait; a wait ends as soon as its condition holds, so
    // only a failing run spends the full time.
    constexpr int waitMs = 30000;

    // Builds the whole world before the test body runs: settings first, then the photos, the
    // recent-folder entry, the model and last the window, since each step reads what the earlier
    // ones left.
    class LightboxEndToEnd : public ::testing::Test {
    protected:
        LightboxEndToEnd()
        {
            // These settings are shared by the whole process, so leftovers from another test would
            // leak in. With no language stored, the card texts come out in Chinese, which the test
            // compares literally.
            UserDefaults& settings = UserDefaults::standard();
            for (const char* key : { settingskeys::language, settingskeys::lastFolder,
                     settingskeys::recentFolders, settingskeys::extraPhotos })
                settings.remove(key);
            // Keeps startup on the lightbox, where the test begins, instead of going straight back
            // into a folder.
            settings.set(settingskeys::reopenLastFolder, false);

            // The test uses paths built from this folder as photo ids and as catalog keys, so
            // their spelling must match the model's exactly.
            folder = files::standardizedPath(home.path() + "/Shoot");
            files::createDirectories(folder);
            for (const auto& [name, luminance] : photos)
                test::makeJpegWithLuminance(folder + "/" + name, luminance);
            // The count of 4 matches the photos written above. The entry must be stored before the
            // model is built so that the lightbox can list it.
            const std::string recent = RecentFolder::encodeList(
                { RecentFolder { folder, "Shoot", 4, Date::fromUnix(1.74e9) } });
            settings.set(
                settingskeys::recentFolders, UserDefaults::Bytes(recent.begin(), recent.end()));

            AppEnvironment env;
            env.runtime = QtModelRuntime::create();
            env.platform = std::make_shared<test::FakePlatform>();
            env.defaults = &settings;
            // The test reads this same file back through catalogPath(), so both sides must use the
            // one helper.
            env.stores.catalog = catalogPath();
            env.stores.presets = home.file("data/presets.json");
            env.stores.luminance = home.file("data/luminance.json");
            env.arguments = { "/usr/bin/norvane" };
            model = std::make_unique<AppModel>(std::move(env));
            window = std::make_unique<MainWindow>(model.get(), alerts);
            window->show();
            (void)QTest::qWaitForWindowExposed(window.get());
        }

        ~LightboxEndToEnd() override
        {
            // The window holds a bare pointer to the model, so it goes first. The recent list is
            // cleared only after both are gone.
            window.reset();
            model.reset();
            UserDefaults::standard().remove(settingskeys::recentFolders);
        }

        std::string catalogPath() const { return home.file("data/catalog.json"); }
        std::string path(const std::string& name) const { return folder + "/" + name; }

        void key(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
        {
            // Sent to the native window rather than to a widget, so the key takes Qt's usual route
            // through shortcuts and focus.
            QTest::keyClick(window->windowHandle(), key, modifiers);
            QCoreApplication::processEvents();
        }

        // Searches the window's whole widget tree and skips hidden cards. Null means none is
        // showing, which lets the waits use the result as a condition.
        template <typename Card> Card* shownCard()
        {
            for (Card* card : window->findChildren<Card*>()) {
                if (card->isVisible())
                    return card;
            }
            return nullptr;
        }

        /// Marks one photo rejected with its key and asks for the delete card with the Delete key.
        DeleteOptionsOverlay* rejectAndAskToDelete(const std::string& name)
        {
            // The click makes this photo current, so the keys that follow act on it alone.
            model->handlePhotoClick(path(name), false);
            key(Qt::Key_3);
            EXPECT_EQ(model->edit(path(name)).status, PhotoStatus::rejected);
            key(Qt::Key_Delete);
            // ASSERT macros need a void function, so a timeout is recorded here and comes back as
            // null; callers must assert on the result before using it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return shownCard<DeleteOptionsOverlay>(); }, waitMs));
            return shownCard<DeleteOptionsOverlay>();
        }

        // Two photos fall on each side of the dark limit: 0.1 and 0.3 are brightened, 0.7 and 0.8
        // are left as they are.
        const std::vector<std::pair<std::string, double>> photos { { "bright1.jpg", 0.8 },
            { "bright2.jpg", 0.7 }, { "dark1.jpg", 0.1 }, { "dark2.jpg", 0.3 } };
        // Declared ahead of the model and window, so the folder outlives both when members are
        // destroyed in reverse order.
        test::TempDir home;
        std::string folder;
        std::shared_ptr<windowtest::FakeAlertPresenter> alerts
            = std::make_shared<windowtest::FakeAlertPresenter>();
        std::unique_ptr<AppModel> model;
        std::unique_ptr<MainWindow> window;
    };

    TEST_F(LightboxEndToEnd, ReopenMeasureBrightenRemoveAndDelete)
    {
        // The lightbox lists the folder; one click reopens it.
        auto* lightbox = window->findChild<LightboxView*>();
        ASSERT_TRUE(lightbox && lightbox->isVisible());
        ASSERT_EQ(lightbox->folderCards().size(), 1u);
        viewtest::snapshot(window.get(), QStringLiteral("window-dark"));
        viewtest::click(lightbox->folderCards().front(), QPoint(40, 60));
        // Both conditions matter: the scanning flag alone could also be false before the scan has
        // begun.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model->isScanningFolder() && model->photos().size() == 4; }, waitMs));
        EXPECT_FALSE(model->isLightboxOpen());

        // Measure, then brighten through the card with Return twice.
        model->analyzeLuminance();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model->isAnalyzingLuminance() && model->luminance().size() == 4; },
            waitMs));
        key(Qt::Key_B, Qt::ControlModifier | Qt::ShiftModifier);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return shownCard<AutoBrightenConfirmOverlay>(); }, waitMs));
        AutoBrightenConfirmOverlay* brighten = shownCard<AutoBrightenConfirmOverlay>();
        EXPECT_EQ(brighten->brightenButton()->title(), "提亮 2 张");
        // The first Return applies the change but leaves the card open in its done phase; the
        // second closes it and sets the phase back to confirm.
        key(Qt::Key_Return);
        EXPECT_EQ(model->autoBrightenPhase(), AutoBrightenPhase::done);
        EXPECT_EQ(model->pendingAutoBrightenCount(), 2);
        key(Qt::Key_Escape); // the done phase ignores Escape
        EXPECT_TRUE(model->showAutoBrightenConfirm());
        key(Qt::Key_Return);
        EXPECT_FALSE(model->showAutoBrightenConfirm());
        EXPECT_EQ(model->autoBrightenPhase(), AutoBrightenPhase::confirm);

        // Read from disk with no wait, so the brightening must already be saved by the time the
        // card closes.
        const nlohmann::json catalog = nlohmann::json::parse(files::readFile(catalogPath()));
        const nlohmann::json& edits = catalog.at("edits");
        // Darker photos get more: luminance 0.1 gives exposure 1.0, while 0.3 gives 0.6.
        EXPECT_DOUBLE_EQ(edits.at(path("dark1.jpg")).at("exposure").get<double>(), 1.0);
        EXPECT_DOUBLE_EQ(edits.at(path("dark2.jpg")).at("exposure").get<double>(), 0.6);
        // An untouched photo has no entry at all, rather than one with zero exposure.
        EXPECT_FALSE(edits.contains(path("bright1.jpg")));
        EXPECT_FALSE(edits.contains(path("bright2.jpg")));

        // Remove a rejected photo from the list: the file stays, and Ctrl+Z brings it back.
        DeleteOptionsOverlay* remove = rejectAndAskToDelete("bright1.jpg");
        ASSERT_TRUE(remove);
        EXPECT_EQ(remove->titleText(), "删除废片");
        key(Qt::Key_Return); // never a choice by key
        EXPECT_TRUE(model->showDeleteOptions());
        viewtest::click(remove->removeButton());
        EXPECT_EQ(model->photos().size(), 3u);
        EXPECT_TRUE(files::exists(path("bright1.jpg")));
        // The card must be gone before Ctrl+Z, and before the next search for a delete card, which
        // could otherwise find this one.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !shownCard<DeleteOptionsOverlay>(); }, waitMs));
        key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(model->photos().size(), 4u);

        // Delete another from disk: only its file goes.
        DeleteOptionsOverlay* erase = rejectAndAskToDelete("bright2.jpg");
        ASSERT_TRUE(erase);
        viewtest::click(erase->deleteButton());
        EXPECT_FALSE(files::exists(path("bright2.jpg")));
        for (const char* kept : { "bright1.jpg", "dark1.jpg", "dark2.jpg" })
            EXPECT_TRUE(files::exists(path(kept))) << kept;
        // Undo had brought the list back to 4, so deleting one leaves 3. bright1.jpg was rejected
        // earlier too, yet its file must survive.
        EXPECT_EQ(model->photos().size(), 3u);
        EXPECT_TRUE(alerts->shown.empty());
    }

} // namespace
} // namespace norvane
