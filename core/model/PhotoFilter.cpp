/*
 * Gives each grid filter its stored-style name and its display title, both through name tables.
 */
#include "model/PhotoFilter.h"

#include "l10n/L10n.h"

namespace norvane {

namespace {

    // These texts are lookup keys for L10n::t, so changing one here also changes what is looked up
    // for its title.
    constexpr EnumNameTable<PhotoFilter, 6> titleKeys { {
        { PhotoFilter::all, "全部" },
        { PhotoFilter::picked, "已选" },
        { PhotoFilter::undecided, "待定" },
        { PhotoFilter::rejected, "废片" },
        { PhotoFilter::edited, "已修" },
        { PhotoFilter::dark, "暗片" },
    } };

} // namespace

std::string_view rawValue(PhotoFilter filter) { return nameOf(photoFilterRawValues, filter); }

std::optional<PhotoFilter> photoFilterFromRawValue(std::string_view text)
{
    return valueNamed(photoFilterRawValues, text);
}

std::string title(PhotoFilter filter) { return L10n::t(nameOf(titleKeys, filter)); }

} // namespace norvane
