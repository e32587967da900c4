/*
 * Drives a resize handle with simulated mouse input and checks the pane size it writes through its
 * value binding. The rig owns both the window and the size, and the handle reads and writes that
 * size through two lambdas. The size calculation is first checked alone against a table; the tests
 * after it go through press, move and release events. A drag has to begin with a press, because
 * that is when the handle records the size that travel is added to.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/PaneResizeHandle.h"

#include <gtest/gtest.h>

#include <vector>

namespace norvane {
namespace {

    using Orientation = PaneResizeHandle::Orientation;

    /// A handle in a window bound to a recorded size.
    struct HandleRig {
        // Declared before the window, like the list of writes: members are destroyed in reverse
        // order, so both are still alive while the window deletes the handle whose binding refers
        // to them.
        double size;
        std::vector<double> writes;
        std::unique_ptr<QWidget> window = uitest::shownWindow(QSize(600, 600));
        PaneResizeHandle* handle = nullptr;

        HandleRig(Orientation orientation, double start, bool grows)
            : size(start)
        {
            // Both lambdas capture the rig's address, so a rig has to stay where it was built. The
            // window is the parent and deletes the handle.
            handle = new PaneResizeHandle(orientation,
                ValueBinding([this] { return size; },
                    [this](double v) {
                        size = v;
                        writes.push_back(v);
                    }),
                200, 500, grows, "拖动调整宽度", window.get());
            if (orientation == Orientation::vertical)
                handle->setGeometry(300, 0, 7, 600);
            else
                handle->setGeometry(0, 300, 600, 7);
            handle->show();
            QCoreApplication::processEvents();
        }

        /// Presses at the handle's centre, moves by each step in turn (from the press point) and
        /// releases; returns the size after each move.
        std::vector<double> drag(std::vector<QPoint> travels)
        {
            // Nothing moves the handle in this rig, so an offset from this point in its own
            // coordinates equals the pointer's travel since the press.
            const QPoint start = handle->rect().center();
            uitest::press(handle, start);
            std::vector<double> sizes;
            for (QPoint travel : travels) {
                uitest::move(handle, start + travel);
                sizes.push_back(size);
            }
            uitest::release(handle, start + (travels.empty() ? QPoint() : travels.back()));
            return sizes;
        }
    };

    TEST(PaneResizeHandle, SizeForTable)
    {
        struct Case {
            double start, travel;
            bool grows;
            double expected;
        };
        // Travel is added when the flag is true and subtracted otherwise, then the result is
        // clamped to 200..500: 300 - 150 gives 150 and becomes 200, 300 + 400 gives 700 and
        // becomes 500.
        for (const Case& c : { Case { 300, 50, true, 350 }, Case { 300, -150, true, 200 },
                 Case { 300, 400, true, 500 }, Case { 300, 50, false, 250 },
                 Case { 500, 10, true, 500 }, Case { 500, 10, false, 490 } })
            EXPECT_DOUBLE_EQ(
                PaneResizeHandle::sizeFor(c.start, c.travel, 200, 500, c.grows), c.expected);
    }

    TEST(PaneResizeHandle, DragWithinTheRange)
    {
        struct Case {
            QPoint travel;
            double expected;
        };
        for (const Case& c :
            { Case { { 50, 0 }, 350 }, Case { { -150, 0 }, 200 }, Case { { 250, 0 }, 500 } }) {
            HandleRig rig(Orientation::vertical, 300, true);
            EXPECT_EQ(rig.drag({ c.travel }).back(), c.expected);
            EXPECT_FALSE(rig.handle->dragStart());
        }
        HandleRig shrinking(Orientation::vertical, 300, false);
        EXPECT_EQ(shrinking.drag({ { 50, 0 } }).back(), 250);
    }

    TEST(PaneResizeHandle, StartOutsideTheRangeIsClampedFirst)
    {
        // The start of 600 becomes 500 before travel counts. The shrinking case proves the order:
        // 500 - 10 is 490, whereas clamping only at the end would turn 600 - 10 into 500.
        HandleRig growing(Orientation::vertical, 600, true);
        EXPECT_EQ(growing.drag({ { 10, 0 } }).back(), 500);
        HandleRig shrinking(Orientation::vertical, 600, false);
        EXPECT_EQ(shrinking.drag({ { 10, 0 } }).back(), 490);
    }

    TEST(PaneResizeHandle, OvershootIsNotCarried)
    {
        HandleRig rig(Orientation::vertical, 300, true);
        // Travel is measured from the press, not from the previous move, so the second step gives
        // 300 + 150 = 450. Adding its change of -100 to the clamped 500 would give 400.
        const auto sizes = rig.drag({ { 250, 0 }, { 150, 0 }, { -200, 0 }, { 20, 0 } });
        EXPECT_EQ(sizes, (std::vector<double> { 500, 450, 200, 320 }));
    }

    TEST(PaneResizeHandle, OnlyTravelAcrossTheLineCounts)
    {
        HandleRig vertical(Orientation::vertical, 300, true);
        EXPECT_EQ(vertical.drag({ { 0, 80 } }).back(), 300);
        HandleRig horizontal(Orientation::horizontal, 300, true);
        EXPECT_EQ(horizontal.drag({ { 80, 0 } }).back(), 300);
        HandleRig down(Orientation::horizontal, 300, true);
        EXPECT_EQ(down.drag({ { 0, 40 } }).back(), 340);
    }

    TEST(PaneResizeHandle, APressWritesTheClampedSizeOnce)
    {
        HandleRig rig(Orientation::vertical, 320, true);
        uitest::press(rig.handle, rig.handle->rect().center());
        // The press writes even though 320 is already in range, and the release adds no second
        // write.
        EXPECT_EQ(rig.writes, std::vector<double> { 320 });
        ASSERT_TRUE(rig.handle->dragStart());
        EXPECT_EQ(*rig.handle->dragStart(), 320);
        uitest::release(rig.handle, rig.handle->rect().center());
        EXPECT_FALSE(rig.handle->dragStart());
        EXPECT_EQ(rig.writes.size(), 1u);
    }

    TEST(PaneResizeHandle, AHandleThatMovesWithItsPaneDoesNotJitter)
    {
        HandleRig rig(Orientation::vertical, 300, true);
        const QPoint start = rig.handle->rect().center();
        // Fixed before the press, because mapping through the handle gives another point once the
        // handle has moved. Travel read in the handle's own coordinates would fall short: with the
        // pointer 20 from the start and the handle already 10 along, it would read 10 and the size
        // would stay at 310.
        const QPoint startInWindow = uitest::inWindow(rig.handle, start);
        uitest::press(rig.handle, start);
        std::vector<double> sizes;
        for (int dx : { 10, 20, 30, 40 }) {
            QTest::mouseMove(rig.window->windowHandle(), startInWindow + QPoint(dx, 0));
            sizes.push_back(rig.size);
            // The layout moves the handle with the pane edge it follows.
            rig.handle->move(300 + static_cast<int>(rig.size - 300), 0);
            QCoreApplication::processEvents();
        }
        QTest::mouseRelease(
            rig.window->windowHandle(), Qt::LeftButton, {}, startInWindow + QPoint(40, 0));
        EXPECT_EQ(sizes, (std::vector<double> { 310, 320, 330, 340 }));
    }

    TEST(PaneResizeHandle, HoverLightsTheLineAndCursorIsTheResizeOne)
    {
        HandleRig vertical(Orientation::vertical, 300, true);
        EXPECT_EQ(vertical.handle->cursor().shape(), Qt::SizeHorCursor);
        EXPECT_EQ(vertical.handle->width(), 7);
        HandleRig horizontal(Orientation::horizontal, 300, true);
        EXPECT_EQ(horizontal.handle->cursor().shape(), Qt::SizeVerCursor);
        EXPECT_EQ(horizontal.handle->height(), 7);
        EXPECT_EQ(horizontal.handle->toolTip(), QStringLiteral("拖动调整宽度"));

        EXPECT_FALSE(vertical.handle->isHovering());
        // Sent directly, so the hover does not depend on where the real pointer is.
        QEnterEvent enter(
            QPointF(3, 3), QPointF(3, 3), vertical.handle->mapToGlobal(QPointF(3, 3)));
        QCoreApplication::sendEvent(vertical.handle, &enter);
        EXPECT_TRUE(vertical.handle->isHovering());
        vertical.handle->hide();
        EXPECT_FALSE(vertical.handle->isHovering());
    }

    TEST(PaneResizeHandle, HiddenMidDragForgetsTheDrag)
    {
        HandleRig rig(Orientation::vertical, 300, true);
        uitest::press(rig.handle, rig.handle->rect().center());
        rig.handle->hide();
        EXPECT_FALSE(rig.handle->dragStart());
        // The button still counts as down after the hide; releasing it here keeps that state out
        // of the next test.
        QTest::mouseRelease(rig.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    }

} // namespace
} // namespace norvane
