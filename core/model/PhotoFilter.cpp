#include "model/PhotoFilter.h"

#include "l10n/L10n.h"

namespace norvane {

std::string_view rawValue(PhotoFilter filter)
{
    switch (filter) {
    case PhotoFilter::all:
        return "all";
    case PhotoFilter::picked:
        return "picked";
    case PhotoFilter::undecided:
        return "undecided";
    case PhotoFilter::rejected:
        return "rejected";
    case PhotoFilter::edited:
        return "edited";
    case PhotoFilter::dark:
        return "dark";
    }
    return "all";
}

std::optional<PhotoFilter> photoFilterFromRawValue(std::string_view text)
{
    for (PhotoFilter filter : allPhotoFilters) {
        if (rawValue(filter) == text)
            return filter;
    }
    return std::nullopt;
}

std::string title(PhotoFilter filter)
{
    switch (filter) {
    case PhotoFilter::all:
        return L10n::t("全部");
    case PhotoFilter::picked:
        return L10n::t("已选");
    case PhotoFilter::undecided:
        return L10n::t("待定");
    case PhotoFilter::rejected:
        return L10n::t("废片");
    case PhotoFilter::edited:
        return L10n::t("已修");
    case PhotoFilter::dark:
        return L10n::t("暗片");
    }
    return L10n::t("全部");
}

} // namespace norvane
