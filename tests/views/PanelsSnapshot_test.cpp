// Pictures of the settings, About, preset prompt and preset panels in both languages and both
// appearances. Each checks that the card is drawn in the panel colour of its scheme; with
// NORVANE_VIEWS_SNAPSHOT_DIR set the pictures are saved for a person to look at.

#include "LightboxTestSupport.h"

#include "Norvane/controls/Theme.h"
#include "Norvane/editor/AdjustmentControls.h"
#include "Norvane/panels/AppInfoPanel.h"
#include "Norvane/panels/PresetPanel.h"
#include "Norvane/panels/PresetPromptOverlay.h"
#include "Norvane/panels/SettingsPanel.h"

#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

namespace norvane {
namespace {

    // The appearance is what gets applied, the scheme is what the expected colour is resolved for.
    // The two must agree in each row, or the colour check compares against the wrong palette.
    struct Variant {
        AppAppearance appearance;
        ColorScheme scheme;
        AppLanguage language;
        const char* name;
    };
    const Variant variants[] = {
        { AppAppearance::dark, ColorScheme::dark, AppLanguage::chinese, "zh-dark" },
        { AppAppearance::light, ColorScheme::light, AppLanguage::chinese, "zh-light" },
        { AppAppearance::dark, ColorScheme::dark, AppLanguage::english, "en-dark" },
        { AppAppearance::light, ColorScheme::light, AppLanguage::english, "en-light" },
    };

    // Returns the picture whether or not it is written, so the colour checks run without the
    // environment variable too. With it, "settings-zh-dark" becomes panels-settings-zh-dark.png in
    // that folder, which must exist already because QImage::save does not create folders. A failed
    // write fails the test but does not stop it.
    QImage save(QWidget* widget, const QString& name)
    {
        const QImage image = widget->grab().toImage();
        const QString dir = qEnvironmentVariable("NORVANE_VIEWS_SNAPSHOT_DIR");
        if (!dir.isEmpty()) {
            const QString path = QDir(dir).filePath(QStringLiteral("panels-%1.png").arg(name));
            EXPECT_TRUE(image.save(path)) << path.toStdString();
        }
        return image;
    }

    // Compares channel by channel and ignores alpha. With the default tolerance (30, 30, 30)
    // matches (36, 30, 24), but not (37, 30, 30).
    bool near(QColor a, QColor b, int tolerance = 6)
    {
        return std::abs(a.red() - b.red()) <= tolerance
            && std::abs(a.green() - b.green()) <= tolerance
            && std::abs(a.blue() - b.blue()) <= tolerance;
    }

    class PanelsSnapshotTest : public viewtest::ViewModelTest {
    protected:
        /// Shows the widget `make` builds in a window and saves it for each variant.
        void snapshotEach(const char* card, QSize size,
            const std::function<QWidget*(QWidget* root)>& make,
            const std::function<QPoint(QWidget*)>& panelPoint)
        {
            for (const Variant& variant : variants) {
                SCOPED_TRACE(variant.name);
                // Appearance and language are set before the widget is made, so it is built under
                // them. The window is declared later and so destroyed first, while this variant's
                // appearance is still in force.
                uitest::ScopedAppearance appearance(variant.appearance);
                useLanguage(variant.language);
                auto root = viewtest::shownWindow(size);
                QWidget* widget = make(root.get());
                widget->resize(size);
                widget->show();
                // Handles the pending layout and show events, so that the grab and the card's
                // geometry are up to date.
                QCoreApplication::processEvents();
                const QImage image
                    = save(root.get(), QStringLiteral("%1-%2").arg(card, variant.name));
                // The point is in the widget's coordinates but is read from the picture of the
                // root. That works because the widget has the root's size and stays at its origin.
                const QPoint at = panelPoint(widget);
                EXPECT_TRUE(near(image.pixelColor(at),
                    Theme::toQColor(Theme::resolve(ThemeRole::panel, variant.scheme))))
                    << image.pixelColor(at).name().toStdString();
            }
        }
    };

    TEST_F(PanelsSnapshotTest, SettingsPanel)
    {
        makeModel();
        snapshotEach(
            "settings", QSize(1120, 720),
            [this](QWidget* root) {
                // A fixed size of 48,500,000 bytes keeps the picture independent of the disk.
                // Running the job at once, on the same thread, means no background work is left
                // open when the picture is taken.
                ThumbnailCacheAccess cache;
                cache.byteCount = [] { return int64_t(48'500'000); };
                cache.runInBackground = [](std::function<void()> job) { job(); };
                return new SettingsPanel(model.get(), cache, root);
            },
            [](QWidget* widget) {
                const QRect card = static_cast<SettingsPanel*>(widget)->cardGeometry();
                return QPoint(card.right() - 30, card.top() + 80);
            });
    }

    TEST_F(PanelsSnapshotTest, AppInfoPanelWithItsExpanderOpen)
    {
        makeModel();
        snapshotEach(
            "about", QSize(700, 640),
            [this](QWidget* root) {
                // The getter always says open and the setter ignores its value, so the panel
                // cannot change this state. The same flag serves for both parameters.
                AppInfoPanel::Flag open { [] { return true; }, [](bool) {} };
                return new AppInfoPanel(model.get(), open, open, true, root);
            },
            [](QWidget* widget) {
                const QRect card = static_cast<AppInfoPanel*>(widget)->card()->geometry();
                return QPoint(card.right() - 12, card.bottom() - 12);
            });
    }

    TEST_F(PanelsSnapshotTest, PresetPromptInBothModes)
    {
        makeModel();
        open(makeFolder("Shoot", test::photoFileNames(1)));
        const Uuid folder = *model->createPresetFolder("人像 Portraits");
        model->savePreset("Warm evening", folder, idOf("p01.jpg"));
        // The id is read back from the library, where the folder just created is expected first,
        // with this preset as its first entry.
        const Uuid preset = model->presetLibrary().folders[0].presets[0].id;
        auto cardPoint = [](QWidget* widget) {
            const QRect card = static_cast<PresetPromptOverlay*>(widget)->cardGeometry();
            return QPoint(card.left() + 30, card.bottom() - 10);
        };
        snapshotEach(
            "prompt-save", QSize(900, 560),
            [this](QWidget* root) {
                // The suggested name is translated inside the lambda, which runs after
                // useLanguage, so each variant gets it in its own language. The rename prompt
                // below shows a fixed name instead.
                return new PresetPromptOverlay(model.get(),
                    PresetPrompt(PresetPrompt::Save { idOf("p01.jpg"), L10n::t("未命名预设") }),
                    root);
            },
            cardPoint);
        snapshotEach(
            "prompt-rename", QSize(900, 560),
            [this, preset](QWidget* root) {
                return new PresetPromptOverlay(model.get(),
                    PresetPrompt(PresetPrompt::Rename { preset, "Warm evening" }), root);
            },
            cardPoint);
    }

    /// The editor's bottom-panel colour behind a view, as in the editor.
    class PanelBackground : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        // The colour is asked for at each paint, so the background follows the appearance in force
        // at that moment.
        void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Theme::panel()); }
    };

    TEST_F(PanelsSnapshotTest, PresetTabOfTheEditor)
    {
        makeModel();
        open(makeFolder("Shoot", test::photoFileNames(1)));
        model->handlePhotoClick(idOf("p01.jpg"), false);
        // The lambda builds the tab afresh for each variant but reads the presets from the shared
        // model. That is why one lambda can serve for the empty and the filled picture.
        auto presetTab = [this](QWidget* root) {
            auto* background = new PanelBackground(root);
            auto* layout = new QVBoxLayout(background);
            // The left margin of 14 keeps the controls clear of x 3, where both pictures are
            // probed, so the probe reads the plain background.
            layout->setContentsMargins(14, 10, 14, 10);
            auto* controls = new AdjustmentControls(model.get(), idOf("p01.jpg"), background);
            controls->setCategory(AdjustmentCategory::preset);
            // Makes sure that the preset page really holds its panel. It is an EXPECT because an
            // ASSERT returns without a value, which a lambda returning a widget does not allow.
            EXPECT_NE(
                controls->page(AdjustmentCategory::preset)->findChild<PresetPanel*>(), nullptr);
            layout->addWidget(controls);
            return background;
        };
        // Has to come before the folders are created below, since the model keeps them from then
        // on.
        snapshotEach(
            "presets-empty", QSize(380, 420), presetTab, [](QWidget*) { return QPoint(3, 300); });
        const Uuid portraits = *model->createPresetFolder("人像 Portraits");
        model->savePreset("Warm evening", portraits, idOf("p01.jpg"));
        model->savePreset(
            "一个很长很长的预设名字 with a long English tail", portraits, idOf("p01.jpg"));
        // This folder gets no presets, so the picture also shows an empty one beside the filled
        // one.
        model->createPresetFolder("Street");
        snapshotEach(
            "presets", QSize(380, 560), presetTab, [](QWidget*) { return QPoint(3, 300); });
    }

} // namespace
} // namespace norvane

#include "WindowTestSupport.h"

#include "Norvane/window/OverlayHost.h"
#include "Norvane/window/TopBar.h"

namespace norvane {
namespace {

    // The tests here share variants, save and near with the ones above: both unnamed namespaces
    // lie in norvane in the same translation unit.
    class PanelsWindowSnapshotTest : public windowtest::WindowTest { };

    TEST_F(PanelsWindowSnapshotTest, AboutAndSettingsOverTheWindow)
    {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.name);
            makeWindowModel(variant.appearance, variant.language);
            ContentView& view = showContent();
            click(view.topBar()->titleButton());
            settleEvents();
            // Waits 50 ms beyond the fade. A card grabbed half faded would mix with what lies
            // behind it and miss the panel colour.
            QTest::qWait(OverlayHost::fadeMilliseconds + 50);
            const QImage about = save(&view, QStringLiteral("window-about-%1").arg(variant.name));
            // The card stands below the title, at the left.
            EXPECT_TRUE(near(about.pixelColor(220, 128),
                Theme::toQColor(Theme::resolve(ThemeRole::panel, variant.scheme))));
            model->setShowSettings(true);
            settleEvents();
            QTest::qWait(OverlayHost::fadeMilliseconds + 50);
            save(&view, QStringLiteral("window-settings-%1").arg(variant.name));
            // Drops the view while the model it was built on is still there; the next round starts
            // by making a new model.
            content.reset();
        }
    }

} // namespace
} // namespace norvane
