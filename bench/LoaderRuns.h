#pragma once

// The image loader's whole-run figures of scripts/bench: the first screen of grid thumbnails,
// many cold thumbnails on every core next to `djpeg -scale 1/8` on every core, and resident memory
// after stepping through a folder's previews and back. Each part runs in a child process of its
// own (so that its memory and threads are its own); the parent passes its lines through.

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace norvane::bench {

struct LoaderRunOptions {
    std::string photos; ///< the folder scanned for JPEGs (recursively)
    std::string many; ///< a second folder; the cold run takes whichever holds more JPEGs
    std::string work; ///< scratch space for caches and stores
    int reps = 3;
    std::string djpeg = "djpeg";
};

/// The child modes of the parts: "loader-first", "loader-cold", "loader-stepping".
std::vector<std::string> loaderRunModes();

/// Runs one child mode (also the internal "loader-cold-once"); nullopt when `mode` is not one of
/// these. The result is the process's exit code. Lines starting with "@" are summary figures.
std::optional<int> runLoaderMode(const std::string& mode, const LoaderRunOptions& options);

} // namespace norvane::bench
