#pragma once

#include "platform/Dates.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace norvane {

/// One photo file of the open folder. Plain value; any thread.
struct PhotoItem {
    std::string id; ///< the standardized path; key of the photo's edit, luminance and hidden mark
    std::string url; ///< the standardized path (files are addressed by path here)
    std::string name; ///< last path component of the path given to the constructor
    int64_t fileSize = 0; ///< bytes
    Date modifiedAt;
    int64_t pixelCount = 0; ///< width × height; 0 when unknown

    PhotoItem() = default;
    /// Standardizes the path (absolute, lexically normalised, symlinks not resolved) for id and
    /// url.
    PhotoItem(std::string_view path, int64_t size, Date modified, int64_t pixels);

    /// name without its last extension ("Photo.JPEG" → "Photo"); unchanged when it has none.
    std::string nameWithoutExtension() const;
    /// The short badge of a grid cell: "JPG", "PNG", "HEIC", "HEIF", "TIF", "BMP", "WEB", "RAW",
    /// or the extension upper-cased; "" without an extension.
    std::string fileTypeLabel() const;

    bool operator==(const PhotoItem&) const = default;
};

} // namespace norvane

template <> struct std::hash<norvane::PhotoItem> {
    std::size_t operator()(const norvane::PhotoItem& item) const noexcept;
};
