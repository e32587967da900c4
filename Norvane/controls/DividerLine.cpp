/*
 * Draws a line one unit thick by fixing the widget's size across its orientation and filling its
 * whole area.
 */
#include "DividerLine.h"

#include "Theme.h"

#include <QPainter>

namespace norvane {

DividerLine::DividerLine(QWidget* parent)
    : DividerLine(Qt::Horizontal, parent)
{
}

DividerLine::DividerLine(Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    // Only the thickness is fixed; the other direction expands with the layout.
    if (orientation == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
    // Clicks on the line go to the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

QSize DividerLine::sizeHint() const { return QSize(1, 1); }

void DividerLine::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Theme::border());
}

} // namespace norvane
