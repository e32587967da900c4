#pragma once

#include "DroppedItem.h"

#include <vector>

class QMimeData;

namespace norvane {

/// Turns the data of a Qt drop into the neutral items the model reads. Main thread (it reads
/// the QMimeData of a drop event, which lives only as long as the event).
struct MimeDropReader {
    /// One url item per file URL of the URL list; without a URL list, one text item per line of
    /// the plain text that names a file ("file://…" or an absolute path). Anything else (web
    /// links, other texts, images) becomes one unreadable item, so that a drop of nothing
    /// readable is told apart from no drop at all.
    static std::vector<DroppedItem> items(const QMimeData& mime);
};

} // namespace norvane
