#pragma once

#include "model/PhotoItem.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <unordered_set>
#include <vector>

namespace norvane {

/// Turns a folder tree, or a single file, into photos. Reads only names, sizes and dates; it never
/// opens image data of a scanned folder. Stateless apart from the read-only extension set and the
/// pixel-count seam: scan() and makeItem() may run on any thread at once.
class PhotoScanner {
public:
    PhotoScanner() = delete;

    /// The 21 lower-case extensions of supported photos (9 image formats, 12 camera-raw ones).
    /// Built once, on first use, safely under concurrent first use.
    static const std::unordered_set<std::string>& supportedExtensions();

    /// Whether the last extension of the path, lower-cased, is supported ("" never is).
    static bool hasSupportedExtension(std::string_view path);

    /// The supported regular files of the folder (and of its subfolders when recursive), sorted
    /// by name in natural (numeric, case-insensitive) order, then by path. Hidden entries (names
    /// starting with ".") are skipped and hidden folders not entered; links are not followed;
    /// names that are not valid UTF-8 are skipped. Pixel counts are 0. Never fails: a missing or
    /// unreadable folder gives an empty list. May take long: call it from a background task. Once
    /// a stop is requested the walk enters no further folder and looks at no further entry, so
    /// the list is then partial.
    static std::vector<PhotoItem> scan(
        const std::string& folder, bool recursive, std::stop_token stop = {});

    /// The photo for one file with its pixel count, or nullopt when the path is not an existing,
    /// supported regular file (a link is not a regular file).
    static std::optional<PhotoItem> makeItem(const std::string& path);

    /// Reads a photo's width × height for makeItem(); 0 when unknown. The default knows nothing
    /// and gives 0; the application installs the metadata reader's at start-up. Set it before any
    /// concurrent use of makeItem(); it must itself be safe to call from any thread.
    static std::function<int64_t(const std::string& path)> pixelCountReader;
};

} // namespace norvane
