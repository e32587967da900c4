/*
 * Maps symbol names to glyphs of an icon font and paints them as text. A name is looked up in the
 * sorted table, its code point becomes a one-character string, and paint() draws that string in
 * the font that iconFont() finds on first use and keeps for the rest of the run. A name without an
 * entry yields 0, then an empty string, then no drawing, so callers can test glyph() for emptiness
 * to learn whether an icon will take up room.
 */
#include "Icons.h"

#include "Fonts.h"

#include <QFile>
#include <QFontDatabase>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <array>

namespace norvane {

namespace {

    // Sorted by symbol name (binary search; a test checks the order and that every glyph exists).
    constexpr std::array<Icons::Entry, 49> entries { {
        { "arrow.counterclockwise", "replay", 0xe042 },
        { "arrow.triangle.2.circlepath", "sync", 0xe627 },
        { "camera", "photo_camera", 0xe412 },
        { "camera.aperture", "camera", 0xe3af },
        { "character.book.closed", "menu_book", 0xea19 },
        { "chart.bar.xaxis", "bar_chart", 0xe26b },
        { "checkmark", "check", 0xe5ca },
        { "checkmark.circle.fill", "check_circle", 0xe86c },
        { "chevron.down", "expand_more", 0xe5cf },
        { "chevron.left", "chevron_left", 0xe5cb },
        { "chevron.right", "chevron_right", 0xe5cc },
        { "chevron.up", "expand_less", 0xe5ce },
        { "circle.lefthalf.filled", "contrast", 0xeb37 },
        { "crop", "crop", 0xe3be },
        { "cup.and.saucer.fill", "local_cafe", 0xe541 },
        { "doc.on.clipboard", "content_paste", 0xe14f },
        { "doc.on.doc", "content_copy", 0xe14d },
        { "exclamationmark.triangle", "report_problem", 0xe8b2 },
        { "exclamationmark.triangle.fill", "warning", 0xe002 },
        { "eye", "visibility", 0xe8f4 },
        { "film", "theaters", 0xe8da },
        { "folder", "folder_open", 0xe2c8 },
        { "folder.badge.plus", "create_new_folder", 0xe2cc },
        { "folder.fill", "folder", 0xe2c7 },
        { "gearshape", "settings", 0xe8b8 },
        { "gearshape.fill", "settings", 0xe8b8 },
        { "globe", "language", 0xe894 },
        { "info.circle", "info_outline", 0xe88f },
        { "keyboard", "keyboard", 0xe312 },
        { "minus", "remove", 0xe15b },
        { "minus.magnifyingglass", "zoom_out", 0xe900 },
        { "moon", "dark_mode", 0xe51c },
        { "paintpalette", "palette", 0xe40a },
        { "pencil", "edit", 0xe3c9 },
        { "photo", "image", 0xe3f4 },
        { "photo.badge.plus", "add_photo_alternate", 0xe43e },
        { "photo.on.rectangle", "photo_library", 0xe413 },
        { "plus.magnifyingglass", "zoom_in", 0xe8ff },
        { "slider.horizontal.3", "tune", 0xe429 },
        { "square.and.arrow.down", "save_alt", 0xe171 },
        { "square.and.arrow.up", "ios_share", 0xe6b8 },
        { "square.stack.3d.up", "layers", 0xe53b },
        { "sun.max", "light_mode", 0xe518 },
        { "sun.min", "brightness_low", 0xe1ad },
        { "trash", "delete_outline", 0xe92e },
        { "trash.fill", "delete", 0xe872 },
        { "wand.and.stars", "auto_fix_high", 0xe663 },
        { "xmark", "close", 0xe5cd },
        { "xmark.circle.fill", "cancel", 0xe5c9 },
    } };

    // The family name is usable either way: loaded tells only whether it came from a font file
    // registered here.
    struct LoadedFont {
        QString family;
        bool loaded = false;
    };

    const LoadedFont& iconFont()
    {
        // A function-local static runs the search once, at the first call, so a font installed
        // later is not noticed until the next start. Registering fonts needs a running
        // QGuiApplication, so no icon call may come before it.
        static const LoadedFont font = [] {
            LoadedFont result;
            const QString relative = QStringLiteral(
                "fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf");
            QStringList candidates
                = QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, relative);
            // The fixed path comes last, as a fallback for when the data locations do not cover
            // it. If locateAll() found the same file already, the duplicate is reached only after
            // that file failed to load.
            candidates << QStringLiteral("/usr/share/") + relative;
            for (const QString& path : candidates) {
                if (!QFile::exists(path))
                    continue;
                const int id = QFontDatabase::addApplicationFont(path);
                const QStringList families = QFontDatabase::applicationFontFamilies(id);
                // addApplicationFont() returns -1 for a file it cannot use; the loop then goes on
                // to the next candidate instead of giving up.
                if (id >= 0 && !families.isEmpty()) {
                    result.family = families.constFirst();
                    result.loaded = true;
                    return result;
                }
            }
            // Installed system-wide, fontconfig may still know it by name.
            result.family = QStringLiteral("Material Icons");
            // loaded stays false here, so fontLoaded() reports failure even if the system does
            // resolve this family name.
            return result;
        }();
        return font;
    }

} // namespace

std::span<const Icons::Entry> Icons::table() { return entries; }

char16_t Icons::codepoint(std::string_view symbol)
{
    // Binary search by byte order, so an entry added out of order can make itself or others
    // impossible to find.
    const auto it = std::lower_bound(entries.begin(), entries.end(), symbol,
        [](const Entry& entry, std::string_view name) { return entry.symbol < name; });
    // lower_bound() gives the first entry not less than the name, which for an unknown name is a
    // neighbour or the end: "eyes" lands on "film". Hence both tests.
    return it != entries.end() && it->symbol == symbol ? it->codepoint : 0;
}

QString Icons::glyph(std::string_view symbol)
{
    const char16_t code = codepoint(symbol);
    return code ? QString(QChar(code)) : QString();
}

QString Icons::glyph(const QString& symbol)
{
    // The view points into this array, so it must be a named local that outlives the call. The
    // returned string holds its own character.
    const QByteArray utf8 = symbol.toUtf8();
    return glyph(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

bool Icons::fontLoaded() { return iconFont().loaded; }

QFont Icons::font(double points)
{
    // For text of 11 points the box is 13.2, and that value, not 11, is what gets converted into
    // the font size.
    QFont font(iconFont().family);
    // The glyph box is one em, so the em is set in pixels through the same point conversion
    // the text uses.
    font.setPointSizeF(Fonts::qtPointSize(boxSize(points)));
    // Without merging, Qt does not take a missing glyph from another font, which could show an
    // unrelated character for these private-use code points.
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

void Icons::paint(
    QPainter& painter, const QRectF& box, const QString& symbol, double points, const QColor& color)
{
    const QString text = glyph(symbol);
    if (text.isEmpty())
        return;
    // The caller's font and pen are restored afterwards, so callers can go on drawing their own
    // text.
    painter.save();
    painter.setFont(font(points));
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace norvane
