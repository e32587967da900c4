#pragma once

namespace norvane {

/// What the delete dialog acts on: the rejected photos of the selection, or one photo chosen
/// directly (from the grid's context menu).
enum class DeleteDialogMode { rejectedSelection, directPhoto };

} // namespace norvane
