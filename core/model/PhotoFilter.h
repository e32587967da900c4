#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace norvane {

/// The grid filter of the filter bar; not stored in any file.
enum class PhotoFilter { all, picked, undecided, rejected, edited, dark };

/// In the order of the filter bar.
constexpr std::array<PhotoFilter, 6> allPhotoFilters { PhotoFilter::all, PhotoFilter::picked,
    PhotoFilter::undecided, PhotoFilter::rejected, PhotoFilter::edited, PhotoFilter::dark };

std::string_view rawValue(PhotoFilter filter); ///< "all", "picked", … "dark"
std::optional<PhotoFilter> photoFilterFromRawValue(std::string_view text);
/// The title in the current interface language, read at every call. Any thread.
std::string title(PhotoFilter filter);

} // namespace norvane
