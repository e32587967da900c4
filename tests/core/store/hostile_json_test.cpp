/*
 * Feeds oversized and deeply nested JSON to the parser and to both stores and expects a quiet
 * refusal. The first test checks jsontext's limits on depth and value count directly, on both
 * sides of each bound. The second writes such input as a catalog and as a luminance cache: both
 * must load as empty, and the catalog must also be moved aside at its full size.
 */
#include "StoreTestSupport.h"
#include "TempDir.h"

#include "store/CatalogStore.h"
#include "store/JsonText.h"
#include "store/LuminanceStore.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace norvane;
using norvane::test::folderEntries;
using norvane::test::TempDir;
using norvane::test::writeBytes;

namespace {

// nestedArrays(2, "1") gives "[[1]]"; the brackets balance, so depth is the one thing wrong with
// the text.
std::string nestedArrays(std::size_t depth, const std::string& inside = "")
{
    return std::string(depth, '[') + inside + std::string(depth, ']');
}

// A file of this many bytes that takes no room on disk.
void makeSparseFile(const std::string& path, off_t size)
{
    // Creates the file with one byte, which truncate then extends. The added range reads as zeros,
    // and file systems with sparse files allot no blocks for it.
    writeBytes(path, "{");
    ASSERT_EQ(::truncate(path.c_str(), size), 0);
}

} // namespace

TEST(JsonTextLimits, DepthAndValueCountAreCheckedOutsideStrings)
{
    struct Case {
        const char* label;
        std::string text;
        jsontext::Limits limits;
        bool parses;
    };
    // An empty Limits stands for the defaults, which allow a depth of 64. For the count, "[1,2,3]"
    // gives three, one bracket and two commas, and "[1,2,3,4]" gives four. Brackets and commas
    // within strings must not count, so the scan has to follow quotes and escapes.
    const std::vector<Case> cases {
        { "as deep as allowed", nestedArrays(64), {}, true },
        { "one level deeper", nestedArrays(65), {}, false },
        { "a million levels", nestedArrays(1'000'000), {}, false },
        { "brackets inside a string", "[\"[[[[{{{{\"]", { .maxDepth = 1 }, true },
        { "an escaped quote keeps the string open", R"(["\"[[[[", "]]"])", { .maxDepth = 1 }, true },
        { "values up to the count", "[1,2,3]", { .maxValues = 3 }, true },
        { "one value more", "[1,2,3,4]", { .maxValues = 3 }, false },
        // Each bracket and each comma counts: "[{},{}]" counts four.
        { "empty containers count", "[{},{}]", { .maxValues = 4 }, true },
        { "and one more of them", "[{},{},{}]", { .maxValues = 4 }, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(jsontext::parse(c.text, c.limits).has_value(), c.parses);
    }
}

// Each hostile file reads as empty, quickly and within bounded memory; the catalog, which holds
// the user's work, is moved aside whole rather than overwritten later.
TEST(HostileStoreFiles, ReadAsEmptyAndTheCatalogIsKeptAside)
{
    struct Case {
        const char* label;
        std::function<void(const std::string& path)> make;
    };
    const std::vector<Case> cases {
        { "a 1 GiB file, refused before it is read",
            [](const std::string& path) { makeSparseFile(path, off_t(1) << 30); } },
        { "a million nested arrays", [](const std::string& path) { writeBytes(path, nestedArrays(1'000'000)); } },
        { "deep nesting inside an edit",
            [](const std::string& path) {
                // Three objects surround the 100 arrays, 103 levels in all and beyond the default
                // of 64, although the start of the file looks like a normal catalog.
                writeBytes(path,
                    R"({"version":2,"edits":{"/a.jpg":{"exposure":)" + nestedArrays(100, "1")
                        + "}}}");
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempDir dir;
        const std::string catalog = dir.file("catalog.json");
        c.make(catalog);
        struct stat before { };
        // The size stands in for the content, because reading 1 GiB back to compare it would be
        // slow.
        ASSERT_EQ(::stat(catalog.c_str(), &before), 0);
        EXPECT_EQ(CatalogStore(catalog).loadSnapshot(), CatalogSnapshot {});
        const auto entries = folderEntries(dir.path());
        // One entry means the file was moved, not copied.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].rfind("catalog.json.unreadable-", 0), 0u) << entries[0];
        struct stat after { };
        ASSERT_EQ(::stat(dir.file(entries[0]).c_str(), &after), 0);
        EXPECT_EQ(after.st_size, before.st_size);

        // Made after the folder has been checked, so it does not disturb the count of entries. For
        // this cache the test asks just for an empty result.
        const std::string cache = dir.file("luminance.json");
        c.make(cache);
        EXPECT_TRUE(LuminanceStore(cache).load().empty());
    }
}
