#include "presets/PresetStore.h"

#include "platform/Error.h"
#include "platform/Files.h"
#include "store/AppIdentity.h"
#include "store/JsonText.h"

#include <nlohmann/json.hpp>

#include <pwd.h>
#include <unistd.h>
#include <utility>

namespace norvane {

namespace {

    // Far beyond any real library (a preset takes about 1.3 KB, so this holds some 50,000); a
    // larger file is set aside before a byte of it is read. The value count keeps a hostile file
    // within the cap from costing more than a few hundred megabytes parsed.
    constexpr std::size_t maxLibraryBytes = std::size_t(64) << 20;
    constexpr jsontext::Limits libraryLimits { .maxValues = maxLibraryBytes / 16 };

    std::string defaultFileURL()
    {
        if (auto file = AppIdentity::supportFilePath(PresetStore::fileName))
            return std::move(*file);
        // No usable $HOME: the account database still knows the home folder.
        std::string home = "/nonexistent";
        if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir && *entry->pw_dir)
            home = entry->pw_dir;
        return home + "/.local/share/" + AppIdentity::supportDirectoryName + "/"
            + PresetStore::fileName;
    }

    // Moves a file that exists but does not read back out of the way of the next save, which
    // writes whatever library the application holds and would otherwise destroy the user's presets.
    void setAsideQuietly(const std::string& path)
    {
        try {
            files::setAside(path);
        } catch (const std::exception&) {
            // Nothing more can be done here; the file stays where it is.
        }
    }

} // namespace

PresetStore::PresetStore(std::optional<std::string> fileURL)
    : m_fileURL(fileURL ? std::move(*fileURL) : defaultFileURL())
{
}

PresetLibrary PresetStore::load() const
{
    files::removeAbandonedTemporaries(m_fileURL);
    std::optional<std::string> bytes;
    try {
        // A folder or a pipe under the name is no library; reading a pipe would block.
        auto info = files::stat(m_fileURL);
        if (info && info->type != files::EntryType::regular)
            throw FileError("not a regular file");
        bytes = files::readFileIfExists(m_fileURL, maxLibraryBytes);
    } catch (const std::exception&) {
        setAsideQuietly(m_fileURL);
        return PresetLibrary {};
    }
    if (!bytes)
        return PresetLibrary {};

    PresetLibrary decoded;
    try {
        // Refuses invalid UTF-8, trailing garbage, an empty file and numbers beyond a double.
        auto json = jsontext::parse(*bytes, libraryLimits);
        if (!json)
            throw DecodeError("not JSON");
        decoded = PresetLibrary::fromJson(*json);
    } catch (const std::exception&) {
        setAsideQuietly(m_fileURL);
        return PresetLibrary {};
    }

    PresetLibrary sanitized = decoded;
    for (PresetFolder& folder : sanitized.folders) {
        for (PhotoPreset& preset : folder.presets)
            preset.edit = preset.edit.presetSnapshot();
    }
    if (sanitized != decoded) {
        try {
            save(sanitized);
        } catch (const std::exception&) {
            // The sanitized library is still right; the next save writes it.
        }
    }
    return sanitized;
}

void PresetStore::save(const PresetLibrary& library) const
{
    // Pretty-printed, keys sorted; throws EncodeError for a name that is not UTF-8.
    files::writeFileAtomically(m_fileURL, jsontext::dump(library.toJson(), 2));
}

} // namespace norvane
