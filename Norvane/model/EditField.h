#pragma once

#include "model/PhotoEdit.h"

namespace norvane {

/// One real-number field of a photo's edit that a slider edits: the eight sliders and four crop
/// components (the crop's offsets are set by dragging the picture, not by a slider).
enum class EditField {
    exposure,
    contrast,
    highlights,
    shadows,
    temperature,
    saturation,
    tint,
    vibrance,
    cropRotation,
    cropScale,
    cropVertical,
    cropHorizontal,
};

inline double& editFieldRef(PhotoEdit& edit, EditField field)
{
    switch (field) {
    case EditField::exposure:
        return edit.exposure;
    case EditField::contrast:
        return edit.contrast;
    case EditField::highlights:
        return edit.highlights;
    case EditField::shadows:
        return edit.shadows;
    case EditField::temperature:
        return edit.temperature;
    case EditField::saturation:
        return edit.saturation;
    case EditField::tint:
        return edit.tint;
    case EditField::vibrance:
        return edit.vibrance;
    case EditField::cropRotation:
        return edit.crop.rotation;
    case EditField::cropScale:
        return edit.crop.scale;
    case EditField::cropVertical:
        return edit.crop.vertical;
    case EditField::cropHorizontal:
        return edit.crop.horizontal;
    }
    return edit.exposure;
}

inline double editFieldValue(const PhotoEdit& edit, EditField field)
{
    return editFieldRef(const_cast<PhotoEdit&>(edit), field);
}

} // namespace norvane
