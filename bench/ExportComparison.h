#pragma once

// The export part of norvane_bench_run, in a child process of its own.
#include "model/PhotoEdit.h"

#include <string>
#include <vector>

namespace norvane::bench {

struct ExportComparisonInput {
    std::vector<std::string> files; ///< already in the page cache
    int applicationWorkers = 1; ///< what the application would choose
    PhotoEdit edit;
    std::string convert; ///< ImageMagick's convert; its mogrify beside it is the peer
    std::string work; ///< scratch folder
    int reps = 3;
};

/// Times the export of the files, edited, at the application's worker count and on all cores,
/// beside the floor (one libjpeg-turbo decode and one encode at quality 81 per photo, one process
/// per worker) and ImageMagick's mogrify (one batch process, as ours). Prints min and median of
/// each, the ratios of the minima, full-size encodes per photo, memory and CPU per photo, and
/// "@name value" figures for the summary. Returns the process exit code.
int runExportComparison(const ExportComparisonInput& input);

} // namespace norvane::bench
