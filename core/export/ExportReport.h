#pragma once

#include "export/ExportFailure.h"

#include <cstdint>
#include <vector>

namespace norvane {

/// The result of one export batch. Plain value; any thread.
struct ExportReport {
    int successes = 0;
    std::vector<ExportFailure> failures; ///< in the order the jobs failed
    bool cancelled = false; ///< the control was cancelled when the batch ended
    int64_t totalBytes = 0; ///< sizes of the written files
    int processed = 0; ///< successes + failures

    bool operator==(const ExportReport&) const = default;
};

} // namespace norvane
