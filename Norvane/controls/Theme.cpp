/*
 * Converts the constant colour table and the colours given to controls into QColor; calls without
 * a scheme take the effective one from Appearance at that moment.
 */
#include "Theme.h"

#include "Appearance.h"

namespace norvane {

QColor Theme::toQColor(const Rgba& rgba)
{
    return QColor::fromRgbF(static_cast<float>(rgba.r), static_cast<float>(rgba.g),
        static_cast<float>(rgba.b), static_cast<float>(rgba.a));
}

QColor Theme::color(ThemeRole role, ColorScheme scheme) { return toQColor(resolve(role, scheme)); }

QColor Theme::color(ThemeRole role) { return color(role, Appearance::effectiveScheme()); }

QColor Theme::black(double opacity)
{
    return QColor::fromRgbF(0, 0, 0, static_cast<float>(opacity));
}

QColor Theme::white(double opacity)
{
    return QColor::fromRgbF(1, 1, 1, static_cast<float>(opacity));
}

QColor ThemeColor::resolve() const { return resolve(Appearance::effectiveScheme()); }

QColor ThemeColor::resolve(ColorScheme scheme) const
{
    QColor color = m_isRole ? Theme::color(m_role, scheme) : m_fixed;
    // Scales the alpha the colour already has: the light border at 0.1 with opacity 0.5 ends at
    // 0.05.
    if (m_opacity != 1.0)
        color.setAlphaF(static_cast<float>(color.alphaF() * m_opacity));
    return color;
}

ThemeColor ThemeColor::withOpacity(double opacity) const
{
    ThemeColor copy = *this;
    // Multiplying makes calls compound, so 0.5 applied twice gives 0.25, and a role stays a role
    // in the copy.
    copy.m_opacity *= opacity;
    return copy;
}

} // namespace norvane
