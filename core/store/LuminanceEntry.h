#pragma once

#include "platform/Dates.h"

#include <cstdint>

namespace norvane {

/// One measured average luminance, with the file's size and modification date at the time of
/// measuring so that a changed file is measured again. Plain value; any thread.
struct LuminanceEntry {
    double luminance = 0; ///< 0…1
    int64_t fileSize = 0; ///< bytes
    Date modifiedAt;

    /// The same size exactly and modification dates strictly less than one second apart (file
    /// systems and copies round modification times differently).
    bool matches(int64_t size, Date modified) const;

    bool operator==(const LuminanceEntry&) const = default;
};

} // namespace norvane
