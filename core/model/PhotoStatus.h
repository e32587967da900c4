#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string_view>

namespace norvane {

/// The culling mark of a photo, stored by its text value.
enum class PhotoStatus { undecided, picked, rejected };

constexpr EnumNameTable<PhotoStatus, 3> photoStatusRawValues { {
    { PhotoStatus::undecided, "undecided" },
    { PhotoStatus::picked, "picked" },
    { PhotoStatus::rejected, "rejected" },
} };

constexpr std::array<PhotoStatus, 3> allPhotoStatuses = tableValues(photoStatusRawValues);

std::string_view rawValue(PhotoStatus status); ///< "undecided", "picked", "rejected"
std::optional<PhotoStatus> photoStatusFromRawValue(std::string_view text);

} // namespace norvane
