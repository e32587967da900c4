#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// The grid filter of the filter bar; not stored in any file.
enum class PhotoFilter { all, picked, undecided, rejected, edited, dark };

/// In the order of the filter bar.
constexpr EnumNameTable<PhotoFilter, 6> photoFilterRawValues { {
    { PhotoFilter::all, "all" },
    { PhotoFilter::picked, "picked" },
    { PhotoFilter::undecided, "undecided" },
    { PhotoFilter::rejected, "rejected" },
    { PhotoFilter::edited, "edited" },
    { PhotoFilter::dark, "dark" },
} };

constexpr std::array<PhotoFilter, 6> allPhotoFilters = tableValues(photoFilterRawValues);

std::string_view rawValue(PhotoFilter filter); ///< "all", "picked", … "dark"
std::optional<PhotoFilter> photoFilterFromRawValue(std::string_view text);
/// The title in the current interface language, read at every call. Any thread.
std::string title(PhotoFilter filter);

} // namespace norvane
