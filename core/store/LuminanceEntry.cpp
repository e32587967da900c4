#include "store/LuminanceEntry.h"

#include <cmath>

namespace norvane {

bool LuminanceEntry::matches(int64_t fileSize, Date modifiedAt) const
{
    return this->fileSize == fileSize
        && std::abs(this->modifiedAt.timeIntervalSinceReferenceDate
               - modifiedAt.timeIntervalSinceReferenceDate)
        < 1.0;
}

} // namespace norvane
