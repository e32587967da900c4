#pragma once

#include <QColor>

#include <array>
#include <cstddef>

namespace norvane {

/// The scheme a colour is resolved against. `unknown` stands for an appearance that is neither
/// light nor dark; it resolves like light.
enum class ColorScheme { light, dark, unknown };

/// Every named interface colour, in declaration order.
enum class ThemeRole {
    background,
    panel,
    panelRaised,
    field,
    border,
    strongBorder,
    accent,
    accentSoft,
    pick,
    reject,
    exportGreen,
    deleteRed,
    neutral,
    textPrimary,
    textSecondary,
    textTertiary,
    previewBackground,
    previewText,
    previewTextSecondary,
    previewTextTertiary,
    previewControlBackground,
    previewControlStroke,
};

constexpr std::size_t themeRoleCount = 22;

/// An sRGB colour with components 0…1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
    constexpr bool operator==(const Rgba&) const = default;
};

/// A colour as a control is given it: either a theme role, resolved whenever it is painted (so it
/// follows the appearance), or a fixed colour.
class ThemeColor {
public:
    constexpr ThemeColor(ThemeRole role)
        : m_isRole(true)
        , m_role(role)
    {
    }
    ThemeColor(const QColor& fixed)
        : m_isRole(false)
        , m_fixed(fixed)
    {
    }
    ThemeColor(Qt::GlobalColor fixed)
        : ThemeColor(QColor(fixed))
    {
    }

    /// The colour for the effective scheme now.
    QColor resolve() const;
    /// The colour for `scheme`.
    QColor resolve(ColorScheme scheme) const;
    /// This colour with its opacity multiplied by `opacity`.
    ThemeColor withOpacity(double opacity) const;

    bool isRole() const { return m_isRole; }
    ThemeRole role() const { return m_role; }

private:
    bool m_isRole;
    ThemeRole m_role = ThemeRole::background;
    QColor m_fixed;
    double m_opacity = 1.0;
};

namespace themeDetail {

    struct Entry {
        Rgba light;
        Rgba dark;
    };
    constexpr Entry same(Rgba both) { return { both, both }; }

    inline constexpr std::array<Entry, themeRoleCount> entries { {
        { { 0.955, 0.957, 0.965, 1 }, { 0.065, 0.068, 0.078, 1 } }, // background
        { { 0.992, 0.992, 0.996, 1 }, { 0.095, 0.099, 0.112, 1 } }, // panel
        { { 0.925, 0.93, 0.94, 1 }, { 0.145, 0.15, 0.17, 1 } }, // panelRaised
        { { 0.895, 0.902, 0.915, 1 }, { 0.12, 0.125, 0.145, 1 } }, // field
        { { 0, 0, 0, 0.1 }, { 1, 1, 1, 0.075 } }, // border
        { { 0, 0, 0, 0.18 }, { 1, 1, 1, 0.14 } }, // strongBorder
        { { 0.9, 0.55, 0.16, 1 }, { 0.96, 0.64, 0.27, 1 } }, // accent
        { { 0.9, 0.55, 0.16, 0.16 }, { 0.96, 0.64, 0.27, 0.16 } }, // accentSoft: accent at 0.16
        { { 0.2, 0.65, 0.38, 1 }, { 0.32, 0.82, 0.51, 1 } }, // pick
        { { 0.82, 0.25, 0.25, 1 }, { 0.94, 0.34, 0.34, 1 } }, // reject
        { { 0.18, 0.55, 0.35, 1 }, { 0.22, 0.6, 0.39, 1 } }, // exportGreen
        { { 0.78, 0.22, 0.22, 1 }, { 0.76, 0.27, 0.27, 1 } }, // deleteRed (dark is not brighter)
        { { 0.5, 0.52, 0.57, 1 }, { 0.68, 0.7, 0.75, 1 } }, // neutral
        { { 0, 0, 0, 0.86 }, { 1, 1, 1, 0.92 } }, // textPrimary
        { { 0, 0, 0, 0.55 }, { 1, 1, 1, 0.56 } }, // textSecondary
        { { 0, 0, 0, 0.38 }, { 1, 1, 1, 0.34 } }, // textTertiary (dark is fainter)
        { { 0.89, 0.895, 0.905, 1 }, { 0.028, 0.03, 0.035, 1 } }, // previewBackground
        same({ 1, 1, 1, 0.92 }), // previewText
        same({ 1, 1, 1, 0.62 }), // previewTextSecondary
        same({ 1, 1, 1, 0.4 }), // previewTextTertiary
        same({ 0, 0, 0, 0.58 }), // previewControlBackground
        same({ 1, 1, 1, 0.16 }), // previewControlStroke
    } };

} // namespace themeDetail

/// The named colours of the interface. Sixteen adapt to the scheme, `accentSoft` is the accent at
/// 0.16, and five fixed colours serve text and controls drawn over the photo preview.
/// Everything here is a pure function of constant tables: safe from any thread; `color()` and
/// the named accessors read the effective scheme, which the main thread sets.
class Theme {
public:
    /// The colour of `role` under `scheme`; `unknown` gives the light value.
    static constexpr Rgba resolve(ThemeRole role, ColorScheme scheme)
    {
        const themeDetail::Entry& entry = themeDetail::entries[static_cast<std::size_t>(role)];
        return scheme == ColorScheme::dark ? entry.dark : entry.light;
    }

    /// The colour of `role` under the effective scheme (see Appearance).
    static QColor color(ThemeRole role);
    static QColor color(ThemeRole role, ColorScheme scheme);
    static QColor toQColor(const Rgba& rgba);

    static QColor background() { return color(ThemeRole::background); }
    static QColor panel() { return color(ThemeRole::panel); }
    static QColor panelRaised() { return color(ThemeRole::panelRaised); }
    static QColor field() { return color(ThemeRole::field); }
    static QColor border() { return color(ThemeRole::border); }
    static QColor strongBorder() { return color(ThemeRole::strongBorder); }
    static QColor accent() { return color(ThemeRole::accent); }
    static QColor accentSoft() { return color(ThemeRole::accentSoft); }
    static QColor pick() { return color(ThemeRole::pick); }
    static QColor reject() { return color(ThemeRole::reject); }
    static QColor exportGreen() { return color(ThemeRole::exportGreen); }
    static QColor deleteRed() { return color(ThemeRole::deleteRed); }
    static QColor neutral() { return color(ThemeRole::neutral); }
    static QColor textPrimary() { return color(ThemeRole::textPrimary); }
    static QColor textSecondary() { return color(ThemeRole::textSecondary); }
    static QColor textTertiary() { return color(ThemeRole::textTertiary); }
    static QColor previewBackground() { return color(ThemeRole::previewBackground); }
    static QColor previewText() { return color(ThemeRole::previewText); }
    static QColor previewTextSecondary() { return color(ThemeRole::previewTextSecondary); }
    static QColor previewTextTertiary() { return color(ThemeRole::previewTextTertiary); }
    static QColor previewControlBackground() { return color(ThemeRole::previewControlBackground); }
    static QColor previewControlStroke() { return color(ThemeRole::previewControlStroke); }

    /// Black or white at an opacity: the pure colours the controls draw text with.
    static QColor black(double opacity = 1.0);
    static QColor white(double opacity = 1.0);
};

} // namespace norvane
