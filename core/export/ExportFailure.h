#pragma once

#include <string>

namespace norvane {

/// One failed export job and the error's user-facing message. Plain value; any thread.
struct ExportFailure {
    std::string source;
    std::string message;

    bool operator==(const ExportFailure&) const = default;
};

} // namespace norvane
