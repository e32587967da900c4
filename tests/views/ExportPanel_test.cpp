/*
 * Checks the export card as it appears in the content view: the scopes it offers, the size it
 * estimates, its quality slider and format menu, and the ways to close it or start an export.
 * Format and tier belong to the model, so a change on either side must show on the other and
 * outlast the card, while the scope is chosen afresh each time the card opens. The fixture gives
 * photos different pixel counts and waits for them to be stored, because the estimates are built
 * on them. Opening and closing go through the model and need the event loop to run before the card
 * appears or disappears.
 */
#include "WindowTestSupport.h"

#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/ThemedLabel.h"
#include "Norvane/panels/ExportPanel.h"
#include "Norvane/panels/ExportQualityTierSlider.h"
#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/WrappingLabel.h"

#include "l10n/L10n.h"

#include <QMenu>
#include <QToolButton>

namespace norvane::windowtest {
namespace {

    using namespace std::chrono_literals;

    /// Four photos with known sizes: p01 24 MP, p02 45 MP, p03 a stored count of 0, p04 unknown.
    class ExportPanelTest : public WindowTest {
    protected:
        // Order matters here: the pixel counts and the cleared settings have to be in place before
        // the model is made, and the folder has to be open before the clock is moved on.
        void SetUp() override
        {
            services.pixelCount = [](const std::string& path) -> std::optional<int64_t> {
                const std::string name = files::lastPathComponent(path);
                if (name == "p01.jpg")
                    return 24'000'000;
                if (name == "p02.jpg")
                    return 45'000'000;
                // A count of 0 is stored like any other number, while the nullopt below leaves no
                // entry. The estimates treat the two differently.
                if (name == "p03.jpg")
                    return 0;
                return std::nullopt;
            };
            // These settings are shared by the whole process, so values left by an earlier test
            // would change the format and tier a model starts with.
            UserDefaults::standard().remove(settingskeys::exportFormat);
            UserDefaults::standard().remove(settingskeys::exportTier);
            folder = makeFolder("Shoot", test::photoFileNames(4));
            // The test platform answers the folder chooser with this folder, so an export can go
            // ahead without a dialog.
            platform->chosenFolder = makeFolder("Out", {});
            makeWindowModel();
            open(folder);
            // The runtime's clock is moved by hand; the counting starts after a delay that one
            // second covers.
            runtime->advance(1s); // the pixel counts
            runtime->settle();
            // Three and not four, because p04 has no count. If this fails, the estimates below
            // would mean nothing.
            ASSERT_EQ(model->pixelCounts().size(), 3u);
            showContent();
        }

        // Runs pending events first, so a card that was just opened or closed is already there or
        // gone. The result is null when no card is up, since qobject_cast passes null through.
        ExportPanel* panel() const
        {
            settleEvents();
            return qobject_cast<ExportPanel*>(
                content->overlays()->overlay(ContentView::exportPanel));
        }

        // Without a preferred scope the card picks one itself. The reference is good until the
        // card is closed.
        ExportPanel& openPanel(std::optional<ExportScope> preferred)
        {
            model->openExportPanel(preferred);
            ExportPanel* shown = panel();
            EXPECT_NE(shown, nullptr);
            return *shown;
        }

        void closePanel()
        {
            model->setShowExportPanel(false);
            // The old card has to be gone before the next one opens, or a test could be handed the
            // old one again.
            settleEvents();
        }

        std::string folder;
    };

    TEST_F(ExportPanelTest, TheEstimateFollowsScopeFormatAndTier)
    {
        // Expected sizes go through the same formatter as the card's, so the cases fix the numbers
        // and not the way they are written.
        auto bytes = [](int64_t total) { return L10n::byteCount(total); };
        struct Case {
            const char* what;
            std::vector<const char*> selection; // empty: nothing selected
            ExportScope scope;
            ExportFormat format;
            ExportQualityTier tier;
            std::string estimate;
            std::string exportTitle;
        };
        // PNG counts 2 bytes per pixel: 24 MP gives 48 MB, and an unknown count taken as 30 MP
        // gives 60 MB. JPG uses the tier's size, which 45 MP raises by 45 / 30 = 1.5, so standard
        // goes from 4.9 to 7.35 MB; the 24 MP, zero and unknown photos stay at the plain size. All
        // four in standard are therefore 3 × 4.9 + 7.35 = 22.05 MB. Where there is nothing to add
        // up, a dash stands in for the number.
        const std::vector<Case> cases {
            { "24 MP ultra JPG", { "p01.jpg" }, ExportScope::current, ExportFormat::jpeg,
                ExportQualityTier::ultra, "单张约 " + bytes(9'800'000), "导出 1 张" },
            { "24 MP PNG", { "p01.jpg" }, ExportScope::current, ExportFormat::png,
                ExportQualityTier::ultra, "单张约 " + bytes(48'000'000), "导出 1 张" },
            { "45 MP original JPG", { "p02.jpg" }, ExportScope::selected, ExportFormat::jpeg,
                ExportQualityTier::original, "单张约 " + bytes(22'050'000), "导出 1 张" },
            { "a stored 0 in PNG", { "p03.jpg" }, ExportScope::selected, ExportFormat::png,
                ExportQualityTier::original, "—", "导出 1 张" },
            { "a stored 0 in JPG is the tier's cap", { "p03.jpg" }, ExportScope::selected,
                ExportFormat::jpeg, ExportQualityTier::compressed, "单张约 " + bytes(980'000),
                "导出 1 张" },
            { "unknown counts as 30 MP", { "p04.jpg" }, ExportScope::selected, ExportFormat::png,
                ExportQualityTier::standard, "单张约 " + bytes(60'000'000), "导出 1 张" },
            { "two selected", { "p01.jpg", "p02.jpg" }, ExportScope::selected, ExportFormat::jpeg,
                ExportQualityTier::standard, "2 张共约 " + bytes(4'900'000 + 7'350'000),
                "导出 2 张" },
            { "all standard JPG", { "p01.jpg" }, ExportScope::all, ExportFormat::jpeg,
                ExportQualityTier::standard, "4 张共约 " + bytes(3 * 4'900'000 + 7'350'000),
                "导出 4 张" },
            { "nothing picked", { "p01.jpg" }, ExportScope::picked, ExportFormat::jpeg,
                ExportQualityTier::ultra, "—", "导出 0 张" },
            { "current without a photo", {}, ExportScope::current, ExportFormat::jpeg,
                ExportQualityTier::ultra, "—", "导出 0 张" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // The case before may have hidden the photos, and the clicks below need them back in
            // view.
            model->setFilter(PhotoFilter::all);
            if (c.selection.empty())
                model->setFilter(PhotoFilter::rejected); // nothing passes: no selection
            // The first click replaces the selection of the previous case and the later ones add
            // to it.
            for (std::size_t i = 0; i < c.selection.size(); ++i)
                model->handlePhotoClick(idOf(c.selection[i]), i > 0);
            model->setExportFormat(c.format);
            model->setExportTier(c.tier);
            ExportPanel& shown = openPanel(c.scope);
            EXPECT_EQ(shown.scope(), c.scope);
            EXPECT_EQ(shown.estimateText().toStdString(), c.estimate);
            // The label must show the computed text, so the text being right is not enough.
            EXPECT_EQ(shown.estimateLabel()->text(), shown.estimateText());
            EXPECT_EQ(shown.exportButton()->title().toStdString(), c.exportTitle);
            // The button depends on the number of photos and not on the estimate: the PNG with a
            // stored 0 shows a dash and can still be exported.
            EXPECT_EQ(shown.exportButton()->isEnabled(), c.exportTitle != "导出 0 张");
            closePanel();
        }

        // The card follows the model while it is up: another tier, another estimate.
        model->setFilter(PhotoFilter::all);
        model->handlePhotoClick(idOf("p01.jpg"), false);
        model->setExportFormat(ExportFormat::jpeg);
        ExportPanel& shown = openPanel(ExportScope::selected);
        // The card is already open, so this shows that it listens to the model and does not merely
        // read it when it is built.
        model->setExportTier(ExportQualityTier::compressed);
        EXPECT_EQ(shown.estimateLabel()->text().toStdString(), "单张约 " + bytes(980'000));
        EXPECT_EQ(shown.tierTitleLabel()->text(), "压缩");
    }

    TEST_F(ExportPanelTest, TheInitialScopeAndTheDisabledPreferredOne)
    {
        // Preferred "selected" without a selection: chosen, but faint and disabled.
        model->setFilter(PhotoFilter::rejected);
        // No photo is rejected, so this filter hides them and the selection becomes empty.
        ASSERT_EQ(model->selectedCount(), 0);
        ExportPanel& empty = openPanel(ExportScope::selected);
        EXPECT_EQ(empty.scope(), ExportScope::selected);
        // The button keeps its chosen look while disabled, so a reader sees both what was asked
        // for and why nothing can be exported.
        LabelButton* selected = empty.scopeButtonFor(ExportScope::selected);
        EXPECT_EQ(selected->title(), "选中 0");
        EXPECT_FALSE(selected->isEnabled());
        EXPECT_DOUBLE_EQ(selected->labelStyle().opacity, 0.35);
        EXPECT_EQ(selected->labelStyle().fill, Theme::accent()) << "drawn as chosen";
        EXPECT_EQ(empty.estimateText(), "—");
        EXPECT_FALSE(empty.exportButton()->isEnabled());
        EXPECT_DOUBLE_EQ(empty.exportButton()->labelStyle().opacity, 0.4);
        EXPECT_EQ(empty.scopeButtonFor(ExportScope::picked)->title(), "已选 0");
        EXPECT_FALSE(empty.scopeButtonFor(ExportScope::picked)->isEnabled());
        LabelButton* all = empty.scopeButtonFor(ExportScope::all);
        // The filter hides the four photos at this point, yet they are counted: this scope does
        // not follow the filter.
        EXPECT_EQ(all->title(), "全部 4");
        click(all);
        EXPECT_EQ(empty.scope(), ExportScope::all);
        // Choosing another scope has to take the fill off the earlier one.
        EXPECT_NE(selected->labelStyle().fill, Theme::accent());
        EXPECT_TRUE(empty.exportButton()->isEnabled());
        EXPECT_EQ(empty.exportButton()->title(), "导出 4 张");
        closePanel();

        // Without a preferred scope: all without a selection, selected with one.
        ExportPanel& none = openPanel(std::nullopt);
        EXPECT_EQ(none.scope(), ExportScope::all);
        closePanel();
        model->setFilter(PhotoFilter::all);
        model->handlePhotoClick(idOf("p02.jpg"), false);
        model->handlePhotoClick(idOf("p03.jpg"), true);
        ExportPanel& some = openPanel(std::nullopt);
        EXPECT_EQ(some.scope(), ExportScope::selected);
        EXPECT_EQ(some.scopeButtonFor(ExportScope::selected)->title(), "选中 2");

        // A scope chosen in one appearance is not kept for the next.
        click(some.scopeButtonFor(ExportScope::all));
        closePanel();
        // Two photos are still selected, so the new card starts from them again and not from the
        // scope clicked a moment ago.
        EXPECT_EQ(openPanel(std::nullopt).scope(), ExportScope::selected);
    }

    TEST_F(ExportPanelTest, TheSliderSnapsToStopsAndTheFormatMenuSetsTheModel)
    {
        ExportPanel& shown = openPanel(ExportScope::all);
        ExportQualityTierSlider* slider = shown.qualitySlider();
        const double w = slider->width();
        // The stops lie between the insets at both ends, so with four tiers there are three gaps
        // of u / 3 and stop k sits at inset + k * u / 3.
        const double u = w - 2 * slider->inset();
        const int y = ExportQualityTierSlider::trackHeight / 2;
        struct Step {
            const char* what;
            std::function<void()> act;
            ExportQualityTier tier;
        };
        auto at = [&](double x) { return QPoint(static_cast<int>(std::lround(x)), y); };
        // The first click is at position 1.5, which rounds up to 2, the third stop. The drags
        // leave the track on either side and must stay on the outermost stop instead of running
        // past it. Each step starts from the tier the one before has left.
        const std::vector<Step> steps {
            { "halfway between the second and third stop takes the third",
                [&] { click(slider, at(slider->inset() + 1.5 * u / 3)); },
                ExportQualityTier::ultra },
            { "the left end", [&] { click(slider, at(slider->inset())); },
                ExportQualityTier::compressed },
            { "a drag past the right end stays on the last stop",
                [&] {
                    uitest::press(slider, at(slider->inset() + u / 3));
                    uitest::move(slider, at(w - 1));
                    uitest::move(slider, at(w + 40));
                    uitest::release(slider, at(w + 40));
                },
                ExportQualityTier::original },
            { "a drag past the left end",
                [&] {
                    uitest::press(slider, at(w / 2));
                    uitest::move(slider, at(1));
                    uitest::release(slider, at(1));
                },
                ExportQualityTier::compressed },
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            step.act();
            EXPECT_EQ(model->exportTier(), step.tier);
            EXPECT_EQ(slider->currentTier(), step.tier);
            // Positions count from the left and raw values from the other end: compressed has raw
            // value 3 and sits at 0, original has 0 and sits at 3.
            EXPECT_EQ(slider->position(), 3 - rawValue(step.tier));
            EXPECT_EQ(shown.tierTitleLabel()->text().toStdString(), title(step.tier));
        }
        // Writes round halves away from zero and clamp.
        shown.qualityBinding().setValue(1.5);
        EXPECT_EQ(model->exportTier(), ExportQualityTier::ultra);
        shown.qualityBinding().setValue(-7);
        EXPECT_EQ(model->exportTier(), ExportQualityTier::compressed);

        // The format menu: the current item is checked; PNG brings its note and its help text.
        EXPECT_TRUE(shown.pngNote()->isHidden());
        EXPECT_EQ(shown.estimateRow()->toolTip().toStdString(),
            "JPG 按所选档位的单张体积上限估算，实际大小以照片内容为准。");
        QToolButton* format = shown.formatButton();
        EXPECT_EQ(format->popupMode(), QToolButton::InstantPopup);
        EXPECT_EQ(format->text(), "JPG");
        const QList<QAction*> items = format->menu()->actions();
        ASSERT_EQ(items.size(), 2);
        EXPECT_EQ(items[0]->text(), "JPG");
        EXPECT_EQ(items[1]->text(), "PNG");
        // The current entry is marked by an icon, so the check looks for the icon and not for the
        // action's checked state.
        EXPECT_FALSE(items[0]->icon().isNull());
        EXPECT_TRUE(items[1]->icon().isNull());
        // Triggering the action has the effect of choosing the entry, without opening the menu and
        // its own event loop.
        items[1]->trigger();
        EXPECT_EQ(model->exportFormat(), ExportFormat::png);
        EXPECT_EQ(format->text(), "PNG");
        EXPECT_TRUE(items[0]->icon().isNull());
        // isHidden() looks at the note's own flag, so the answer does not depend on whether the
        // windows around it are visible.
        EXPECT_FALSE(shown.pngNote()->isHidden());
        EXPECT_EQ(shown.estimateRow()->toolTip().toStdString(),
            "PNG 为无损格式，按像素数粗估，实际大小以照片内容为准。");
        // The tier stays adjustable for PNG, although the PNG estimates above do not depend on it.
        EXPECT_TRUE(slider->isEnabled());

        // Closing keeps what was set: the settings are the model's.
        click(shown.cancelButton());
        settleEvents();
        EXPECT_FALSE(model->showExportPanel());
        EXPECT_EQ(model->exportFormat(), ExportFormat::png);
        // The choice has also reached the stored settings, where a later model can find it.
        EXPECT_EQ(UserDefaults::standard().string(settingskeys::exportFormat), "png");
    }

    TEST_F(ExportPanelTest, ReturnExportsEscapeTheBackdropAndTheButtonsClose)
    {
        struct Case {
            const char* input;
            std::function<void(ExportPanel&)> send;
        };
        // Keys are sent to the content view and clicks to the card's own widgets, so the Escape
        // case also covers the way a key finds the open card.
        const std::vector<Case> closers {
            { "Escape", [this](ExportPanel&) { key(content.get(), Qt::Key_Escape); } },
            { "backdrop", [](ExportPanel& p) { click(&p, QPoint(5, 5)); } },
            { "close button", [](ExportPanel& p) { click(p.closeButton()); } },
            { "Cancel", [](ExportPanel& p) { click(p.cancelButton()); } },
        };
        for (const Case& c : closers) {
            SCOPED_TRACE(c.input);
            c.send(openPanel(ExportScope::all));
            settleEvents();
            EXPECT_FALSE(model->showExportPanel());
            EXPECT_EQ(panel(), nullptr);
            // Closing must not ask for a folder, which would be the first step of an export.
            EXPECT_TRUE(platform->chooserCalls.empty());
        }

        // A click on the card itself does nothing; Return is the Export button.
        ExportPanel& shown = openPanel(ExportScope::all);
        // Near the top edge of the card, in the card's own coordinates, so the click does not
        // reach the backdrop behind it.
        click(shown.card(), QPoint(shown.card()->width() / 2, 8));
        EXPECT_TRUE(model->showExportPanel());
        key(content.get(), Qt::Key_Return);
        settleEvents();
        // One key press asks for the folder once; a second call would mean that the key was
        // handled twice.
        ASSERT_EQ(platform->chooserCalls.size(), 1u);
        EXPECT_EQ(platform->chooserCalls[0].title, "选择导出文件夹");
        EXPECT_FALSE(model->showExportPanel());
        EXPECT_EQ(panel(), nullptr);
        // The runtime has not been settled since the key press, so the export has started but is
        // not finished.
        EXPECT_TRUE(model->isExporting());
        EXPECT_EQ(model->exportTotal(), 4);
    }

    TEST_F(ExportPanelTest, EnglishTexts)
    {
        // The language changes on a model that is already running, before the card is built.
        model->setLanguage(AppLanguage::english);
        model->handlePhotoClick(idOf("p01.jpg"), false);
        ExportPanel& shown = openPanel(ExportScope::selected);
        EXPECT_EQ(shown.scopeButtonFor(ExportScope::selected)->title(), "Selected 1");
        EXPECT_EQ(shown.scopeButtonFor(ExportScope::all)->title(), "All 4");
        EXPECT_EQ(shown.exportButton()->title(), "Export 1");
        // Only the beginning is compared, because the rest is a formatted size that the estimate
        // cases already cover.
        EXPECT_TRUE(shown.estimateText().startsWith("About "))
            << shown.estimateText().toStdString();
        // No tier was set here and the fixture cleared the stored one, so this is the tier a model
        // starts with.
        EXPECT_EQ(shown.tierTitleLabel()->text(), "Ultra");
    }

} // namespace
} // namespace norvane::windowtest
