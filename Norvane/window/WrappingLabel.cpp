/*
 * Breaks text into lines through one helper, Layout, used alike for counting lines, computing the
 * height and painting, so the three agree as long as they pass the same font and width. Layout
 * works in the units of the scaled font: widths are multiplied by its factor on the way in,
 * heights are divided by it on the way out, and the painter is scaled by the inverse. The setters
 * change what is measured, so they call both updateGeometry() and update().
 */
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
        // QTextLayout breaks at the Unicode line separator, not at "\n". The replacement is one
        // character for one, so text positions stay the same.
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
                // The width has to be set before the next createLine(), because it decides where
                // that line starts. The bound of 1 covers zero and negative widths.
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

    /// The height of line `index` as laid out: the font's ascent plus descent, or more where a
    /// fallback font of the line stands taller (in the scaled font's units).
    double lineBox(const QTextLayout& layout, int index, const QFontMetricsF& metrics)
    {
        return std::max(layout.lineAt(index).height(), metrics.height());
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

// updateGeometry() makes the parent layout ask for the size again; update() repaints even if the
// size turns out unchanged.
void WrappingLabel::setLineSpacing(double extra)
{
    m_extraSpacing = extra;
    updateGeometry();
    update();
}

void WrappingLabel::setMaximumLineCount(int lines)
{
    // A negative count becomes 0, which shownLines() reads as no limit.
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

// The extra spacing lies between lines only: 3 lines of height 16 with 4 extra give 48 + 8 = 56.
// Counts below 1 are treated as 1.
double WrappingLabel::paragraphHeight(int lines, double points, FontWeight weight, double extra)
{
    lines = std::max(lines, 1);
    return lines * Fonts::textLineHeight(points, weight) + (lines - 1) * extra;
}

// Returns the lines shown, not the lines needed: text that breaks into 7 lines under a maximum of
// 3 gives 3. The result is at least 1.
int WrappingLabel::lineCount(double width) const
{
    const Fonts::ScaledFont scaled = Fonts::scaledFont(points(), weight());
    const Layout laid(text(), scaled.font, layoutWidth(width) * scaled.factor);
    return shownLines(std::max(laid.layout.lineCount(), 1), m_maximumLines);
}

int WrappingLabel::heightForWidth(int width) const
{
    const Fonts::ScaledFont scaled = Fonts::scaledFont(points(), weight());
    const Layout laid(text(), scaled.font, layoutWidth(width) * scaled.factor);
    const int shown = shownLines(laid.layout.lineCount(), m_maximumLines);
    if (shown == 0)
        return static_cast<int>(std::ceil(paragraphHeight(1, points(), weight(), 0)));
    const QFontMetricsF metrics(scaled.font);
    // Spacing is given in widget units, so it is scaled before being added to the line heights.
    // With factor 2, spacing 4 and two lines of 30, the sum is 8 + 60 = 68, which becomes 34 after
    // the division.
    double height = (shown - 1) * m_extraSpacing * scaled.factor;
    for (int i = 0; i < shown; ++i)
        height += lineBox(laid.layout, i, metrics);
    // A hair of rounding never costs a pixel row of descenders.
    return static_cast<int>(std::ceil(height / scaled.factor - 1e-6));
}

QSize WrappingLabel::sizeHint() const
{
    // One line as wide as the text; a narrower layout asks heightForWidth for more lines.
    double natural = 0;
    // Explicit line breaks split the text, so the widest piece sets the natural width.
    for (const QString& line : text().split(QChar('\n')))
        natural = std::max(natural, Fonts::textWidth(line, points(), weight()));
    if (m_maximumTextWidth > 0)
        natural = std::min(natural, m_maximumTextWidth);
    // The 2 spare units keep rounding from wrapping the text at its own preferred width.
    const int width = static_cast<int>(std::ceil(natural)) + 2;
    return QSize(width, heightForWidth(width));
}

QSize WrappingLabel::minimumSizeHint() const
{
    // One line: the layout asks heightForWidth() for the height at the width it gives.
    return QSize(std::min(sizeHint().width(), 40),
        static_cast<int>(std::ceil(paragraphHeight(1, points(), weight(), m_extraSpacing))));
}

void WrappingLabel::paintEvent(QPaintEvent*)
{
    const bool centred = alignment() & Qt::AlignHCenter;
    const Fonts::ScaledFont scaled = Fonts::scaledFont(points(), weight());
    const double f = scaled.factor;
    const double width = layoutWidth(this->width()) * f;
    Layout laid(text(), scaled.font, width);
    const int count = laid.layout.lineCount();
    const int shown = shownLines(count, m_maximumLines);
    const QFontMetricsF metrics(scaled.font);

    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(color().resolve());
    // Translating before scaling keeps this offset in widget units; the drawing that follows is in
    // scaled units.
    painter.translate(centred ? (this->width() - width / f) / 2 : 0.0, 0);
    painter.scale(1.0 / f, 1.0 / f);
    double top = 0;
    for (int i = 0; i < shown; ++i) {
        QTextLine line = laid.layout.lineAt(i);
        if (i == shown - 1 && shown < count) {
            QString rest = laid.layout.text().mid(line.textStart());
            rest.replace(QChar::LineSeparator, QChar(' '));
            const QString elided = metrics.elidedText(rest, Qt::ElideRight, width);
            const double textWidth = metrics.horizontalAdvance(elided);
            const double x = centred ? std::max((width - textWidth) / 2, 0.0) : 0.0;
            // The layout's own lines carry their font, but drawText() uses the painter's. It also
            // expects a baseline, hence the added ascent, where a QTextLine is placed by its top.
            painter.setFont(scaled.font);
            painter.drawText(QPointF(x, top + metrics.ascent()), elided);
        } else {
            const double x = centred ? std::max((width - line.naturalTextWidth()) / 2, 0.0) : 0.0;
            line.setPosition(QPointF(x, top));
            line.draw(&painter, QPointF(0, 0));
        }
        // The same step as in heightForWidth(), so the painted lines fill the height reported
        // there.
        top += lineBox(laid.layout, i, metrics) + m_extraSpacing * f;
    }
}

} // namespace norvane
