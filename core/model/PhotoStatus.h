#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The culling mark of a photo, stored by its text value.
enum class PhotoStatus { undecided, picked, rejected };

constexpr std::array<PhotoStatus, 3> allPhotoStatuses { PhotoStatus::undecided, PhotoStatus::picked,
    PhotoStatus::rejected };

std::string_view rawValue(PhotoStatus status); ///< "undecided", "picked", "rejected"
std::optional<PhotoStatus> photoStatusFromRawValue(std::string_view text);

} // namespace norvane
