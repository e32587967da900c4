#pragma once

#include <string>
#include <vector>

namespace norvane::bench {

/// The editor's live crop: for each photo (at most `limit`), a simulated two-second crop drag at
/// the editor's preview size through the live crop session, rotation and scale changing every
/// frame, and the cold first frame of a drag (colour base rendered, nothing cached). Prints one
/// line per photo and a "p95" line over all frames; returns false when it could not run.
bool runCropSession(const std::vector<std::string>& photos, std::size_t limit);

} // namespace norvane::bench
