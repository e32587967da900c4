#pragma once

namespace norvane {

/// The editor's two pane sizes for a layout pass: the bottom panel's height under the preview
/// and the split of the bottom panel between the adjustment controls and the photo
/// information. A stored size outside its range is clamped here only, never written back.
/// Plain value.
struct EditorLayout {
    static constexpr double defaultBottomPanelHeight = 370;
    static constexpr double defaultControlsFraction = 0.6667;
    static constexpr double minimumPanelHeight = 230;
    /// What the header and the smallest preview keep of the content's height.
    static constexpr double reservedAbovePanel = 280;
    static constexpr double minimumControlsWidth = 300;
    static constexpr double minimumInfoWidth = 160;
    static constexpr double splitterWidth = 7;

    struct PanelHeight {
        double maximum;
        double height;
    };
    /// For a content `height` and the stored wanted height.
    static PanelHeight panelHeight(double height, double stored);

    struct Split {
        double available; ///< the bottom panel's width without the splitter
        double maximumControls;
        double controls;
        double info;
    };
    /// For a bottom panel `width` and the stored controls fraction.
    static Split split(double width, double fraction);
};

} // namespace norvane
