#pragma once

#include "model/PhotoFilter.h"

#include <string>

namespace norvane {

/// The library column's width bounds for a page `pageWidth` wide: the splitter's 7 points come
/// off first; the library is at least 380 (or everything left, when less), at most 720, and
/// leaves the editor 560 whenever it can. Plain value.
struct LibraryWidth {
    static constexpr double splitterWidth = 7;
    static constexpr double minimum = 380;
    static constexpr double maximum = 720;
    static constexpr double editorMinimum = 560;

    double available = 1; ///< the page less the splitter, at least 1
    double lower = 1;
    double upper = 1;
    double width = 1; ///< the library width for the fraction asked

    /// The bounds, and the width for `fraction` of the available width clamped to them.
    static LibraryWidth forPage(double pageWidth, double fraction);
};

/// The library width for a page width and a stored fraction of the available width.
double libraryWidth(double pageWidth, double fraction);

/// What the library shows below the filter bar when the filter leaves no photo.
struct CullingEmptyState {
    enum class Variant { analysing, notAnalysed, nothingMatches };

    Variant variant = Variant::nothingMatches;
    /// A symbol name; empty when a spinner stands in its place.
    std::string symbol;
    /// Interface texts (Chinese keys, translated when shown).
    std::string title;
    std::string detail;
    bool showsSpinner = false;
    bool showsBackToAll = false;

    /// The state for a filter: the dark filter tells whether luminance is still being measured
    /// or was never measured (no photo of the folder has a value); everything else says that
    /// nothing matches, the dark filter offering the way back to all photos.
    static CullingEmptyState forFilter(PhotoFilter filter, bool isAnalysing, bool anyMeasured);

    bool operator==(const CullingEmptyState&) const = default;
};

} // namespace norvane
