/*
 * Measures, cuts and paints a single line of text. The size hint asks for the full text and the
 * minimum for little more than an ellipsis, so a layout may settle on a width in between; painting
 * then cuts the text to that width through displayedText.
 */
#include "ThemedLabel.h"

#include <QPainter>

#include <cmath>

namespace norvane {

ThemedLabel::ThemedLabel(
    const QString& text, double points, FontWeight weight, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_points(points)
    , m_weight(weight)
    , m_color(color)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Clicks pass to the widget underneath, so a label laid over a clickable parent does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ThemedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    // The size hint depends on the text; a repaint alone would keep the old width.
    updateGeometry();
    update();
}

void ThemedLabel::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void ThemedLabel::setFontSpec(double points, FontWeight weight)
{
    m_points = points;
    m_weight = weight;
    updateGeometry();
    update();
}

void ThemedLabel::setElideMode(Qt::TextElideMode mode)
{
    m_elide = mode;
    update();
}

void ThemedLabel::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

QSize ThemedLabel::sizeHint() const
{
    // Rounded up plus one spare pixel, so a full-width label is not cut by rounding: 40.2 becomes
    // 41 + 1 = 42.
    return QSize(static_cast<int>(std::ceil(Fonts::textWidth(m_text, m_points, m_weight))) + 1,
        static_cast<int>(std::ceil(Fonts::lineHeight(m_points))));
}

QSize ThemedLabel::minimumSizeHint() const
{
    if (m_elide == Qt::ElideNone)
        return sizeHint();
    return QSize(
        static_cast<int>(std::ceil(Fonts::textWidth(QString(QChar(0x2026)), m_points, m_weight)))
            + 1,
        sizeHint().height());
}

QString ThemedLabel::displayedText() const
{
    if (m_elide == Qt::ElideNone)
        return m_text;
    return Fonts::elidedText(m_text, m_points, m_weight, m_elide, width());
}

void ThemedLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(m_color.resolve());
    Fonts::drawText(painter, QRectF(rect()), static_cast<int>(m_alignment) | Qt::TextSingleLine,
        displayedText(), m_points, m_weight);
}

} // namespace norvane
