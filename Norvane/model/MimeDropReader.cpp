#include "MimeDropReader.h"

#include <QMimeData>
#include <QStringList>
#include <QUrl>

namespace norvane {

std::vector<DroppedItem> MimeDropReader::items(const QMimeData& mime)
{
    std::vector<DroppedItem> items;
    bool unreadable = false;
    if (mime.hasUrls()) {
        for (const QUrl& url : mime.urls()) {
            // Only file locations stand for photos or folders; a web link names no file.
            if (url.isLocalFile() || url.scheme().compare("file", Qt::CaseInsensitive) == 0)
                items.push_back(DroppedItem::url(url.toString(QUrl::FullyEncoded).toStdString()));
            else
                unreadable = true;
        }
    } else if (mime.hasText()) {
        // Some sources put one location per line into the plain text, uri-list style.
        const QStringList lines = mime.text().split(QChar('\n'), Qt::SkipEmptyParts);
        for (QString line : lines) {
            line = line.trimmed();
            if (line.startsWith(QLatin1String("file://"), Qt::CaseInsensitive)
                || line.startsWith(QChar('/')))
                items.push_back(DroppedItem::plainText(line.toStdString()));
            else if (!line.isEmpty())
                unreadable = true;
        }
    } else if (!mime.formats().isEmpty()) {
        unreadable = true;
    }
    if (unreadable)
        items.push_back(DroppedItem::unreadable());
    return items;
}

} // namespace norvane
