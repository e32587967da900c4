/*
 * Draws a capsule sized to its own text: the text, point size and weight feed both the size hint
 * and the painting, so the two stay in step.
 */
#include "EditorBadge.h"

#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"

#include <QPainter>

#include <cmath>

namespace norvane {

namespace {
    constexpr double paddingX = 6;
    constexpr double paddingY = 2;
}

EditorBadge::EditorBadge(const QString& text, double points, FontWeight weight, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_points(points)
    , m_weight(weight)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void EditorBadge::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The fixed size policy takes its size from sizeHint(), so the layout has to ask again after
    // the text changes.
    updateGeometry();
    update();
}

QSize EditorBadge::sizeHint() const
{
    const double width = Fonts::textWidth(m_text, m_points, m_weight) + 2 * paddingX;
    const double height = Fonts::lineHeight(m_points) + 2 * paddingY;
    // Rounded up so the text is not cut: a text 30.2 wide gives 42.2, then 43, then 44.
    return QSize(static_cast<int>(std::ceil(width)) + 1, static_cast<int>(std::ceil(height)));
}

void EditorBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillPath(painting::capsule(rect()), Theme::accentSoft());
    painter.setPen(Theme::accent());
    Fonts::drawText(
        painter, QRectF(rect()), Qt::AlignCenter | Qt::TextSingleLine, m_text, m_points, m_weight);
}

} // namespace norvane
