/*
 * Paints a rounded, outlined panel and accepts mouse events so they go no further.
 */
#include "CardSurface.h"

#include "Painting.h"
#include "Theme.h"

#include <QMouseEvent>
#include <QPainter>

namespace norvane {

CardSurface::CardSurface(double cornerRadius, QWidget* parent)
    : QWidget(parent)
    , m_cornerRadius(cornerRadius)
{
    // Qt then does not fill the background first, so the corners outside the rounding show what
    // lies behind.
    setAttribute(Qt::WA_NoSystemBackground);
}

void CardSurface::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painting::fillAndOutline(
        painter, QRectF(rect()), m_cornerRadius, Theme::panel(), Theme::strongBorder());
}

// QWidget's own handler would ignore the press and pass it to the parent.
void CardSurface::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CardSurface::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void CardSurface::mouseReleaseEvent(QMouseEvent* event) { event->accept(); }

} // namespace norvane
