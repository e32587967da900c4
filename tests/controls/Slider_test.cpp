/*
 * Checks the slider's arithmetic, its drag protocol, the commit rules of the value field, and the
 * row that joins the two. The slider's static functions are tested with plain numbers first; the
 * rig then sends mouse input and keeps begin, write, end and reset in one log, so their order is
 * checked along with their number. The field rig pairs the field with a second line edit, because
 * a commit is caused by the focus leaving. Both rigs hand out callbacks that refer to their own
 * members, so a rig has to stay where it was built.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/AdjustmentRow.h"
#include "Norvane/controls/EditableValueField.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/ThemedLabel.h"

#include <QAccessible>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace norvane {
namespace {

    using uitest::move;
    using uitest::press;
    using uitest::release;

    // The thumb's centre travels u = width - thumb, but at least 1, starting at thumb / 2. The
    // position becomes a fraction of u, is scaled to the bounds, rounded to the step if there is a
    // positive one, and clamped last.
    TEST(OrangeSlider, ValueAtTable)
    {
        struct Case {
            double x, width, thumb, lower, upper;
            std::optional<double> step;
            double expected;
        };
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // For x = 121: (121 - 8.5) / 200 is 0.5625, and -100 + 0.5625 * 200 is 12.5, which a step
        // of 1 turns into 13. For x = 96 the same sum gives -12.5 and then -13. With bounds 0 and
        // 1.5, the right end rounds up to 2 and is clamped back to 1.5.
        const Case cases[] = {
            // At or before t/2: the lower bound; at or after t/2 + u: the upper bound.
            { 8.5, 217, 17, -100, 100, std::nullopt, -100 },
            { -40, 217, 17, -100, 100, std::nullopt, -100 },
            { 208.5, 217, 17, -100, 100, std::nullopt, 100 },
            { 900, 217, 17, -100, 100, std::nullopt, 100 },
            { 108.5, 217, 17, -100, 100, std::nullopt, 0 },
            // Halves are rounded away from zero.
            { 121, 217, 17, -100, 100, 1.0, 13 },
            { 96, 217, 17, -100, 100, 1.0, -13 },
            // No step or a step of 0 does not round.
            { 121, 217, 17, -100, 100, std::nullopt, 12.5 },
            { 121, 217, 17, -100, 100, 0.0, 12.5 },
            { 121, 217, 17, -100, 100, -1.0, 12.5 },
            // A step that overshoots the bounds is clamped back.
            { 208.5, 217, 17, 0, 1.5, 1.0, 1.5 },
            // Equal bounds: always the lower bound.
            { 100, 217, 17, 5, 5, std::nullopt, 5 },
            // Width at most t + 1: the travel is 1 pt.
            { 9.0, 17, 17, 0, 10, std::nullopt, 5 },
            { 9.0, 5, 17, 0, 10, std::nullopt, 5 },
            { 10.0, 18, 17, 0, 10, std::nullopt, 10 },
            // A position that is not a number counts as the left end.
            { nan, 217, 17, -100, 100, std::nullopt, -100 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(::testing::Message() << "x=" << c.x << " w=" << c.width);
            EXPECT_DOUBLE_EQ(
                OrangeSlider::valueAt(c.x, c.width, c.thumb, c.lower, c.upper, c.step), c.expected);
        }
    }

    // The thumb's centre is thumb / 2 plus the value's fraction of the travel, here 8.5 to 208.5
    // for a width of 217. A value outside the bounds is clamped for drawing, and one that is not a
    // number is drawn at the left end.
    TEST(OrangeSlider, GeometryClampsThumbAndPlacesFill)
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Out-of-range values draw the thumb at the ends; nothing is written back.
        EXPECT_DOUBLE_EQ(
            OrangeSlider::trackGeometry(-500, -100, 100, 217, 17, false).thumbCenter, 8.5);
        EXPECT_DOUBLE_EQ(
            OrangeSlider::trackGeometry(500, -100, 100, 217, 17, false).thumbCenter, 208.5);
        EXPECT_DOUBLE_EQ(
            OrangeSlider::trackGeometry(nan, -100, 100, 217, 17, false).thumbCenter, 8.5);
        // Equal bounds leave no range to divide by, so the thumb has to be placed at the left end
        // without a division.
        EXPECT_DOUBLE_EQ(OrangeSlider::trackGeometry(3, 3, 3, 217, 17, false).thumbCenter, 8.5);

        // From the centre: nothing at the middle, then from the centre towards the thumb.
        const auto centre = OrangeSlider::trackGeometry(0, -100, 100, 217, 17, true);
        EXPECT_DOUBLE_EQ(centre.fillWidth, 0);
        // The value 50 is three quarters of the range, so the thumb is at 8.5 + 150 = 158.5 and
        // the fill runs there from the middle at 108.5.
        const auto right = OrangeSlider::trackGeometry(50, -100, 100, 217, 17, true);
        EXPECT_DOUBLE_EQ(right.fillStart, 108.5);
        EXPECT_DOUBLE_EQ(right.fillWidth, 50);
        // For -50 the thumb is at 58.5. The fill now starts at the thumb and ends at the middle,
        // so its width stays positive.
        const auto left = OrangeSlider::trackGeometry(-50, -100, 100, 217, 17, true);
        EXPECT_DOUBLE_EQ(left.fillStart, 58.5);
        EXPECT_DOUBLE_EQ(left.fillWidth, 50);

        // From the left: even at the lower bound a t/2 fill lies under the thumb.
        const auto low = OrangeSlider::trackGeometry(-100, -100, 100, 217, 17, false);
        EXPECT_DOUBLE_EQ(low.fillStart, 0);
        EXPECT_DOUBLE_EQ(low.fillWidth, 8.5);
        EXPECT_DOUBLE_EQ(OrangeSlider::trackGeometry(0, 0, 1, 200, 13, false).fillWidth, 6.5);
    }

    // The thumb widths 17 and 13 are the ones used in the tables above, and the drag tests count
    // on 17 for their positions.
    TEST(OrangeSlider, Metrics)
    {
        const auto normal = OrangeSlider::metrics(false);
        const auto compact = OrangeSlider::metrics(true);
        EXPECT_EQ(normal.height, 26);
        EXPECT_EQ(normal.thumb, 17);
        EXPECT_EQ(normal.track, 6);
        EXPECT_EQ(normal.markHeight, 11);
        EXPECT_EQ(compact.height, 20);
        EXPECT_EQ(compact.thumb, 13);
        EXPECT_EQ(compact.track, 4);
        EXPECT_EQ(compact.markHeight, 9);
    }

    /// A slider in a window with a recording binding and callbacks.
    struct SliderRig {
        // Stands for the owner's model. The slider reads it through the binding, so a test can set
        // it directly without telling the slider.
        double value = 0;
        // One list for the writes and both callbacks; separate lists could not show that a write
        // falls between the begin and the end.
        std::vector<std::string> log;
        std::unique_ptr<QWidget> window = uitest::shownWindow(QSize(260, 60));
        OrangeSlider* slider = nullptr;

        explicit SliderRig(std::optional<double> step = 1.0)
        {
            slider = new OrangeSlider(
                ValueBinding([this] { return value; },
                    [this](double v) {
                        value = v;
                        // Rounded only for the text, so that the log holds whole numbers without
                        // the decimals that a double would print.
                        log.push_back("write " + std::to_string(static_cast<int>(std::lround(v))));
                    }),
                -100, 100, step, true, true, false,
                [this](bool editing) { log.push_back(editing ? "begin" : "end"); },
                [this] { log.push_back("reset"); }, window.get());
            // A width of 217 leaves 200 of travel for a range of 200, so one point is one unit and
            // the value at x is x - 108.5.
            slider->setGeometry(10, 10, 217, 26);
            slider->show();
            QCoreApplication::processEvents();
        }
    };

    TEST(OrangeSlider, PressMoveReleaseSequence)
    {
        SliderRig rig;
        press(rig.slider, QPoint(121, 13)); // 12.5 on the track, snapped away from zero
        move(rig.slider, QPoint(96, 13)); // -12.5
        // A move to the same place (the window system drops those, so it is sent directly) is
        // written again.
        QMouseEvent same(QEvent::MouseMove, QPointF(96, 13), QPointF(96, 13),
            rig.slider->mapToGlobal(QPointF(96, 13)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.slider, &same);
        // Releasing where the last move ended adds the end and no further write.
        release(rig.slider, QPoint(96, 13));
        const std::vector<std::string> expected { "begin", "write 13", "write -13", "write -13",
            "end" };
        EXPECT_EQ(rig.log, expected);
        EXPECT_FALSE(rig.slider->isDragging());
        EXPECT_EQ(rig.value, -13);
    }

    TEST(OrangeSlider, ClickAndDoubleClickAreWholeDrags)
    {
        SliderRig rig;
        // Just left of 8.5, where the travel begins, so the press alone gives the lower bound.
        uitest::click(rig.slider, QPoint(8, 13));
        EXPECT_EQ(rig.log, (std::vector<std::string> { "begin", "write -100", "end" }));
        rig.log.clear();
        // The second press of a double click reaches a widget as a double-click event. It has to
        // start a drag as well, or the last three entries would be missing. At 208 the value is
        // 99.5, which the step rounds to 100.
        uitest::doubleClick(rig.slider, QPoint(208, 13));
        EXPECT_EQ(rig.log,
            (std::vector<std::string> {
                "begin", "write 100", "end", "begin", "write 100", "end" }));
    }

    TEST(OrangeSlider, DragKeepsWritingOutsideTheSlider)
    {
        SliderRig rig;
        press(rig.slider, QPoint(121, 13));
        // Still inside the 260 by 60 window, at (250, 50). The slider keeps the mouse while the
        // button is down, and the horizontal position alone sets the value.
        move(rig.slider, QPoint(240, 40)); // beyond the right end, below the slider
        release(rig.slider, QPoint(240, 40));
        EXPECT_EQ(rig.log, (std::vector<std::string> { "begin", "write 13", "write 100", "end" }));
    }

    TEST(OrangeSlider, RightClickResetsOnceWithoutDragging)
    {
        SliderRig rig;
        rig.value = 40;
        // A drag started here would have written -59, since 50 - 108.5 is -58.5; the log must show
        // the reset alone.
        press(rig.slider, QPoint(50, 13), Qt::RightButton);
        release(rig.slider, QPoint(50, 13), Qt::RightButton);
        EXPECT_EQ(rig.log, (std::vector<std::string> { "reset" }));
        EXPECT_EQ(rig.value, 40); // the owner resets, not the slider
        EXPECT_FALSE(rig.slider->isDragging());
    }

    TEST(OrangeSlider, EndsTheDragWhenItLosesTheMouse)
    {
        struct Case {
            const char* name;
            // Takes the whole rig because one of the cases acts on the window and not on the
            // slider.
            std::function<void(SliderRig&)> interrupt;
        };
        const Case cases[] = {
            { "hidden", [](SliderRig& rig) { rig.slider->hide(); } },
            { "window hidden", [](SliderRig& rig) { rig.window->hide(); } },
            { "disabled", [](SliderRig& rig) { rig.slider->setEnabled(false); } },
            { "grab taken",
                [](SliderRig& rig) {
                    QEvent ungrab(QEvent::UngrabMouse);
                    QCoreApplication::sendEvent(rig.slider, &ungrab);
                } },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // A new rig for each case, as a hidden or disabled slider could not take the next
            // press.
            SliderRig rig;
            press(rig.slider, QPoint(121, 13));
            c.interrupt(rig);
            QCoreApplication::processEvents();
            EXPECT_EQ(rig.log, (std::vector<std::string> { "begin", "write 13", "end" }));
            EXPECT_FALSE(rig.slider->isDragging());
            // A release arriving later does not end it a second time.
            if (rig.slider->isVisible())
                release(rig.slider, QPoint(121, 13));
            EXPECT_EQ(rig.log.size(), 3u);
            // Sent in the hidden cases too, where the release above is skipped, so that no button
            // is left down for the next round.
            QTest::mouseRelease(rig.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
        }
    }

    TEST(OrangeSlider, DestroyedMidDragReportsTheEndAfterTheEvent)
    {
        // Declared before the window so that the callback can still append to it after the pane
        // and the slider are gone.
        std::vector<std::string> log;
        auto window = uitest::shownWindow(QSize(260, 60));
        auto* pane = new QWidget(window.get());
        pane->setGeometry(0, 0, 260, 60);
        pane->show();
        double value = 0;
        auto* slider = new OrangeSlider(
            ValueBinding([&] { return value; }, [&](double v) { value = v; }), 0, 1, std::nullopt,
            false, false, false, [&](bool editing) { log.push_back(editing ? "begin" : "end"); },
            {}, pane);
        slider->setGeometry(0, 0, 200, 26);
        slider->show();
        QCoreApplication::processEvents();
        press(slider, QPoint(50, 13));
        delete pane; // children of a deleted widget are not hidden first
        // The end is not reported from inside the destructor, where the owner would be called
        // while the widgets are half torn down. It waits in the event queue, and by then the
        // slider no longer exists, so the report cannot rely on it.
        EXPECT_EQ(log, std::vector<std::string> { "begin" });
        QCoreApplication::processEvents();
        EXPECT_EQ(log, (std::vector<std::string> { "begin", "end" }));
        QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    TEST(OrangeSlider, AMoveWithoutTheButtonEndsALostDrag)
    {
        SliderRig rig;
        press(rig.slider, QPoint(121, 13));
        // The release went to another application: the next move comes without the button.
        QMouseEvent moveEvent(QEvent::MouseMove, QPointF(120, 13), QPointF(120, 13),
            rig.slider->mapToGlobal(QPointF(120, 13)), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.slider, &moveEvent);
        // The move itself is not written: at 120 it would have logged 12. It just closes the drag
        // and leaves the value at 13.
        EXPECT_EQ(rig.log, (std::vector<std::string> { "begin", "write 13", "end" }));
        QTest::mouseRelease(rig.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    TEST(OrangeSlider, AccessibleNameAndValue)
    {
        SliderRig rig(std::nullopt);
        // Set behind the slider's back, so the text below shows that the value is read from the
        // binding when it is asked for. It is given with one decimal.
        rig.value = 12.345;
        // Qt keeps this interface and deletes it with the widget, so the test must not delete it.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(rig.slider);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Slider);
        EXPECT_EQ(accessible->text(QAccessible::Name), QStringLiteral("滑块"));
        EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("12.3"));
        EXPECT_EQ(accessible->childCount(), 0);
    }

    /// A value field in a window beside another focusable widget.
    struct FieldRig {
        std::vector<QString> commits;
        std::unique_ptr<QWidget> window = uitest::shownWindow(QSize(300, 80));
        EditableValueField* field = nullptr;
        QLineEdit* other = nullptr;

        FieldRig()
        {
            auto* column = new QVBoxLayout(window.get());
            // The callback gets the typed draft and returns the text to show in its place. The
            // prefix sets the two apart, so a test can tell that the returned text was taken over.
            field = new EditableValueField("+0.50", "EV", 42, [this](QString draft) {
                commits.push_back(draft);
                return QStringLiteral("shown:") + draft;
            });
            other = new QLineEdit;
            column->addWidget(field);
            column->addWidget(other);
            // A widget takes the keyboard focus only in the active window, and the commits depend
            // on focus changes.
            window->activateWindow();
            QCoreApplication::processEvents();
        }
    };

    TEST(EditableValueField, FocusThenClickElsewhereCommitsOnce)
    {
        FieldRig rig;
        EXPECT_EQ(rig.field->draft(), QStringLiteral("+0.50"));
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        EXPECT_TRUE(rig.field->isFocused());
        EXPECT_TRUE(rig.commits.empty()); // gaining the focus calls nothing
        // Clicking a line edit gives it the focus, which takes it from the field and so causes the
        // commit.
        uitest::click(rig.other, rig.other->rect().center());
        ASSERT_EQ(rig.commits.size(), 1u);
        EXPECT_EQ(rig.commits[0], QStringLiteral("+0.50")); // unchanged, still committed
        EXPECT_EQ(rig.field->draft(), QStringLiteral("shown:+0.50"));
    }

    TEST(EditableValueField, ReturnCommitsOnce)
    {
        FieldRig rig;
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        // Without this the typed characters would be added to the initial +0.50 instead of
        // replacing it.
        rig.field->lineEdit()->selectAll();
        QTest::keyClicks(rig.field->lineEdit(), "1.2");
        QTest::keyClick(rig.field->lineEdit(), Qt::Key_Return);
        QCoreApplication::processEvents();
        ASSERT_EQ(rig.commits.size(), 1u);
        EXPECT_EQ(rig.commits[0], QStringLiteral("1.2"));
        // Return gives up the focus as well as committing. The focus change that follows must not
        // count as a second commit.
        EXPECT_FALSE(rig.field->isFocused());
        EXPECT_EQ(rig.field->draft(), QStringLiteral("shown:1.2"));
        // Moving the focus on afterwards commits nothing more.
        rig.other->setFocus();
        EXPECT_EQ(rig.commits.size(), 1u);
    }

    // The owner's text replaces the draft while the field is idle. With the focus in the field the
    // draft belongs to the user, so a new text is dropped and not kept for later.
    TEST(EditableValueField, OwnerTextIsIgnoredWhileFocused)
    {
        FieldRig rig;
        rig.field->setText("+0.70");
        EXPECT_EQ(rig.field->draft(), QStringLiteral("+0.70"));
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        rig.field->lineEdit()->selectAll();
        QTest::keyClicks(rig.field->lineEdit(), "9");
        rig.field->setText("+0.80"); // a slider drag of the same row
        EXPECT_EQ(rig.field->draft(), QStringLiteral("9"));
        // The commit carries the 9 that was typed, not the +0.80 that came in meanwhile. From here
        // on the owner's text is taken again.
        rig.other->setFocus();
        ASSERT_EQ(rig.commits.size(), 1u);
        EXPECT_EQ(rig.commits[0], QStringLiteral("9"));
        rig.field->setText("+0.90");
        EXPECT_EQ(rig.field->draft(), QStringLiteral("+0.90"));
    }

    TEST(EditableValueField, CommitGoesToTheActionInForceAtFocusIn)
    {
        FieldRig rig;
        std::vector<QString> second;
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        // The owner moves on to another photo while the user types.
        rig.field->setOnCommit([&](QString draft) {
            second.push_back(draft);
            return draft;
        });
        rig.other->setFocus();
        EXPECT_EQ(rig.commits.size(), 1u);
        EXPECT_TRUE(second.empty());
        // A new focus-in picks up the replaced action, so this second edit goes to the new list.
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        rig.other->setFocus();
        EXPECT_EQ(second.size(), 1u);
    }

    TEST(EditableValueField, HidingTheFocusedFieldCommits)
    {
        FieldRig rig;
        rig.field->lineEdit()->setFocus(Qt::MouseFocusReason);
        // A hidden field loses the focus, and the pending draft must be handed over rather than
        // lost.
        rig.field->hide();
        EXPECT_EQ(rig.commits.size(), 1u);
    }

    TEST(EditableValueField, EmptyUnitTakesNoSpace)
    {
        EditableValueField withUnit("0", "EV", 40, {});
        EditableValueField bare("0", "", 40, {});
        EXPECT_TRUE(bare.unitLabel()->isHidden());
        // The given width of 40 plus 10 that the field adds around it. A unit has to widen this by
        // more than 2, which shows that an empty one leaves no gap behind.
        EXPECT_EQ(bare.sizeHint().width(), 40 + 10);
        EXPECT_GT(withUnit.sizeHint().width(), bare.sizeHint().width() + 2);
    }

    // From the left the row holds a title 68 wide, a gap of 10, the slider, another gap of 10 and
    // the field, which ends at the row's right edge. The slider takes what the fixed parts leave
    // over.
    TEST(AdjustmentRow, LaysOutTitleSliderAndField)
    {
        auto window = uitest::shownWindow(QSize(320, 40));
        double value = 0;
        auto* row = new AdjustmentRow(
            "曝光", ValueBinding([&] { return value; }, [&](double v) { value = v; }), -5, 5,
            std::nullopt, "+0.00", "EV", 42, true, true, [](QString s) { return s; }, {}, {},
            window.get());
        row->setGeometry(0, 0, 320, 26);
        row->show();
        // The layout has to run before the positions below mean anything.
        QCoreApplication::processEvents();
        EXPECT_EQ(row->height(), 26);
        EXPECT_EQ(row->titleLabel()->width(), 68);
        EXPECT_EQ(row->slider()->geometry().left(), 68 + 10);
        // QRect's right() is the last column inside the rectangle, left + width - 1, so 1 is added
        // before the gap. For the same reason the field's right edge is 319 in a row 320 wide.
        EXPECT_EQ(row->field()->geometry().left(), row->slider()->geometry().right() + 1 + 10);
        EXPECT_EQ(row->field()->geometry().right(), 319);
        EXPECT_EQ(row->slider()->height(), 26); // never compact
        // The row passes the text on to its field, which takes it because it does not have the
        // focus.
        row->setValueText("+1.00");
        EXPECT_EQ(row->field()->draft(), QStringLiteral("+1.00"));
    }

} // namespace
} // namespace norvane
