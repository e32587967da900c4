#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <span>
#include <string_view>

class QPainter;
class QRectF;

namespace norvane {

/// Symbol images by the names the views use ("checkmark.circle.fill"), drawn as glyphs of the
/// Material Icons font through one table. Main thread.
class Icons {
public:
    struct Entry {
        std::string_view symbol; ///< the symbol name the views pass
        std::string_view material; ///< the Material Icons glyph name it is drawn as
        char16_t codepoint;
    };

    /// Every symbol the interface uses, sorted by name.
    static std::span<const Entry> table();

    /// The glyph's code point, or 0 for a name the table lacks.
    static char16_t codepoint(std::string_view symbol);

    /// The glyph as a one-character string; empty for an unknown name.
    static QString glyph(std::string_view symbol);
    static QString glyph(const QString& symbol);

    /// The icon font sized for a symbol shown beside text of `points` (the glyph box is a square
    /// `boxSize(points)` wide).
    static QFont font(double points);

    /// Side of the square a symbol at `points` occupies: Material glyphs fill about 5/6 of their
    /// box, so the box is a little larger than the text size to match the text's visual size.
    static double boxSize(double points) { return points * 1.2; }

    /// Whether the icon font could be loaded.
    static bool fontLoaded();

    /// Draws `symbol` centred in `box` at `points` in `color`. Unknown names draw nothing.
    static void paint(QPainter& painter, const QRectF& box, const QString& symbol, double points,
        const QColor& color);
};

} // namespace norvane
