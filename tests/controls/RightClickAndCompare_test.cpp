/*
 * Checks which widget gets a right click once a catcher is installed, how a compare button reports
 * being held, and the size of a divider line. Clicks are sent through the window, so Qt picks the
 * widget under the point, and the probes count what gets past the catcher. The compare rig records
 * the reports of its button in order, so a missing or doubled report shows up as a different list.
 * Widgets are shown and pending events processed before input is sent.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/DividerLine.h"
#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/RightClickCatcher.h"

#include <QContextMenuEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace norvane {
namespace {

    using uitest::press;
    using uitest::release;

    /// Counts what reaches it, context menus included.
    class Probe : public QWidget {
    public:
        using QWidget::QWidget;
        // Counts presses of any button, so a right press raises this and the count below it.
        int presses = 0;
        int rightPresses = 0;
        int contextMenus = 0;

    protected:
        // The event is neither ignored nor passed to the base class, so it stays accepted and does
        // not travel on to the parent. A press on a child probe therefore is not counted by the
        // probe around it.
        void mousePressEvent(QMouseEvent* event) override
        {
            ++presses;
            if (event->button() == Qt::RightButton)
                ++rightPresses;
        }
        void contextMenuEvent(QContextMenuEvent*) override { ++contextMenus; }
    };

    // Sends both halves because Qt raises the context menu on the press or on the release,
    // depending on the platform.
    void rightClick(QWidget* widget, QPoint local)
    {
        press(widget, local, Qt::RightButton);
        release(widget, local, Qt::RightButton);
    }

    TEST(RightClickCatcher, RightClickInsideRunsOnceAndIsSwallowed)
    {
        auto window = uitest::shownWindow();
        auto* target = new Probe(window.get());
        target->setGeometry(20, 20, 100, 40);
        auto* child = new Probe(target);
        child->setGeometry(10, 10, 30, 20);
        target->show();
        int calls = 0;
        RightClickCatcher::install(target, [&] { ++calls; });
        QCoreApplication::processEvents();

        // Clear of the child, which covers x 10 to 39 and y 10 to 29 of the target.
        rightClick(target, QPoint(80, 30));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(target->rightPresses, 0);
        EXPECT_EQ(target->contextMenus, 0);

        // Over a child of the target too.
        rightClick(child, QPoint(5, 5));
        EXPECT_EQ(calls, 2);
        // The child lies in front and would have been given the press itself, so the zero shows
        // that it was caught before delivery.
        EXPECT_EQ(child->rightPresses, 0);
        EXPECT_EQ(child->contextMenus, 0);

        // Left clicks pass through unchanged.
        uitest::click(target, QPoint(80, 30));
        EXPECT_EQ(target->presses, 1);
        EXPECT_EQ(calls, 2);
    }

    TEST(RightClickCatcher, SwallowsEvenWithoutAnAction)
    {
        auto window = uitest::shownWindow();
        auto* target = new Probe(window.get());
        target->setGeometry(0, 0, 100, 100);
        target->show();
        // Swallowing must not depend on there being something to run: with a null action the press
        // and the menu are still kept from the target.
        RightClickCatcher::install(target, nullptr);
        QCoreApplication::processEvents();
        rightClick(target, QPoint(50, 50));
        EXPECT_EQ(target->rightPresses, 0);
        EXPECT_EQ(target->contextMenus, 0);
    }

    TEST(RightClickCatcher, OutsideCoveredOrOtherWindowPassesOn)
    {
        auto window = uitest::shownWindow();
        auto* target = new Probe(window.get());
        target->setGeometry(0, 0, 100, 100);
        auto* beside = new Probe(window.get());
        beside->setGeometry(150, 0, 100, 100);
        // A card in front of part of the target keeps its own right clicks.
        auto* cover = new Probe(window.get());
        cover->setGeometry(50, 50, 100, 100);
        // Children added to a window that is already visible stay hidden until they are shown.
        for (QWidget* w : { static_cast<QWidget*>(target), static_cast<QWidget*>(beside),
                 static_cast<QWidget*>(cover) })
            w->show();
        cover->raise();
        int calls = 0;
        RightClickCatcher::install(target, [&] { ++calls; });
        auto other = uitest::shownWindow();
        auto* otherProbe = new Probe(other.get());
        otherProbe->setGeometry(0, 0, 100, 100);
        otherProbe->show();
        QCoreApplication::processEvents();

        rightClick(beside, QPoint(10, 10));
        // This is (60, 60) in the window, which is inside the target's 100 by 100 area. Testing
        // the rectangle alone would catch it; the widget in front has to be taken into account.
        rightClick(cover, QPoint(10, 10));
        rightClick(otherProbe, QPoint(10, 10)); // same place, another window
        EXPECT_EQ(calls, 0);
        EXPECT_EQ(beside->rightPresses, 1);
        EXPECT_EQ(cover->rightPresses, 1);
        EXPECT_EQ(otherProbe->rightPresses, 1);
        EXPECT_EQ(beside->contextMenus, 1);
        EXPECT_EQ(otherProbe->contextMenus, 1);
    }

    TEST(RightClickCatcher, ReplacedActionRunsAndRemovedTargetStops)
    {
        auto window = uitest::shownWindow();
        auto* target = new Probe(window.get());
        target->setGeometry(0, 0, 100, 100);
        target->show();
        std::vector<int> calls;
        // The second install on the same widget replaces the action and returns the same object,
        // so the click further down appends 2 and not 1.
        RightClickCatcher* first = RightClickCatcher::install(target, [&] { calls.push_back(1); });
        RightClickCatcher* second = RightClickCatcher::install(target, [&] { calls.push_back(2); });
        EXPECT_EQ(first, second); // one catcher per widget
        QCoreApplication::processEvents();
        rightClick(target, QPoint(10, 10));
        EXPECT_EQ(calls, std::vector<int> { 2 });

        target->hide();
        // The same place in the window as before, but with the target hidden the press belongs to
        // the window and the action stays quiet. Showing the target again brings the action back
        // without a new install.
        rightClick(window.get(), QPoint(10, 10));
        EXPECT_EQ(calls.size(), 1u);
        target->show();
        rightClick(target, QPoint(10, 10));
        EXPECT_EQ(calls.size(), 2u);

        // Both catcher pointers are left alone from here on. The click after this checks that no
        // action runs for a target that is gone.
        delete target;
        rightClick(window.get(), QPoint(10, 10));
        EXPECT_EQ(calls.size(), 2u);
    }

    TEST(RightClickCatcher, ASliderWithACatcherStillDrags)
    {
        auto window = uitest::shownWindow(QSize(300, 60));
        double value = 0;
        std::vector<bool> editing;
        int resets = 0;
        auto* slider = new OrangeSlider(
            ValueBinding([&] { return value; }, [&](double v) { value = v; }), 0, 1, std::nullopt,
            false, false, false, [&](bool e) { editing.push_back(e); }, [&] { ++resets; },
            window.get());
        slider->setGeometry(0, 0, 217, 26);
        slider->show();
        QCoreApplication::processEvents();
        // The slider is 217 wide with a 17 wide thumb, which leaves 200 of travel starting at 8.5.
        // The press at 9 gives 0.0025, and the move to 212 lies past the end at 208.5 and gives
        // exactly 1.
        press(slider, QPoint(9, 13));
        uitest::move(slider, QPoint(212, 13));
        release(slider, QPoint(212, 13));
        EXPECT_EQ(value, 1.0);
        EXPECT_EQ(editing, (std::vector<bool> { true, false }));
        rightClick(slider, QPoint(100, 13));
        EXPECT_EQ(resets, 1);
        // Still the two entries of the drag: the right click ran the reset without opening an edit
        // of its own.
        EXPECT_EQ(editing.size(), 2u);
    }

    /// A compare button in a window, recording what it reports.
    struct CompareRig {
        // Declared before the window so that it outlives the button, whose callback appends to it.
        std::vector<bool> reports;
        std::unique_ptr<QWidget> window = uitest::shownWindow(QSize(300, 120));
        HoldToCompareButton* button = nullptr;

        CompareRig()
        {
            button = new HoldToCompareButton(
                false, [this](bool p) { reports.push_back(p); }, window.get());
            button->move(40, 40);
            // No layout manages the button, so it is given its preferred size by hand.
            button->resize(button->sizeHint());
            button->show();
            QCoreApplication::processEvents();
        }
        QPoint centre() const { return button->rect().center(); }
    };

    TEST(HoldToCompareButton, PressAndReleaseReportOnceEach)
    {
        CompareRig rig;
        press(rig.button, rig.centre());
        uitest::move(rig.button, rig.centre() + QPoint(3, 1));
        uitest::move(rig.button, rig.centre() + QPoint(6, 2));
        // Moves while the button is held add no report; the list holds the press alone until the
        // release.
        EXPECT_EQ(rig.reports, std::vector<bool> { true });
        // Released outside the button: still the end of the press.
        release(rig.button, QPoint(-30, -30));
        EXPECT_EQ(rig.reports, (std::vector<bool> { true, false }));
    }

    TEST(HoldToCompareButton, HiddenWhileHeldReportsFalseOnce)
    {
        CompareRig rig;
        press(rig.button, rig.centre());
        rig.button->hide();
        EXPECT_EQ(rig.reports, (std::vector<bool> { true, false }));
        // The press has already ended with the hide, so this late release must add nothing. It
        // also leaves no button down for the next test.
        QTest::mouseRelease(rig.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
        EXPECT_EQ(rig.reports.size(), 2u);

        CompareRig idle;
        // Hiding a button that is not held must stay silent; a stray false would tell the owner
        // about the end of a press that never began.
        idle.button->hide();
        EXPECT_TRUE(idle.reports.empty());
    }

    TEST(HoldToCompareButton, DeactivatedWindowCountsAsRelease)
    {
        CompareRig rig;
        press(rig.button, rig.centre());
        // Sent straight to the button, so the outcome does not depend on whether the platform
        // really activates windows.
        QEvent deactivate(QEvent::WindowDeactivate);
        QCoreApplication::sendEvent(rig.button, &deactivate);
        EXPECT_EQ(rig.reports, (std::vector<bool> { true, false }));
        QTest::mouseRelease(rig.window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
    }

    TEST(HoldToCompareButton, OnlyTheCapsuleTakesPresses)
    {
        CompareRig rig;
        press(rig.button, QPoint(0, 0)); // the corner, outside the rounded end
        release(rig.button, QPoint(0, 0));
        EXPECT_TRUE(rig.reports.empty());
        // The same shape decides the press and this query: the centre is inside, while a point
        // half a unit from the corner is cut off by the rounding.
        EXPECT_TRUE(rig.button->hitsCapsule(rig.centre()));
        EXPECT_FALSE(rig.button->hitsCapsule(QPointF(0.5, 0.5)));
    }

    TEST(HoldToCompareButton, LookFollowsThePassedStateNotItsOwn)
    {
        CompareRig rig;
        press(rig.button, rig.centre());
        EXPECT_TRUE(rig.button->isLocallyPressing());
        EXPECT_FALSE(rig.button->isPressing()); // the owner has not passed it back
        // The owner's way of passing the state back. It changes the look and reports nothing, as
        // the list checked after the release still has just two entries; a report here could loop
        // back to the owner.
        rig.button->setPressing(true);
        EXPECT_TRUE(rig.button->isPressing());
        release(rig.button, rig.centre());
        EXPECT_EQ(rig.reports, (std::vector<bool> { true, false }));
        EXPECT_EQ(rig.button->toolTip(), QStringLiteral("按住查看原图，松开查看调整后的效果"));
    }

    TEST(DividerLine, OnePointAcrossTheStack)
    {
        auto window = uitest::shownWindow(QSize(240, 100));
        auto* column = new QVBoxLayout(window.get());
        // Without margins the line can span the full 240 of the window, which the width check
        // relies on.
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(new QLabel("a"));
        auto* line = new DividerLine;
        column->addWidget(line);
        column->addWidget(new QLabel("b"));
        // A layout shows widgets added to a visible window through a queued call, so the sizes are
        // settled only after this.
        QCoreApplication::processEvents();
        EXPECT_EQ(line->height(), 1);
        EXPECT_EQ(line->width(), 240);
    }

} // namespace
} // namespace norvane
