#pragma once

#include "model/CropAdjustment.h"

#include <array>
#include <optional>

namespace norvane {

/// A point in the crop's frame: x to the right, y up, origin at the bottom-left corner.
struct FramePoint {
    double x = 0;
    double y = 0;
    bool operator==(const FramePoint&) const = default;
};

/// The geometric half of an edit for one picture size: perspective, rotation with its cover zoom,
/// zoom pan, then the black backdrop and the crop back to the frame. Everything is folded into
/// one inverse mapping, from an output pixel to the source point it shows, so the picture is
/// resampled once. Plain value; any thread.
struct GeometryPlan {
    int width = 0;
    int height = 0;

    /// Where the perspective moves the corners top-left, top-right, bottom-right, bottom-left
    /// (y up), when it is in use.
    std::optional<std::array<FramePoint, 4>> perspectiveCorners;
    /// The cover factor K: the rotated picture, scaled by K about the centre, covers the frame.
    double coverScale = 1;
    double rotationRadians = 0;
    /// Whether the rotation-and-zoom step runs.
    bool rotatesOrScales = false;
    /// The pan translation in pixels (x right, y up), when in use.
    std::optional<FramePoint> pan;

    // The inverse mapping in buffer coordinates (x right, y down, pixel (i, j) covers
    // [i, i + 1] × [j, j + 1]):
    /// Output point → point of the perspective-corrected frame: (a0 x + a1 y + a2, a3 x + a4 y +
    /// a5).
    std::array<double, 6> outputToFrame { 1, 0, 0, 0, 1, 0 };
    /// Frame point → source point, a homography (row-major 3 × 3); identity without perspective.
    /// Frame points outside width × height show nothing (the perspective's crop to the frame).
    std::array<double, 9> frameToSource { 1, 0, 0, 0, 1, 0, 0, 0, 1 };

    /// Nothing moves: only the black backdrop applies.
    bool isIdentity() const { return !perspectiveCorners && !rotatesOrScales && !pan; }
};

/// The plan of a crop for a picture of width × height pixels. Perspective amounts and pan offsets
/// are limited to −1…1; a component that is not a finite number counts as neutral.
GeometryPlan buildGeometryPlan(const CropAdjustment& crop, int width, int height);

} // namespace norvane
