/*
 * Tests one photo against one filter, using its edit and, for dark, its luminance.
 */
#include "model/PhotoFilterEvaluator.h"

#include "model/DarkThreshold.h"

namespace norvane {

bool PhotoFilterEvaluator::matches(
    PhotoFilter filter, const PhotoEdit& edit, std::optional<double> luminance)
{
    switch (filter) {
    case PhotoFilter::all:
        return true;
    case PhotoFilter::picked:
        return edit.status == PhotoStatus::picked;
    case PhotoFilter::undecided:
        return edit.status == PhotoStatus::undecided;
    case PhotoFilter::rejected:
        return edit.status == PhotoStatus::rejected;
    case PhotoFilter::edited:
        // Leaves the status out, so merely picking a photo does not make it edited.
        return edit.hasAdjustments();
    case PhotoFilter::dark:
        // An unmeasured photo is not dark; the check also guards the dereference.
        return luminance && DarkThreshold::isDark(*luminance);
    }
    return false;
}

} // namespace norvane
