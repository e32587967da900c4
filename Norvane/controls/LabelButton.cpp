/*
 * Lays out, sizes and paints a row of icon, title and trailing text from the LabelStyle that a
 * subclass returns. metrics() measures the row at its natural width, and both the size hints and
 * paintEvent() start from it, so they agree on what fits. When the widget is narrower, only the
 * title gives way, by eliding or wrapping as the style asks; icon, trailing text and gaps keep
 * their size. The style is fetched anew on each use, so a subclass may answer from its current
 * state, but must call contentChanged() when a change affects the size.
 */
#include "LabelButton.h"

#include "Icons.h"
#include "Painting.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    // A held-down button dims its label, the only sign of the press.
    constexpr double pressedOpacity = 0.8;

} // namespace

LabelButton::LabelButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    // Maximum lets a layout shrink the button below its size hint, down to minimumSizeHint(), but
    // not stretch it; the shrinking is what brings eliding or wrapping into play.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover, false);
    // Copy the action first: it may replace this button's action (or the button itself).
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto action = m_action)
            action();
    });
}

void LabelButton::setTitle(const QString& title)
{
    if (title == text())
        return;
    setText(title);
    contentChanged();
}

void LabelButton::setIcon(const QString& icon)
{
    if (icon == m_icon)
        return;
    m_icon = icon;
    contentChanged();
}

void LabelButton::setTrailingText(const QString& trailing)
{
    if (trailing == m_trailing)
        return;
    m_trailing = trailing;
    contentChanged();
}

void LabelButton::contentChanged()
{
    // A repaint alone would keep the old geometry; this makes the layout ask for the size hints
    // again.
    updateGeometry();
    update();
}

void LabelButton::changeEvent(QEvent* event)
{
    // labelStyle() may depend on isEnabled(), so the look has to be redrawn when that flips.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

LabelButton::Metrics LabelButton::metrics(const LabelStyle& style) const
{
    Metrics m;
    int items = 0;
    // Tests the glyph, not the name, so an unknown symbol takes neither a box nor a gap, just as
    // Icons::paint() draws nothing for it.
    if (!Icons::glyph(m_icon).isEmpty()) {
        m.iconBox = Icons::boxSize(style.iconPoints);
        ++items;
    }
    if (!text().isEmpty()) {
        m.titleWidth = Fonts::textWidth(text(), style.titlePoints, style.titleWeight);
        ++items;
    }
    if (!m_trailing.isEmpty()) {
        m.trailingWidth = Fonts::textWidth(m_trailing, style.trailingPoints, style.trailingWeight);
        ++items;
    }
    m.lineHeight = std::max(Fonts::lineHeight(style.titlePoints), m.iconBox);
    if (!m_trailing.isEmpty())
        m.lineHeight = std::max(m.lineHeight, Fonts::lineHeight(style.trailingPoints));
    // Gaps lie only between items present, and the clamp covers an empty button. In the compact
    // style, an icon of 12.6 and a title of 40 give 12.6 + 40 + 5 = 57.6.
    m.contentWidth
        = m.iconBox + m.titleWidth + m.trailingWidth + style.spacing * std::max(items - 1, 0);
    return m;
}

double LabelButton::availableTitleWidth(
    const LabelStyle& style, const Metrics& m, double width) const
{
    // What remains for the title after padding and the other items. With those compact numbers and
    // a width of 60: 60 - 18 - 17.6 = 24.4. Zero when even the rest does not fit.
    return std::max(width - 2 * style.paddingX - (m.contentWidth - m.titleWidth), 0.0);
}

int LabelButton::wrappedTitleHeight(const LabelStyle& style, double titleWidth) const
{
    const int lines
        = Fonts::wrappedLineCount(text(), style.titlePoints, style.titleWeight, titleWidth);
    return static_cast<int>(std::ceil(lines * Fonts::lineHeight(style.titlePoints)));
}

QSize LabelButton::sizeHint() const
{
    const LabelStyle style = labelStyle();
    const Metrics m = metrics(style);
    return QSize(static_cast<int>(std::ceil(m.contentWidth + 2 * style.paddingX)),
        static_cast<int>(std::ceil(m.lineHeight + 2 * style.paddingY)));
}

QSize LabelButton::minimumSizeHint() const
{
    const LabelStyle style = labelStyle();
    // A title that can neither elide nor wrap has no narrower form, so the full size is the
    // minimum.
    if (!style.elides && !style.wraps)
        return sizeHint();
    const Metrics m = metrics(style);
    // Room for the ellipsis alone, or for about three characters a line when wrapping.
    const double least
        = Fonts::textWidth(style.wraps ? QStringLiteral("000") : QString(QChar(0x2026)),
            style.titlePoints, style.titleWeight);
    // A title shorter than that least width keeps its own, so the minimum never exceeds the size
    // hint.
    const double title = std::min(m.titleWidth, least);
    return QSize(
        static_cast<int>(std::ceil(m.contentWidth - m.titleWidth + title + 2 * style.paddingX)),
        sizeHint().height());
}

bool LabelButton::hasHeightForWidth() const { return labelStyle().wraps; }

int LabelButton::heightForWidth(int width) const
{
    const LabelStyle style = labelStyle();
    const Metrics m = metrics(style);
    if (!style.wraps)
        return sizeHint().height();
    const double available = availableTitleWidth(style, m, width);
    // The 0.01 absorbs floating-point error, so that a title given exactly its measured width does
    // not wrap. paintEvent() uses the same tolerance and so switches at the same width.
    if (available + 0.01 >= m.titleWidth)
        return sizeHint().height();
    // A height in pixels, not a count of lines, and at least the one-line height so that a tall
    // icon still fits.
    const double lines = std::max<double>(wrappedTitleHeight(style, available), m.lineHeight);
    return static_cast<int>(std::ceil(lines + 2 * style.paddingY));
}

QString LabelButton::displayedTitle() const
{
    const LabelStyle style = labelStyle();
    const Metrics m = metrics(style);
    const double available = availableTitleWidth(style, m, width());
    if (!style.elides || available + 0.01 >= m.titleWidth)
        return text();
    return Fonts::elidedText(
        text(), style.titlePoints, style.titleWeight, Qt::ElideRight, available);
}

void LabelButton::paintEvent(QPaintEvent*)
{
    const LabelStyle style = labelStyle();
    const Metrics m = metrics(style);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setOpacity(style.opacity * (isDown() ? pressedOpacity : 1.0));

    const QRectF bounds = rect();
    painting::fillAndOutline(painter, bounds, style.cornerRadius, style.fill, style.outline);

    const double available = availableTitleWidth(style, m, bounds.width());
    const double titleWidth = std::min(m.titleWidth, available);
    // The row's width with the title cut to what is available; it is centred when there is room to
    // spare and otherwise starts at the padding.
    const double contentWidth = m.contentWidth - m.titleWidth + titleWidth;
    double x = bounds.left() + std::max(style.paddingX, (bounds.width() - contentWidth) / 2);
    const double innerTop = bounds.top() + style.paddingY;
    const double innerHeight = std::max(bounds.height() - 2 * style.paddingY, 0.0);
    const double midY = innerTop + innerHeight / 2;

    if (m.iconBox > 0) {
        Icons::paint(painter, QRectF(x, midY - m.iconBox / 2, m.iconBox, m.iconBox), m_icon,
            style.iconPoints, style.text);
        x += m.iconBox + style.spacing;
    }
    if (!text().isEmpty()) {
        painter.setPen(style.text);
        if (style.wraps && titleWidth + 0.01 < m.titleWidth) {
            // Uses exactly the width that heightForWidth() counted lines with, since any slack
            // could move a line break.
            Fonts::drawText(painter, QRectF(x, innerTop, titleWidth, innerHeight),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, text(), style.titlePoints,
                style.titleWeight);
        } else {
            const QString shown = style.elides && titleWidth + 0.01 < m.titleWidth
                ? Fonts::elidedText(
                    text(), style.titlePoints, style.titleWeight, Qt::ElideRight, titleWidth)
                : text();
            const double line = Fonts::lineHeight(style.titlePoints);
            // A little wider than measured: the last glyph's overhang must not be clipped.
            Fonts::drawText(painter, QRectF(x, midY - line / 2, titleWidth + 2, line),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown, style.titlePoints,
                style.titleWeight);
        }
        // Advances by the measured width, without the 2 pixels of slack, so the gap stays as
        // metrics() counted it.
        x += titleWidth + style.spacing;
    }
    if (!m_trailing.isEmpty()) {
        QColor color = style.text;
        // Scales the alpha the text colour already has: 0.5 at an opacity of 0.68 becomes 0.34.
        color.setAlphaF(color.alphaF() * static_cast<float>(style.trailingOpacity));
        painter.setPen(color);
        const double line = Fonts::lineHeight(style.trailingPoints);
        Fonts::drawText(painter, QRectF(x, midY - line / 2, m.trailingWidth + 2, line),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, m_trailing, style.trailingPoints,
            style.trailingWeight);
    }
}

} // namespace norvane
