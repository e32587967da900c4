/*
 * Checks the scanner against real files in temporary folders: what counts as a photo, how a walk
 * treats hidden, linked, special and unreadable entries, and in what order results come back. Most
 * tests build a tree with touch, scan it and compare the returned paths or names. The sort order
 * follows the interface language and makeItem's pixel count comes from a replaceable reader; both
 * are shared state, so the tests about them set them first.
 */
#include "scan/PhotoScanner.h"

#include "TempDir.h"
#include "l10n/L10n.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <stop_token>

using namespace norvane;
using norvane::test::TempDir;

namespace {

// Creates the file or replaces its content. It makes no folders, so the parent must already exist.
void touch(const std::string& path, const std::string& bytes = "x")
{
    std::ofstream(path, std::ios::binary) << bytes;
}

/// Paths relative to root, in the order given.
std::vector<std::string> relativePaths(const std::vector<PhotoItem>& items, const std::string& root)
{
    std::vector<std::string> out;
    // The extra 1 skips the slash after root, so root must be a prefix of every id and carry no
    // trailing slash.
    for (const auto& item : items)
        out.push_back(item.id.substr(root.size() + 1));
    return out;
}

std::vector<std::string> names(const std::vector<PhotoItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        out.push_back(item.name);
    return out;
}

} // namespace

TEST(PhotoScanner, SupportedExtensions)
{
    const auto& set = PhotoScanner::supportedExtensions();
    // The exact size together with the 21 names below pins the whole set: an extension added to
    // the scanner fails here until it is listed too.
    EXPECT_EQ(set.size(), 21u);
    for (const char* ext : { "jpg", "jpeg", "png", "heic", "heif", "tif", "tiff", "bmp", "webp",
             "dng", "cr2", "cr3", "nef", "nrw", "arw", "raf", "orf", "rw2", "srw", "x3f", "pef" })
        EXPECT_EQ(set.count(ext), 1u) << ext;

    struct Case {
        const char* path;
        bool supported;
    };
    // Case is ignored and only the text after the last dot of the file name counts. A name that is
    // nothing but a dot and "jpg" has no extension, and a dot in a folder's name does not help the
    // file inside.
    for (const Case& c : { Case { "/a/PHOTO.JPG", true }, Case { "/a/shot.CR3", true },
             Case { "/a/x.WebP", true }, Case { "/a/notes.txt", false }, Case { "/a/jpg", false },
             Case { "/a/.jpg", false }, Case { "/a/x.jpg.txt", false }, Case { "/a/x.", false },
             Case { "/a/x.jpegx", false }, Case { "/a.jpg/x", false }, Case { "", false } })
        EXPECT_EQ(PhotoScanner::hasSupportedExtension(c.path), c.supported) << c.path;
}

TEST(PhotoScanner, ListsSupportedRegularFilesOnly)
{
    TempDir dir;
    const std::string root = dir.path();
    // Besides plain photos there are unsupported types, a name without a dot, hidden files and
    // folders at two depths, and a folder that is itself named like a photo.
    for (const char* name : { "PHOTO.JPG", "photo.jpeg", "shot.CR3", "notes.txt", "archive.zip",
             "jpg", ".h.jpg", ".hid/a.jpg", "sub/b.png", "sub/deeper/c.tif", "sub/.hidden/d.jpg",
             "album.jpg/in.jpg", "target/real.png" })
        touch(dir.file(name));
    // Links are neither listed nor followed, even with a photo's extension: target/real.png must
    // turn up once, under its real path.
    ASSERT_EQ(::symlink((root + "/PHOTO.JPG").c_str(), (root + "/link.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/target").c_str(), (root + "/linkdir.jpg").c_str()), 0);
    ASSERT_EQ(::symlink((root + "/target").c_str(), (root + "/linkdir").c_str()), 0);
    // A pipe has a supported extension but is not a regular file, so the name alone must not be
    // enough.
    ASSERT_EQ(::mkfifo((root + "/pipe.jpg").c_str(), 0644), 0);
    // A name that is not UTF-8 could not be stored in the catalog.
    touch(root + "/bad\xff.jpg");

    // The flat list is compared in the scanner's own order: ignoring case, "jpeg" sorts before
    // "jpg" because e comes before g.
    auto flat = PhotoScanner::scan(root, false);
    EXPECT_EQ(relativePaths(flat, root),
        (std::vector<std::string> { "photo.jpeg", "PHOTO.JPG", "shot.CR3" }));

    auto recursive = PhotoScanner::scan(root, true);
    std::vector<std::string> got = relativePaths(recursive, root);
    // Order is not the point here, so the paths are put in byte order, where capitals come first.
    // album.jpg is entered as an ordinary folder although it is not listed itself.
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got,
        (std::vector<std::string> { "PHOTO.JPG", "album.jpg/in.jpg", "photo.jpeg", "shot.CR3",
            "sub/b.png", "sub/deeper/c.tif", "target/real.png" }));
}

TEST(PhotoScanner, AStopRequestEndsTheWalk)
{
    TempDir dir;
    for (const char* name : { "a.jpg", "sub/b.jpg", "sub/deeper/c.jpg" })
        touch(dir.file(name));
    std::stop_source stop;
    // A token nobody has used to ask for a stop changes nothing: all three depths are listed.
    EXPECT_EQ(PhotoScanner::scan(dir.path(), true, stop.get_token()).size(), 3u);

    // Asked to stop before the first entry: nothing is entered or listed.
    stop.request_stop();
    // A stop source stays stopped, so the token taken now reports the request from the start.
    EXPECT_TRUE(PhotoScanner::scan(dir.path(), true, stop.get_token()).empty());
}

TEST(PhotoScanner, ItemsCarryPathNameSizeAndDate)
{
    TempDir dir;
    const std::string path = dir.file("sub/Frame 01.heic");
    touch(path, std::string(1234, 'z'));
    // The first entry is the access time, the second the modification time. They differ so that
    // reading the wrong one shows, and the quarter second checks that fractions survive.
    const timespec times[2] = { { 1'600'000'000, 0 }, { 1'700'000'000, 250'000'000 } };
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    // The folder is standardized before walking.
    auto items = PhotoScanner::scan(dir.path() + "/./sub/../sub/", false);
    ASSERT_EQ(items.size(), 1u);
    const PhotoItem& item = items[0];
    // The id holds the cleaned path, without the "." and ".." parts that were passed in.
    EXPECT_EQ(item.id, path);
    EXPECT_EQ(item.url, path);
    EXPECT_EQ(item.name, "Frame 01.heic");
    EXPECT_EQ(item.fileSize, 1234);
    EXPECT_DOUBLE_EQ(item.modifiedAt.timeIntervalSince1970(), 1'700'000'000.25);
    EXPECT_EQ(item.pixelCount, 0);
    EXPECT_EQ(item, PhotoItem(path, 1234, item.modifiedAt, 0));
}

TEST(PhotoScanner, MissingOrUnusableFolderGivesEmptyList)
{
    TempDir dir;
    touch(dir.file("file.jpg"));
    EXPECT_TRUE(PhotoScanner::scan(dir.path() + "/missing", true).empty());
    // A file given as the root yields no items, not itself, although its extension is supported.
    EXPECT_TRUE(PhotoScanner::scan(dir.path() + "/file.jpg", true).empty());
    EXPECT_TRUE(PhotoScanner::scan(dir.path() + "/file.jpg", false).empty());
}

TEST(PhotoScanner, HiddenRootIsStillScanned)
{
    TempDir dir;
    touch(dir.file(".library/a.jpg"));
    touch(dir.file(".library/inner/b.jpg"));
    // The rule that skips dot names applies to entries met during the walk, not to the folder the
    // caller chose.
    auto items = PhotoScanner::scan(dir.path() + "/.library", true);
    EXPECT_EQ(names(items), (std::vector<std::string> { "a.jpg", "b.jpg" }));
}

TEST(PhotoScanner, UnreadableFolderDoesNotStopTheScan)
{
    // Root reads a folder whatever its mode, so 2.jpg would be listed and the expectation below
    // would fail.
    if (::geteuid() == 0)
        GTEST_SKIP() << "permissions do not apply to root";
    TempDir dir;
    touch(dir.file("a/1.jpg"));
    touch(dir.file("locked/2.jpg"));
    touch(dir.file("z/3.jpg"));
    const std::string locked = dir.path() + "/locked";
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // The locked folder lies between two readable ones by name. Its mode is put back straight
    // after the scan, before the results are checked.
    auto items = PhotoScanner::scan(dir.path(), true);
    ::chmod(locked.c_str(), 0755);
    EXPECT_EQ(
        relativePaths(items, dir.path()), (std::vector<std::string> { "a/1.jpg", "z/3.jpg" }));

    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    // With the unreadable folder as the root itself, the result is an empty list rather than an
    // exception.
    EXPECT_TRUE(PhotoScanner::scan(locked, true).empty());
    ::chmod(locked.c_str(), 0755);
}

TEST(PhotoScanner, SortsByNameNaturallyThenByPath)
{
    // Collation depends on the language, so it is set here instead of relying on what an earlier
    // test left behind.
    L10n::setLanguage(AppLanguage::english);
    TempDir dir;
    // The names are created out of their expected order. Digit runs must compare as numbers: byte
    // by byte, IMG_10 would come before IMG_2.
    const char* created[] = { "b/IMG_1.JPG", "a/IMG_10.JPG", "a/IMG_1.JPG", "a/IMG_2.jpg",
        "c/IMG_1234567890123456789012345.jpg", "c/IMG_1234567890123456789012344.jpg",
        "c/IMG_999.jpg", "d/cherry.png", "d/Banana.png", "d/apple.png", "e/img_1.jpg",
        "e/IMG_1.JPG", "e/IMG_01.JPG" };
    for (const char* name : created)
        touch(dir.file(name));

    auto items = PhotoScanner::scan(dir.path(), true);
    EXPECT_EQ(relativePaths(items, dir.path()),
        (std::vector<std::string> { // Case-insensitive letters.
            "d/apple.png", "d/Banana.png", "d/cherry.png",
            // IMG_01 and IMG_1 collate alike (number value 1); their bytes decide.
            "e/IMG_01.JPG",
            // Same name: the path decides.
            "a/IMG_1.JPG", "b/IMG_1.JPG", "e/IMG_1.JPG",
            // Case-only difference: collate alike, the bytes decide.
            "e/img_1.jpg", "a/IMG_2.jpg", "a/IMG_10.JPG", "c/IMG_999.jpg",
            // 25-digit runs compare by value without overflow.
            "c/IMG_1234567890123456789012344.jpg", "c/IMG_1234567890123456789012345.jpg" }));
}

TEST(PhotoScanner, ChineseNamesFollowTheInterfaceLanguage)
{
    TempDir dir;
    // 张 (zhāng), 李 (lǐ), 王 (wáng): pinyin order differs from code-point order.
    for (const char* name : { "张.jpg", "李.jpg", "王.jpg" })
        touch(dir.file(name));

    L10n::setLanguage(AppLanguage::chinese);
    // Pinyin order: li, wang, zhang.
    EXPECT_EQ(names(PhotoScanner::scan(dir.path(), false)),
        (std::vector<std::string> { "李.jpg", "王.jpg", "张.jpg" }));
    // The files stay the same and only the language changes, so each scan must sort by the
    // language set at that moment. The English order matches the code points: U+5F20, U+674E,
    // U+738B.
    L10n::setLanguage(AppLanguage::english);
    EXPECT_EQ(names(PhotoScanner::scan(dir.path(), false)),
        (std::vector<std::string> { "张.jpg", "李.jpg", "王.jpg" }));
}

TEST(PhotoScanner, MakeItem)
{
    TempDir dir;
    const std::string root = dir.path();
    touch(dir.file("sub/photo.JPG"), "12345");
    touch(dir.file("notes.txt"));
    touch(dir.file("album.jpg/in.jpg"));
    ASSERT_EQ(::symlink((root + "/sub/photo.JPG").c_str(), (root + "/link.jpg").c_str()), 0);
    ASSERT_EQ(::mkfifo((root + "/pipe.png").c_str(), 0644), 0);

    // The reader is a static member that outlives this test, so it is saved here and put back at
    // the end.
    const auto savedReader = PhotoScanner::pixelCountReader;
    std::vector<std::string> asked;
    // Records each path it is asked about, so the test can tell when the reader was called and
    // with what. It refers to the local list and must be replaced before the test ends.
    PhotoScanner::pixelCountReader = [&](const std::string& path) -> int64_t {
        asked.push_back(path);
        return path.find("photo") != std::string::npos ? 6'000'000 : 0;
    };

    auto item = PhotoScanner::makeItem(root + "/sub/../sub/photo.JPG");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->id, root + "/sub/photo.JPG");
    EXPECT_EQ(item->name, "photo.JPG");
    EXPECT_EQ(item->fileSize, 5);
    EXPECT_EQ(item->pixelCount, 6'000'000);
    // The reader is called once, with the cleaned path rather than the one passed in.
    EXPECT_EQ(asked, (std::vector<std::string> { root + "/sub/photo.JPG" }));

    // In turn: no such file, unsupported extension, folder named like a photo, link to a photo,
    // pipe, plain folder.
    for (const char* bad :
        { "/missing.jpg", "/notes.txt", "/album.jpg", "/link.jpg", "/pipe.png", "/sub" })
        EXPECT_FALSE(PhotoScanner::makeItem(root + bad)) << bad;
    EXPECT_EQ(asked.size(), 1u); // rejected paths never reach the metadata reader

    // A photo whose size in pixels cannot be read still is a photo.
    touch(dir.file("unreadable.png"));
    // The path passes the file checks and the reader answers 0, which must not be taken as a
    // rejection.
    auto unknown = PhotoScanner::makeItem(root + "/unreadable.png");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->pixelCount, 0);
    PhotoScanner::pixelCountReader
        = [](const std::string&) -> int64_t { throw std::runtime_error("bad"); };
    // An exception from the reader must not escape makeItem; the count falls back to 0 and the
    // item is still returned.
    ASSERT_TRUE(PhotoScanner::makeItem(root + "/unreadable.png"));
    EXPECT_EQ(PhotoScanner::makeItem(root + "/unreadable.png")->pixelCount, 0);

    PhotoScanner::pixelCountReader = savedReader;
    // The same file gave 6,000,000 above, so the count comes from the installed reader alone.
    EXPECT_EQ(PhotoScanner::makeItem(root + "/sub/photo.JPG")->pixelCount,
        0); // the default knows nothing
}
