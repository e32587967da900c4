#pragma once

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

class QPainter;

namespace norvane::painting {

/// A rounded rectangle with continuous corners: each corner curve starts a little further along
/// the edges than a circular arc would and blends into them smoothly. The radius is limited to
/// half the shorter side. Any thread.
QPainterPath smoothRoundedRect(const QRectF& rect, double radius);

/// A capsule (fully rounded ends) filling `rect`.
QPainterPath capsule(const QRectF& rect);

/// The rectangle a 1-pt outline of `rect` is stroked along so that the whole line lies inside
/// `rect` (a widget clips whatever lies outside its own rectangle).
inline QRectF strokeRect(const QRectF& rect, double lineWidth = 1.0)
{
    const double half = lineWidth / 2;
    return rect.adjusted(half, half, -half, -half);
}

/// Fills the continuous rounded rectangle `rect` (`cornerRadius`) with `fill` and strokes a 1-pt
/// outline inside its edge with `outline`; a transparent colour draws nothing.
void fillAndOutline(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& fill,
    const QColor& outline);

/// Paints the soft shadow of a rounded rectangle: `color` blurred by `blurRadius` (the other
/// platform's shadow radius), shifted by `offset`. The blurred images are cached by size,
/// radius, blur and colour. Main thread.
void drawShadow(QPainter& painter, const QRectF& rect, double cornerRadius, const QColor& color,
    double blurRadius, QPointF offset);

} // namespace norvane::painting
