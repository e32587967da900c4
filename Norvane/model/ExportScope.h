#pragma once

namespace norvane {

/// Which photos an export covers. Not stored anywhere.
enum class ExportScope { selected, current, picked, all };

} // namespace norvane
