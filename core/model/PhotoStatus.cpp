#include "model/PhotoStatus.h"

namespace norvane {

std::string_view rawValue(PhotoStatus status)
{
    switch (status) {
    case PhotoStatus::undecided:
        return "undecided";
    case PhotoStatus::picked:
        return "picked";
    case PhotoStatus::rejected:
        return "rejected";
    }
    return "undecided";
}

std::optional<PhotoStatus> photoStatusFromRawValue(std::string_view text)
{
    for (PhotoStatus status : allPhotoStatuses) {
        if (rawValue(status) == text)
            return status;
    }
    return std::nullopt;
}

} // namespace norvane
