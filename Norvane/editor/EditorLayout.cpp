/*
 * Clamps a stored pane size into the range the current space allows, with the minimum winning when
 * there is too little room.
 */
#include "EditorLayout.h"

#include <algorithm>

namespace norvane {

EditorLayout::PanelHeight EditorLayout::panelHeight(double height, double stored)
{
    // Height 600 gives 320, so a stored 370 becomes 320; height 400 gives 120, raised to 230.
    const double maximum = std::max(height - reservedAbovePanel, minimumPanelHeight);
    return { maximum, std::min(maximum, std::max(minimumPanelHeight, stored)) };
}

EditorLayout::Split EditorLayout::split(double width, double fraction)
{
    Split split {};
    split.available = std::max(width - splitterWidth, 1.0);
    split.maximumControls = std::max(split.available - minimumInfoWidth, minimumControlsWidth);
    split.controls = std::min(
        split.maximumControls, std::max(minimumControlsWidth, fraction * split.available));
    split.info = std::max(split.available - split.controls, 0.0);
    return split;
}

} // namespace norvane
