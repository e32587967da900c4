#pragma once

#include "model/PhotoEdit.h"
#include "model/PhotoItem.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace norvane {

/// The state before one undoable step. The photo list and the luminance map are kept only for
/// steps that change the list (taking photos out of the library). The edits are not copied whole
/// for every step (a large catalog would cost every mark a copy of all of them): each step keeps
/// only the entries it changed, as they were before it. Plain value.
struct UndoSnapshot {
    /// Empty for the newest step, whose record the model's EditLedger is still writing. For an
    /// older one: every entry that the step changed, with its edit before the step (none: it had
    /// no entry).
    std::unordered_map<std::string, std::optional<PhotoEdit>> editsBefore;
    std::unordered_set<std::string> hiddenPhotoIDs;
    std::optional<std::string> selectedPhotoID;
    std::unordered_set<std::string> selectedPhotoIDs;
    std::optional<std::vector<PhotoItem>> photos;
    std::optional<std::unordered_map<std::string, double>> luminance;

    bool operator==(const UndoSnapshot&) const = default;
};

} // namespace norvane
