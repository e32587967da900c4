#pragma once

#include "platform/Dates.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace norvane {

/// One lightbox entry: a folder opened before. Identified by its path. Plain value.
struct RecentFolder {
    std::string path; ///< the folder's standardized path
    std::string name; ///< its last path component
    int64_t photoCount = 0; ///< photos listed when it was last opened or updated
    Date lastOpenedAt;

    const std::string& id() const { return path; }
    bool operator==(const RecentFolder&) const = default;

    /// The list as kept in the settings: a compact JSON array of objects with the keys "path",
    /// "name", "photoCount" and "lastOpenedAt" (seconds since 2001-01-01 UTC). Throws EncodeError
    /// for a text that is not UTF-8.
    static std::string encodeList(const std::vector<RecentFolder>& folders);
    /// Every entry needs all four keys with their types; an entry without them is skipped and
    /// the others kept. nullopt only when the text is no JSON array.
    static std::optional<std::vector<RecentFolder>> decodeList(std::string_view json);
};

} // namespace norvane

template <> struct std::hash<norvane::RecentFolder> {
    std::size_t operator()(const norvane::RecentFolder& folder) const noexcept;
};
