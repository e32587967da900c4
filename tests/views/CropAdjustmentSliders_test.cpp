// The crop tab: typed values, slider drags through the live crop session (stored once, one undo
// step), drags without a colour base, resets and the confirm button.

#include "EditorTestSupport.h"

#include "Norvane/controls/LabelButton.h"
#include "Norvane/editor/DragUndoGroup.h"

#include "l10n/L10n.h"
#include "platform/Files.h"

#include <filesystem>

namespace norvane::editortest {
namespace {

    class CropSlidersTest : public EditorTest {
    protected:
        // The pointers behind this and session() are dereferenced unchecked, so the tests call
        // them after the pane is shown on the crop tab.
        CropAdjustmentSliders& crop() { return *content().cropSliders(); }
        CropLiveSession& session() { return *content().cropSession(); }
        void showCropTab()
        {
            openFolder(1);
            showPane();
            controls().setCategory(AdjustmentCategory::crop);
            settle();
        }
        /// Drags a crop row's slider from its middle by `dx`, in steps; `release` ends it.
        void drag(EditField field, int dx, bool release = true)
        {
            OrangeSlider* slider = crop().row(field)->slider();
            const QPoint start(slider->width() / 2, slider->height() / 2);
            uitest::press(slider, start);
            // Four moves at quarters of the way: for dx = 60 they land 15, 30, 45 and 60 pixels
            // from the start. The last one is already at the release point, so the release adds no
            // movement.
            for (int step = 1; step <= 4; ++step)
                uitest::move(slider, start + QPoint(dx * step / 4, 0));
            if (release)
                uitest::release(slider, start + QPoint(dx, 0));
        }
    };

    TEST_F(CropSlidersTest, TypedValuesAreReadRoundedAndClamped)
    {
        showCropTab();
        const std::string id = currentID();
        struct Case {
            EditField field;
            const char* typed;
            const char* shown;
            double stored;
        };
        // The rows run on one photo in this order, and some depend on it. "1e20" is clamped and
        // leaves the scale at 200, so "3EV", which is refused, shows that 200 again. Percentages
        // are rounded as shown and stored as hundredths: "150.4" becomes 150 and 1.5, "-0.6"
        // becomes -1 and -0.01. Literals are split after a hex escape because the escape would
        // otherwise swallow the digit that follows.
        const Case cases[] = {
            { EditField::cropRotation, "12,5", "+0.0", 0 }, // a comma is no decimal point
            { EditField::cropVertical,
                "\xEF\xBC\x8B"
                "7 %",
                "+7", 0.07 },
            { EditField::cropRotation,
                "\xE2\x88\x92"
                "3\xC2\xB0",
                "-3.0", -3 },
            { EditField::cropScale, "150.4", "150", 1.5 }, { EditField::cropScale, "99", "100", 1 },
            { EditField::cropScale, "1e20", "200", 2 },
            { EditField::cropHorizontal, "-0.6", "-1", -0.01 },
            { EditField::cropHorizontal, "0.4", "0", 0 },
            { EditField::cropScale, "3EV", "200", 2 }, // no exposure unit here
        };
        for (const Case& c : cases) {
            const QString typed = QString::fromUtf8(c.typed);
            // Rotation and scale have commit methods of their own, and the remaining fields share
            // the percent one. Each returns the text the field should show, which differs from the
            // typed text when the input was refused, rounded or clamped.
            const QString shown = c.field == EditField::cropRotation ? crop().commitRotation(typed)
                : c.field == EditField::cropScale                    ? crop().commitScale(typed)
                                                  : crop().commitPercentField(typed, c.field);
            EXPECT_EQ(shown, QString::fromUtf8(c.shown)) << c.typed;
            // A tiny tolerance, because a value such as 0.07 has no exact binary form.
            EXPECT_NEAR(editFieldValue(model->edit(id), c.field), c.stored, 1e-12) << c.typed;
        }
    }

    TEST_F(CropSlidersTest, ADragIsStoredOnceAsOneUndoStepAndTheSessionEndsAfterwards)
    {
        showCropTab();
        const std::string id = currentID();
        drag(EditField::cropRotation, 60, false);
        EXPECT_TRUE(session().isActive());
        EXPECT_DOUBLE_EQ(model->edit(id).crop.rotation, 0) << "nothing is stored mid-drag";
        EXPECT_GT(crop().shownCrop().rotation, 0);
        EXPECT_TRUE(DragUndoGroup::isHeld()) << "the undo key waits for the release";
        // The point where the last move ended, so the release stores the value already on show.
        const QPoint end(crop().row(EditField::cropRotation)->slider()->width() / 2 + 60,
            crop().row(EditField::cropRotation)->slider()->height() / 2);
        uitest::release(crop().row(EditField::cropRotation)->slider(), end);
        const double stored = model->edit(id).crop.rotation;
        EXPECT_GT(stored, 0);
        EXPECT_FALSE(DragUndoGroup::isHeld());
        // The release stores the crop but does not end the session at once; that happens a little
        // later, so the test has to run the event loop.
        EXPECT_TRUE(session().isActive());
        ASSERT_TRUE(test::runEventLoopUntil([&] { return !session().isActive(); }));
        // With the session gone, the shown crop comes from the stored edit and must equal it, or
        // the slider would jump.
        EXPECT_DOUBLE_EQ(crop().shownCrop().rotation, stored);

        model->undoLastChange();
        // A single undo reaches 0, so the four moves left no steps of their own in the history.
        EXPECT_DOUBLE_EQ(model->edit(id).crop.rotation, 0);
    }

    TEST_F(CropSlidersTest, ARedragWithinTheDelayKeepsTheSession)
    {
        showCropTab();
        drag(EditField::cropScale, 40);
        ASSERT_TRUE(session().isActive());
        // The second drag starts while the end noted by the first release is still pending, and it
        // is not released.
        drag(EditField::cropScale, 20, false);
        // Waits 100 ms longer than the delay, so the first drag's end has had its chance to fire
        // and must have been ignored.
        QTest::qWait(CropAdjustmentSliders::endDelayMilliseconds + 100);
        EXPECT_TRUE(session().isActive());
        EXPECT_TRUE(crop().isSliderEditing());
    }

    TEST_F(CropSlidersTest, APhotoChangeMidDragDropsTheSession)
    {
        openFolder(2);
        showPane();
        controls().setCategory(AdjustmentCategory::crop);
        settle();
        const std::string first = currentID();
        drag(EditField::cropRotation, 60, false);
        ASSERT_TRUE(session().isActive());
        model->moveSelection(1);
        settle();
        EXPECT_FALSE(session().isActive());
        // The row is looked up again after the photo change instead of reusing an earlier pointer.
        OrangeSlider* slider = crop().row(EditField::cropRotation)->slider();
        uitest::release(slider, QPoint(slider->width() / 2 + 60, slider->height() / 2));
        settle();
        // The late release may write to neither photo: the drag's own photo lost its session, and
        // the new one was never dragged.
        EXPECT_DOUBLE_EQ(model->edit(first).crop.rotation, 0);
        EXPECT_DOUBLE_EQ(model->edit(currentID()).crop.rotation, 0);
        EXPECT_FALSE(session().isActive());
    }

    TEST_F(CropSlidersTest, ADragWithoutAColourBaseLeavesTheUndoHistoryAlone)
    {
        // Set before the folder is opened, since a preview could otherwise arrive while the tab is
        // being shown.
        engine.holdPreviews = true; // the preview never arrives: no colour base
        showCropTab();
        const std::string id = currentID();
        // Gives the history one known step. If the drag had left a snapshot, the undo below would
        // use that up and the exposure would stay at 0.4.
        model->setAdjustmentValue(0.4, id, EditField::exposure);
        drag(EditField::cropRotation, 80);
        EXPECT_FALSE(session().isActive());
        EXPECT_DOUBLE_EQ(model->edit(id).crop.rotation, 0);
        model->undoLastChange();
        EXPECT_DOUBLE_EQ(model->edit(id).exposure, 0) << "the drag left snapshots behind";
    }

    TEST_F(CropSlidersTest, RightClickOnScaleResetsItAndTheOffsets)
    {
        showCropTab();
        const std::string id = currentID();
        PhotoEdit edit = model->edit(id);
        // All three values start away from their defaults, so each expectation below proves a
        // reset.
        edit.crop.scale = 1.6;
        edit.crop.offsetX = 0.3;
        edit.crop.offsetY = -0.2;
        model->updateEdit(edit, id, true, true);
        settle();
        OrangeSlider* slider = crop().row(EditField::cropScale)->slider();
        uitest::click(slider, slider->rect().center(), Qt::RightButton);
        settle();
        EXPECT_DOUBLE_EQ(model->edit(id).crop.scale, 1);
        EXPECT_DOUBLE_EQ(model->edit(id).crop.offsetX, 0);
        EXPECT_DOUBLE_EQ(model->edit(id).crop.offsetY, 0);
    }

    TEST_F(CropSlidersTest, ConfirmTellsWhetherTheSaveWorked)
    {
        showCropTab();
        crop().confirmButton()->click();
        EXPECT_EQ(crop().saveMessage(), QString::fromStdString(L10n::t("已保存")));
        EXPECT_TRUE(crop().saveMessageLabel()->isVisible());

        // The catalog's folder becomes a file: the next save fails.
        const std::string folder = files::deletingLastPathComponent(catalogPath());
        // The directory has to go first, because a file cannot be created under a name that a
        // directory still holds.
        std::filesystem::remove_all(folder);
        test::writeText(folder, "x");
        crop().confirmButton()->click();
        EXPECT_EQ(crop().saveMessage(), QString::fromStdString(L10n::t("保存失败")));

        // Changes the crop without a drag, so a typed value is enough to clear the failure
        // message.
        crop().commitScale(QStringLiteral("120"));
        settle();
        EXPECT_TRUE(crop().saveMessage().isEmpty()) << "a new crop clears the message";
    }

} // namespace
} // namespace norvane::editortest
