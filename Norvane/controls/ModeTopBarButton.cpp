/*
 * Colours a LabelButton from the scheme, two state flags, its role and whether it is enabled.
 * modeStyle() decides fill, text and opacity from its arguments alone, and labelStyle() feeds it
 * the current members and adds the fixed measures. The setters only store a value and repaint,
 * which is enough because none of these inputs changes a measure.
 */
#include "ModeTopBarButton.h"

#include "Appearance.h"

namespace norvane {

ModeTopBarButton::Style ModeTopBarButton::modeStyle(
    ColorScheme scheme, bool isActive, bool isDisabled, bool isDarkroomButton, bool lightboxIsOpen)
{
    const bool dark = scheme == ColorScheme::dark;
    // The look without emphasis, shared by the darkroom button's quiet case and an inactive
    // ordinary button.
    const auto quiet = [&] {
        return dark
            ? Style { Theme::color(ThemeRole::previewBackground, scheme), Theme::white(0.8) }
            : Style { Theme::color(ThemeRole::panelRaised, scheme), Theme::black(0.82) };
    };
    Style style;
    // Tested before the plain darkroom case, so that an open lightbox wins over the inverted look.
    // In light, an inactive darkroom button with the lightbox closed falls through to black 0.86
    // under white 0.92.
    if (isDarkroomButton && (lightboxIsOpen || isActive))
        style = quiet();
    else if (isDarkroomButton)
        style = dark ? Style { Theme::white(), Theme::black(0.82) }
                     : Style { Theme::black(0.86), Theme::white(0.92) };
    else if (isActive)
        style = dark ? Style { Theme::white(), Theme::black(0.9) }
                     : Style { Theme::black(0.86), Theme::white(0.92) };
    else
        style = quiet();

    if (!isDisabled)
        style.opacity = 1.0;
    else if (!dark)
        style.opacity = 0.55;
    else
        style.opacity = isActive ? 0.65 : 1.0; // an inactive one is not dimmed in dark
    return style;
}

ModeTopBarButton::ModeTopBarButton(const QString& title, const QString& icon, bool isActive,
    bool isDisabled, bool isDarkroomButton, bool lightboxIsOpen, std::function<void()> action,
    QWidget* parent)
    : LabelButton(parent)
    , m_isActive(isActive)
    , m_isDarkroomButton(isDarkroomButton)
    , m_lightboxIsOpen(lightboxIsOpen)
{
    setTitle(title);
    setIcon(icon);
    setDisabled(isDisabled);
    setAction(std::move(action));
}

void ModeTopBarButton::setActive(bool isActive)
{
    m_isActive = isActive;
    update();
}

void ModeTopBarButton::setDarkroomButton(bool isDarkroomButton)
{
    m_isDarkroomButton = isDarkroomButton;
    update();
}

void ModeTopBarButton::setLightboxIsOpen(bool lightboxIsOpen)
{
    m_lightboxIsOpen = lightboxIsOpen;
    update();
}

void ModeTopBarButton::setColorScheme(std::optional<ColorScheme> scheme)
{
    m_scheme = scheme;
    update();
}

ColorScheme ModeTopBarButton::colorScheme() const
{
    // Read at each call rather than stored, so an unpinned button has no cached scheme to go
    // stale.
    return m_scheme.value_or(Appearance::effectiveScheme());
}

LabelStyle ModeTopBarButton::labelStyle() const
{
    const Style mode
        = modeStyle(colorScheme(), m_isActive, !isEnabled(), m_isDarkroomButton, m_lightboxIsOpen);
    // Starts from the default measures, so the outline stays transparent and a title that does not
    // fit is elided.
    LabelStyle style;
    style.iconPoints = 13;
    style.titlePoints = 14;
    style.titleWeight = FontWeight::bold;
    style.paddingX = 12;
    style.text = mode.text;
    style.fill = mode.fill;
    style.opacity = mode.opacity;
    return style;
}

} // namespace norvane
