#pragma once

#include <QPixmap>
#include <QString>

namespace norvane::productinfo {

/// Shown when the application carries no version of its own.
inline constexpr const char* fallbackVersion = "0.2.14";

/// The application's version (set from the build at start), else fallbackVersion.
QString version();

/// The application's icon at `side` × `side` points for the current screen: the window icon,
/// else the built-in picture. Main thread.
QPixmap icon(int side, qreal devicePixelRatio = 2.0);

} // namespace norvane::productinfo
