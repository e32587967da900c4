/*
 * Decides whether a stored measurement still fits a file, by its size and modification date.
 */
#include "store/LuminanceEntry.h"

#include <cmath>

namespace norvane {

bool LuminanceEntry::matches(int64_t size, Date modified) const
{
    return fileSize == size
        && std::abs(
               modifiedAt.timeIntervalSinceReferenceDate - modified.timeIntervalSinceReferenceDate)
        < 1.0;
}

} // namespace norvane
