/*
 * Places two label buttons side by side in one rounded frame. Each Segment passes through setLeft
 * or setRight into its child, which holds the action and enabled state, while the parent paints
 * the frame and the divider in the gap between the children.
 */
#include "SplitTopBarButton.h"

#include "Painting.h"
#include "Theme.h"

#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace norvane {

SplitTopBarButton::SegmentButton::SegmentButton(QWidget* parent)
    : LabelButton(parent)
{
}

void SplitTopBarButton::SegmentButton::setSegment(Segment segment)
{
    setTitle(segment.title);
    setIcon(segment.icon);
    setToolTip(segment.help);
    setDisabled(segment.isDisabled);
    setAction(std::move(segment.action));
}

LabelStyle SplitTopBarButton::SegmentButton::labelStyle() const
{
    LabelStyle style;
    style.spacing = 5;
    style.paddingX = 10;
    style.cornerRadius = 0;
    style.text = Theme::textPrimary();
    // Read from the enabled state on each call, so setDisabled on one half dims that half alone.
    style.opacity = isEnabled() ? 1.0 : 0.34;
    return style;
}

SplitTopBarButton::SplitTopBarButton(Segment left, Segment right, QWidget* parent)
    : QWidget(parent)
    , m_left(new SegmentButton(this))
    , m_right(new SegmentButton(this))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_left);
    row->addSpacing(1); // the divider, painted by the frame
    row->addWidget(m_right);
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    // Both children come from the initialiser list, so they exist before these calls fill them.
    setLeft(std::move(left));
    setRight(std::move(right));
}

void SplitTopBarButton::setLeft(Segment left) { m_left->setSegment(std::move(left)); }

void SplitTopBarButton::setRight(Segment right) { m_right->setSegment(std::move(right)); }

void SplitTopBarButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painting::fillAndOutline(painter, rect(), 8, Theme::panelRaised(), Theme::border());
    // QRect::right() is the last column inside the half, so a left half 80 wide at x 0 gives 79 +
    // 1 = 80, the one-pixel gap reserved in the layout.
    const double x = m_left->geometry().right() + 1;
    const double height = 18;
    // Rounding the top keeps the line on whole pixels: a height of 29 gives 5.5, drawn from 6.
    painter.fillRect(
        QRectF(x, std::round((this->height() - height) / 2), 1, height), Theme::border());
}

} // namespace norvane
