/*
 * Converts a photo's status to and from its stored text through one shared table.
 */
#include "model/PhotoStatus.h"

namespace norvane {

std::string_view rawValue(PhotoStatus status) { return nameOf(photoStatusRawValues, status); }

std::optional<PhotoStatus> photoStatusFromRawValue(std::string_view text)
{
    return valueNamed(photoStatusRawValues, text);
}

} // namespace norvane
