/*
 * Tests the settings panel first alone in a bare window and then inside the main window. Alone,
 * each click is checked twice, in the model or the stored defaults and in what the panel then
 * shows. The thumbnail cache is replaced by a fake whose jobs wait in a queue, which lets a test
 * decide when background work happens and look at the panel in between. In the main window the
 * tests cover what the panel shares with its surroundings: the rebuild after a language change,
 * the photo keys and which overlay Escape closes.
 */
#include "LightboxTestSupport.h"
#include "WindowTestSupport.h"

#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/panels/SettingsPanel.h"
#include "Norvane/window/OverlayHost.h"

#include <QScrollArea>

namespace norvane {
namespace {

    /// A cache of a given size whose jobs wait until the test runs them, as a worker would.
    struct FakeCache {
        int64_t bytes = 0;
        // Records the order of the calls, which shows whether a count was made before or after a
        // clear.
        std::vector<std::string> calls;
        std::vector<std::function<void()>> jobs;

        // The three functions capture this, so the fake has to outlive the panel that holds them.
        ThumbnailCacheAccess access()
        {
            ThumbnailCacheAccess access;
            access.byteCount = [this] {
                calls.push_back("count");
                return bytes;
            };
            // Emptying sets the size to zero, so a count made afterwards can be told from an
            // earlier one.
            access.clear = [this] {
                calls.push_back("clear");
                bytes = 0;
            };
            access.runInBackground = [this](std::function<void()> job) { jobs.push_back(job); };
            return access;
        }
        void runJobs()
        {
            // The queue is taken out first because a job may add another one, which would disturb
            // a loop over the same vector. Such a job waits for the next call.
            auto pending = std::move(jobs);
            // A moved-from vector is only promised to be in some valid state, so it is emptied
            // explicitly.
            jobs.clear();
            for (auto& job : pending)
                job();
            // Results return to the panel through the event loop and would otherwise not be
            // visible to the next check.
            QCoreApplication::processEvents();
        }
    };

    class SettingsPanelTest : public viewtest::ViewModelTest {
    protected:
        // Can be called several times in one test. The model is made once and keeps its values,
        // while the window is replaced, which deletes the previous panel and makes references to
        // it invalid. The panel flag is set each time because an earlier round may have closed the
        // panel.
        SettingsPanel& showPanel()
        {
            if (!model)
                makeModel();
            model->setShowSettings(true);
            root = viewtest::shownWindow(QSize(1120, 720));
            panel = new SettingsPanel(model.get(), cache.access(), root.get());
            panel->show();
            QCoreApplication::processEvents();
            return *panel;
        }

        static std::vector<QString> titles(const std::vector<SettingsChoiceButton*>& buttons)
        {
            std::vector<QString> result;
            for (auto* button : buttons)
                result.push_back(button->title());
            return result;
        }
        // Gives -1 when nothing is selected. Two selected buttons are reported as a failure here,
        // so comparing the result with one index also proves that the choice is the only one.
        static int selectedIndex(const std::vector<SettingsChoiceButton*>& buttons)
        {
            int found = -1;
            for (std::size_t i = 0; i < buttons.size(); ++i) {
                if (buttons[i]->isSelected()) {
                    EXPECT_EQ(found, -1) << "two choices selected";
                    found = static_cast<int>(i);
                }
            }
            return found;
        }

        // Declared before root, so it is destroyed after the window and the panel that still refer
        // to it.
        FakeCache cache;
        std::unique_ptr<QWidget> root;
        SettingsPanel* panel = nullptr;
    };

    TEST_F(SettingsPanelTest, EachRowSelectsExactlyTheModelsValueAndAClickAssignsIt)
    {
        SettingsPanel& card = showPanel();
        EXPECT_EQ(card.cardGeometry().size(), QSize(620, 650));
        // Defaults: dark, Chinese, JPG, ultra (tiers smallest first).
        EXPECT_EQ(selectedIndex(card.appearanceButtons()), 2);
        EXPECT_EQ(selectedIndex(card.languageButtons()), 0);
        EXPECT_EQ(selectedIndex(card.formatButtons()), 0);
        EXPECT_EQ(selectedIndex(card.tierButtons()), 2);
        EXPECT_TRUE(card.launchSwitch()->isChecked());

        struct Case {
            const char* row;
            // A pointer to the getter, so the buttons are fetched from the panel afresh for the
            // click and again for the check.
            const std::vector<SettingsChoiceButton*>& (SettingsPanel::*buttons)() const;
            int index;
            std::function<bool()> modelHasIt;
        };
        const std::vector<Case> cases {
            { "appearance light", &SettingsPanel::appearanceButtons, 1,
                [&] { return model->appearance() == AppAppearance::light; } },
            { "appearance system", &SettingsPanel::appearanceButtons, 0,
                [&] { return model->appearance() == AppAppearance::system; } },
            { "format png", &SettingsPanel::formatButtons, 1,
                [&] { return model->exportFormat() == ExportFormat::png; } },
            { "tier compressed", &SettingsPanel::tierButtons, 0,
                [&] { return model->exportTier() == ExportQualityTier::compressed; } },
            { "tier original", &SettingsPanel::tierButtons, 3,
                [&] { return model->exportTier() == ExportQualityTier::original; } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.row);
            (card.*c.buttons)()[c.index]->click();
            // Both directions are checked: the click has to reach the model, and the selection has
            // to move to the clicked button.
            EXPECT_TRUE(c.modelHasIt());
            EXPECT_EQ(selectedIndex((card.*c.buttons)()), c.index);
        }
        // Only one case touches the format, so "png" is still the value stored when the loop is
        // over.
        EXPECT_EQ(defaults->string(settingskeys::exportFormat), "png");

        // A value changed elsewhere (the export panel) is the one selected here.
        model->setExportTier(ExportQualityTier::standard);
        EXPECT_EQ(selectedIndex(card.tierButtons()), 1);
        // The switch was on at the start, so one click turns it off in the model and in the panel.
        card.launchSwitch()->click();
        EXPECT_FALSE(model->reopenLastFolderOnLaunch());
        EXPECT_FALSE(card.launchSwitch()->isChecked());
    }

    TEST_F(SettingsPanelTest, EnglishTranslatesAppearanceAndTiersButNotLanguagesOrFormats)
    {
        // Has to come before the panel is built for its titles to be English.
        useLanguage(AppLanguage::english);
        SettingsPanel& card = showPanel();
        EXPECT_EQ(
            titles(card.appearanceButtons()), (std::vector<QString> { "System", "Light", "Dark" }));
        // Each language is named in itself, so a user who cannot read the current one still finds
        // their own.
        EXPECT_EQ(titles(card.languageButtons()), (std::vector<QString> { "中文", "English" }));
        EXPECT_EQ(titles(card.formatButtons()), (std::vector<QString> { "JPG", "PNG" }));
        EXPECT_EQ(titles(card.tierButtons()),
            (std::vector<QString> { "Compressed", "Standard", "Ultra", "Original" }));
        EXPECT_EQ(card.clearCacheButton()->title(), "Clear thumbnail cache");
        EXPECT_EQ(selectedIndex(card.languageButtons()), 1);
    }

    TEST_F(SettingsPanelTest, CacheIsCountedOffTheMainThreadAndClearingRecountsThenToasts)
    {
        // Given a size before the panel opens, so a count that has not run yet (0) differs from
        // one that has (5,000,000).
        cache.bytes = 5'000'000;
        SettingsPanel& card = showPanel();
        // Nothing is counted on the main thread: the job waits for a worker.
        EXPECT_EQ(card.cacheBytes(), 0);
        EXPECT_TRUE(cache.calls.empty());
        cache.runJobs();
        EXPECT_EQ(card.cacheBytes(), 5'000'000);
        EXPECT_EQ(card.cacheText(), QString::fromStdString(L10n::byteCount(5'000'000)));

        // The click only queues the work, so there must be no toast until the cache has really
        // been emptied.
        card.clearCacheButton()->click();
        EXPECT_FALSE(model->toastMessage().has_value());
        cache.runJobs();
        // The first count belongs to opening the panel. The clear and its recount both run in the
        // second batch, in that order; a recount before the clear would show the old size.
        EXPECT_EQ(cache.calls, (std::vector<std::string> { "count", "clear", "count" }));
        EXPECT_EQ(card.cacheBytes(), 0);
        EXPECT_EQ(model->toastMessage(), std::optional<std::string>("已清除缩略图缓存"));
    }

    TEST_F(SettingsPanelTest, AMeasurementOvertakenByAClearIsDropped)
    {
        cache.bytes = 900;
        SettingsPanel& card = showPanel();
        // Now two jobs wait: the count from opening the panel at index 0 and the clear with its
        // recount at index 1.
        card.clearCacheButton()->click();
        // The first (show) measurement still reads 900, but the clear's count is newer.
        auto jobs = std::move(cache.jobs);
        cache.jobs.clear();
        jobs[0]();
        jobs[1]();
        QCoreApplication::processEvents();
        EXPECT_EQ(card.cacheBytes(), 0);
    }

    TEST_F(SettingsPanelTest, ResetLayoutWritesTheThreeDefaultsAndToasts)
    {
        SettingsPanel& card = showPanel();
        // Moves one value away from its default, so the reset has something to undo.
        defaults->set(settingskeys::editorLibraryFraction, 0.5);
        // The counter is compared with its value before the click, since only the increase by one
        // matters and not where it starts.
        const int64_t version = model->layoutResetVersion();
        card.resetLayoutButton()->click();
        EXPECT_EQ(defaults->real(settingskeys::editorLibraryFraction), 0.35);
        EXPECT_EQ(defaults->real(settingskeys::editorBottomPanelHeight), 370.0);
        EXPECT_EQ(defaults->real(settingskeys::editorControlsFraction), 0.6667);
        EXPECT_EQ(model->layoutResetVersion(), version + 1);
        EXPECT_EQ(model->toastMessage(), std::optional<std::string>("已恢复默认面板布局"));
    }

    // Each way of closing is tried on a newly opened panel. Return is among those that keep it
    // open, because the settings take effect at once and there is nothing to confirm.
    TEST_F(SettingsPanelTest, EscapeCloseButtonAndBackdropCloseButTheCardDoesNot)
    {
        struct Case {
            const char* input;
            std::function<void(SettingsPanel&)> send;
            bool shownAfter;
        };
        const std::vector<Case> cases {
            { "card body",
                [](SettingsPanel& c) {
                    viewtest::click(
                        c.card(), QPoint(c.card()->width() / 2, c.card()->height() - 8));
                },
                true },
            { "Return", [](SettingsPanel& c) { QTest::keyClick(&c, Qt::Key_Return); }, true },
            { "Escape", [](SettingsPanel& c) { QTest::keyClick(&c, Qt::Key_Escape); }, false },
            { "backdrop", [](SettingsPanel& c) { viewtest::click(&c, QPoint(5, 5)); }, false },
            { "close button", [](SettingsPanel& c) { viewtest::click(c.closeButton()); }, false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.input);
            SettingsPanel& card = showPanel();
            c.send(card);
            QCoreApplication::processEvents();
            EXPECT_EQ(model->showSettings(), c.shownAfter);
        }
    }

    TEST_F(SettingsPanelTest, VersionComesFromTheApplicationWithAFallback)
    {
        // The version belongs to the whole process, so it is put back at the end for the tests
        // that follow. The checks use EXPECT, which does not leave the test early and skip that.
        const QString saved = QCoreApplication::applicationVersion();
        for (const auto& [set, shown] : std::vector<std::pair<QString, QString>> {
                 { "", "版本 0.2.14" }, { "1.4.2", "版本 1.4.2" } }) {
            QCoreApplication::setApplicationVersion(set);
            // A new panel is built in each round, after the version is set. An empty version gives
            // the built-in 0.2.14, and a set one is shown as it is.
            EXPECT_EQ(showPanel().versionText(), shown);
        }
        QCoreApplication::setApplicationVersion(saved);
    }

    class SettingsWindowTest : public windowtest::WindowTest { };

    TEST_F(SettingsWindowTest, LanguageSwitchRebuildsTheWindowWithThePanelStillOpen)
    {
        MainWindow& shown = showWindow();
        model->setShowSettings(true);
        settleEvents();
        auto* panel = qobject_cast<SettingsPanel*>(
            shown.contentView()->overlays()->overlay(ContentView::settingsPanel));
        ASSERT_NE(panel, nullptr);
        // Kept only to compare addresses. The switch replaces the content view, so neither this
        // pointer nor panel may be used to reach into the old view afterwards.
        ContentView* before = shown.contentView();
        panel->languageButtons()[1]->click();
        settleEvents();
        EXPECT_EQ(model->language(), AppLanguage::english);
        EXPECT_NE(shown.contentView(), before);
        // Fetched again from the new view. The open state lives in the model, which is why the
        // panel comes back after the rebuild.
        auto* rebuilt = qobject_cast<SettingsPanel*>(
            shown.contentView()->overlays()->overlay(ContentView::settingsPanel));
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->appearanceButtons()[0]->title(), "System");

        // Appearance recolours at once, without a rebuild.
        ContentView* english = shown.contentView();
        rebuilt->appearanceButtons()[1]->click();
        // Checked before settleEvents(), so the scheme has to change within the click itself.
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::light);
        settleEvents();
        // After the events have run as well, the same view is still in place.
        EXPECT_EQ(shown.contentView(), english);
    }

    // Unlike a card with a text field, these two overlays leave the photo keys to the window. The
    // test marks one photo with only the app info up, then adds the settings on top and moves on
    // to the next photo.
    TEST_F(SettingsWindowTest, PhotoKeysStillActWhileSettingsOrAboutAreShown)
    {
        makeWindowModel();
        open(makeFolder("Shoot", test::photoFileNames(3)));
        model->handlePhotoClick(idOf("p01.jpg"), false);
        MainWindow& shown = showWindow();
        shown.contentView()->setShowAppInfo(true);
        settleEvents();
        key(&shown, '1');
        EXPECT_EQ(model->edit(idOf("p01.jpg")).status, PhotoStatus::picked);
        model->setShowSettings(true);
        settleEvents();
        // The arrow selects p02, so the following 3 must reject that photo and leave p01 picked.
        key(&shown, Qt::Key_Right);
        key(&shown, '3');
        EXPECT_EQ(model->edit(idOf("p02.jpg")).status, PhotoStatus::rejected);
        // Escape belongs to the settings card, the topmost.
        key(&shown, Qt::Key_Escape);
        EXPECT_FALSE(model->showSettings());
        // One Escape closes one layer, so the app info underneath stays until it is closed itself.
        EXPECT_TRUE(shown.contentView()->showAppInfo());
    }

} // namespace
} // namespace norvane
