/*
 * Turns a drag on a thin strip into writes of a pane's size to a ValueBinding. A press records the
 * pointer's screen position, and dragTo then computes the size from the total travel since that
 * press. m_dragStart holds the starting size and also serves as the flag for a running drag; the
 * release and the press-loss watcher end the drag by clearing it.
 */
#include "PaneResizeHandle.h"

#include "Theme.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace norvane {

namespace {

    constexpr int stripSize = 7;

    double clampTo(double value, double lower, double upper)
    {
        return std::min(std::max(value, lower), upper);
    }

} // namespace

PaneResizeHandle::PaneResizeHandle(Orientation orientation, ValueBinding size, double lower,
    double upper, bool growsOnPositiveDelta, const QString& help, QWidget* parent)
    : QWidget(parent)
    , m_orientation(orientation)
    , m_size(std::move(size))
    , m_lower(lower)
    , m_upper(upper)
    , m_grows(growsOnPositiveDelta)
    , m_pressLoss(
          this, [this] { return m_dragStart.has_value(); }, [this] { m_dragStart.reset(); })
{
    if (orientation == Orientation::horizontal) {
        setFixedHeight(stripSize);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setCursor(Qt::SizeVerCursor);
    } else {
        setFixedWidth(stripSize);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
        setCursor(Qt::SizeHorCursor);
    }
    setHelp(help);
    setFocusPolicy(Qt::NoFocus);
}

// With start 240, travel -30 and growsOnPositiveDelta false, the result is 270, or 260 if upper is
// 260.
double PaneResizeHandle::sizeFor(
    double dragStart, double travel, double lower, double upper, bool growsOnPositiveDelta)
{
    return clampTo(dragStart + (growsOnPositiveDelta ? travel : -travel), lower, upper);
}

// Leaves the bound size as it is; the new limits apply from the next drag write.
void PaneResizeHandle::setRange(double lower, double upper)
{
    m_lower = lower;
    m_upper = upper;
}

void PaneResizeHandle::setHelp(const QString& help)
{
    setToolTip(help);
    setAccessibleName(help);
}

QSize PaneResizeHandle::sizeHint() const { return QSize(stripSize, stripSize); }

QSize PaneResizeHandle::minimumSizeHint() const { return QSize(stripSize, stripSize); }

void PaneResizeHandle::setHovering(bool hovering)
{
    if (hovering == m_isHovering)
        return;
    m_isHovering = hovering;
    update();
}

void PaneResizeHandle::enterEvent(QEnterEvent* event)
{
    setHovering(true);
    QWidget::enterEvent(event);
}

void PaneResizeHandle::leaveEvent(QEvent* event)
{
    setHovering(false);
    QWidget::leaveEvent(event);
}

void PaneResizeHandle::dragTo(QPointF globalPos)
{
    // Clamping the start avoids dead travel: with a bound size of 500 and upper 400, moving back
    // by 10 gives 390 at once instead of staying at 400 for the first 100.
    if (!m_dragStart)
        m_dragStart = clampTo(m_size.value(), m_lower, m_upper);
    const QPointF travel = globalPos - m_pressGlobal;
    const double across = m_orientation == Orientation::vertical ? travel.x() : travel.y();
    m_size.setValue(sizeFor(*m_dragStart, across, m_lower, m_upper, m_grows));
}

void PaneResizeHandle::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Must be set before dragTo, which measures from it. Clearing m_dragStart makes dragTo read
    // the bound size afresh, and with no travel yet this first write is just that size clamped.
    m_pressGlobal = event->globalPosition();
    m_dragStart.reset();
    dragTo(event->globalPosition());
}

void PaneResizeHandle::mouseMoveEvent(QMouseEvent* event)
{
    // The watcher's mouse tracking delivers moves without a press as well; they must not start a
    // drag.
    if (!m_dragStart) {
        event->ignore();
        return;
    }
    dragTo(event->globalPosition());
}

void PaneResizeHandle::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_dragStart.reset();
}

void PaneResizeHandle::hideEvent(QHideEvent* event)
{
    // Keeps the strip from being highlighted when it is shown again without the pointer over it.
    setHovering(false);
    QWidget::hideEvent(event);
}

void PaneResizeHandle::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor line = m_isHovering ? ThemeColor(ThemeRole::accent).withOpacity(0.75).resolve()
                                     : Theme::border();
    // The line is centred in the strip: with a size of 7 it starts at 3, leaving 3 on both sides
    // for grabbing.
    if (m_orientation == Orientation::horizontal)
        painter.fillRect(QRectF(0, (height() - 1) / 2.0, width(), 1), line);
    else
        painter.fillRect(QRectF((width() - 1) / 2.0, 0, 1, height()), line);
}

} // namespace norvane
