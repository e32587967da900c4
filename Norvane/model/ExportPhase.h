#pragma once

namespace norvane {

/// The phase the export progress display shows.
enum class ExportPhase { idle, running, paused, completed, cancelled };

} // namespace norvane
