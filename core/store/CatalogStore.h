#pragma once

#include "store/CatalogSnapshot.h"

#include <optional>
#include <string>
#include <unordered_map>

namespace norvane {

/// Reads and writes "catalog.json", the file that holds the user's edits, culling marks and
/// hidden photos. Older forms of the file are converted on the first load. The file is always
/// replaced whole and atomically; a file that cannot be read is set aside
/// ("catalog.json.unreadable-<UTC time>") rather than overwritten.
/// Not thread-safe: use one store from one thread (the application model's).
class CatalogStore {
public:
    /// With a path the store uses that file and touches nothing else. Without one it uses
    /// catalog.json in AppIdentity::supportDirectory() (creating the folder) and adopts, once, a
    /// catalog left in the older data folder.
    explicit CatalogStore(std::optional<std::string> fileURL = std::nullopt);

    /// The file read and written; empty only when there is no data home at all (no $HOME).
    const std::string& fileURL() const { return m_fileURL; }

    /// The stored content; never throws. A missing file gives empty content. An older form is
    /// converted and written back in the current form (a failure of that write is ignored). A
    /// file that exists but cannot be read is moved aside with its bytes unchanged and gives
    /// empty content; when it cannot even be moved, it stays in place and the next save tries
    /// again instead of overwriting it.
    /// Before reading, it removes the temporary files that interrupted saves left beside the
    /// file (files::removeAbandonedTemporaries).
    CatalogSnapshot loadSnapshot();

    /// Where the file that the last loadSnapshot() could not read is kept: its new name, or
    /// fileURL() when it could not be moved; nullopt when the last load read the file (or found
    /// none).
    const std::optional<std::string>& unreadableFileKeptAt() const
    {
        return m_unreadableFileKeptAt;
    }

    /// Replaces the file with the snapshot: only edits with a change, hidden ids sorted, pretty
    /// printed with sorted keys. Never creates the folder. Throws EncodeError (a number that is
    /// not finite, a name that is not UTF-8) or FileError; the previous file then stays whole.
    void saveSnapshot(const CatalogSnapshot& snapshot);

    /// The encoded text of edits, by photo id, kept between saves so that a save encodes only
    /// the edits that changed. Whoever keeps one erases the ids whose edit changed before the
    /// next save.
    using EncodedEdits = std::unordered_map<std::string, std::string>;
    /// saveSnapshot(), reusing and filling `encoded`; the file is the same byte for byte.
    void saveSnapshot(const CatalogSnapshot& snapshot, EncodedEdits& encoded);

    /// Copies legacyFileURL to fileURL when fileURL does not exist and legacyFileURL does; never
    /// replaces a file and never changes the legacy file. True when a copy was made; failures
    /// give false.
    static bool adoptLegacyCatalog(const std::string& legacyFileURL, const std::string& fileURL);

private:
    /// Moves the unreadable file aside; remembers when that failed so that no save replaces it.
    void setAsideUnreadableFile();

    std::string m_fileURL;
    bool m_unreadableFileInPlace = false;
    std::optional<std::string> m_unreadableFileKeptAt;
};

} // namespace norvane
