/*
 * Checks that a press whose release never arrives is still ended, and ended once. A table of
 * interruptions is applied first to a bare probe with a watcher whose pressed state is a local
 * variable, then to three real controls pressed through their window. The watcher asks one
 * callback whether a press is held and calls the other to end it, so the end callback has to clear
 * the state that the first one reads.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/HoldToCompareButton.h"
#include "Norvane/controls/OrangeSlider.h"
#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/controls/PressLossWatcher.h"

#include <QMouseEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace norvane {
namespace {

    // Builds the move by hand so that the caller chooses which buttons it claims are held,
    // whatever the simulated mouse state is. The changed button is none, as in Qt's own move
    // events.
    void sendMove(QWidget* widget, Qt::MouseButtons buttons)
    {
        const QPointF at = widget->rect().center();
        QMouseEvent move(QEvent::MouseMove, at, at, widget->mapToGlobal(at), Qt::NoButton, buttons,
            Qt::NoModifier);
        QCoreApplication::sendEvent(widget, &move);
    }

    // Sends a plain event that carries nothing but its type. Real window activation and the real
    // mouse grab are left as they were.
    void send(QWidget* widget, QEvent::Type type)
    {
        QEvent event(type);
        QCoreApplication::sendEvent(widget, &event);
    }

    /// Ways a press loses its release, each applied to a widget mid-press.
    struct Interruption {
        const char* name;
        std::function<void(QWidget*)> apply;
    };

    // The first three change the state of the widget or its window, so a widget cannot be reused
    // after them; the other three only send it an event. Hiding the window reaches the widget as a
    // hide event of its own.
    const Interruption interruptions[] = {
        { "hidden", [](QWidget* w) { w->hide(); } },
        { "window hidden", [](QWidget* w) { w->window()->hide(); } },
        { "disabled", [](QWidget* w) { w->setEnabled(false); } },
        { "window deactivated", [](QWidget* w) { send(w, QEvent::WindowDeactivate); } },
        { "grab taken", [](QWidget* w) { send(w, QEvent::UngrabMouse); } },
        { "moved without the button", [](QWidget* w) { sendMove(w, Qt::NoButton); } },
    };

    /// Counts the moves that reach it.
    class MoveProbe : public QWidget {
    public:
        using QWidget::QWidget;
        int moves = 0;

    protected:
        // Does not see a move that the watcher consumes, so the count tells whether a move was let
        // through.
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
    };

    TEST(PressLossWatcher, EndsAPressOnEachLossOnlyWhilePressed)
    {
        for (const Interruption& interruption : interruptions) {
            SCOPED_TRACE(interruption.name);
            for (bool wasPressed : { true, false }) {
                // The callbacks below share this flag. Once the end callback clears it, a further
                // sign of loss from the same interruption finds no press to end.
                bool pressed = wasPressed;
                auto window = uitest::shownWindow();
                auto* probe = new MoveProbe(window.get());
                probe->setGeometry(10, 10, 100, 40);
                probe->show();
                int ends = 0;
                // Declared last so that it is destroyed first, while the probe and the variables
                // its callbacks refer to still exist.
                PressLossWatcher watcher(
                    probe, [&] { return pressed; },
                    [&] {
                        ++ends;
                        pressed = false;
                    });
                // Qt does not deliver moves without a held button to a widget that lacks mouse
                // tracking, so the last interruption would otherwise go unnoticed.
                EXPECT_TRUE(probe->hasMouseTracking());
                interruption.apply(probe);
                EXPECT_EQ(ends, wasPressed ? 1 : 0);
            }
        }
    }

    TEST(PressLossWatcher, SwallowsOnlyTheMoveThatEndsThePress)
    {
        auto window = uitest::shownWindow();
        auto* probe = new MoveProbe(window.get());
        probe->setGeometry(10, 10, 100, 40);
        probe->show();
        bool pressed = true;
        int ends = 0;
        PressLossWatcher watcher(
            probe, [&] { return pressed; },
            [&] {
                ++ends;
                pressed = false;
            });
        sendMove(probe, Qt::LeftButton);
        EXPECT_EQ(probe->moves, 1);
        EXPECT_EQ(ends, 0);
        // This move ends the press and is consumed, so the probe's count stays at 1; the next one
        // finds no press and raises it to 2.
        sendMove(probe, Qt::NoButton); // the release went elsewhere
        EXPECT_EQ(probe->moves, 1);
        EXPECT_EQ(ends, 1);
        sendMove(probe, Qt::NoButton); // hovering afterwards reaches the widget
        EXPECT_EQ(probe->moves, 2);
        EXPECT_EQ(ends, 1);
    }

    /// The three controls that hold a press, each with a way to tell whether it still holds one
    /// and how many ends it has reported (the resize handle reports none).
    struct Control {
        const char* name;
        // The counter is passed by reference because the callbacks made here go on raising it
        // after the function has returned.
        std::function<QWidget*(QWidget* parent, int& ends)> make;
        std::function<bool(QWidget*)> isPressed;
        bool reportsEnds;
    };

    TEST(PressLossWatcher, EverySharingControlEndsItsPressOnce)
    {
        const Control controls[] = {
            { "slider",
                [](QWidget* parent, int& ends) -> QWidget* {
                    auto* slider = new OrangeSlider(
                        ValueBinding([] { return 0.0; }, [](double) {}), 0, 1, std::nullopt, false,
                        false, false,
                        [&ends](bool editing) {
                            // The callback reports both the start and the end of a drag; only the
                            // end is counted.
                            if (!editing)
                                ++ends;
                        },
                        {}, parent);
                    slider->setGeometry(10, 10, 200, 26);
                    return slider;
                },
                [](QWidget* w) { return static_cast<OrangeSlider*>(w)->isDragging(); }, true },
            { "compare button",
                [](QWidget* parent, int& ends) -> QWidget* {
                    auto* button = new HoldToCompareButton(
                        false,
                        [&ends](bool pressing) {
                            if (!pressing)
                                ++ends;
                        },
                        parent);
                    button->move(10, 10);
                    button->resize(button->sizeHint());
                    return button;
                },
                [](QWidget* w) {
                    // The button's own press state is needed here, as nothing in this test passes
                    // the reported state back to it.
                    return static_cast<HoldToCompareButton*>(w)->isLocallyPressing();
                },
                true },
            { "resize handle",
                [](QWidget* parent, int&) -> QWidget* {
                    // Captured by value below, since this local is gone once the function returns.
                    // Writes are dropped, so the size stays 300.
                    double size = 300;
                    auto* handle = new PaneResizeHandle(PaneResizeHandle::Orientation::vertical,
                        ValueBinding([size] { return size; }, [](double) {}), 200, 500, true,
                        QString(), parent);
                    handle->setGeometry(100, 0, 7, 200);
                    return handle;
                },
                [](QWidget* w) {
                    // With no callback to report a press, the recorded start size is what shows
                    // that one is held.
                    return static_cast<PaneResizeHandle*>(w)->dragStart().has_value();
                },
                false },
        };
        for (const Control& control : controls) {
            for (const Interruption& interruption : interruptions) {
                SCOPED_TRACE(std::string(control.name) + ", " + interruption.name);
                auto window = uitest::shownWindow();
                int ends = 0;
                QWidget* widget = control.make(window.get(), ends);
                widget->show();
                QCoreApplication::processEvents();
                uitest::press(widget, widget->rect().center());
                // Without a press in place the checks after the interruption would pass for
                // nothing, so the test stops here if there is none.
                ASSERT_TRUE(control.isPressed(widget));
                interruption.apply(widget);
                // Lets an end that was queued rather than reported at once arrive before the count
                // is checked.
                QCoreApplication::processEvents();
                EXPECT_FALSE(control.isPressed(widget));
                EXPECT_EQ(ends, control.reportsEnds ? 1 : 0);
                // The release that arrives later ends nothing a second time.
                QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, QPoint(1, 1));
                EXPECT_EQ(ends, control.reportsEnds ? 1 : 0);
            }
        }
    }

} // namespace
} // namespace norvane
