#include "WrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// A whole-pixel font `factor` times the wanted size: Qt renders whole pixel sizes only, so
    /// a fractional size is laid out larger and drawn scaled down.
    struct ScaledFont {
        QFont font;
        double factor;
    };

    ScaledFont scaledFont(double points, FontWeight weight)
    {
        if (std::abs(points - std::round(points)) < 1e-6)
            return { Fonts::font(points, weight), 1.0 };
        constexpr double factor = 4.0;
        return { Fonts::font(std::round(points * factor), weight), factor };
    }

    /// The text broken into lines `width` wide (in scaled units).
    struct Layout {
        explicit Layout(const QString& text, const QFont& font, double width)
            : layout(QString(text).replace(QChar('\n'), QChar::LineSeparator), font)
        {
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            for (;;) {
                QTextLine line = layout.createLine();
                if (!line.isValid())
                    break;
                line.setLineWidth(std::max(width, 1.0));
            }
            layout.endLayout();
        }
        QTextLayout layout;
    };

} // namespace

WrappingLabel::WrappingLabel(
    const QString& text, double points, FontWeight weight, ThemeColor color, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_points(points)
    , m_weight(weight)
    , m_color(color)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void WrappingLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void WrappingLabel::setColor(ThemeColor color)
{
    m_color = color;
    update();
}

void WrappingLabel::setLineSpacing(double extra)
{
    m_extraSpacing = extra;
    updateGeometry();
    update();
}

void WrappingLabel::setMaximumLineCount(int lines)
{
    m_maximumLines = std::max(lines, 0);
    updateGeometry();
    update();
}

void WrappingLabel::setTextAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    update();
}

void WrappingLabel::setMaximumTextWidth(double width)
{
    m_maximumTextWidth = std::max(width, 0.0);
    updateGeometry();
    update();
}

double WrappingLabel::layoutWidth(double width) const
{
    return m_maximumTextWidth > 0 ? std::min(width, m_maximumTextWidth) : width;
}

double WrappingLabel::paragraphHeight(int lines, double points, double extra)
{
    lines = std::max(lines, 1);
    return lines * Fonts::lineHeight(points) + (lines - 1) * extra;
}

int WrappingLabel::lines(
    const QString& text, double points, FontWeight weight, double width, int maximumLines)
{
    const ScaledFont scaled = scaledFont(points, weight);
    const Layout laid(text, scaled.font, width * scaled.factor);
    const int count = std::max(laid.layout.lineCount(), 1);
    return maximumLines > 0 ? std::min(count, maximumLines) : count;
}

int WrappingLabel::lineCount(double width) const
{
    return lines(m_text, m_points, m_weight, layoutWidth(width), m_maximumLines);
}

int WrappingLabel::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(paragraphHeight(lineCount(width), m_points, m_extraSpacing)));
}

QSize WrappingLabel::sizeHint() const
{
    // One line as wide as the text; a narrower layout asks heightForWidth for more lines.
    double natural = 0;
    for (const QString& line : m_text.split(QChar('\n')))
        natural = std::max(natural, Fonts::textWidth(line, m_points, m_weight));
    if (m_maximumTextWidth > 0)
        natural = std::min(natural, m_maximumTextWidth);
    const int width = static_cast<int>(std::ceil(natural)) + 2;
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // One line: the layout asks heightForWidth() for the height at the width it gives.
    return QSize(std::min(sizeHint().width(), 40),
        static_cast<int>(std::ceil(paragraphHeight(1, m_points, m_extraSpacing))));
}

int WrappingLabel::paint(QPainter& painter, const QRectF& rect, const QString& text, double points,
    FontWeight weight, const QColor& color, double extra, int maximumLines, Qt::Alignment alignment)
{
    const ScaledFont scaled = scaledFont(points, weight);
    const double f = scaled.factor;
    const double width = rect.width() * f;
    Layout laid(text, scaled.font, width);
    const int count = laid.layout.lineCount();
    const int shown = maximumLines > 0 ? std::min(count, maximumLines) : count;
    const double step = (Fonts::lineHeight(points) + extra) * f;
    const double box = Fonts::lineHeight(points) * f;
    const QFontMetricsF metrics(scaled.font);

    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color);
    painter.translate(rect.topLeft());
    painter.scale(1.0 / f, 1.0 / f);
    for (int i = 0; i < shown; ++i) {
        QTextLine line = laid.layout.lineAt(i);
        const double top = i * step;
        // The font's own line box is taller than the interface line: centre it in the line.
        const bool cut = i == shown - 1 && shown < count;
        if (cut) {
            QString rest = laid.layout.text().mid(line.textStart());
            rest.replace(QChar::LineSeparator, QChar(' '));
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            const double textWidth = metrics.horizontalAdvance(elided);
            const double x
                = (alignment & Qt::AlignHCenter) ? std::max((width - textWidth) / 2, 0.0) : 0.0;
            const double baseline
                = top + (box - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
            painter.setFont(scaled.font);
            painter.drawText(QPointF(x, baseline), elided);
        } else {
            const double x = (alignment & Qt::AlignHCenter)
                ? std::max((width - line.naturalTextWidth()) / 2, 0.0)
                : 0.0;
            line.setPosition(QPointF(x, top + (box - line.height()) / 2));
            line.draw(&painter, QPointF(0, 0));
        }
    }
    painter.restore();
    return shown;
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const double width = layoutWidth(this->width());
    const double x = (m_alignment & Qt::AlignHCenter) ? (this->width() - width) / 2 : 0.0;
    paint(painter, QRectF(x, 0, width, height()), m_text, m_points, m_weight, m_color.resolve(),
        m_extraSpacing, m_maximumLines, m_alignment);
}

} // namespace norvane
