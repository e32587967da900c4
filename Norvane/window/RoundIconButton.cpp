/*
 * Draws a themed disc with a symbol on it and narrows the clickable area from the square widget to
 * that disc.
 */
#include "RoundIconButton.h"

#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"

#include <QPainter>

#include <cmath>

namespace norvane {

RoundIconButton::RoundIconButton(
    const QString& symbol, double points, ThemeColor color, int side, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_points(points)
    , m_color(color)
{
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(side, side);
}

void RoundIconButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // A held-down button dims, the only sign of the press.
    painter.setOpacity(isDown() ? 0.8 : 1.0);
    painter.setPen(QPen(Theme::border(), 1.0));
    painter.setBrush(Theme::field());
    painter.drawEllipse(painting::strokeRect(QRectF(rect())));
    Icons::paint(painter, QRectF(rect()), m_symbol, m_points, m_color.resolve());
}

// Tests the distance from the centre against half the width. With a side of 22 the point (11, 0)
// is 11 away and hits, while the corner (0, 0) is about 15.6 away and misses.
bool RoundIconButton::hitButton(const QPoint& pos) const
{
    const QPointF d = QPointF(pos) - QRectF(rect()).center();
    return std::hypot(d.x(), d.y()) <= width() / 2.0;
}

} // namespace norvane
