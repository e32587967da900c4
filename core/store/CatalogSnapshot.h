#pragma once

#include "model/PhotoEdit.h"

#include <string>
#include <unordered_map>
#include <unordered_set>

namespace norvane {

/// The content of the catalog: every photo's edit and the photos taken out of the library.
/// Plain value; any thread.
struct CatalogSnapshot {
    /// Photo id (standardized absolute path) → edit; a photo without an entry has the neutral edit.
    std::unordered_map<std::string, PhotoEdit> edits;
    /// Photos removed from the list without deleting their files.
    std::unordered_set<std::string> hiddenPhotoIDs;

    bool operator==(const CatalogSnapshot&) const = default;
};

} // namespace norvane
