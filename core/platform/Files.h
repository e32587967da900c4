#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

/// Thin, explicit file-system helpers over POSIX. Every function is safe to call from any thread.
namespace norvane::files {

enum class EntryType { regular, directory, symlink, other };

struct FileStat {
    EntryType type = EntryType::other;
    int64_t size = 0; ///< bytes
    int64_t modifiedNs = 0; ///< st_mtim as nanoseconds since the Unix epoch, saturated
};

/// stat(2) (followLinks) or lstat(2); nullopt when the path does not exist or cannot be stat-ed.
std::optional<FileStat> stat(const std::string& path, bool followLinks = true);
bool exists(const std::string& path);
bool isDirectory(const std::string& path); ///< follows links
bool isRegularFile(const std::string& path); ///< follows links

/// The whole file. Throws FileError (with errno) when it cannot be opened or read, when it is
/// larger than maxBytes (EFBIG), or when it is not a regular file (EISDIR for a folder, EINVAL
/// for a pipe or device, which is refused at once instead of blocking the read).
std::string readFile(const std::string& path, std::size_t maxBytes = SIZE_MAX);

/// Like readFile, but nullopt when the file does not exist (ENOENT/ENOTDIR); other failures throw.
std::optional<std::string> readFileIfExists(
    const std::string& path, std::size_t maxBytes = SIZE_MAX);

/// Writes the file whole and atomically: a temporary "."-prefixed file in the same folder
/// (".NAME.tmp-<pid>-<random>", named after the writing process), fsync, rename over the target,
/// fsync of the folder. On failure the temporary file is removed, the old file is untouched, and
/// FileError says what failed. The folder must exist.
void writeFileAtomically(const std::string& path, std::string_view bytes);

/// Removes the temporary files that interrupted writes of `path` left beside it: those whose
/// process has ended, and those of the older form that names no process once they are an hour
/// old. A temporary file of a running process (this one included) is kept, since its write may
/// be under way. Returns how many were removed; never throws.
std::size_t removeAbandonedTemporaries(const std::string& path);

/// The system calls that make a write durable. Tests replace them to see the order in which a
/// write syncs and renames; set them only while no write runs.
struct DurabilityCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
    int (*link)(const char* from, const char* to);
};
DurabilityCalls& durabilityCalls();

/// Writes a new file whole (temporary file, fsync, then link(2) to the name), failing with
/// FileError code EEXIST when the name already exists; never replaces an existing file.
void writeFileExclusively(const std::string& path, std::string_view bytes);

/// Renames an unreadable file to "NAME.unreadable-<UTC yyyyMMdd'T'HHmmss'Z'>" (a counter is added
/// when that name exists) with its bytes unchanged. Returns the new path; nullopt when the file
/// does not exist. Throws FileError when the rename fails.
std::optional<std::string> setAside(const std::string& path);

/// mkdir -p. Throws FileError on failure.
void createDirectories(const std::string& path);

/// Removes a file; false when it did not exist. Throws FileError on other failures.
bool removeFile(const std::string& path);

struct DirectoryEntry {
    std::string path; ///< folder path + "/" + name
    std::string name;
    EntryType type = EntryType::other; ///< from d_type, lstat when the file system does not say
};

/// Walks a folder tree depth-first with an explicit stack. The visitor is called for every entry
/// (never "." or ".."); it returns true to descend into a directory entry. Links to directories
/// are reported as symlink and never followed. Unreadable folders are skipped silently.
/// A root that is missing or not a folder visits nothing.
void walkDirectory(
    const std::string& root, const std::function<bool(const DirectoryEntry&)>& visit);

/// Absolute, lexically normalised, no trailing "/" (except for "/" itself); symlinks not resolved.
/// A relative path is taken against the current directory.
std::string standardizedPath(std::string_view path);

/// The last path component of a path ("" for "/").
std::string lastPathComponent(std::string_view path);

/// The path without its last component ("/" for "/a").
std::string deletingLastPathComponent(std::string_view path);

/// The text after the last "." of the last component, unless that dot is the component's first
/// character; "" when there is none ("photo." gives "").
std::string pathExtension(std::string_view path);

} // namespace norvane::files
