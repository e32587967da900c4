/*
 * Filters the target widget's events and, while isPressed returns true, calls endPress on those
 * that mean the release is lost.
 */
#include "PressLossWatcher.h"

#include <QMouseEvent>
#include <QWidget>

namespace norvane {

PressLossWatcher::PressLossWatcher(
    QWidget* target, std::function<bool()> isPressed, std::function<void()> endPress)
    : m_target(target)
    , m_isPressed(std::move(isPressed))
    , m_endPress(std::move(endPress))
{
    target->setMouseTracking(true);
    target->installEventFilter(this);
}

bool PressLossWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_target || !m_isPressed())
        return false;
    switch (event->type()) {
    case QEvent::MouseMove:
        if (static_cast<QMouseEvent*>(event)->buttons() & Qt::LeftButton)
            return false;
        m_endPress();
        return true;
    case QEvent::Hide:
    case QEvent::UngrabMouse:
    case QEvent::WindowDeactivate:
        // The event still goes on to the widget, which may need it for its own handling.
        m_endPress();
        return false;
    // This event is sent for enabling as well as disabling, so the current state decides.
    case QEvent::EnabledChange:
        if (!m_target->isEnabled())
            m_endPress();
        return false;
    case QEvent::ActivationChange:
        if (!m_target->isActiveWindow())
            m_endPress();
        return false;
    default:
        return false;
    }
}

} // namespace norvane
