#pragma once

namespace norvane {

/// The two faces of the auto-brighten card: the offer, then the report.
enum class AutoBrightenPhase { confirm, done };

} // namespace norvane
