#include "WrappingLabel.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    /// The text broken into lines `width` wide (in the scaled font's units).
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

    int shownLines(int count, int maximumLines)
    {
        return maximumLines > 0 ? std::min(count, maximumLines) : count;
    }

} // namespace

WrappingLabel::WrappingLabel(
    const QString& text, double points, FontWeight weight, ThemeColor color, QWidget* parent)
    : ThemedLabel(text, points, weight, color, parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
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

int WrappingLabel::lineCount(double width) const
{
    const Fonts::ScaledFont scaled = Fonts::scaledFont(points(), weight());
    const Layout laid(text(), scaled.font, layoutWidth(width) * scaled.factor);
    return shownLines(std::max(laid.layout.lineCount(), 1), m_maximumLines);
}

int WrappingLabel::heightForWidth(int width) const
{
    return static_cast<int>(std::ceil(paragraphHeight(lineCount(width), points(), m_extraSpacing)));
}

QSize WrappingLabel::sizeHint() const
{
    // One line as wide as the text; a narrower layout asks heightForWidth for more lines.
    double natural = 0;
    for (const QString& line : text().split(QChar('\n')))
        natural = std::max(natural, Fonts::textWidth(line, points(), weight()));
    if (m_maximumTextWidth > 0)
        natural = std::min(natural, m_maximumTextWidth);
    const int width = static_cast<int>(std::ceil(natural)) + 2;
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // One line: the layout asks heightForWidth() for the height at the width it gives.
    return QSize(std::min(sizeHint().width(), 40),
        static_cast<int>(std::ceil(paragraphHeight(1, points(), m_extraSpacing))));
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    const bool centred = alignment() & Qt::AlignHCenter;
    const double lineHeight = Fonts::lineHeight(points());
    const Fonts::ScaledFont scaled = Fonts::scaledFont(points(), weight());
    const double f = scaled.factor;
    const double width = layoutWidth(this->width()) * f;
    Layout laid(text(), scaled.font, width);
    const int count = laid.layout.lineCount();
    const int shown = shownLines(count, m_maximumLines);
    const double step = (lineHeight + m_extraSpacing) * f;
    const double box = lineHeight * f;
    const QFontMetricsF metrics(scaled.font);

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color().resolve());
    painter.translate(centred ? (this->width() - width / f) / 2 : 0.0, 0);
    painter.scale(1.0 / f, 1.0 / f);
    for (int i = 0; i < shown; ++i) {
        QTextLine line = laid.layout.lineAt(i);
        const double top = i * step;
        // The font's own line box is taller than the interface line: centre it in the line.
        if (i == shown - 1 && shown < count) {
            QString rest = laid.layout.text().mid(line.textStart());
            rest.replace(QChar::LineSeparator, QChar(' '));
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            const double textWidth = metrics.horizontalAdvance(elided);
            const double x = centred ? std::max((width - textWidth) / 2, 0.0) : 0.0;
            const double baseline
                = top + (box - (metrics.ascent() + metrics.descent())) / 2 + metrics.ascent();
            painter.setFont(scaled.font);
            painter.drawText(QPointF(x, baseline), elided);
        } else {
            const double x = centred ? std::max((width - line.naturalTextWidth()) / 2, 0.0) : 0.0;
            line.setPosition(QPointF(x, top + (box - line.height()) / 2));
            line.draw(&painter, QPointF(0, 0));
        }
    }
}

} // namespace norvane
