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
/// steps that change the list (taking photos out of the library). Plain value.
struct UndoSnapshot {
    std::unordered_map<std::string, PhotoEdit> edits;
    std::unordered_set<std::string> hiddenPhotoIDs;
    std::optional<std::string> selectedPhotoID;
    std::unordered_set<std::string> selectedPhotoIDs;
    std::optional<std::vector<PhotoItem>> photos;
    std::optional<std::unordered_map<std::string, double>> luminance;

    bool operator==(const UndoSnapshot&) const = default;
};

} // namespace norvane
