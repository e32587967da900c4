/*
 * Holds the page's sizing and empty-state rules as pure functions of their arguments, without
 * widgets. forPage() derives limits from the page width and then clamps the wanted width to them;
 * forFilter() picks texts and flags for a filter that leaves no photo.
 */
#include "CullingPageLayout.h"

#include <algorithm>
#include <cmath>

namespace norvane {

LibraryWidth LibraryWidth::forPage(double pageWidth, double fraction)
{
    LibraryWidth bounds;
    bounds.available = std::max(pageWidth - splitterWidth, 1.0);
    bounds.lower = std::min(bounds.available, minimum);
    // At 1207 the limits are 380 and 640, so a fraction of 0.8 (960) gives 640. At 800 the
    // editor's share would leave 233; the outer max lifts that to 380, and both limits coincide.
    bounds.upper = std::max(bounds.lower, std::min(bounds.available - editorMinimum, maximum));
    // A stored fraction that is not a number would poison every comparison below; it counts as
    // the smallest library.
    const double wanted = std::isfinite(fraction) ? fraction * bounds.available : bounds.lower;
    bounds.width = std::min(bounds.upper, std::max(wanted, bounds.lower));
    return bounds;
}

double libraryWidth(double pageWidth, double fraction)
{
    return LibraryWidth::forPage(pageWidth, fraction).width;
}

CullingEmptyState CullingEmptyState::forFilter(
    PhotoFilter filter, bool isAnalysing, bool anyMeasured)
{
    CullingEmptyState state;
    // Checked before anyMeasured, so a running analysis shows the spinner even when some photos
    // already have values.
    if (filter == PhotoFilter::dark && isAnalysing) {
        state.variant = Variant::analysing;
        state.showsSpinner = true;
        state.title = "正在分析照片亮度…";
        state.detail = "分析完成后会在这里显示偏暗的照片";
        return state;
    }
    if (filter == PhotoFilter::dark && !anyMeasured) {
        state.variant = Variant::notAnalysed;
        state.symbol = "chart.bar.xaxis";
        state.title = "还没有分析亮度";
        state.detail = "点右上角的「分析」后再查看暗片";
        return state;
    }
    state.variant = Variant::nothingMatches;
    state.symbol = filter == PhotoFilter::dark ? "sun.min" : "photo.on.rectangle";
    state.title = "当前筛选下没有照片";
    state.detail = "可以切换到「全部」或其他筛选条件";
    state.showsBackToAll = filter == PhotoFilter::dark;
    return state;
}

} // namespace norvane
