/*
 * Checks how colours, the light or dark choice, icons and text sizes come out, mostly as values
 * and in a few tests as painted pixels. Colour tests go from a role and a scheme to a fixed value,
 * then through the applied appearance to the colours and palette the application really uses. The
 * applied appearance is state of the whole process, so tests that depend on it set it through a
 * scoped object first. Scheme selection is tested in stages: unwrapping the desktop's reply,
 * mapping its number, and combining that with the user's choice. The font and palette checks need
 * the QApplication to exist.
 */
#include "ControlsTestSupport.h"

#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Theme.h"

#include <QApplication>
#include <QDBusVariant>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QStyle>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace norvane {
namespace {

    // Expected colour of one role in both schemes, with channels and alpha as fractions from 0 to
    // 1.
    struct RoleCase {
        ThemeRole role;
        Rgba light;
        Rgba dark;
    };

    TEST(Theme, RolesResolvePerScheme)
    {
        const RoleCase cases[] = {
            { ThemeRole::background, { 0.955, 0.957, 0.965, 1 }, { 0.065, 0.068, 0.078, 1 } },
            { ThemeRole::panelRaised, { 0.925, 0.93, 0.94, 1 }, { 0.145, 0.15, 0.17, 1 } },
            { ThemeRole::border, { 0, 0, 0, 0.1 }, { 1, 1, 1, 0.075 } },
            { ThemeRole::strongBorder, { 0, 0, 0, 0.18 }, { 1, 1, 1, 0.14 } },
            { ThemeRole::accent, { 0.9, 0.55, 0.16, 1 }, { 0.96, 0.64, 0.27, 1 } },
            // Dark is not brighter for these two, on purpose.
            { ThemeRole::deleteRed, { 0.78, 0.22, 0.22, 1 }, { 0.76, 0.27, 0.27, 1 } },
            { ThemeRole::textTertiary, { 0, 0, 0, 0.38 }, { 1, 1, 1, 0.34 } },
            { ThemeRole::textPrimary, { 0, 0, 0, 0.86 }, { 1, 1, 1, 0.92 } },
            { ThemeRole::previewBackground, { 0.89, 0.895, 0.905, 1 }, { 0.028, 0.03, 0.035, 1 } },
        };
        for (const RoleCase& c : cases) {
            // Adds the role's number to a failure message, since the comparisons below look alike
            // for every row of the table.
            SCOPED_TRACE(static_cast<int>(c.role));
            EXPECT_EQ(Theme::resolve(c.role, ColorScheme::light), c.light);
            EXPECT_EQ(Theme::resolve(c.role, ColorScheme::dark), c.dark);
            // An appearance that is neither light nor dark draws the light value.
            EXPECT_EQ(Theme::resolve(c.role, ColorScheme::unknown), c.light);
        }
    }

    TEST(Theme, AccentSoftAndPreviewColours)
    {
        // The soft accent is the accent of the same scheme with its alpha lowered to 0.16; the
        // other three channels match the accent row in the table above.
        EXPECT_EQ(Theme::resolve(ThemeRole::accentSoft, ColorScheme::dark),
            (Rgba { 0.96, 0.64, 0.27, 0.16 }));
        EXPECT_EQ(Theme::resolve(ThemeRole::accentSoft, ColorScheme::light),
            (Rgba { 0.9, 0.55, 0.16, 0.16 }));
        // These roles have to look the same in both schemes. The preview background is not among
        // them, because its light and dark values differ.
        for (ThemeRole role : { ThemeRole::previewText, ThemeRole::previewTextSecondary,
                 ThemeRole::previewTextTertiary, ThemeRole::previewControlBackground,
                 ThemeRole::previewControlStroke })
            EXPECT_EQ(
                Theme::resolve(role, ColorScheme::light), Theme::resolve(role, ColorScheme::dark));
        EXPECT_EQ(Theme::resolve(ThemeRole::previewControlBackground, ColorScheme::dark),
            (Rgba { 0, 0, 0, 0.58 }));
    }

    TEST(Theme, ColoursFollowTheAppliedAppearance)
    {
        // Starts from dark so that the later switch to light is a real change.
        uitest::ScopedAppearance dark(AppAppearance::dark);
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::dark);
        EXPECT_EQ(Theme::background().rgba(), QColor(17, 17, 20).rgba());
        // Created while dark is applied and resolved only after the switch. It has to give the
        // light accent then, which shows that it keeps the role and not a colour fixed at
        // construction.
        const ThemeColor accent(ThemeRole::accent);
        // Switches in the middle of the scope; everything below has to follow without being
        // created again.
        Appearance::apply(AppAppearance::light);
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::light);
        EXPECT_EQ(Theme::background().rgba(), QColor(244, 244, 246).rgba());
        EXPECT_EQ(accent.resolve(), Theme::color(ThemeRole::accent, ColorScheme::light));
        // The tolerance leaves room for alpha being stored in whole steps. In 8 bits, 0.75 becomes
        // 191 / 255, about 0.749.
        EXPECT_NEAR(accent.withOpacity(0.75).resolve().alphaF(), 0.75, 0.01);
        // The application palette follows too (menus, tooltips, scroll bars).
        EXPECT_EQ(QApplication::palette().color(QPalette::Window), Theme::panel());
        // Fusion draws its widgets from the application palette, so the palette checked above is
        // what such widgets show.
        EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    }

    TEST(Theme, PaletteIsOpaqueAndReadable)
    {
        for (ColorScheme scheme : { ColorScheme::light, ColorScheme::dark }) {
            // The palette is asked for by scheme, so nothing has to be applied and the global
            // appearance stays as it was.
            const QPalette palette = Appearance::palette(scheme);
            const QColor window = palette.color(QPalette::Window);
            const QColor text = palette.color(QPalette::WindowText);
            // Theme text colours can be translucent, as textPrimary is with alpha 0.86 or 0.92,
            // but the palette has to hold solid ones.
            EXPECT_EQ(window.alpha(), 255);
            EXPECT_EQ(text.alpha(), 255);
            // Lightness runs from 0 to 255. The absolute difference lets one check serve dark text
            // on light and light text on dark.
            EXPECT_GT(std::abs(window.lightness() - text.lightness()), 150);
        }
        // The contrast check would still pass if the two palettes were swapped; these two limits
        // would not.
        EXPECT_LT(Appearance::palette(ColorScheme::dark).color(QPalette::Window).lightness(), 60);
        EXPECT_GT(Appearance::palette(ColorScheme::light).color(QPalette::Window).lightness(), 200);
    }

    TEST(AppAppearance, RawValuesAndOrder)
    {
        // Stops the test before the indexing below if the list has another length.
        ASSERT_EQ(allAppAppearances.size(), 3u);
        EXPECT_EQ(allAppAppearances[0], AppAppearance::system);
        EXPECT_EQ(allAppAppearances[1], AppAppearance::light);
        EXPECT_EQ(allAppAppearances[2], AppAppearance::dark);
        for (AppAppearance appearance : allAppAppearances)
            EXPECT_EQ(appAppearanceFromRawValue(rawValue(appearance)), appearance);
        // The raw values are exact strings: another case, a leading space or an empty string gives
        // no appearance instead of a default.
        EXPECT_EQ(rawValue(AppAppearance::system), "system");
        EXPECT_EQ(appAppearanceFromRawValue("dark"), AppAppearance::dark);
        EXPECT_EQ(appAppearanceFromRawValue("Dark"), std::nullopt);
        EXPECT_EQ(appAppearanceFromRawValue(""), std::nullopt);
        EXPECT_EQ(appAppearanceFromRawValue(" dark"), std::nullopt);
    }

    TEST(Appearance, SchemeForChoiceAndDesktop)
    {
        using S = std::optional<ColorScheme>;
        // An explicit choice wins over an opposite desktop setting. Only the system choice looks
        // at the desktop at all.
        EXPECT_EQ(
            Appearance::schemeFor(AppAppearance::dark, S(ColorScheme::light)), ColorScheme::dark);
        EXPECT_EQ(
            Appearance::schemeFor(AppAppearance::light, S(ColorScheme::dark)), ColorScheme::light);
        EXPECT_EQ(
            Appearance::schemeFor(AppAppearance::system, S(ColorScheme::dark)), ColorScheme::dark);
        EXPECT_EQ(Appearance::schemeFor(AppAppearance::system, S(ColorScheme::light)),
            ColorScheme::light);
        // No desktop setting (no portal, no bus): light, the no-match rule.
        EXPECT_EQ(Appearance::schemeFor(AppAppearance::system, std::nullopt), ColorScheme::light);

        // Only 1 and 2 name a scheme. Zero, which means no preference, and unknown numbers such as
        // 7 give no value, and the system choice then ends at light by the rule above.
        EXPECT_EQ(Appearance::schemeFromPortalValue(1), ColorScheme::dark);
        EXPECT_EQ(Appearance::schemeFromPortalValue(2), ColorScheme::light);
        EXPECT_EQ(Appearance::schemeFromPortalValue(0), std::nullopt);
        EXPECT_EQ(Appearance::schemeFromPortalValue(7), std::nullopt);
    }

    TEST(Appearance, PortalRepliesWrappedOnceOrTwice)
    {
        // Unsigned, because the portal sends this setting as an unsigned 32-bit number.
        const QVariant plain = QVariant::fromValue(1u);
        const QVariant once = QVariant::fromValue(QDBusVariant(plain));
        // A variant inside a variant. Unwrapping one layer would leave another QDBusVariant and
        // not the number, so the reader has to go on until it reaches the 1.
        const QVariant twice = QVariant::fromValue(QDBusVariant(once));
        EXPECT_EQ(Appearance::schemeFromPortalReply(plain), ColorScheme::dark);
        EXPECT_EQ(Appearance::schemeFromPortalReply(once), ColorScheme::dark);
        EXPECT_EQ(Appearance::schemeFromPortalReply(twice), ColorScheme::dark);
        EXPECT_EQ(
            Appearance::schemeFromPortalReply(QVariant::fromValue(QDBusVariant(QVariant(2u)))),
            ColorScheme::light);
        // QVariant could convert this text to the number 1, so the expected empty result shows
        // that the type is checked and not just convertibility.
        EXPECT_EQ(Appearance::schemeFromPortalReply(QVariant(QStringLiteral("1"))), std::nullopt);
        EXPECT_EQ(Appearance::schemeFromPortalReply(QVariant()), std::nullopt);
    }

    TEST(Appearance, SystemWithoutPortalIsLight)
    {
        // Begins with dark, so the light result at the end cannot be left over from an earlier
        // test.
        uitest::ScopedAppearance dark(AppAppearance::dark);
        // Both variables have to change before apply runs. With the address gone, the D-Bus
        // library can still look for a bus socket in the runtime directory, so that points to a
        // path that does not exist.
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
        qputenv("XDG_RUNTIME_DIR", QByteArray("/nonexistent-norvane-runtime"));
        Appearance::apply(AppAppearance::system);
        // The choice stays system although it resolves to light; the setting and its outcome are
        // kept apart.
        EXPECT_EQ(Appearance::current(), AppAppearance::system);
        EXPECT_EQ(Appearance::effectiveScheme(), ColorScheme::light);
    }

    TEST(Appearance, BackgroundPixelsOfAWindow)
    {
        // An appearance and the exact 8-bit background it has to paint.
        struct Case {
            AppAppearance appearance;
            QColor expected;
        };
        for (const Case& c : { Case { AppAppearance::dark, QColor(17, 17, 20) },
                 Case { AppAppearance::light, QColor(244, 244, 246) } }) {
            uitest::ScopedAppearance scoped(c.appearance);
            // The image starts with undefined contents. That does not matter here, since the fill
            // covers all of it with an opaque colour.
            QImage image(8, 8, QImage::Format_ARGB32);
            // The temporary painter is destroyed at the end of this statement, so painting has
            // finished before the pixel is read.
            QPainter(&image).fillRect(image.rect(), Theme::background());
            EXPECT_EQ(image.pixelColor(3, 3), c.expected);
        }
    }

    TEST(Icons, TableIsSortedUniqueAndDrawable)
    {
        const auto table = Icons::table();
        // With an empty table the loops below would check nothing and still pass.
        ASSERT_FALSE(table.empty());
        // Sorted order alone allows equal neighbours, so duplicates are looked for separately with
        // the set below.
        EXPECT_TRUE(std::is_sorted(table.begin(), table.end(),
            [](const Icons::Entry& a, const Icons::Entry& b) { return a.symbol < b.symbol; }));
        std::set<std::string_view> names;
        for (const Icons::Entry& entry : table)
            EXPECT_TRUE(names.insert(entry.symbol).second) << entry.symbol;

        // Without the icon font, the glyph checks below would say nothing about it, so the test
        // ends here.
        ASSERT_TRUE(Icons::fontLoaded());
        // A raw font is one physical font without fallback. A QFont could borrow a missing glyph
        // from another family and hide the gap.
        const QRawFont raw = QRawFont::fromFont(Icons::font(12));
        ASSERT_TRUE(raw.isValid());
        for (const Icons::Entry& entry : table) {
            EXPECT_EQ(Icons::codepoint(entry.symbol), entry.codepoint);
            // QChar holds 16 bits, so this check fits codepoints up to U+FFFF.
            EXPECT_TRUE(raw.supportsCharacter(QChar(entry.codepoint))) << entry.symbol;
        }
    }

    TEST(Icons, EverySymbolTheViewsNameIsThere)
    {
        // A fixed list, separate from the table: a symbol that drops out of the table fails here,
        // while the loop over the table would not notice.
        for (const char* name : { "camera.aperture", "chevron.down", "photo.on.rectangle", "film",
                 "folder", "chart.bar.xaxis", "wand.and.stars", "trash", "square.and.arrow.up",
                 "eye", "checkmark", "minus", "xmark", "sun.max", "paintpalette", "crop",
                 "square.stack.3d.up", "arrow.counterclockwise", "doc.on.doc", "doc.on.clipboard",
                 "folder.badge.plus", "gearshape.fill", "circle.lefthalf.filled", "moon", "globe",
                 "character.book.closed", "xmark.circle.fill", "checkmark.circle.fill" })
            EXPECT_NE(Icons::codepoint(name), 0) << name;
        // Zero is the answer for an unknown name, which is why the loop above tests for anything
        // but zero.
        EXPECT_EQ(Icons::codepoint("no.such.symbol"), 0);
        EXPECT_TRUE(Icons::glyph(QStringLiteral("")).isEmpty());
    }

    TEST(Fonts, PointSizesAreDeviceIndependentPixelsAndKeepFractions)
    {
        const QFont font = Fonts::font(11, FontWeight::medium);
        // QFontInfo reports the font that was really matched, so a substituted family would show
        // up here.
        EXPECT_EQ(QFontInfo(font).family(), Fonts::family());
        EXPECT_EQ(QFontInfo(font).pixelSize(), 11); // a point is a device-independent pixel
        // The four weight names do not map one to one onto Qt's: medium is drawn as normal and
        // semibold as bold.
        EXPECT_EQ(Fonts::qtWeight(FontWeight::medium), QFont::Normal);
        EXPECT_EQ(Fonts::qtWeight(FontWeight::semibold), QFont::Bold);

        // Painted text keeps 10.5 between 10 and 11, although Qt's engine rounds a QFont's size.
        const QString text = QStringLiteral("12345 已选");
        const double at10 = Fonts::textWidth(text, 10, FontWeight::medium);
        const double at105 = Fonts::textWidth(text, 10.5, FontWeight::medium);
        const double at11 = Fonts::textWidth(text, 11, FontWeight::medium);
        // Allows a tenth of the step from size 10 to size 11. With widths of 60 and 66, size 10.5
        // has to come within 0.6 of 63; a size rounded to either neighbour would be off by 3 and
        // fail.
        EXPECT_NEAR(at105, (at10 + at11) / 2, (at11 - at10) * 0.1);

        // Tabular digits: every digit is as wide as every other.
        for (QChar digit : QStringLiteral("123456789"))
            EXPECT_DOUBLE_EQ(Fonts::textWidth(digit, 10.5, FontWeight::medium),
                Fonts::textWidth(QStringLiteral("0"), 10.5, FontWeight::medium));
    }

    TEST(Fonts, FractionalTextIsDrawnAtItsSize)
    {
        // The ink of "一" at 10.5 is wider than at 10 and narrower than at 11.
        auto inkWidth = [](double points) {
            // Wide enough for two characters at the largest size tried, with the text rectangle
            // kept 2 pixels from the left edge.
            QImage image(64, 32, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setPen(Qt::black);
            Fonts::drawText(painter, QRectF(2, 2, 60, 28), Qt::AlignLeft | Qt::AlignVCenter,
                QStringLiteral("一一"), points, FontWeight::regular);
            // Ends painting before the pixels are read.
            painter.end();
            // Both start outside the image, so the first dark pixel sets them. With no ink the
            // result is -1 - 64 = -65 for every size, and the strict comparison at the end fails.
            int left = 64, right = -1;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 64; ++x)
                    if (qGray(image.pixel(x, y)) < 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            // The distance between the outermost dark columns: ink from column 3 to column 22
            // gives 19. Pale edge pixels, with a grey of 128 or more, do not count.
            return right - left;
        };
        // Widths are whole pixels, so adding 1 turns "less than" into "not wider than". Half a
        // point may not move the edge by a full pixel.
        EXPECT_LT(inkWidth(10), inkWidth(10.5) + 1);
        EXPECT_LT(inkWidth(10.5), inkWidth(11) + 1);
        // A full point over two characters has to show, so equal widths fail here.
        EXPECT_LT(inkWidth(10), inkWidth(11));
    }

} // namespace
} // namespace norvane
