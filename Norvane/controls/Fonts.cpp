/*
 * Converts interface sizes to Qt fonts and measures or draws text at fractional sizes. Measuring,
 * eliding, wrapping and drawing all start from scaledFont(), lay text out in its font and bring
 * the result back by its factor, so measured widths match what is drawn.
 */
#include "Fonts.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace norvane {

QString Fonts::family() { return QStringLiteral("Noto Sans CJK SC"); }

double Fonts::qtPointSize(double points)
{
    // Used when there is no GUI application or screen, or the screen reports an unusable DPI.
    double dpi = 96.0;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const double logical = screen->logicalDotsPerInchY();
            if (logical > 1.0)
                dpi = logical;
        }
    }
    // Qt multiplies point sizes by dpi / 72, so this cancels it: 13 at 96 dpi becomes 9.75 pt,
    // which Qt renders at 13 pixels.
    return points * 72.0 / dpi;
}

QFont::Weight Fonts::qtWeight(FontWeight weight)
{
    switch (weight) {
    case FontWeight::ultraLight:
    case FontWeight::thin:
    case FontWeight::light:
    case FontWeight::regular:
    case FontWeight::medium:
        return QFont::Normal;
    case FontWeight::semibold:
    case FontWeight::bold:
    case FontWeight::heavy:
        return QFont::Bold;
    }
    return QFont::Normal;
}

QFont Fonts::font(double points, FontWeight weight)
{
    QFont font;
    font.setFamilies({ family(), QStringLiteral("Noto Sans"), QStringLiteral("sans-serif") });
    font.setPointSizeF(qtPointSize(points));
    font.setWeight(qtWeight(weight));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Fonts::installApplicationFont()
{
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QGuiApplication::setFont(font(13, FontWeight::regular));
}

Fonts::ScaledFont Fonts::scaledFont(double points, FontWeight weight)
{
    // The tolerance lets a size that is whole except for floating-point noise take the unscaled
    // path.
    if (std::abs(points - std::round(points)) < 1e-6)
        return { font(points, weight), 1.0 };
    // Quarter points become whole pixels at four times the size.
    constexpr double factor = 4.0;
    // A size of 10.5 gives a font of 42 with factor 4. Sizes between quarters are rounded: 10.3
    // becomes 41, which draws as 10.25.
    return { font(std::round(points * factor), weight), factor };
}

double Fonts::textLineHeight(double points, FontWeight weight)
{
    const ScaledFont scaled = scaledFont(points, weight);
    return QFontMetricsF(scaled.font).height() / scaled.factor;
}

double Fonts::textWidth(const QString& text, double points, FontWeight weight)
{
    const ScaledFont scaled = scaledFont(points, weight);
    return QFontMetricsF(scaled.font).horizontalAdvance(text) / scaled.factor;
}

QString Fonts::elidedText(
    const QString& text, double points, FontWeight weight, Qt::TextElideMode mode, double width)
{
    if (textWidth(text, points, weight) <= width)
        return text;
    const ScaledFont scaled = scaledFont(points, weight);
    // The limit is scaled up with the font, while the returned string needs no scaling back.
    return QFontMetricsF(scaled.font).elidedText(text, mode, width * scaled.factor);
}

int Fonts::wrappedLineCount(const QString& text, double points, FontWeight weight, double width)
{
    const ScaledFont scaled = scaledFont(points, weight);
    const QFontMetricsF metrics(scaled.font);
    // The huge height leaves width as the only limit, and a zero or negative width is raised to 1
    // before scaling.
    const QRectF bounds
        = metrics.boundingRect(QRectF(0, 0, std::max(width, 1.0) * scaled.factor, 1e7),
            Qt::TextWordWrap | Qt::AlignLeft, text);
    // Height and line spacing are both in scaled units, so the factor cancels out. Empty text
    // still counts as one line.
    return std::max(1, static_cast<int>(std::lround(bounds.height() / metrics.lineSpacing())));
}

void Fonts::drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
    double points, FontWeight weight)
{
    const ScaledFont scaled = scaledFont(points, weight);
    // Saving and restoring keeps the font and transform set here from leaking into the caller's
    // painter.
    painter.save();
    painter.setFont(scaled.font);
    if (scaled.factor == 1.0) {
        painter.drawText(rect, flags, text);
    } else {
        // Moving the origin to the rectangle's corner before scaling keeps that corner in place. A
        // 100 by 20 rectangle at factor 4 is then laid out as 400 by 80 and drawn at a quarter of
        // that.
        painter.translate(rect.topLeft());
        painter.scale(1.0 / scaled.factor, 1.0 / scaled.factor);
        painter.drawText(
            QRectF(0, 0, rect.width() * scaled.factor, rect.height() * scaled.factor), flags, text);
    }
    painter.restore();
}

} // namespace norvane
