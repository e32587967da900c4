/*
 * Turns the band held by the state object into pixels on the viewport. A change signal or a new
 * origin leads to stateChanged(), which invalidates the patch under the old and new bands;
 * paintEvent() then asks drawnRect() afresh. The state keeps content coordinates, and the origin
 * is added at drawing time.
 */
#include "MarqueeOverlay.h"

#include "MarqueeState.h"

#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"

#include <QEvent>
#include <QPainter>

#include <cmath>

namespace norvane {

MarqueeOverlay::MarqueeOverlay(MarqueeState* state, QWidget* viewport)
    : QWidget(viewport)
    , m_state(state)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(viewport->rect());
    viewport->installEventFilter(this);
    connect(state, &MarqueeState::changed, this, &MarqueeOverlay::stateChanged);
    // Puts the overlay above the children the viewport already has; siblings created afterwards
    // stack over it.
    raise();
}

void MarqueeOverlay::setContentOrigin(QPointF origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    // While idle there is no band to shift, so storing the origin is enough.
    if (m_state && m_state->isActive())
        stateChanged();
}

std::optional<QRectF> MarqueeOverlay::drawnRect() const
{
    if (!m_state)
        return std::nullopt;
    const std::optional<QRectF> band = m_state->rect();
    if (!MarqueeState::isDrawn(band))
        return std::nullopt;
    // Scrolled down by 200 the origin is (0, -200), so a band whose top is 250 in the content
    // appears at 50.
    return band->translated(m_origin);
}

void MarqueeOverlay::paintBand(QPainter& painter, const QRectF& band)
{
    const QColor accent = Theme::accent();
    QColor fill = accent;
    fill.setAlphaF(accent.alphaF() * fillOpacity);
    QColor stroke = accent;
    stroke.setAlphaF(accent.alphaF() * strokeOpacity);
    const QPainterPath path = painting::smoothRoundedRect(band, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, fill);
    painter.setPen(QPen(stroke, lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
    painter.restore();
}

void MarqueeOverlay::paintEvent(QPaintEvent*)
{
    const std::optional<QRectF> band = drawnRect();
    if (!band)
        return;
    QPainter painter(this);
    painter.setClipRect(rect());
    paintBand(painter, *band);
}

bool MarqueeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    // The resize is observed and not consumed, so the viewport still handles it.
    return QWidget::eventFilter(watched, event);
}

void MarqueeOverlay::stateChanged()
{
    // Repaint only what the old and the new band cover (plus the stroke), not the whole grid.
    const std::optional<QRectF> band = drawnRect();
    const QRectF now = band ? *band : QRectF();
    // The outline is centred on the edge and reaches 0.6 outside it, which the margin of 2 covers.
    // united() ignores a null rectangle, so a first band doesn't stretch the patch to (0, 0).
    const QRectF dirty = m_lastDrawn.united(now).adjusted(-2, -2, 2, 2);
    m_lastDrawn = now;
    if (!dirty.isEmpty())
        update(dirty.toAlignedRect());
}

} // namespace norvane
