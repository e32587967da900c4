#pragma once

#include "store/LuminanceEntry.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace norvane {

/// The cache of measured luminance values, "luminance.json": compact JSON with sorted keys,
/// dates as seconds since 2001-01-01 UTC. A lost cache only costs new measurements, so every
/// failure is silent. Not thread-safe: use one store from one thread (the application model's).
class LuminanceStore {
public:
    /// With a path the store uses that file and touches nothing else; without one, luminance.json
    /// in AppIdentity::supportDirectory() (the folder is created).
    explicit LuminanceStore(std::optional<std::string> fileURL = std::nullopt);

    /// The file read and written; empty only when there is no data home at all (no $HOME).
    const std::string& fileURL() const { return m_fileURL; }

    /// Photo id → entry. A missing, unreadable or malformed file gives an empty map; a file of
    /// any "version" is read, and so is the older form without the version wrapper. The temporary
    /// files of interrupted saves are removed first.
    std::unordered_map<std::string, LuminanceEntry> load() const;

    /// Replaces the file with these entries (creating its folder when missing). Writes nothing
    /// when a value cannot be encoded; reports nothing.
    void save(const std::unordered_map<std::string, LuminanceEntry>& entries) const noexcept;

private:
    std::string m_fileURL;
};

} // namespace norvane
