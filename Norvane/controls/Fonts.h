#pragma once

#include <QFont>
#include <QRectF>

class QPainter;

namespace norvane {

/// The weights the interface asks for. The installed Noto Sans CJK has only Regular and Bold:
/// up to medium draws Regular, semibold and above Bold.
enum class FontWeight { ultraLight, thin, light, regular, medium, semibold, bold, heavy };

/// The one interface typeface (Noto Sans CJK SC, whose digits are tabular) at sizes given in
/// points, where a point is one device-independent pixel. Qt's font engine renders whole pixel
/// sizes only, so a QFont of 10.5 draws at 11; painted text keeps fractional sizes through
/// textWidth() and drawText(), which draw a larger whole size scaled down. Main thread (reads
/// the screen's logical DPI).
class Fonts {
public:
    /// The interface font at `points` and `weight`, for Qt's own widgets (labels, line edits);
    /// its pixel size is rounded to a whole number.
    static QFont font(double points, FontWeight weight = FontWeight::regular);

    /// Makes the interface font (13 pt regular) the application's default, for menus, dialogs
    /// and tooltips.
    static void installApplicationFont();

    /// Width of `text` at exactly `points`.
    static double textWidth(const QString& text, double points, FontWeight weight);

    /// `text` cut with "…" to fit `width` at exactly `points`; `text` itself when it fits.
    static QString elidedText(const QString& text, double points, FontWeight weight,
        Qt::TextElideMode mode, double width);

    /// Height `text` takes when word-wrapped to `width` at `points`, in lines of lineHeight().
    static int wrappedLineCount(
        const QString& text, double points, FontWeight weight, double width);

    /// Draws `text` in `rect` with Qt alignment and wrapping `flags` at exactly `points`, in the
    /// painter's pen.
    static void drawText(QPainter& painter, const QRectF& rect, int flags, const QString& text,
        double points, FontWeight weight);

    /// A whole-pixel font `factor` times the wanted size: text laid out in it and drawn scaled
    /// by 1/factor keeps a fractional size.
    struct ScaledFont {
        QFont font;
        double factor;
    };
    static ScaledFont scaledFont(double points, FontWeight weight);

    /// The family every interface text is drawn in.
    static QString family();

    /// The height a line of text at `points` takes in a layout: 1.2 times the size, the usual
    /// interface line. Noto's own line box is near 1.45 and would stretch every row.
    static double lineHeight(double points) { return points * 1.2; }

    /// The height one line of wrapped text really takes at `points`: the font's ascent plus
    /// descent, so that descenders and CJK glyphs of the last line stay inside a paragraph.
    /// Taller than lineHeight(); for text that runs over several lines.
    static double textLineHeight(double points, FontWeight weight = FontWeight::regular);

    /// The QFont point size that gives `points` device-independent pixels on this screen.
    static double qtPointSize(double points);

    /// The QFont weight actually requested for `weight`.
    static QFont::Weight qtWeight(FontWeight weight);
};

} // namespace norvane
