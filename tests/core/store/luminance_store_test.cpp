/*
 * Checks how measured luminance values are written to a JSON file and read back, down to the exact
 * bytes. Each store test gives its stores a path inside a fresh temporary folder, so no test can
 * meet another's file. Saving is judged by reading the raw bytes, loading by planting bytes and
 * comparing the resulting map. Neither call reports failure here: a bad load shows up as an empty
 * map and a bad save as an untouched file.
 */
#include "StoreTestSupport.h"
#include "TempDir.h"

#include "store/LuminanceStore.h"

#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>

using namespace norvane;
using namespace std::string_literals;
using norvane::test::folderEntries;
using norvane::test::readBytes;
using norvane::test::TempDir;
using norvane::test::writeBytes;

namespace {

using EntryMap = std::unordered_map<std::string, LuminanceEntry>;

// The exact serialized form of `{ 0.5, 10, Date { 1.5 } }`. Keys are sorted and there are no
// spaces, because the save tests compare whole files built around this text.
const std::string entryA = R"({"fileSize":10,"luminance":0.5,"modifiedAt":1.5})";

} // namespace

TEST(LuminanceEntry, MatchesOnlyTheSameSizeAndDatesLessThanASecondApart)
{
    // Near 7e8 a double still resolves about 1e-7 seconds, so adding 0.999 stays clearly under one
    // second and adding 1.0 is exact.
    const Date measured { 700000000.25 };
    const LuminanceEntry entry { 0.3, 4096, measured };
    struct Case {
        int64_t fileSize;
        double secondsLater;
        bool matches;
    };
    // The limit is exclusive on both sides: 0.999 seconds earlier or later still matches, exactly
    // 1.0 does not. The size has no tolerance, so 4095 and 4097 both fail against 4096.
    const std::vector<Case> cases {
        { 4096, 0, true },
        { 4096, 0.999, true },
        { 4096, -0.999, true },
        { 4096, 1.0, false },
        { 4096, -1.0, false },
        { 4097, 0, false },
        { 4095, 0, false },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(
            std::to_string(testCase.fileSize) + " " + std::to_string(testCase.secondsLater));
        Date other { measured.timeIntervalSinceReferenceDate + testCase.secondsLater };
        EXPECT_EQ(entry.matches(testCase.fileSize, other), testCase.matches);
    }
}

TEST(LuminanceStore, SavesCompactSortedJsonWithReferenceDatesAndReadsItBack)
{
    TempDir dir;
    LuminanceStore store(dir.path() + "/luminance.json");
    // The size 5000000000 does not fit in 32 bits. The second date is given in Unix time and must
    // appear in the file as 750000000.125, with the offset taken off again; .125 is exact in
    // binary, so no rounding digits appear.
    const EntryMap entries {
        { "/p/b.jpg", { 0.25, 5000000000, Date::fromUnix(Date::unixOffset + 750000000.125) } },
        { "/p/a.jpg", { 0.5, 10, Date { 1.5 } } },
    };
    store.save(entries);
    EXPECT_EQ(readBytes(store.fileURL()),
        R"({"entries":{"/p/a.jpg":)" + entryA
            + R"(,"/p/b.jpg":{"fileSize":5000000000,"luminance":0.25,"modifiedAt":750000000.125}},"version":1})");
    EXPECT_EQ(store.load(), entries);
}

TEST(LuminanceStore, LoadReadsBothFormsAndAnythingElseAsEmpty)
{
    const EntryMap one { { "/p/a.jpg", { 0.5, 10, Date { 1.5 } } } };
    struct Case {
        const char* name;
        // nullopt leaves the file uncreated, which is a different case from an empty string, where
        // a file of zero bytes exists.
        std::optional<std::string> content;
        EntryMap expected;
    };
    // One bad entry empties the whole result: in the row without modifiedAt, a.jpg is valid and is
    // still dropped. A size of 10.0 counts as the integer 10, while 10.5 is refused. The `s`
    // suffix on the binary row keeps its trailing NUL bytes, which a plain literal would lose.
    const std::vector<Case> cases {
        { "missing file", std::nullopt, {} },
        { "empty file", "", {} },
        { "current form", R"({"version":1,"entries":{"/p/a.jpg":)" + entryA + "}}", one },
        { "any version", R"({"version":7,"entries":{"/p/a.jpg":)" + entryA + "}}", one },
        { "bare map", R"({"/p/a.jpg":)" + entryA + "}", one },
        { "whole-second date and integral size as 10.0",
            R"({"version":1,"entries":{"/p/a.jpg":{"fileSize":10.0,"luminance":1,"modifiedAt":2}}})",
            { { "/p/a.jpg", { 1.0, 10, Date { 2 } } } } },
        { "entry without modifiedAt",
            R"({"version":1,"entries":{"/p/a.jpg":)" + entryA
                + R"(,"/p/b.jpg":{"fileSize":10,"luminance":0.5}}})",
            {} },
        { "null luminance", R"({"/p/a.jpg":{"fileSize":10,"luminance":null,"modifiedAt":1}})", {} },
        { "size as text", R"({"/p/a.jpg":{"fileSize":"10","luminance":0.5,"modifiedAt":1}})", {} },
        { "fractional size", R"({"/p/a.jpg":{"fileSize":10.5,"luminance":0.5,"modifiedAt":1}})",
            {} },
        { "boolean luminance", R"({"/p/a.jpg":{"fileSize":10,"luminance":true,"modifiedAt":1}})",
            {} },
        { "version as text", R"({"version":"1","entries":{"/p/a.jpg":)" + entryA + "}}", {} },
        { "entries without version", R"({"entries":{"/p/a.jpg":)" + entryA + "}}", {} },
        { "top-level array", "[1,2]", {} },
        { "truncated", R"({"version":1,"entries":{"/p/a.jpg":{"fileSize":1)", {} },
        { "invalid UTF-8", "{\"/p/\xff.jpg\":" + entryA + "}", {} },
        { "binary", "\x89PNG\r\n\x1a\n\0\0"s, {} },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new folder for each row, so that a row without content cannot find a file left by
        // another.
        TempDir dir;
        const std::string path = dir.path() + "/luminance.json";
        if (testCase.content)
            writeBytes(path, *testCase.content);
        EXPECT_EQ(LuminanceStore(path).load(), testCase.expected);
    }
}

TEST(LuminanceStore, SaveAfterABareMapWritesTheWrappedForm)
{
    TempDir dir;
    LuminanceStore store(dir.path() + "/luminance.json");
    writeBytes(store.fileURL(), R"({"/p/a.jpg":)" + entryA + "}");
    store.save(store.load());
    EXPECT_EQ(
        readBytes(store.fileURL()), R"({"entries":{"/p/a.jpg":)" + entryA + R"(},"version":1})");
}

TEST(LuminanceStore, SaveCreatesAMissingFolder)
{
    TempDir dir;
    LuminanceStore store(dir.path() + "/deleted/again/luminance.json");
    // The negative date lies before the reference date and has to survive the round trip too.
    const EntryMap entries { { "/p/a.jpg", { 0.1, 1, Date { -5.75 } } } };
    store.save(entries);
    EXPECT_EQ(store.load(), entries);
}

TEST(LuminanceStore, FailedSavesAreSilentAndWriteNothing)
{
    TempDir dir;
    const std::string path = dir.path() + "/luminance.json";
    // Valid but without entries, so any save that got through would change these bytes.
    const std::string old = R"({"entries":{},"version":1})";
    writeBytes(path, old);
    LuminanceStore store(path);

    // JSON has no number for NaN or infinity, and the byte 0xff cannot occur in UTF-8, so none of
    // these three maps can be serialized.
    store.save({ { "/p/a.jpg", { std::nan(""), 1, Date { 0 } } } });
    store.save({ { "/p/a.jpg", { 0.5, 1, Date { INFINITY } } } });
    store.save({ { "/p/\xff.jpg", { 0.5, 1, Date { 0 } } } });
    EXPECT_EQ(readBytes(path), old);
    // Listing the folder also catches a temporary file left beside the target.
    EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "luminance.json" });

    // The folder cannot be made: a regular file stands where it would be.
    writeBytes(dir.path() + "/blocker", "x");
    LuminanceStore blocked(dir.path() + "/blocker/luminance.json");
    blocked.save({ { "/p/a.jpg", { 0.5, 1, Date { 0 } } } });
    EXPECT_EQ(readBytes(dir.path() + "/blocker"), "x");
    EXPECT_TRUE(blocked.load().empty());
}
