#include "Files.h"

#include "Error.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <random>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace norvane::files {

namespace {

    [[noreturn]] void fail(const std::string& what, const std::string& path, int code)
    {
        throw FileError(what, path, code);
    }

    EntryType typeOfMode(mode_t mode)
    {
        if (S_ISREG(mode))
            return EntryType::regular;
        if (S_ISDIR(mode))
            return EntryType::directory;
        if (S_ISLNK(mode))
            return EntryType::symlink;
        return EntryType::other;
    }

    /// Closes a descriptor on every road out of a function.
    class FileDescriptor {
    public:
        explicit FileDescriptor(int fd = -1)
            : m_fd(fd)
        {
        }
        ~FileDescriptor()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        FileDescriptor(const FileDescriptor&) = delete;
        FileDescriptor& operator=(const FileDescriptor&) = delete;
        int get() const { return m_fd; }
        /// close(2) with its result: for a written file, a late write error can surface here.
        int close()
        {
            int result = ::close(m_fd);
            m_fd = -1;
            return result;
        }

    private:
        int m_fd;
    };

    int openRetrying(const char* path, int flags, mode_t mode = 0)
    {
        int fd;
        do
            fd = ::open(path, flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    }

    /// 0, or the errno of the read that failed; ENOENT/ENOTDIR/EFBIG etc. as they come.
    int readWhole(const std::string& path, std::size_t maxBytes, std::string& out)
    {
        // O_NONBLOCK: a pipe put where a file belongs would block open(2) until a writer came;
        // it is refused below instead. Regular files ignore the flag.
        FileDescriptor fd(openRetrying(path.c_str(), O_RDONLY | O_NONBLOCK));
        if (fd.get() < 0)
            return errno;
        struct stat info { };
        if (::fstat(fd.get(), &info) != 0)
            return errno;
        if (S_ISDIR(info.st_mode))
            return EISDIR;
        if (!S_ISREG(info.st_mode))
            return EINVAL;
        if (static_cast<uint64_t>(info.st_size) > maxBytes)
            return EFBIG;
        out.reserve(static_cast<std::size_t>(info.st_size));
        char buffer[65536];
        for (;;) {
            ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                return 0;
            if (static_cast<std::size_t>(n) > maxBytes - out.size())
                return EFBIG;
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int writeAll(int fd, std::string_view bytes)
    {
        while (!bytes.empty()) {
            ssize_t n = ::write(fd, bytes.data(), bytes.size());
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            bytes.remove_prefix(static_cast<std::size_t>(n));
        }
        return 0;
    }

    std::string folderOf(const std::string& path)
    {
        std::string folder = deletingLastPathComponent(path);
        return folder.empty() ? "." : folder;
    }

    std::string randomSuffix()
    {
        static std::atomic<uint64_t> counter { 0 };
        thread_local std::mt19937_64 generator { std::random_device {}() };
        uint64_t value
            = generator() ^ (counter.fetch_add(1) << 48) ^ static_cast<uint64_t>(::getpid());
        static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuv";
        std::string text;
        for (int i = 0; i < 10; ++i, value >>= 5)
            text.push_back(digits[value & 31]);
        return text;
    }

    /// ".NAME.tmp-": what every temporary file of `path` starts with. A name near NAME_MAX
    /// (255 bytes) would leave no room for the suffix; the temporary name only has to be unique,
    /// so long names are cut.
    std::string temporaryPrefix(const std::string& path)
    {
        // Appended apart: "literal" + a temporary string trips gcc 12's -Wrestrict at -O3.
        std::string prefix = ".";
        prefix += lastPathComponent(path).substr(0, 200);
        prefix += ".tmp-";
        return prefix;
    }

    /// A new temporary file beside `path`, named ".NAME.tmp-<pid>-XXXXXXXXXX": the process id
    /// tells a later start whether a save still owns it. open(2) with 0666 lets the umask decide
    /// the permissions, as for any file the user creates.
    int createTemporary(const std::string& path, std::string& tempPath)
    {
        std::string prefix
            = folderOf(path) + "/" + temporaryPrefix(path) + std::to_string(::getpid()) + "-";
        for (int attempt = 0; attempt < 100; ++attempt) {
            tempPath = prefix + randomSuffix();
            int fd = openRetrying(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
            if (fd >= 0 || errno != EEXIST)
                return fd;
        }
        errno = EEXIST;
        return -1;
    }

    /// Writes, flushes and closes a temporary file; 0 or the errno of the failing step.
    int fillTemporary(FileDescriptor& fd, std::string_view bytes)
    {
        if (int code = writeAll(fd.get(), bytes))
            return code;
        if (durabilityCalls().fsync(fd.get()) != 0)
            return errno;
        if (fd.close() != 0)
            return errno;
        return 0;
    }

    /// Makes a rename or link in `folder` durable. File systems that cannot sync a folder say
    /// EINVAL; that is not a failure of the write.
    int syncFolder(const std::string& folder)
    {
        FileDescriptor fd(openRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY));
        if (fd.get() < 0)
            return errno;
        if (durabilityCalls().fsync(fd.get()) != 0 && errno != EINVAL && errno != EROFS)
            return errno;
        return 0;
    }

    std::string utcStamp()
    {
        time_t now = ::time(nullptr);
        tm parts {};
        gmtime_r(&now, &parts);
        char text[32];
        std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
        return text;
    }

    /// A time stamp as nanoseconds, saturated: a file dated beyond the years 1678…2262 (a set
    /// clock, a damaged or foreign file system) would overflow 64 bits.
    int64_t nanoseconds(const timespec& time)
    {
        int64_t result = 0;
        if (__builtin_mul_overflow(
                static_cast<int64_t>(time.tv_sec), int64_t(1'000'000'000), &result)
            || __builtin_add_overflow(result, static_cast<int64_t>(time.tv_nsec), &result))
            return time.tv_sec < 0 ? std::numeric_limits<int64_t>::min()
                                   : std::numeric_limits<int64_t>::max();
        return result;
    }

    struct DirCloser {
        void operator()(DIR* dir) const { ::closedir(dir); }
    };
    using DirHandle = std::unique_ptr<DIR, DirCloser>;

    DirHandle openFolder(int parentFd, const char* name, int extraFlags)
    {
        int fd;
        do
            fd = parentFd < 0
                ? ::open(name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags)
                : ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | extraFlags);
        while (fd < 0 && errno == EINTR);
        if (fd < 0)
            return nullptr;
        DIR* dir = ::fdopendir(fd);
        if (!dir)
            ::close(fd);
        return DirHandle(dir);
    }

} // namespace

std::optional<FileStat> stat(const std::string& path, bool followLinks)
{
    struct stat info { };
    int result = followLinks ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (result != 0)
        return std::nullopt;
    FileStat out;
    out.type = typeOfMode(info.st_mode);
    out.size = static_cast<int64_t>(info.st_size);
    out.modifiedNs = nanoseconds(info.st_mtim);
    return out;
}

bool exists(const std::string& path)
{
    struct stat info { };
    return ::lstat(path.c_str(), &info) == 0;
}

bool isDirectory(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool isRegularFile(const std::string& path)
{
    struct stat info { };
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string readFile(const std::string& path, std::size_t maxBytes)
{
    std::string out;
    if (int code = readWhole(path, maxBytes, out))
        fail("Could not read", path, code);
    return out;
}

std::optional<std::string> readFileIfExists(const std::string& path, std::size_t maxBytes)
{
    std::string out;
    int code = readWhole(path, maxBytes, out);
    if (code == ENOENT || code == ENOTDIR)
        return std::nullopt;
    if (code)
        fail("Could not read", path, code);
    return out;
}

void writeFileAtomically(const std::string& path, std::string_view bytes)
{
    std::string tempPath;
    FileDescriptor fd(createTemporary(path, tempPath));
    if (fd.get() < 0)
        fail("Could not write", path, errno);
    // Keep the permissions of the file being replaced (a settings file the user made private
    // stays private).
    struct stat old { };
    if (::stat(path.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(fd.get(), old.st_mode & 07777);
    int code = fillTemporary(fd, bytes);
    if (!code && durabilityCalls().rename(tempPath.c_str(), path.c_str()) != 0)
        code = errno;
    if (code) {
        ::unlink(tempPath.c_str());
        fail("Could not write", path, code);
    }
    if (int syncCode = syncFolder(folderOf(path)))
        fail("Could not write", path, syncCode);
}

DurabilityCalls& durabilityCalls()
{
    static DurabilityCalls calls { ::fsync, ::rename, ::link };
    return calls;
}

std::size_t removeAbandonedTemporaries(const std::string& path)
{
    // An hour: far longer than any write, so an older-form file that old has no writer left.
    constexpr int64_t unownedAgeNs = int64_t(3600) * 1'000'000'000;
    if (lastPathComponent(path).empty())
        return 0;
    const std::string prefix = temporaryPrefix(path);
    const std::string folder = folderOf(path);
    DirHandle dir = openFolder(-1, folder.c_str(), 0);
    if (!dir)
        return 0;
    std::vector<std::string> abandoned;
    const pid_t self = ::getpid();
    const int64_t now = nanoseconds(timespec { ::time(nullptr), 0 });
    while (dirent* item = ::readdir(dir.get())) {
        std::string_view name(item->d_name);
        if (!name.starts_with(prefix))
            continue;
        std::string_view rest = name.substr(prefix.size());
        std::size_t digits = 0;
        while (digits < rest.size() && digits < 10 && rest[digits] >= '0' && rest[digits] <= '9')
            ++digits;
        struct stat info { };
        if (::fstatat(::dirfd(dir.get()), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0
            || !S_ISREG(info.st_mode))
            continue;
        if (digits > 0 && digits < rest.size() && rest[digits] == '-') {
            const long long pid = std::stoll(std::string(rest.substr(0, digits)));
            // kill(pid, 0) fails with ESRCH only when no such process exists; EPERM means it
            // runs under another user.
            if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || pid == self
                || ::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
                continue;
        } else if (now - nanoseconds(info.st_mtim) < unownedAgeNs) {
            continue;
        }
        abandoned.push_back(folder + "/" + std::string(name));
    }
    std::size_t removed = 0;
    for (const std::string& file : abandoned)
        removed += ::unlink(file.c_str()) == 0 ? 1 : 0;
    return removed;
}

void writeFileExclusively(const std::string& path, std::string_view bytes)
{
    std::string tempPath;
    FileDescriptor fd(createTemporary(path, tempPath));
    if (fd.get() < 0)
        fail("Could not write", path, errno);
    int code = fillTemporary(fd, bytes);
    bool linked = false;
    if (!code) {
        if (durabilityCalls().link(tempPath.c_str(), path.c_str()) == 0)
            linked = true;
        else
            code = errno;
    }
    ::unlink(tempPath.c_str());
    // File systems without hard links (FAT, some network mounts): fall back to an exclusive
    // create, which still never replaces a file but may leave a partial one on a crash.
    if (code == EPERM || code == EOPNOTSUPP || code == ENOSYS || code == EMLINK) {
        FileDescriptor direct(openRetrying(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666));
        if (direct.get() < 0) {
            code = errno;
        } else {
            code = fillTemporary(direct, bytes);
            if (code)
                ::unlink(path.c_str());
            else
                linked = true;
        }
    }
    if (code)
        fail("Could not write", path, code);
    if (linked) {
        if (int syncCode = syncFolder(folderOf(path)))
            fail("Could not write", path, syncCode);
    }
}

std::optional<std::string> setAside(const std::string& path)
{
    struct stat info { };
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return std::nullopt;
        fail("Could not set aside", path, errno);
    }
    const std::string base = path + ".unreadable-" + utcStamp();
    for (int counter = 1; counter < 10000; ++counter) {
        std::string target = counter == 1 ? base : base + "-" + std::to_string(counter);
        // RENAME_NOREPLACE closes the gap between "the name is free" and the rename; file
        // systems without it get the check-then-rename road.
        if (::renameat2(AT_FDCWD, path.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0)
            return target;
        int code = errno;
        if (code == EEXIST)
            continue;
        if (code != EINVAL && code != ENOSYS && code != EOPNOTSUPP)
            fail("Could not set aside", path, code);
        if (exists(target))
            continue;
        if (::rename(path.c_str(), target.c_str()) != 0)
            fail("Could not set aside", path, errno);
        return target;
    }
    fail("Could not set aside", path, EEXIST);
}

void createDirectories(const std::string& path)
{
    if (path.empty() || isDirectory(path))
        return;
    // Every prefix that ends before a "/" (and the whole path) is made in turn; the empty
    // prefix of an absolute path and the prefixes of "//" are skipped.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        std::string partial = path.substr(0, end);
        if (!partial.empty() && partial.back() != '/' && ::mkdir(partial.c_str(), 0777) != 0) {
            int code = errno;
            if (code != EEXIST)
                fail("Could not create folder", path, code);
            if (!isDirectory(partial))
                fail("Could not create folder", path, ENOTDIR);
        }
        if (end == std::string::npos)
            return;
    }
}

bool removeFile(const std::string& path)
{
    if (::unlink(path.c_str()) == 0)
        return true;
    if (errno == ENOENT)
        return false;
    fail("Could not remove", path, errno);
}

void walkDirectory(const std::string& root, const std::function<bool(const DirectoryEntry&)>& visit)
{
    struct Frame {
        DirHandle dir;
        std::string path;
    };
    DirHandle rootDir = openFolder(-1, root.c_str(), 0);
    if (!rootDir)
        return;
    std::string rootPath = root;
    while (rootPath.size() > 1 && rootPath.back() == '/')
        rootPath.pop_back();
    std::vector<Frame> stack;
    stack.push_back(Frame { std::move(rootDir), rootPath == "/" ? "" : rootPath });

    while (!stack.empty()) {
        Frame& top = stack.back();
        errno = 0;
        dirent* item = ::readdir(top.dir.get());
        if (!item) {
            // End of the folder, or a read error: either way this folder is done.
            stack.pop_back();
            continue;
        }
        const char* name = item->d_name;
        if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
            continue;
        DirectoryEntry entry;
        entry.name = name;
        entry.path = top.path + "/" + entry.name;
        switch (item->d_type) {
        case DT_REG:
            entry.type = EntryType::regular;
            break;
        case DT_DIR:
            entry.type = EntryType::directory;
            break;
        case DT_LNK:
            entry.type = EntryType::symlink;
            break;
        case DT_UNKNOWN: {
            struct stat info { };
            if (::fstatat(::dirfd(top.dir.get()), name, &info, AT_SYMLINK_NOFOLLOW) != 0)
                continue; // vanished or unreadable: skip it, go on with the rest
            entry.type = typeOfMode(info.st_mode);
            break;
        }
        default:
            entry.type = EntryType::other;
        }
        bool descend = visit(entry);
        if (descend && entry.type == EntryType::directory) {
            // O_NOFOLLOW: if the folder was swapped for a link since readdir, do not follow it.
            DirHandle child = openFolder(::dirfd(stack.back().dir.get()), name, O_NOFOLLOW);
            if (child)
                stack.push_back(Frame { std::move(child), std::move(entry.path) });
        }
    }
}

std::string standardizedPath(std::string_view path)
{
    std::string absolute;
    if (path.empty() || path.front() != '/') {
        std::vector<char> buffer(4096);
        while (!::getcwd(buffer.data(), buffer.size())) {
            if (errno != ERANGE) {
                buffer.assign(2, '\0');
                buffer[0] = '/';
                break;
            }
            buffer.resize(buffer.size() * 2);
        }
        absolute = buffer.data();
        absolute += '/';
    }
    absolute.append(path);

    std::vector<std::string_view> parts;
    std::string_view rest(absolute);
    while (!rest.empty()) {
        std::size_t slash = rest.find('/');
        std::string_view part = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    if (parts.empty())
        return "/";
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out.append(part);
    }
    return out;
}

std::string lastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    if (path == "/")
        return "";
    std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string deletingLastPathComponent(std::string_view path)
{
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    std::size_t slash = path.rfind('/');
    if (slash == std::string_view::npos)
        return "";
    path = path.substr(0, slash);
    while (path.size() > 1 && path.back() == '/')
        path.remove_suffix(1);
    return path.empty() ? "/" : std::string(path);
}

std::string pathExtension(std::string_view path)
{
    std::string name = lastPathComponent(path);
    std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot == 0)
        return "";
    return name.substr(dot + 1);
}

} // namespace norvane::files
