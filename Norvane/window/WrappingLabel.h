#pragma once

#include "Norvane/controls/ThemedLabel.h"

namespace norvane {

/// A themed label whose text wraps onto as many lines as its width needs, or at most
/// `maximumLineCount` with the last one cut by "…". Lines are the font's own line height apart
/// (Fonts::textLineHeight(), so no line is ever cut vertically) plus an optional extra spacing;
/// "\n" starts a new line; setAlignment() takes Qt::AlignLeft or Qt::AlignHCenter for each line,
/// which stand from the top. Its height follows its width (heightForWidth), so a layout never cuts
/// it vertically. Main thread.
class WrappingLabel : public ThemedLabel {
    Q_OBJECT
public:
    WrappingLabel(const QString& text, double points, FontWeight weight, ThemeColor color,
        QWidget* parent = nullptr);

    /// Extra space between lines, in points.
    void setLineSpacing(double extra);
    double lineSpacing() const { return m_extraSpacing; }
    /// 0 means no limit.
    void setMaximumLineCount(int lines);
    /// The widest the text is laid out, whatever the widget's width (0: no limit).
    void setMaximumTextWidth(double width);

    /// The lines the text takes at `width`.
    int lineCount(double width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

    /// Height of `lines` lines of `points` text with `extra` spacing between them.
    static double paragraphHeight(int lines, double points, FontWeight weight, double extra);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double layoutWidth(double width) const;

    double m_extraSpacing = 0;
    int m_maximumLines = 0;
    double m_maximumTextWidth = 0;
};

} // namespace norvane
