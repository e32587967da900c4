#pragma once

#include "LabelButton.h"
#include "Theme.h"

#include <optional>

namespace norvane {

/// A mode switch of the top bar (lightbox, darkroom), coloured by the scheme it is shown in, its
/// active state and its role. An active ordinary button and an inactive darkroom button are
/// drawn inverted; an active darkroom button, or the darkroom button while the lightbox is open,
/// looks like an inactive ordinary one. Disabled: no clicks, and dimmed to 0.55 in light, to
/// 0.65 in dark when active and not at all in dark when inactive. Main thread.
class ModeTopBarButton : public LabelButton {
    Q_OBJECT
public:
    struct Style {
        QColor fill;
        QColor text;
        double opacity = 1.0;
        bool operator==(const Style&) const = default;
    };

    /// The look for a scheme and state; `unknown` is drawn as light.
    static Style modeStyle(ColorScheme scheme, bool isActive, bool isDisabled,
        bool isDarkroomButton, bool lightboxIsOpen);

    /// The scheme is the effective one at paint time (see Appearance), unless pinned.
    ModeTopBarButton(const QString& title, const QString& icon, bool isActive, bool isDisabled,
        bool isDarkroomButton, bool lightboxIsOpen, std::function<void()> action,
        QWidget* parent = nullptr);

    void setActive(bool isActive);
    bool isActive() const { return m_isActive; }
    void setDarkroomButton(bool isDarkroomButton);
    void setLightboxIsOpen(bool lightboxIsOpen);
    /// Pins the scheme instead of following the application's; none follows it again.
    void setColorScheme(std::optional<ColorScheme> scheme);
    ColorScheme colorScheme() const;

    LabelStyle labelStyle() const override;

private:
    bool m_isActive;
    bool m_isDarkroomButton;
    bool m_lightboxIsOpen;
    std::optional<ColorScheme> m_scheme;
};

} // namespace norvane
