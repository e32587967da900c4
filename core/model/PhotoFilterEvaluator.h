#pragma once

#include "model/PhotoEdit.h"
#include "model/PhotoFilter.h"

#include <optional>

namespace norvane {

/// Decides whether a photo passes a grid filter. Stateless; any thread.
struct PhotoFilterEvaluator {
    /// edit: the photo's edit (the neutral edit when none is stored); luminance: its measured
    /// average luminance on the 0…1 scale, nullopt when not measured yet.
    static bool matches(PhotoFilter filter, const PhotoEdit& edit, std::optional<double> luminance);
};

} // namespace norvane
