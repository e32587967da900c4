/*
 * Checks how a PhotoItem derives its id, url, name and file type label from the path it is given,
 * and that equality and hashing take in the whole value. Expected results sit in tables, and a
 * failing row prints its own input. Paths are compared as text, so none of the photos named here
 * has to exist on disk.
 */
#include "model/PhotoItem.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace norvane;

TEST(PhotoItem, StandardizesThePathForIdAndUrl)
{
    struct Case {
        const char* given;
        const char* id;
        const char* name;
        const char* stem;
    };
    // The stem loses just the part after the last dot, so archive.tar.gz gives archive.tar. A dot
    // that opens the name starts no extension: .hidden stays whole, while .h.jpg gives .h.
    const Case cases[] = {
        { "/a/b/../c/Photo.JPEG", "/a/c/Photo.JPEG", "Photo.JPEG", "Photo" },
        { "/a/./b//x.jpg", "/a/b/x.jpg", "x.jpg", "x" },
        { "/a/b/archive.tar.gz", "/a/b/archive.tar.gz", "archive.tar.gz", "archive.tar" },
        { "/a/README", "/a/README", "README", "README" },
        { "/a/.hidden", "/a/.hidden", ".hidden", ".hidden" },
        { "/a/.h.jpg", "/a/.h.jpg", ".h.jpg", ".h" },
    };
    for (const auto& c : cases) {
        PhotoItem item(c.given, 10, Date { 5 }, 12);
        EXPECT_EQ(item.id, c.id) << c.given;
        EXPECT_EQ(item.url, c.id) << c.given;
        EXPECT_EQ(item.name, c.name) << c.given;
        EXPECT_EQ(item.nameWithoutExtension(), c.stem) << c.given;
    }
}

TEST(PhotoItem, RelativePathIsTakenAgainstTheCurrentFolder)
{
    char buffer[4096];
    ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
    std::string cwd(buffer);
    PhotoItem item("sub/../p.png", 1, Date {}, 0);
    // A current folder of /home/u gives /home/u/p.png. The root already ends in a slash, so it is
    // replaced by nothing to avoid expecting //p.png.
    EXPECT_EQ(item.id, (cwd == "/" ? "" : cwd) + "/p.png");
    EXPECT_EQ(item.name, "p.png");
}

TEST(PhotoItem, FileTypeLabel)
{
    struct Case {
        const char* name;
        const char* label;
    };
    // Case is ignored, several spellings share one label, and the camera formats listed fold into
    // RAW. Names without a usable extension, including a lone trailing dot, give an empty label.
    const Case cases[] = {
        { "a.jpg", "JPG" },
        { "a.JPEG", "JPG" },
        { "a.png", "PNG" },
        { "a.HeIc", "HEIC" },
        { "a.heif", "HEIF" },
        { "a.Tiff", "TIF" },
        { "a.tif", "TIF" },
        { "a.bmp", "BMP" },
        { "a.webp", "WEB" },
        { "a.WEBP", "WEB" },
        { "a.Cr3", "RAW" },
        { "a.dng", "RAW" },
        { "a.cr2", "RAW" },
        { "a.NEF", "RAW" },
        { "a.nrw", "RAW" },
        { "a.arw", "RAW" },
        { "a.raf", "RAW" },
        { "a.orf", "RAW" },
        { "a.rw2", "RAW" },
        { "a.srw", "RAW" },
        { "a.x3f", "RAW" },
        { "a.pef", "RAW" },
        { "a.Gif", "GIF" },
        { "a.tar.gz", "GZ" },
        { "noextension", "" },
        { ".jpg", "" },
        { "trailing.", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(
            PhotoItem("/photos/" + std::string(c.name), 0, Date {}, 0).fileTypeLabel(), c.label)
            << c.name;
}

TEST(PhotoItem, EqualityAndHashCoverEveryField)
{
    const PhotoItem base("/p/x.jpg", 100, Date { 10 }, 2000);
    const PhotoItem same("/p/y/../x.jpg", 100, Date { 10 }, 2000);
    EXPECT_EQ(base, same);
    EXPECT_EQ(std::hash<PhotoItem> {}(base), std::hash<PhotoItem> {}(same));

    // Each variant differs from base in one constructor argument, so a field left out of the
    // comparison or the hash makes exactly its own row fail.
    for (const PhotoItem& other : { PhotoItem("/p/x.jpg", 101, Date { 10 }, 2000),
             PhotoItem("/p/x.jpg", 100, Date { 11 }, 2000),
             PhotoItem("/p/x.jpg", 100, Date { 10 }, 1),
             PhotoItem("/p/z.jpg", 100, Date { 10 }, 2000) }) {
        EXPECT_NE(base, other);
        EXPECT_NE(std::hash<PhotoItem> {}(base), std::hash<PhotoItem> {}(other));
    }
    // Same file, different moment: a different value with the same id.
    PhotoItem later("/p/x.jpg", 100, Date { 99 }, 2000);
    EXPECT_EQ(later.id, base.id);
}
