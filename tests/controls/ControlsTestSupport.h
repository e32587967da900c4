#pragma once

// Shared by the tests of the controls and of the views: a shown window to put widgets in, mouse
// input through its QWindow, and an appearance for one scope.

#include "Norvane/controls/Appearance.h"

#include <QTest>
#include <QWidget>
#include <QWindow>

#include <memory>

namespace norvane::uitest {

/// A shown top-level window to put controls in; mouse input is sent through its QWindow, so
/// Qt's own delivery (implicit grab, double clicks, context menus) takes part.
inline std::unique_ptr<QWidget> shownWindow(QSize size = QSize(400, 200))
{
    auto window = std::make_unique<QWidget>();
    window->resize(size);
    window->show();
    (void)QTest::qWaitForWindowExposed(window.get());
    return window;
}

inline QPoint inWindow(QWidget* widget, QPoint local)
{
    return widget->mapTo(widget->window(), local);
}

inline void press(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mousePress(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

inline void release(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseRelease(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

inline void move(QWidget* widget, QPoint local)
{
    QTest::mouseMove(widget->window()->windowHandle(), inWindow(widget, local));
}

inline void click(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

/// A left click at the centre of a widget.
inline void click(QWidget* widget) { click(widget, widget->rect().center()); }

inline void doubleClick(QWidget* widget, QPoint local, Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseDClick(widget->window()->windowHandle(), button, {}, inWindow(widget, local));
}

/// Applies an appearance for one scope and restores dark afterwards.
class ScopedAppearance {
public:
    explicit ScopedAppearance(AppAppearance appearance) { Appearance::apply(appearance); }
    ~ScopedAppearance() { Appearance::apply(AppAppearance::dark); }
};

} // namespace norvane::uitest
