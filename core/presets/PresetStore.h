#pragma once

#include "presets/PresetLibrary.h"

#include <optional>
#include <string>

namespace norvane {

/// Owns the preset library file and keeps no copy of the library: every load reads the file
/// afresh and every save writes the whole library. Holds only its immutable path; calls on one
/// file must not overlap (the application makes them from the main thread).
class PresetStore final {
public:
    static constexpr const char* fileName = "presets.json";

    /// With a path the store uses that file and touches nothing on disk. Without one it uses
    /// "presets.json" in the application's support folder, which it creates when missing
    /// (a failure there is ignored; the first save then throws).
    explicit PresetStore(std::optional<std::string> fileURL = std::nullopt);

    const std::string& fileURL() const { return m_fileURL; }

    /// Never fails. A missing file gives the empty library. A file that exists but cannot be
    /// read or decoded also gives the empty library, and is first set aside as
    /// "presets.json.unreadable-<UTC time>" so that the next save cannot destroy it. Every preset
    /// read gets a neutral crop and status undecided; when that changed anything the file is
    /// rewritten (errors of that write are ignored), otherwise it is left byte for byte. The
    /// temporary files of interrupted saves are removed first.
    PresetLibrary load() const;

    /// Writes the whole library, pretty-printed with sorted keys, atomically. Throws EncodeError
    /// or FileError; on failure the previous file stays as it was.
    void save(const PresetLibrary& library) const;

private:
    std::string m_fileURL;
};

} // namespace norvane
