#pragma once

#include "Norvane/model/AppAppearance.h"
#include "Theme.h"

#include <QObject>
#include <QPalette>

#include <optional>

class QDBusVariant;

namespace norvane {

/// Applies the user's appearance choice to the whole application: decides the effective scheme
/// that Theme resolves against, sets the Fusion style with a light or dark palette (menus,
/// dialogs, tooltips, scroll bars) and repaints every window. "system" follows the desktop
/// portal's colour-scheme setting, and its changes, where a portal answers; else light.
/// Main thread only, except effectiveScheme(), which any thread may read.
class Appearance : public QObject {
    Q_OBJECT
public:
    static Appearance& instance();

    /// The scheme colours resolve against now. Light until an appearance is applied.
    static ColorScheme effectiveScheme();

    /// The last appearance applied (system until one is).
    static AppAppearance current();

    /// Makes `appearance` the application's. Cheap when nothing changes.
    static void apply(AppAppearance appearance);

    /// The scheme an appearance gives when the desktop reports `systemScheme` (none when no
    /// desktop setting could be read). Only an explicit dark gives dark: the rest is light.
    static ColorScheme schemeFor(AppAppearance appearance, std::optional<ColorScheme> systemScheme);

    /// The portal's "org.freedesktop.appearance" "color-scheme" (1 dark, 2 light, 0 none), read
    /// over the session bus with a short timeout; none without a bus or a portal.
    static std::optional<ColorScheme> readSystemScheme();

    /// The portal's numeric colour-scheme value as a scheme: 1 dark, 2 light, otherwise none.
    static std::optional<ColorScheme> schemeFromPortalValue(unsigned value);

    /// The scheme in a portal reply or signal value, which older portals wrap in one variant
    /// more than documented.
    static std::optional<ColorScheme> schemeFromPortalReply(const QVariant& value);

    /// The palette given to the Fusion style for `scheme`, built from the theme's colours.
    static QPalette palette(ColorScheme scheme);

signals:
    /// The effective scheme changed; windows are already asked to repaint. Views that cache
    /// painted pixmaps drop them here.
    void schemeChanged(norvane::ColorScheme scheme);

private slots:
    void portalSettingChanged(
        const QString& nameSpace, const QString& key, const QDBusVariant& value);

private:
    Appearance() = default;
    void setScheme(ColorScheme scheme, bool force);
    void watchPortal();

    AppAppearance m_appearance = AppAppearance::system;
    std::optional<ColorScheme> m_systemScheme;
    bool m_applied = false;
    bool m_watching = false;
};

} // namespace norvane
