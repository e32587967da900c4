/*
 * Keeps a drag as two optional points that are set and reset together, and derives the band from
 * them on demand. The static geometry functions hold no state and work on whatever rectangles they
 * are given.
 */
#include "MarqueeState.h"

#include <algorithm>
#include <cmath>

namespace norvane {

MarqueeState::MarqueeState(QObject* parent)
    : QObject(parent)
{
}

void MarqueeState::begin(QPointF point)
{
    // Also restarts a band that is still active. Its size is zero at first, so isDrawn() stays
    // false until the pointer moves.
    m_start = point;
    m_current = point;
    emit changed();
}

void MarqueeState::setCurrent(QPointF point)
{
    if (!m_start || m_current == point)
        return;
    m_current = point;
    emit changed();
}

void MarqueeState::clear()
{
    if (!m_start && !m_current)
        return;
    m_start.reset();
    m_current.reset();
    emit changed();
}

std::optional<QRectF> MarqueeState::rect() const
{
    if (!m_start || !m_current)
        return std::nullopt;
    return rectBetween(*m_start, *m_current);
}

QRectF MarqueeState::rectBetween(QPointF a, QPointF b)
{
    // Corners (30, 10) and (10, 50) give x 10, y 10, width 20, height 40.
    return QRectF(std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::abs(b.x() - a.x()),
        std::abs(b.y() - a.y()));
}

bool MarqueeState::touches(const QRectF& band, const QRectF& frame)
{
    // QRectF::intersects() treats an empty rectangle as touching nothing, which would make a
    // perfectly horizontal sweep select nothing.
    return band.left() <= frame.right() && frame.left() <= band.right()
        && band.top() <= frame.bottom() && frame.top() <= band.bottom();
}

std::unordered_set<std::string> MarqueeState::hits(const QRectF& band, const Frames& frames)
{
    std::unordered_set<std::string> ids;
    for (const auto& [id, frame] : frames) {
        if (touches(band, frame))
            ids.insert(id);
    }
    return ids;
}

bool MarqueeState::isDrawn(const std::optional<QRectF>& band)
{
    // Both sides must exceed the limit: a sweep 200 wide and 0.5 high stays invisible, though
    // hits() can still find frames.
    return band && band->width() > minimumDrawnExtent && band->height() > minimumDrawnExtent;
}

} // namespace norvane
