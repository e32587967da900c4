/*
 * Supplies the version text and the application icon, each with a built-in fallback when the
 * application object has none.
 */
#include "ProductInfo.h"

#include <QApplication>
#include <QIcon>

namespace norvane::productinfo {

QString version()
{
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QString::fromLatin1(fallbackVersion) : version;
}

QPixmap icon(int side, qreal devicePixelRatio)
{
    QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/app-icon.png"));
    const int pixels = static_cast<int>(side * devicePixelRatio);
    QPixmap pixmap = icon.pixmap(QSize(pixels, pixels));
    if (pixmap.isNull())
        return pixmap;
    // QIcon may return fewer pixels than asked for, say 64 where 34 points at ratio 2.0 need 68,
    // so the picture is scaled here.
    if (pixmap.width() != pixels)
        pixmap = pixmap.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

} // namespace norvane::productinfo
