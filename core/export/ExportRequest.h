#pragma once

#include "model/PhotoEdit.h"

#include <string>

namespace norvane {

/// One export job: the photo file, its edit, and the file to write. Plain value; any thread.
struct ExportRequest {
    std::string source;
    PhotoEdit edit;
    std::string outputPath;

    bool operator==(const ExportRequest&) const = default;
};

} // namespace norvane
