#pragma once

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Theme.h"

#include <QWidget>

class QPainter;

namespace norvane {

/// A painted paragraph in a theme colour (resolved at paint time) that wraps onto as many lines
/// as its width needs, or at most `maximumLineCount` with the last one cut by "…". Lines are
/// Fonts::lineHeight() apart plus an optional extra spacing; "\n" starts a new line. Its height
/// follows its width (heightForWidth), so a layout never cuts it vertically. Main thread.
class WrappingLabel : public QWidget {
    Q_OBJECT
public:
    WrappingLabel(const QString& text, double points, FontWeight weight, ThemeColor color,
        QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return m_text; }
    void setColor(ThemeColor color);
    /// Extra space between lines, in points.
    void setLineSpacing(double extra);
    double lineSpacing() const { return m_extraSpacing; }
    /// 0 means no limit.
    void setMaximumLineCount(int lines);
    /// Qt::AlignLeft or Qt::AlignHCenter for each line.
    void setTextAlignment(Qt::Alignment alignment);
    /// The widest the text is laid out, whatever the widget's width (0: no limit).
    void setMaximumTextWidth(double width);

    /// The lines the text takes at `width`.
    int lineCount(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    /// Height of `lines` lines of `points` text with `extra` spacing between them.
    static double paragraphHeight(int lines, double points, double extra);

    /// Paints `text` wrapped into `rect` (top aligned); returns the lines drawn.
    static int paint(QPainter& painter, const QRectF& rect, const QString& text, double points,
        FontWeight weight, const QColor& color, double extra = 0, int maximumLines = 0,
        Qt::Alignment alignment = Qt::AlignLeft);
    /// The lines `text` takes when wrapped to `width`.
    static int lines(
        const QString& text, double points, FontWeight weight, double width, int maximumLines = 0);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double layoutWidth(double width) const;

    QString m_text;
    double m_points;
    FontWeight m_weight;
    ThemeColor m_color;
    double m_extraSpacing = 0;
    int m_maximumLines = 0;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    double m_maximumTextWidth = 0;
};

} // namespace norvane
