#pragma once

#include <QObject>

#include <functional>

class QWidget;

namespace norvane {

/// Ends a widget's press once its release can no longer arrive: the widget hidden (also with its
/// window) or disabled, its window deactivated, the mouse grab taken away, or a move without the
/// left button (the release went elsewhere; that move is swallowed). The widget still handles
/// its own press, moves and release; this only calls endPress, and only while isPressed says a
/// press is under way. It turns on the widget's mouse tracking, since the lost release shows
/// only in moves without the button.
///
/// An event filter held by value as the widget's last member, so that it is gone before the
/// widget's own parts are destroyed and never calls into them. Main thread.
class PressLossWatcher : public QObject {
public:
    PressLossWatcher(
        QWidget* target, std::function<bool()> isPressed, std::function<void()> endPress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_target;
    std::function<bool()> m_isPressed;
    std::function<void()> m_endPress;
};

} // namespace norvane
