// The editor inside the main window: the undo key during a drag, and pictures of the editor in
// both schemes and languages for a person to look at (written to $NORVANE_SCREENSHOT_DIR as
// editor-<tab>-<scheme>-<language>.png and preview-<state>-<scheme>-<language>.png when that is
// set).

#include "WindowTestSupport.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/LabelButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/editor/CropAdjustmentSliders.h"
#include "Norvane/editor/CropLiveSession.h"
#include "Norvane/editor/DragUndoGroup.h"
#include "Norvane/editor/EditorPane.h"
#include "Norvane/editor/HSLMixerEditor.h"
#include "Norvane/editor/PreviewArea.h"

#include <QDir>
#include <QScrollArea>
#include <QScrollBar>

namespace norvane::windowtest {
namespace {

    // Looks the pane up in the current window on each call, so the helpers still work after a test
    // has replaced the window. controls() needs a photo on show, because it follows the pane and
    // its content without checking for null.
    class EditorWindowTest : public WindowTest {
    protected:
        EditorPane* editorPane() { return window->findChild<EditorPane*>(); }
        AdjustmentControls& controls() { return *editorPane()->content()->adjustmentControls(); }
        void settle()
        {
            // Finished work can post events, and handling those can start new work, so a single
            // pass might stop halfway. Three rounds let such short chains run out.
            for (int i = 0; i < 3; ++i) {
                runtime->settle();
                settleEvents();
            }
        }
    };

    // Holds a slider, presses the undo key in the middle of the drag and checks that the value is
    // left alone. Once the button is up, the same key takes back the drag as one step.
    TEST_F(EditorWindowTest, UndoWaitsUntilTheDragIsReleased)
    {
        makeWindowModel();
        MainWindow& shown = showWindow();
        open(makePhotoFolder("Shoot", 2));
        settle();
        // These stop the test early, since controls() would otherwise follow a null pointer.
        ASSERT_NE(editorPane(), nullptr);
        ASSERT_NE(editorPane()->content(), nullptr);
        const std::string id = *model->selectedPhotoID();
        OrangeSlider* slider = controls().row(EditField::exposure)->slider();
        const int y = slider->height() / 2;
        // The drag starts at the middle of the track and goes right, which must give an exposure
        // above 0.
        const int middle = slider->width() / 2;

        uitest::press(slider, QPoint(middle, y));
        uitest::move(slider, QPoint(middle + 40, y));
        const double first = model->edit(id).exposure;
        ASSERT_GT(first, 0);
        EXPECT_TRUE(DragUndoGroup::isHeld());
        // Undoing now would pull the value away from under the pointer while the slider is still
        // being moved.
        key(&shown, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_DOUBLE_EQ(model->edit(id).exposure, first);
        // Moving on after the key shows that the drag was not broken off by it.
        uitest::move(slider, QPoint(middle + 80, y));
        uitest::release(slider, QPoint(middle + 80, y));
        EXPECT_FALSE(DragUndoGroup::isHeld());
        const double dragged = model->edit(id).exposure;
        // The value is beyond the first stop of the drag, so the earlier key press was not carried
        // out late, at the release.
        EXPECT_GT(dragged, first);

        key(&shown, Qt::Key_Z, Qt::ControlModifier);
        // One undo returns to 0 and not to the value of the first move: both moves belong to the
        // same step.
        EXPECT_DOUBLE_EQ(model->edit(id).exposure, 0);
    }

    /// A picture with a sky-to-ground gradient, so the preview shows something a person can
    /// judge.
    Image landscape(int width, int height)
    {
        // The cast comes first so that the product is worked out in std::size_t and not in int.
        std::vector<uint8_t> pixels(std::size_t(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint8_t* p = &pixels[(std::size_t(y) * width + x) * 4];
                // The sky covers the upper three fifths, which is rows 0 to 359 at a height of
                // 600.
                const bool sky = y < height * 3 / 5;
                // Multiplying before dividing keeps the gradient in whole numbers; y / height
                // alone would be 0. At 900 by 600 red climbs from 90 to 149 down the sky and from
                // 60 to 119 across the ground, so it stays within a byte.
                p[0] = uint8_t(sky ? 90 + 100 * y / height : 60 + 60 * x / width);
                p[1] = uint8_t(sky ? 140 + 80 * y / height : 110);
                p[2] = uint8_t(sky ? 220 : 50);
                p[3] = 255;
            }
        }
        return Image::fromPixels(width, height, std::move(pixels));
    }

    TEST_F(EditorWindowTest, PicturesInBothSchemesAndLanguages)
    {
        const QString folder = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
        // Skipping returns from the test here, so an ordinary run writes no files and reports the
        // test as skipped.
        if (folder.isEmpty())
            GTEST_SKIP() << "NORVANE_SCREENSHOT_DIR is not set";
        QDir().mkpath(folder);
        // Both renderers hand back their input, so the preview shows the plain gradient and the
        // edits below appear in the controls alone. They are set before the models are made.
        services.renderColor = [](const Image& base, const PhotoEdit&) { return base; };
        services.renderCrop = [](const Image& color, const CropAdjustment&) { return color; };
        services.metadata = [](const std::string&) -> std::optional<PhotoMetadata> {
            return test::fullMetadata();
        };
        // The photo names count from 1 and the list from 0, so i = 1 fills the entry of the first
        // photo.
        for (int i = 1; i <= 4; ++i)
            engine.previews[test::photoFileNames(4)[i - 1]] = landscape(900, 600);
        engine.luminanceByName[test::photoFileNames(4)[0]] = 0.2;

        const std::pair<AppAppearance, const char*> schemes[]
            = { { AppAppearance::dark, "dark" }, { AppAppearance::light, "light" } };
        const std::pair<AppLanguage, const char*> languages[]
            = { { AppLanguage::chinese, "zh" }, { AppLanguage::english, "en" } };
        // Two schemes times two languages give four variants, each with its own model and window
        // and its own file name ending.
        for (const auto& [appearance, schemeName] : schemes) {
            for (const auto& [language, languageName] : languages) {
                const QString variant = QString::fromUtf8(schemeName) + "-" + languageName;
                SCOPED_TRACE(variant.toStdString());
                makeWindowModel(appearance, language);
                MainWindow& shown = showWindow();
                open(makePhotoFolder("Shoot 2024-05 Lakeside", 4));
                model->analyzeLuminance();
                settle();
                // The selection exists once the folder has settled; reading the optional earlier
                // could find it empty.
                const std::string id = *model->selectedPhotoID();
                model->setAdjustmentValue(0.6, id, EditField::exposure);
                model->setAdjustmentValue(-0.12, id, EditField::temperature);
                model->setHSLValue(0.35, id, HSLBandComponent::hue, 0);
                // These clicks extend the selection. The second photo joins, then two clicks on
                // the first take it out and put it back, so both are selected and the first is the
                // one clicked last.
                model->handlePhotoClick(model->photos()[1].id, true);
                settle();
                model->handlePhotoClick(id, true);
                model->handlePhotoClick(id, true);
                settle();
                // settle() does not wait for real time to pass, so this gives short timers a
                // chance to fire before the picture is taken.
                QTest::qWait(50);
                // A failed save is recorded and the remaining pictures are still taken.
                EXPECT_TRUE(shown.grab().save(folder + "/editor-light-" + variant + ".png"));
                controls().setCategory(AdjustmentCategory::color);
                controls().setHSLExpanded(true);
                settle();
                QTest::qWait(50);
                EXPECT_TRUE(shown.grab().save(folder + "/editor-color-" + variant + ".png"));
                QScrollBar* bar = controls().scrollArea()->verticalScrollBar();
                // The scroll range depends on the expanded mixer, so the bar is moved after the
                // layout has settled. The mixer is then in view at the end of the list.
                bar->setValue(bar->maximum());
                settle();
                EXPECT_TRUE(editorPane()->content()->bottomPanel()->grab().save(
                    folder + "/editor-mixer-" + variant + ".png"));
                controls().setCategory(AdjustmentCategory::preset);
                settle();
                EXPECT_TRUE(shown.grab().save(folder + "/editor-preset-" + variant + ".png"));
                // An empty marquee that does not extend clears the selection. This picture comes
                // last because controls() needs a photo on show.
                model->selectPhotosInMarquee({}, false);
                settle();
                EXPECT_TRUE(shown.grab().save(folder + "/editor-empty-" + variant + ".png"));
                // The window goes before the next turn makes another model, so it does not outlive
                // the one it shows. The reference shown is invalid from here on.
                window.reset();
            }
        }
    }

    // Takes pictures of states that exist only during an action, so the compare button and the
    // rotation slider are held down while the window is grabbed.
    TEST_F(EditorWindowTest, PreviewPicturesOfZoomCompareAndCrop)
    {
        const QString folder = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
        if (folder.isEmpty())
            GTEST_SKIP() << "NORVANE_SCREENSHOT_DIR is not set";
        QDir().mkpath(folder);
        // The rendered preview is warmer than the base, so compare shows a difference.
        services.renderColor = [](const Image& base, const PhotoEdit&) -> std::optional<Image> {
            // The base image is const, so its bytes are copied and the copy is changed.
            std::vector<uint8_t> pixels(base.bits(), base.bits() + base.byteCount());
            // Every fourth byte from 0 is red. The sum is an int and is capped before the cast;
            // 220 + 60 would otherwise wrap round to 24 instead of stopping at 255.
            for (std::size_t i = 0; i < pixels.size(); i += 4)
                pixels[i] = uint8_t(std::min(255, pixels[i] + 60));
            // The copy has the same row layout as the base, so the base's stride is passed along
            // with it.
            return Image::fromPixels(base.width(), base.height(), std::move(pixels), base.stride());
        };
        services.renderCrop = [](const Image& color, const CropAdjustment&) { return color; };
        for (int i = 1; i <= 2; ++i)
            engine.previews[test::photoFileNames(2)[i - 1]] = landscape(900, 600);

        const std::pair<AppAppearance, const char*> schemes[]
            = { { AppAppearance::dark, "dark" }, { AppAppearance::light, "light" } };
        const std::pair<AppLanguage, const char*> languages[]
            = { { AppLanguage::chinese, "zh" }, { AppLanguage::english, "en" } };
        for (const auto& [appearance, schemeName] : schemes) {
            for (const auto& [language, languageName] : languages) {
                const QString variant = QString::fromUtf8(schemeName) + "-" + languageName;
                SCOPED_TRACE(variant.toStdString());
                // makeWindowModel() is given neither language nor scheme here, so both are stored
                // first for the new model to start from.
                UserDefaults::standard().set(
                    settingskeys::language, std::string(rawValue(language)));
                UserDefaults::standard().set(
                    settingskeys::appearance, std::string(rawValue(appearance)));
                makeWindowModel();
                MainWindow& shown = showWindow();
                open(makePhotoFolder("Shoot", 2));
                settle();
                const std::string id = *model->selectedPhotoID();
                model->setAdjustmentValue(0.6, id, EditField::exposure);
                model->setPreviewZoom(1.5);
                settle();
                QTest::qWait(50);
                EditorContent& editor = *editorPane()->content();
                EXPECT_TRUE(shown.grab().save(folder + "/preview-zoom-" + variant + ".png"));

                HoldToCompareButton* compare = editor.preview()->compareButton();
                // The button stays down until the picture is saved, since the comparison lasts as
                // long as the press.
                uitest::press(compare, compare->rect().center());
                settle();
                EXPECT_TRUE(editor.grab().save(folder + "/preview-compare-" + variant + ".png"));
                uitest::release(compare, compare->rect().center());

                // Returns to the normal zoom, so the crop pictures do not carry over the 1.5 from
                // above.
                model->setPreviewZoom(1.0);
                controls().setCategory(AdjustmentCategory::crop);
                model->setAdjustmentValue(1.3, id, EditField::cropScale);
                settle();
                OrangeSlider* rotate = editor.cropSliders()->row(EditField::cropRotation)->slider();
                const QPoint middle(rotate->width() / 2, rotate->height() / 2);
                uitest::press(rotate, middle);
                uitest::move(rotate, middle + QPoint(30, 0));
                // The live image arrives through the event loop after the slider has moved.
                // Without it the picture would show nothing of the crop, so the test stops if it
                // does not come.
                ASSERT_TRUE(test::runEventLoopUntil(
                    [&] { return !editor.cropSession()->image().isNull(); }));
                QTest::qWait(300); // the frame of the last crop
                settle();
                EXPECT_TRUE(shown.grab().save(folder + "/preview-crop-" + variant + ".png"));
                // Releases where the last move ended, so the rotation does not change after the
                // picture.
                uitest::release(rotate, middle + QPoint(30, 0));
                // The crop is confirmed after the drag has ended, and the next picture shows the
                // panel in its saved state.
                editor.cropSliders()->confirmButton()->click();
                settle();
                EXPECT_TRUE(editor.bottomPanel()->grab().save(
                    folder + "/preview-crop-saved-" + variant + ".png"));
                window.reset();
            }
        }
    }

} // namespace
} // namespace norvane::windowtest
