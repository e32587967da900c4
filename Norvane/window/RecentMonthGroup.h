#pragma once

#include "Norvane/model/RecentFolder.h"

#include <string>
#include <vector>

namespace norvane {

/// One month section of the lightbox: its heading and the folders last opened in that month,
/// in the order of the recent list. Plain value.
struct RecentMonthGroup {
    std::string title;
    std::vector<RecentFolder> folders;

    /// The title followed by the first folder's path (the title alone without folders).
    std::string id() const { return folders.empty() ? title : title + folders.front().path; }

    bool operator==(const RecentMonthGroup&) const = default;
};

} // namespace norvane
