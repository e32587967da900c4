#pragma once

#include <QObject>
#include <QPointF>
#include <QRectF>

#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

namespace norvane {

/// The rubber band of the photo grid: where the current drag began and where the pointer is
/// now, in the grid's content coordinates (so the band stays anchored to the photos when the
/// view scrolls under it). Idle (both points none) between drags. Every change emits changed().
/// Main thread.
class MarqueeState : public QObject {
    Q_OBJECT
public:
    /// How far the pointer must travel from the press before a drag becomes a band. Smaller than
    /// the platform's drag distance, so that a short sweep over two cells already selects.
    static constexpr double dragThreshold = 3.0;
    /// The band is drawn only when it is wider and taller than this; the hit test runs anyway.
    static constexpr double minimumDrawnExtent = 0.5;

    using Frames = std::vector<std::pair<std::string, QRectF>>;

    explicit MarqueeState(QObject* parent = nullptr);

    const std::optional<QPointF>& start() const { return m_start; }
    const std::optional<QPointF>& current() const { return m_current; }
    bool isActive() const { return m_start.has_value(); }

    /// Sets both points to `point`.
    void begin(QPointF point);
    /// Moves the pointer end of an active band; ignored while idle.
    void setCurrent(QPointF point);
    /// Back to idle.
    void clear();

    /// The band between the two points; none while idle.
    std::optional<QRectF> rect() const;

    /// The rectangle spanned by two corners in any order (width and height never negative).
    static QRectF rectBetween(QPointF a, QPointF b);
    /// Whether the band touches a frame. Edges count as inside (closed intervals), so a band of
    /// zero height across a row, or one that only grazes a corner, still touches.
    static bool touches(const QRectF& band, const QRectF& frame);
    /// The ids of every frame the band touches.
    static std::unordered_set<std::string> hits(const QRectF& band, const Frames& frames);
    /// Whether a band is large enough to be drawn.
    static bool isDrawn(const std::optional<QRectF>& band);

signals:
    void changed();

private:
    std::optional<QPointF> m_start;
    std::optional<QPointF> m_current;
};

} // namespace norvane
