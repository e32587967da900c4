// The top bar, the status bar and the welcome view.

#include "WindowTestSupport.h"

#include "Norvane/controls/ColoredTopBarButton.h"
#include "Norvane/controls/ModeTopBarButton.h"
#include "Norvane/controls/SplitTopBarButton.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/controls/TopBarButton.h"
#include "Norvane/window/Spinner.h"
#include "Norvane/window/StatusBar.h"
#include "Norvane/window/TopBar.h"
#include "Norvane/window/WelcomeView.h"

namespace norvane::windowtest {
namespace {

    using test::photoFileNames;

    // Fixture for the bars, shown inside the content view or on their own. Many tests check twice
    // around runtime->settle(): before it, a scan or analysis is still pending and its busy state
    // can be seen; after it, the work is finished.
    class BarsTest : public WindowTest {
    protected:
        /// The enabled and shown state the widgets of the bar show now.
        TopBar::State shownState(const TopBar& bar)
        {
            // Rebuilds the state from the widgets alone, so it can be compared with what stateFor
            // derives from the model. The disabled fields are the negation of isEnabled.
            TopBar::State state;
            state.lightboxActive = bar.lightboxButton()->isActive();
            state.lightboxDisabled = !bar.lightboxButton()->isEnabled();
            state.darkroomActive = bar.darkroomButton()->isActive();
            state.darkroomDisabled = !bar.darkroomButton()->isEnabled();
            state.openFolderDisabled = !bar.openFolderButton()->isEnabled();
            // isVisibleTo asks whether the caption would show if the bar did, so the answer does
            // not depend on the window being on screen.
            state.captionShown = bar.folderCaption()->isVisibleTo(&bar);
            state.loadingShown = bar.loadingCaption()->isVisibleTo(&bar);
            state.progressShown = bar.progressRow()->isVisibleTo(&bar);
            // Analyse and brighten are the two halves of one split button, and each half is
            // enabled on its own.
            state.analyzeDisabled = !bar.analyzeBrightenButton()->leftButton()->isEnabled();
            state.brightenDisabled = !bar.analyzeBrightenButton()->rightButton()->isEnabled();
            state.deleteDisabled = !bar.deleteButton()->isEnabled();
            state.exportDisabled = !bar.exportButton()->isEnabled();
            return state;
        }

        // Leaves the export running, because the runtime is not settled here. A failed assertion
        // returns from this helper only; the calling test goes on.
        void startExport()
        {
            // The answer the folder chooser will give. The directory is created as well, so the
            // export has a real place to write to.
            platform->chosenFolder = home.path() + "/out";
            files::createDirectories(*platform->chosenFolder);
            model->beginExport(ExportScope::all);
            ASSERT_TRUE(model->isExporting());
        }
    };

    // Turns on the named fields of a default state through pointers to members. A field left out
    // of the list must have its default value, so each expectation also checks what is not shown
    // or disabled.
    TopBar::State state(std::initializer_list<bool TopBar::State::*> set)
    {
        TopBar::State result;
        for (auto field : set)
            result.*field = true;
        return result;
    }

    using S = TopBar::State;

    // One model is walked through its states in sequence, so each check builds on the steps before
    // it. The export comes last because it is left running.
    TEST_F(BarsTest, TopBarEnablesItsControlsByTheModelState)
    {
        makeWindowModel();
        const std::string folder = makeFolder("shoot", photoFileNames(4));
        ContentView& view = showContent();
        TopBar& bar = *view.topBar();
        // Two separate comparisons: a failure of the first points to the rule that derives the
        // state, a failure of only the second to widgets that did not follow it.
        auto check = [&](const char* label, const TopBar::State& expected) {
            SCOPED_TRACE(label);
            EXPECT_EQ(TopBar::stateFor(*model), expected);
            EXPECT_EQ(shownState(bar), expected);
        };

        check("no folder",
            state({ &S::lightboxActive, &S::darkroomDisabled, &S::analyzeDisabled,
                &S::brightenDisabled, &S::deleteDisabled, &S::exportDisabled }));

        // Not settled yet, so the scan is still pending: the folder caption and the loading text
        // show together while the photo actions stay off.
        model->loadFolder(folder);
        check("scanning",
            state({ &S::captionShown, &S::loadingShown, &S::analyzeDisabled, &S::brightenDisabled,
                &S::deleteDisabled, &S::exportDisabled }));
        runtime->settle();
        // Photos but no luminance yet: brighten stays off.
        check("open", state({ &S::captionShown, &S::brightenDisabled }));

        model->toggleLightbox();
        check("lightbox over a folder",
            state({ &S::lightboxActive, &S::captionShown, &S::brightenDisabled }));
        // Entering the darkroom also ends the lightbox, so lightboxActive is missing from the
        // expected set.
        model->toggleDarkroom();
        check("darkroom", state({ &S::darkroomActive, &S::captionShown, &S::brightenDisabled }));

        // Gives the engine a value for each photo before the analysis starts.
        for (const std::string& name : photoFileNames(4))
            engine.luminanceByName[name] = 0.2;
        model->analyzeLuminance();
        check("analysing",
            state({ &S::darkroomActive, &S::captionShown, &S::progressShown, &S::analyzeDisabled,
                &S::brightenDisabled }));
        // Nothing has been measured before the runtime settles, so the count stands at 0 of 4.
        EXPECT_EQ(bar.progressLabel()->text(), "分析亮度 0/4");
        runtime->settle();
        // With luminance known, brighten is enabled for the first time and only the darkroom and
        // caption fields remain set.
        check("measured", state({ &S::darkroomActive, &S::captionShown }));

        // An export locks the mode buttons, folder choice and photo actions. The darkroom stays
        // active although its button is disabled, since the two fields are independent.
        startExport();
        check("exporting",
            state({ &S::darkroomActive, &S::lightboxDisabled, &S::darkroomDisabled,
                &S::openFolderDisabled, &S::captionShown, &S::analyzeDisabled, &S::brightenDisabled,
                &S::deleteDisabled, &S::exportDisabled }));
    }

    TEST_F(BarsTest, TopBarCaptionAndTitle)
    {
        makeWindowModel();
        const std::string folder
            = makeFolder("a-very-long-folder-name-from-a-wedding-shoot-in-the-mountains-2024",
                photoFileNames(1));
        ContentView& view = showContent();
        TopBar& bar = *view.topBar();
        model->loadFolder(folder);
        EXPECT_EQ(bar.loadingCaption()->text(), "读取中…");
        // A fixed policy keeps the loading text at its own width, so the long folder name beside
        // it cannot squeeze it.
        EXPECT_EQ(bar.loadingCaption()->sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        runtime->settle();
        // Cut in the middle at 200 pt.
        EXPECT_LE(bar.folderCaption()->width(), 200);
        // The text as drawn, after shortening. The ellipsis, U+2026, stands in the middle, so both
        // the start and the year at the end must survive.
        const QString shown = bar.folderCaption()->displayedText();
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith("a-very")) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith("2024")) << shown.toStdString();

        // The title flips the About flag.
        click(bar.titleButton());
        EXPECT_TRUE(view.showAppInfo());
        EXPECT_EQ(bar.titleButton()->toolTip(), "Norvane · 应用信息");
        EXPECT_EQ(bar.height(), 56);
    }

    TEST_F(BarsTest, TopBarButtonsCallTheModel)
    {
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(2)));
        ContentView& view = showContent();
        TopBar& bar = *view.topBar();
        click(bar.exportButton());
        EXPECT_TRUE(model->showExportPanel());
        // Opening the panel from the bar prefers the selected photos over the whole folder.
        EXPECT_EQ(model->exportPanelPreferredScope(), ExportScope::selected);
        model->setShowExportPanel(false);
        click(bar.deleteButton());
        // No photo has been rejected, so delete raises a notice and has nothing to remove.
        ASSERT_TRUE(model->alert());
        EXPECT_EQ(model->alert()->title, "没有选中的废片");
        // Clears the alert before the next button is tried.
        model->setAlert(std::nullopt);
        click(bar.openFolderButton());
        EXPECT_EQ(platform->chooserCalls.size(), 1u);
    }

    TEST_F(BarsTest, StatusBarShowsTheFirstCaseThatApplies)
    {
        makeWindowModel();
        ContentView& view = showContent();
        StatusBar& bar = *view.statusBar();
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::ready);
        EXPECT_EQ(bar.messageText(), "就绪");

        const std::string folder = makeFolder("shoot", photoFileNames(25));
        model->loadFolder(folder);
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::scanning);
        EXPECT_EQ(bar.messageText(), "正在读取文件夹…");
        EXPECT_TRUE(bar.spinner()->isVisibleTo(&bar));
        runtime->settle();
        // Opening a folder makes its first photo current, hence position 1 of 25.
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::position);
        EXPECT_EQ(bar.messageText(), "1/共25张");
        EXPECT_TRUE(bar.exportNoticeText().isEmpty());

        // No current photo: position 0; the total is the whole list, not the filtered grid.
        model->setFilter(PhotoFilter::picked);
        // No photo is picked, so the filter leaves an empty grid without a current photo, while
        // the total still counts all 25.
        EXPECT_EQ(bar.messageText(), "0/共25张");
        model->setFilter(PhotoFilter::all);

        platform->chosenFolder = home.path() + "/out";
        files::createDirectories(*platform->chosenFolder);
        model->beginExport(ExportScope::all);
        ASSERT_TRUE(model->isExporting());
        // The notice has its own text beside the position and does not replace it.
        EXPECT_EQ(bar.exportNoticeText(), "正在导出，请勿关闭应用");

        // While a folder is read the export notice goes with the position text.
        model->loadFolder(folder);
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::scanning);
        EXPECT_TRUE(bar.exportNoticeText().isEmpty());
        EXPECT_FALSE(bar.errorIcon()->isVisibleTo(&bar));
    }

    TEST_F(BarsTest, StatusBarPutsACatalogErrorFirst)
    {
        // A catalog in a folder that does not exist cannot be saved.
        catalogOverride = home.path() + "/missing/catalog.json";
        makeWindowModel();
        open(makeFolder("shoot", photoFileNames(2)));
        ContentView& view = showContent();
        StatusBar& bar = *view.statusBar();
        // Changing a status triggers a save, which fails because the catalog's folder is missing.
        // The error is set by the time the call returns.
        model->setStatus(PhotoStatus::picked);
        ASSERT_TRUE(model->catalogErrorMessage());
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::catalogError);
        EXPECT_EQ(bar.messageText().toStdString(), *model->catalogErrorMessage());
        EXPECT_TRUE(bar.errorIcon()->isVisibleTo(&bar));
        // It outranks the reading spinner too, until a save succeeds.
        model->loadFolder(makeFolder("other", photoFileNames(1)));
        // A scan is pending at this point, yet the error keeps its place.
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::catalogError);
        runtime->settle();
        files::createDirectories(home.path() + "/missing");
        // Once the folder exists, a save succeeds and clears the error, and the bar falls back to
        // the position of the folder opened last.
        model->saveNow();
        EXPECT_EQ(bar.shownCase(), StatusBar::Case::position);
    }

    TEST_F(BarsTest, StatusBarHintInBothLanguages)
    {
        makeWindowModel();
        {
            // The bar is built directly on the model, without a content view. The inner scope
            // destroys it before the language changes.
            StatusBar bar(model.get());
            EXPECT_EQ(bar.hintText().toStdString(),
                "↑↓←→ 切换   1/2/3 标记   Ctrl+点击多选   Ctrl+A 全选   Ctrl+C/Ctrl+V 复制/粘贴调整"
                "   Backspace 删除废片   Ctrl+Z 撤销   Ctrl+O 打开");
            EXPECT_EQ(bar.height(), 28);
        }
        model->setLanguage(AppLanguage::english);
        // A new bar made after the change, so its texts are expected in English from construction.
        StatusBar bar(model.get());
        EXPECT_EQ(bar.hintText().toStdString(),
            "↑↓←→ Navigate   1/2/3 Set status   Ctrl+Click Multi-select   Ctrl+A Select all   "
            "Ctrl+C/Ctrl+V Copy/Paste edits   Backspace Delete rejected   Ctrl+Z Undo   Ctrl+O "
            "Open");
        EXPECT_EQ(bar.messageText(), "Ready");
    }

    TEST_F(BarsTest, WelcomeButtonOpensTheFolderChooser)
    {
        makeWindowModel();
        WelcomeView welcome(model.get());
        welcome.resize(1120, 600);
        welcome.show();
        (void)QTest::qWaitForWindowExposed(&welcome);
        EXPECT_EQ(welcome.folderButton()->title(), "选择照片文件夹");
        EXPECT_TRUE(welcome.folderButton()->isProminent());
        click(welcome.folderButton());
        EXPECT_EQ(platform->chooserCalls.size(), 1u);
        // This test sets no chosenFolder, so the chooser is asked once but gives no folder, and
        // the model must stay without one.
        EXPECT_FALSE(model->folderURL());
    }

} // namespace
} // namespace norvane::windowtest
