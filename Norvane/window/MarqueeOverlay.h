#pragma once

#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QWidget>

namespace norvane {

class MarqueeState;

/// Draws the rubber band over the photo grid's viewport, which it covers exactly: a rounded
/// rectangle in the accent colour, filled faintly and outlined. Takes no mouse input; the grid
/// beneath handles the drag. Main thread.
class MarqueeOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr double cornerRadius = 4;
    static constexpr double fillOpacity = 0.12;
    static constexpr double strokeOpacity = 0.95;
    static constexpr double lineWidth = 1.2;

    /// Sits on `viewport` and follows its size.
    MarqueeOverlay(MarqueeState* state, QWidget* viewport);

    /// Where the content's origin lies in the viewport (minus the scroll position); the band's
    /// points are content coordinates.
    void setContentOrigin(QPointF origin);

    /// The band as drawn in viewport coordinates; none when nothing is drawn.
    std::optional<QRectF> drawnRect() const;

    /// Paints a band (viewport coordinates) with the overlay's look.
    static void paintBand(QPainter& painter, const QRectF& band);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void stateChanged();

    QPointer<MarqueeState> m_state;
    QPointF m_origin;
    QRectF m_lastDrawn;
};

} // namespace norvane
