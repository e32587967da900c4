/*
 * Runs the file functions against real temporary folders: status, reading, atomic and exclusive
 * writing, clean-up of leftovers, setting files aside, and walking trees. The path functions at
 * the end work mostly on plain text. Failures are expected as FileError, often with a particular
 * errno code, and many tests then list the folder to prove that no temporary file stayed behind.
 * Tests that take permissions away skip themselves for root and restore the mode before checking
 * results. The durability calls are a shared table, so whoever replaces them must put them back.
 */
#include "platform/Error.h"
#include "platform/Files.h"

#include "TempDir.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace norvane;
using norvane::test::TempDir;

namespace {

// Hidden names are kept, so a leftover temporary file shows up in the comparisons. Sorting is
// needed because readdir promises no order. A folder that cannot be opened reads as empty.
std::vector<std::string> namesIn(const std::string& folder)
{
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

bool runningAsRoot() { return geteuid() == 0; }

} // namespace

TEST(FilesStat, ReportsSizeTypeAndNanosecondModificationTime)
{
    TempDir dir;
    std::string path = dir.file("a.bin");
    files::writeFileAtomically(path, "12345");
    // UTIME_OMIT leaves the access time alone. The modification time is 1500 s plus 250,000,000
    // ns, which makes 1,500,250,000,000 ns in all.
    timespec times[2] = { { 0, UTIME_OMIT }, { 1500, 250'000'000 } };
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    auto info = files::stat(path);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->type, files::EntryType::regular);
    EXPECT_EQ(info->size, 5);
    EXPECT_EQ(info->modifiedNs, 1'500'250'000'000LL);

    ASSERT_EQ(symlink(path.c_str(), dir.file("link").c_str()), 0);
    // Links are followed by default, so the target's type is reported. Passing false describes the
    // link itself.
    EXPECT_EQ(files::stat(dir.file("link"))->type, files::EntryType::regular);
    EXPECT_EQ(files::stat(dir.file("link"), false)->type, files::EntryType::symlink);
    EXPECT_FALSE(files::stat(dir.file("missing")));
    EXPECT_TRUE(files::isDirectory(dir.path()));
    EXPECT_FALSE(files::isRegularFile(dir.path()));
}

TEST(FilesStat, ModificationTimeOutsideTheNanosecondRangeSaturates)
{
    TempDir dir;
    std::string path = dir.file("future.bin");
    files::writeFileAtomically(path, "x");
    // Year 2381 and year 1653: seconds × 10^9 does not fit in 64 bits either way.
    int checked = 0;
    // The 64-bit limit is about 9.22 × 10^18. These two give 1.3 × 10^19 and -10^19 nanoseconds,
    // one past each end, and a plain multiplication would overflow.
    for (time_t seconds : { time_t(13'000'000'000), time_t(-10'000'000'000) }) {
        timespec times[2] = { { 0, UTIME_OMIT }, { seconds, 0 } };
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        struct stat raw { };
        ASSERT_EQ(::stat(path.c_str(), &raw), 0);
        if (raw.st_mtim.tv_sec != seconds)
            continue; // the file system cannot store that date (ext4 stops at 1901)
        ++checked;
        auto info = files::stat(path);
        ASSERT_TRUE(info);
        EXPECT_EQ(info->modifiedNs,
            seconds > 0 ? std::numeric_limits<int64_t>::max()
                        : std::numeric_limits<int64_t>::min());
    }
    // Skips only if neither date could be stored. One stored date is enough for the test to count.
    if (checked == 0)
        GTEST_SKIP() << "the file system cannot store dates that far out";
}

TEST(FilesRead, PipeIsRefusedWithoutBlocking)
{
    TempDir dir;
    std::string path = dir.file("store.json");
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
    try {
        files::readFile(path); // blocked forever in open(2) before: a pipe has no writer here
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), EINVAL);
    }
    // The pipe does exist, so the tolerant variant must report an error here too instead of an
    // empty result.
    EXPECT_THROW(files::readFileIfExists(path), FileError);
}

TEST(FilesRead, WholeFileMissingAndLimit)
{
    TempDir dir;
    std::string path = dir.file("a.txt");
    std::string bytes(200'000, 'x');
    // A zero byte in the middle shows that the content is handled by length. Treated as a C
    // string, it would end after 1234 bytes.
    bytes[1234] = '\0';
    files::writeFileAtomically(path, bytes);
    EXPECT_EQ(files::readFile(path), bytes);

    EXPECT_FALSE(files::readFileIfExists(dir.file("missing")));
    // A path that runs through a regular file fails with ENOTDIR rather than ENOENT, and it still
    // counts as missing.
    EXPECT_FALSE(files::readFileIfExists(path + "/below-a-file"));
    try {
        files::readFile(dir.file("missing"));
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), ENOENT);
    }
    // The file holds 200,000 bytes. Going over the limit is an error, so a caller never mistakes
    // the first 1000 bytes for the whole file.
    EXPECT_THROW(files::readFile(path, 1000), FileError);
    EXPECT_THROW(files::readFileIfExists(dir.path()), FileError); // a folder is not "missing"
}

TEST(FilesAtomicWrite, ReplacesWholeAndLeavesNoTemporaryFile)
{
    TempDir dir;
    std::string path = dir.file("store.json");
    files::writeFileAtomically(path, "first, longer content");
    // The second text is shorter on purpose. Writing over the old bytes without truncating would
    // leave "second longer content".
    files::writeFileAtomically(path, "second");
    EXPECT_EQ(files::readFile(path), "second");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "store.json" });
}

TEST(FilesAtomicWrite, NameOfMaximumLength)
{
    TempDir dir;
    // 255 bytes is the longest name common Linux file systems take, so a temporary name built by
    // adding a suffix to the full name would be refused.
    std::string path = dir.path() + "/" + std::string(255, 'n');
    std::string other = dir.path() + "/" + std::string(255, 'm');
    // The temporary name must fit in NAME_MAX as well.
    files::writeFileAtomically(path, "long");
    files::writeFileExclusively(other, "exclusive");
    EXPECT_EQ(files::readFile(path), "long");
    EXPECT_EQ(files::readFile(other), "exclusive");
    EXPECT_EQ(namesIn(dir.path()).size(), 2u);
}

TEST(FilesAtomicWrite, KeepsThePermissionsOfTheReplacedFile)
{
    TempDir dir;
    std::string path = dir.file("private.json");
    files::writeFileAtomically(path, "a");
    // The write puts a new file in place of the old one, so the mode survives only if it is
    // carried over. Otherwise a private file could become readable to others after a save.
    ASSERT_EQ(chmod(path.c_str(), 0600), 0);
    files::writeFileAtomically(path, "b");
    struct stat info { };
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(FilesAtomicWrite, FailedRenameLeavesTargetIntactAndNoTemporaryFile)
{
    TempDir dir;
    // A non-empty folder in the way makes rename(2) fail after the temporary file is written.
    std::string target = dir.file("target");
    files::writeFileAtomically(dir.file("target/inside"), "old");
    try {
        files::writeFileAtomically(target, "new");
        FAIL() << "no error";
    } catch (const FileError& error) {
        // The test asks only that a system error code was recorded, without tying itself to the
        // one rename(2) picks for this case.
        EXPECT_NE(error.code(), 0);
        EXPECT_NE(
            std::string(error.what()).find("Could not write " + target + ": "), std::string::npos)
            << error.what();
    }
    EXPECT_EQ(files::readFile(dir.file("target/inside")), "old");
    EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "target" });
}

TEST(FilesAtomicWrite, MissingFolderIsAnError)
{
    TempDir dir;
    try {
        files::writeFileAtomically(dir.path() + "/no/such/file.json", "x");
        FAIL() << "no error";
    } catch (const FileError& error) {
        // Writing does not create parent folders. A caller that needs them calls createDirectories
        // first.
        EXPECT_EQ(error.code(), ENOENT);
    }
    EXPECT_TRUE(namesIn(dir.path()).empty());
}

TEST(FilesAtomicWrite, ReadOnlyFolderLeavesOldFile)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    std::string folder = dir.path() + "/ro";
    files::createDirectories(folder);
    files::writeFileAtomically(folder + "/a.json", "old");
    // Creating or renaming an entry needs write permission on the folder, not on the file, so
    // taking it from the folder blocks the replacement.
    ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
    EXPECT_THROW(files::writeFileAtomically(folder + "/a.json", "new"), FileError);
    // Restored before the checks, so that the temporary folder can be emptied even when one of
    // them fails.
    chmod(folder.c_str(), 0755);
    EXPECT_EQ(files::readFile(folder + "/a.json"), "old");
    EXPECT_EQ(namesIn(folder), std::vector<std::string> { "a.json" });
}

namespace {

/// Records the durable steps of writes while installed, then puts the real calls back.
class RecordedDurability {
public:
    // The table holds plain function pointers, which carry no object, so the recorders are static
    // and share one static list. Constructing a recorder clears that list, hence only one should
    // be alive at a time.
    RecordedDurability()
        : m_saved(files::durabilityCalls())
    {
        s_steps.clear();
        files::durabilityCalls() = { &fsyncRecorded, &renameRecorded, &linkRecorded };
    }
    ~RecordedDurability() { files::durabilityCalls() = m_saved; }
    // A copy would restore the saved table a second time when destroyed, possibly while another
    // recorder is installed.
    RecordedDurability(const RecordedDurability&) = delete;
    RecordedDurability& operator=(const RecordedDurability&) = delete;

    /// "fsync file NAME", "fsync folder NAME", "rename FROM TO", "link FROM TO", by last
    /// component; temporary names read as "TEMP".
    static std::vector<std::string> steps() { return s_steps; }

private:
    // The end of a temporary name differs from run to run, so it is replaced by a fixed word that
    // expected lists can contain.
    static std::string shortName(const std::string& path)
    {
        std::string name = files::lastPathComponent(path);
        return name.find(".tmp-") != std::string::npos ? "TEMP" : name;
    }
    // fsync receives only a descriptor, so the path is read back through the link /proc/self/fd/N,
    // and fstat tells a folder from a file. The real call still follows, and its result goes back
    // to the writer.
    static int fsyncRecorded(int fd)
    {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        char target[4096] = {};
        // readlink adds no terminating zero and returns -1 on failure. The string is therefore
        // built from the returned length, and a failure is recorded with an empty name.
        ssize_t length = readlink(link, target, sizeof target - 1);
        struct stat info { };
        fstat(fd, &info);
        s_steps.push_back(std::string(S_ISDIR(info.st_mode) ? "fsync folder " : "fsync file ")
            + shortName(std::string(target, length > 0 ? std::size_t(length) : 0)));
        return ::fsync(fd);
    }
    static int renameRecorded(const char* from, const char* to)
    {
        // Recorded before the call, so a rename that fails appears in the list as well.
        s_steps.push_back("rename " + shortName(from) + " " + shortName(to));
        return ::rename(from, to);
    }
    static int linkRecorded(const char* from, const char* to)
    {
        s_steps.push_back("link " + shortName(from) + " " + shortName(to));
        return ::link(from, to);
    }

    files::DurabilityCalls m_saved;
    static inline std::vector<std::string> s_steps;
};

} // namespace

// A killed process cannot show a missing sync (the page cache outlives it), so the order of the
// steps is checked directly: the data reaches the disk before the name points at it, and the
// name change itself is made durable.
TEST(FilesDurability, DataIsSyncedBeforeTheRenameAndTheFolderAfterIt)
{
    TempDir dir;
    const std::string folder = files::lastPathComponent(dir.path());
    // The text in each pair is both the trace label and the word expected in the recorded step,
    // since the two kinds of write differ only in how the name is put in place.
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> writes = {
        { "rename", [](const std::string& path) { files::writeFileAtomically(path, "new"); } },
        { "link", [](const std::string& path) { files::writeFileExclusively(path, "new"); } },
    };
    for (const auto& [step, write] : writes) {
        SCOPED_TRACE(step);
        // The second round uses writeFileExclusively, which refuses a name left by the first. In
        // the first round there is nothing to remove, and that is no error. It runs before the
        // recorder is installed, so it adds no steps.
        files::removeFile(dir.file("a.json"));
        RecordedDurability recorded;
        write(dir.file("a.json"));
        EXPECT_EQ(recorded.steps(),
            (std::vector<std::string> {
                "fsync file TEMP", step + " TEMP a.json", "fsync folder " + folder }));
        // A link leaves the temporary name as a second entry for the same file, so the exclusive
        // write must also remove it.
        EXPECT_EQ(namesIn(dir.path()), std::vector<std::string> { "a.json" });
    }
}

TEST(FilesTemporaries, OnlyThoseOfEndedWritesAreRemoved)
{
    TempDir dir;
    // A process that has ended: its id is free once it is reaped.
    const pid_t ended = fork();
    // _exit leaves at once, without the exit handlers and static destructors the child inherited
    // from the test program.
    if (ended == 0)
        _exit(0);
    ASSERT_GT(ended, 0);
    // Until it is waited for, an ended child remains a zombie whose process id still counts as in
    // use.
    waitpid(ended, nullptr, 0);
    const std::string endedId = std::to_string(ended);
    const std::string self = std::to_string(getpid());
    const std::string parent = std::to_string(getppid());
    // 3660 seconds is one minute past the hour, a margin against rounding and a slow run.
    const int64_t hourAndMinuteAgo = int64_t(std::time(nullptr)) - 3660;

    struct Case {
        std::string name;
        bool old; ///< last written over an hour ago
        bool removed;
    };
    // Two name forms are told apart. With a process id in the name, the state of that process
    // decides and age does not: the rows for this process and its parent are old yet stay. Without
    // an id, age is the only sign. The name must also belong to the file being asked about.
    const std::vector<Case> cases = {
        { ".catalog.json.tmp-" + endedId + "-0123456789", false, true },
        { ".catalog.json.tmp-" + endedId + "-abcdefghij", true, true },
        { ".catalog.json.tmp-" + self + "-0123456789", true, false }, // a save of this process
        { ".catalog.json.tmp-" + parent + "-0123456789", true, false }, // a running process
        { ".catalog.json.tmp-0123456789", false, false }, // older form, recent: may be writing
        { ".catalog.json.tmp-a1b2c3d4e5", true, true }, // older form, abandoned
        { ".presets.json.tmp-" + endedId + "-0123456789", true, false }, // another file's
        { ".catalog.json.bak", true, false },
        { "catalog.json", true, false },
    };
    for (const Case& entry : cases) {
        files::writeFileAtomically(dir.file(entry.name), "x");
        if (entry.old) {
            timespec times[2] = { { 0, UTIME_OMIT }, { hourAndMinuteAgo, 0 } };
            ASSERT_EQ(utimensat(AT_FDCWD, dir.file(entry.name).c_str(), times, 0), 0);
        }
    }
    // The three are both rows with the ended process id for catalog.json and the old one without
    // an id.
    EXPECT_EQ(files::removeAbandonedTemporaries(dir.file("catalog.json")), 3u);
    for (const Case& entry : cases)
        EXPECT_EQ(files::exists(dir.file(entry.name)), !entry.removed) << entry.name;
    EXPECT_EQ(files::removeAbandonedTemporaries(dir.file("missing/catalog.json")), 0u);
}

TEST(FilesExclusiveWrite, CreatesNewAndRefusesExistingName)
{
    TempDir dir;
    std::string path = dir.file("photo.jpg");
    files::writeFileExclusively(path, "one");
    EXPECT_EQ(files::readFile(path), "one");
    try {
        files::writeFileExclusively(path, "two");
        FAIL() << "no error";
    } catch (const FileError& error) {
        EXPECT_EQ(error.code(), EEXIST);
    }
    EXPECT_EQ(files::readFile(path), "one");
    // A dangling link also holds the name.
    ASSERT_EQ(symlink("nowhere", dir.file("link.jpg").c_str()), 0);
    EXPECT_THROW(files::writeFileExclusively(dir.file("link.jpg"), "x"), FileError);
    // The exact list also shows that the two refused writes left no temporary file behind.
    EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string> { "link.jpg", "photo.jpg" }));
}

TEST(FilesSetAside, KeepsBytesUnderTimestampedName)
{
    TempDir dir;
    std::string path = dir.file("catalog.json");
    // The length is given because the text contains a zero byte: seven characters, the zero and
    // 0xff make 9. Without it the string would end after "{broken".
    const std::string bytes = std::string("{broken\0\xff", 9);
    files::writeFileAtomically(path, bytes);
    auto aside = files::setAside(path);
    ASSERT_TRUE(aside);
    EXPECT_FALSE(files::exists(path));
    EXPECT_EQ(files::readFile(*aside), bytes);
    std::string name = files::lastPathComponent(*aside);
    // NAME.unreadable-yyyyMMddTHHmmssZ
    const std::string prefix = "catalog.json.unreadable-";
    // 16 is eight date digits, T, six time digits and Z. This must stop the test on failure, since
    // the stamp is indexed by position below.
    ASSERT_EQ(name.size(), prefix.size() + 16) << name;
    EXPECT_EQ(name.rfind(prefix, 0), 0u);
    std::string stamp = name.substr(prefix.size());
    EXPECT_TRUE(std::all_of(stamp.begin(), stamp.begin() + 8, ::isdigit)) << stamp;
    EXPECT_EQ(stamp[8], 'T');
    EXPECT_TRUE(std::all_of(stamp.begin() + 9, stamp.begin() + 15, ::isdigit)) << stamp;
    EXPECT_EQ(stamp[15], 'Z');

    // With nothing to set aside, the result is empty and no error is thrown.
    EXPECT_FALSE(files::setAside(dir.file("missing")));
}

TEST(FilesSetAside, AddsCounterInsteadOfOverwriting)
{
    TempDir dir;
    std::string path = dir.file("a.json");
    // Occupy the timestamped names of the next few seconds, whichever the call will see.
    std::vector<std::string> taken;
    time_t now = time(nullptr);
    // Covers the current second and the four after it, so setAside has to run within that window
    // to meet a taken name. Each file gets its own number, so an overwritten one can be
    // recognized.
    for (int i = 0; i < 5; ++i) {
        time_t t = now + i;
        tm parts {};
        gmtime_r(&t, &parts);
        char stamp[32];
        strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
        taken.push_back(path + ".unreadable-" + stamp);
        files::writeFileAtomically(taken.back(), "older " + std::to_string(i));
    }
    files::writeFileAtomically(path, "newest");
    auto aside = files::setAside(path);
    ASSERT_TRUE(aside);
    // Counting starts at 2, as in a.json.unreadable-STAMP-2. Cutting off those two characters must
    // give back one of the occupied names.
    EXPECT_EQ(aside->substr(aside->size() - 2), "-2") << *aside;
    EXPECT_NE(
        std::find(taken.begin(), taken.end(), aside->substr(0, aside->size() - 2)), taken.end());
    EXPECT_EQ(files::readFile(*aside), "newest");
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            files::readFile(taken[static_cast<std::size_t>(i)]), "older " + std::to_string(i));
}

TEST(FilesCreateDirectories, NestedExistingAndBlockedByFile)
{
    TempDir dir;
    // The doubled and the trailing slash must not count as empty folder names.
    std::string deep = dir.path() + "/a/b//c/";
    files::createDirectories(deep);
    EXPECT_TRUE(files::isDirectory(dir.path() + "/a/b/c"));
    files::createDirectories(deep); // already there
    files::writeFileAtomically(dir.path() + "/file", "x");
    try {
        files::createDirectories(dir.path() + "/file/sub");
        FAIL() << "no error";
    } catch (const FileError& error) {
        // A regular file stands where a folder is needed, so the call fails and does not replace
        // it.
        EXPECT_EQ(error.code(), ENOTDIR);
    }
}

TEST(FilesRemove, ReportsWhetherItExisted)
{
    TempDir dir;
    files::writeFileAtomically(dir.file("x"), "1");
    EXPECT_TRUE(files::removeFile(dir.file("x")));
    EXPECT_FALSE(files::removeFile(dir.file("x")));
    // False is kept for a name that is absent. A folder is there but is not removed by this
    // function, so it is an error.
    EXPECT_THROW(files::removeFile(dir.path()), FileError);
}

namespace {

std::map<std::string, files::EntryType> walk(const std::string& root,
    const std::function<bool(const files::DirectoryEntry&)>& descend = nullptr)
{
    std::map<std::string, files::EntryType> seen;
    files::walkDirectory(root, [&](const files::DirectoryEntry& entry) {
        EXPECT_EQ(entry.path, files::deletingLastPathComponent(entry.path) + "/" + entry.name);
        seen[entry.path.substr(root.size() + 1)] = entry.type;
        return descend ? descend(entry) : true;
    });
    return seen;
}

} // namespace

TEST(FilesWalk, VisitsTreeAndReportsDirectoryLinksWithoutFollowing)
{
    TempDir dir;
    std::string root = dir.path() + "/root";
    files::createDirectories(root + "/sub/deeper");
    files::writeFileAtomically(root + "/a.jpg", "a");
    files::writeFileAtomically(root + "/sub/b.jpg", "b");
    files::writeFileAtomically(root + "/sub/deeper/c.jpg", "c");
    files::createDirectories(dir.path() + "/outside");
    files::writeFileAtomically(dir.path() + "/outside/o.jpg", "o");
    ASSERT_EQ(symlink((dir.path() + "/outside").c_str(), (root + "/link").c_str()), 0);
    // This link points back at the root, so a walk that followed it would go round in a circle.
    ASSERT_EQ(symlink(root.c_str(), (root + "/sub/loop").c_str()), 0);

    std::map<std::string, files::EntryType> seen;
    files::walkDirectory(root, [&](const files::DirectoryEntry& entry) {
        std::string relative = entry.path.substr(root.size() + 1);
        EXPECT_EQ(files::lastPathComponent(entry.path), entry.name);
        // emplace keeps the first entry and returns false for a repeated key, which exposes a
        // second visit that plain assignment would hide.
        EXPECT_TRUE(seen.emplace(relative, entry.type).second) << "visited twice: " << relative;
        return true; // asks to descend everywhere; links must still not be followed
    });
    using T = files::EntryType;
    // Both links appear as entries of their own, but neither outside/o.jpg nor anything below
    // sub/loop does.
    std::map<std::string, T> expected {
        { "a.jpg", T::regular },
        { "sub", T::directory },
        { "sub/b.jpg", T::regular },
        { "sub/deeper", T::directory },
        { "sub/deeper/c.jpg", T::regular },
        { "sub/loop", T::symlink },
        { "link", T::symlink },
    };
    EXPECT_EQ(seen, expected);
}

TEST(FilesWalk, DescendsOnlyWhereAskedAndIgnoresMissingRoot)
{
    TempDir dir;
    files::createDirectories(dir.path() + "/skip/inner");
    files::createDirectories(dir.path() + "/take/inner");
    std::vector<std::string> seen;
    // The root is passed with a trailing slash, yet entry paths must hold a single one: /skip and
    // not //skip.
    files::walkDirectory(dir.path() + "/", [&](const files::DirectoryEntry& entry) {
        seen.push_back(entry.path.substr(dir.path().size()));
        // Refusing to descend hides only what lies below, so /skip itself is still reported.
        return entry.name != "skip";
    });
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string> { "/skip", "/take", "/take/inner" }));

    int visits = 0;
    // The comma expression counts the visit and then returns true. A missing root and a root that
    // is a regular file both end without a call and without an exception.
    files::walkDirectory(
        dir.path() + "/missing", [&](const files::DirectoryEntry&) { return ++visits, true; });
    files::writeFileAtomically(dir.path() + "/file", "x");
    files::walkDirectory(
        dir.path() + "/file", [&](const files::DirectoryEntry&) { return ++visits, true; });
    EXPECT_EQ(visits, 0);
}

TEST(FilesWalk, GoesOnPastUnreadableFolder)
{
    if (runningAsRoot())
        GTEST_SKIP() << "root ignores folder permissions";
    TempDir dir;
    std::string root = dir.path() + "/root";
    files::createDirectories(root + "/a-locked");
    files::createDirectories(root + "/b-open");
    files::writeFileAtomically(root + "/a-locked/hidden.jpg", "x");
    files::writeFileAtomically(root + "/b-open/seen.jpg", "x");
    files::writeFileAtomically(root + "/z.jpg", "x");
    // Mode 0 forbids listing the folder. Its own name is still reported, because that comes from
    // reading the parent.
    ASSERT_EQ(chmod((root + "/a-locked").c_str(), 0), 0);
    auto seen = walk(root);
    chmod((root + "/a-locked").c_str(), 0755);
    EXPECT_EQ(seen.count("a-locked"), 1u);
    EXPECT_EQ(seen.count("a-locked/hidden.jpg"), 0u);
    EXPECT_EQ(seen.count("b-open/seen.jpg"), 1u);
    EXPECT_EQ(seen.count("z.jpg"), 1u);
}

TEST(FilesPaths, StandardizedPath)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // Only whole components of one or two dots are special, so photo..jpg and ... are ordinary
    // names. Going up from the root stays there: /a/b/../../.. drops b, then a, then has nothing
    // left to drop.
    const Case cases[] = {
        { "/a/b/../c/", "/a/c" },
        { "//x", "/x" },
        { "/", "/" },
        { "/..", "/" },
        { "/a/./b/.", "/a/b" },
        { "/a/b/../../..", "/" },
        { "/a//b///c", "/a/b/c" },
        { "/photo..jpg", "/photo..jpg" },
        { "/a/...", "/a/..." },
    };
    for (const auto& c : cases)
        EXPECT_EQ(files::standardizedPath(c.in), c.out) << c.in;

    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    std::string here = files::standardizedPath(cwd);
    EXPECT_EQ(files::standardizedPath("x/y/.."), (here == "/" ? "" : here) + "/x");
    // An empty path is relative too, so it stands for the current folder itself.
    EXPECT_EQ(files::standardizedPath(""), here);
}

TEST(FilesPaths, SymlinksAreNotResolved)
{
    TempDir dir;
    files::createDirectories(dir.path() + "/real/inner");
    ASSERT_EQ(symlink((dir.path() + "/real/inner").c_str(), (dir.path() + "/link").c_str()), 0);
    // Lexically link/.. is the temporary folder, although the file system says real/.
    EXPECT_EQ(files::standardizedPath(dir.path() + "/link/../x"),
        files::standardizedPath(dir.path()) + "/x");
}

TEST(FilesPaths, ComponentsAndExtension)
{
    struct Case {
        const char* path;
        const char* last;
        const char* parent;
        const char* extension;
    };
    // A single leading dot starts no extension, so .jpg has none, but in ..jpg the last dot is the
    // second character and jpg counts. A trailing slash is ignored. The parent of / is / again, so
    // a loop climbing upwards must stop when the path no longer changes, while a bare name has an
    // empty parent.
    const Case cases[] = {
        { "/p/photo.JPG", "photo.JPG", "/p", "JPG" },
        { "/p/x.tar.gz", "x.tar.gz", "/p", "gz" },
        { "/p/photo.", "photo.", "/p", "" },
        { "/p/.jpg", ".jpg", "/p", "" },
        { "/p/..jpg", "..jpg", "/p", "jpg" },
        { "/p.d/name", "name", "/p.d", "" },
        { "/a/", "a", "/", "" },
        { "/a", "a", "/", "" },
        { "/", "", "/", "" },
        { "name.png", "name.png", "", "png" },
        { "", "", "", "" },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(files::lastPathComponent(c.path), c.last) << c.path;
        EXPECT_EQ(files::deletingLastPathComponent(c.path), c.parent) << c.path;
        EXPECT_EQ(files::pathExtension(c.path), c.extension) << c.path;
    }
}
