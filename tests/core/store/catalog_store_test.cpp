/*
 * Pins down how CatalogStore reads, converts, sets aside, writes and adopts catalog files, down to
 * the exact bytes. The load tests write a file, load it and then look at both the snapshot and
 * what is left in the folder. The save tests compare the written text with a fixed text, a key
 * order or a separate encoding of the same snapshot. Through both runs one rule: a catalog that
 * cannot be read, or a save that fails, must not cost the bytes already on disk.
 */
#include "StoreTestSupport.h"
#include "TempDir.h"

#include "platform/Error.h"
#include "store/CatalogStore.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <limits>
#include <nlohmann/json.hpp>

using namespace norvane;
using namespace std::string_literals;
using norvane::test::folderEntries;
using norvane::test::readBytes;
using norvane::test::TempDir;
using norvane::test::writeBytes;

namespace {

// Fields not named here keep PhotoEdit's defaults, so makeEdit(0, 0) with no status is a neutral
// edit, which a save leaves out of the file.
PhotoEdit makeEdit(double exposure, double highlights, PhotoStatus status = PhotoStatus::undecided)
{
    PhotoEdit edit;
    edit.exposure = exposure;
    edit.highlights = highlights;
    edit.status = status;
    return edit;
}

enum class FileAfter {
    missing, ///< there was none and there is none
    unchanged, ///< the same bytes, nothing beside it
    rewritten, ///< replaced by the current form of the loaded content
    setAside, ///< moved to catalog.json.unreadable-<time> with its bytes unchanged
};

// One file to load, the snapshot it must give and the state of the folder afterwards. A nullopt
// content writes no file, while "" writes an empty one; the two load alike but leave different
// folders.
struct LoadCase {
    const char* name;
    std::optional<std::string> content;
    CatalogSnapshot expected;
    FileAfter after;
};

// Written without spaces or line breaks, whereas a save indents by two. A needless rewrite of this
// file would therefore change its bytes and fail the "unchanged" checks, even if the content
// stayed equal.
const std::string versionTwoFile
    = R"({"version":2,"edits":{"/p/a.jpg":{"exposure":0.5,"status":"picked"}},"hiddenPhotoIDs":["/p/h.jpg"]})";

// Versions 2 and 3 load as they are and leave the file alone. Version 1 and the bare map of edits,
// which has no version at all, load with highlights negated and are written back in the current
// form. One bad value anywhere rejects the whole file: in "unknown status in one edit" the sound
// /p/a.jpg is not returned either, and the file is set aside. An empty file counts as no catalog
// and stays in place.
std::vector<LoadCase> loadCases()
{
    const CatalogSnapshot versionTwo { { { "/p/a.jpg", makeEdit(0.5, 0, PhotoStatus::picked) } },
        { "/p/h.jpg" } };
    return {
        { "missing file", std::nullopt, {}, FileAfter::missing },
        { "empty file", "", {}, FileAfter::unchanged },
        { "version 2", versionTwoFile, versionTwo, FileAfter::unchanged },
        { "version 3, highlights kept",
            R"({"version":3,"edits":{"/p/a.jpg":{"highlights":0.3,"status":"picked"}}})",
            { { { "/p/a.jpg", makeEdit(0, 0.3, PhotoStatus::picked) } }, {} },
            FileAfter::unchanged },
        { "version 1: highlights negated, neutral edit dropped from the file",
            R"({"version":1,"edits":{"/p/a.jpg":{"highlights":0.3,"shadows":0.2},"/p/n.jpg":{}},)"
            R"("hiddenPhotoIDs":["b","a"]})",
            { { { "/p/a.jpg",
                    [] {
                        // The file's highlights of 0.3 become -0.3, while its shadows of 0.2 keep
                        // their sign.
                        PhotoEdit edit = makeEdit(0, -0.3);
                        edit.shadows = 0.2;
                        return edit;
                    }() },
                  { "/p/n.jpg", PhotoEdit {} } },
                { "a", "b" } },
            FileAfter::rewritten },
        { "bare map: highlights negated, no hidden ids",
            R"({"/p/a.jpg":{"highlights":-0.4,"status":"rejected"},"/p/b.jpg":{"exposure":1}})",
            { { { "/p/a.jpg", makeEdit(0, 0.4, PhotoStatus::rejected) },
                  { "/p/b.jpg", makeEdit(1, 0) } },
                {} },
            FileAfter::rewritten },
        { "no hidden id list", R"({"version":2,"edits":{"/p/a.jpg":{"status":"picked"}}})",
            { { { "/p/a.jpg", makeEdit(0, 0, PhotoStatus::picked) } }, {} }, FileAfter::unchanged },
        { "null hidden id list",
            R"({"version":2,"edits":{"/p/a.jpg":{"status":"picked"}},"hiddenPhotoIDs":null})",
            { { { "/p/a.jpg", makeEdit(0, 0, PhotoStatus::picked) } }, {} }, FileAfter::unchanged },
        { "unknown status in one edit",
            R"({"version":2,"edits":{"/p/a.jpg":{"exposure":1},"/p/b.jpg":{"status":"maybe"}}})",
            {}, FileAfter::setAside },
        { "version as text", R"({"version":"2","edits":{"/p/a.jpg":{"exposure":1}}})", {},
            FileAfter::setAside },
        { "edits without version", R"({"edits":{"/p/a.jpg":{"exposure":1}}})", {},
            FileAfter::setAside },
        { "hidden ids without version", R"({"hiddenPhotoIDs":["/p/a.jpg"]})", {},
            FileAfter::setAside },
        { "hidden id that is not a text",
            R"({"version":2,"edits":{},"hiddenPhotoIDs":["/p/a.jpg",3]})", {},
            FileAfter::setAside },
        { "number as text", R"({"version":2,"edits":{"/p/a.jpg":{"exposure":"1"}}})", {},
            FileAfter::setAside },
        { "bare map with a number for an edit", R"({"/p/a.jpg":{"exposure":1},"/p/b.jpg":3})", {},
            FileAfter::setAside },
        { "truncated", versionTwoFile.substr(0, versionTwoFile.size() / 2), {},
            FileAfter::setAside },
        { "invalid UTF-8 in a photo id", "{\"version\":2,\"edits\":{\"/p/\xff.jpg\":{}}}", {},
            FileAfter::setAside },
        { "number too large for a double",
            R"({"version":2,"edits":{"/p/a.jpg":{"exposure":1e400}}})", {}, FileAfter::setAside },
        { "top-level array", "[]", {}, FileAfter::setAside },
        { "deep nesting", std::string(100000, '['), {}, FileAfter::setAside },
        { "not JSON", "catalog\0\x01\x02 notes"s, {}, FileAfter::setAside },
    };
}

// An unordered_set has no fixed order, but the file lists its ids sorted, so the expected ids are
// sorted before they are compared as a list.
std::vector<std::string> sortedIDs(const std::unordered_set<std::string>& ids)
{
    std::vector<std::string> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

} // namespace

// A fresh folder per case means that the entries found after the load are exactly what the load
// left there. Both the names and the bytes are checked, since a right snapshot could still hide a
// lost or altered file.
TEST(CatalogStoreLoad, EachFileFormReadsAndLeavesTheExpectedFile)
{
    for (const LoadCase& testCase : loadCases()) {
        SCOPED_TRACE(testCase.name);
        TempDir dir;
        const std::string path = dir.path() + "/catalog.json";
        if (testCase.content)
            writeBytes(path, *testCase.content);

        CatalogStore store(path);
        EXPECT_EQ(store.loadSnapshot(), testCase.expected);

        const std::vector<std::string> entries = folderEntries(dir.path());
        switch (testCase.after) {
        case FileAfter::missing:
            EXPECT_TRUE(entries.empty());
            break;
        case FileAfter::unchanged:
            EXPECT_EQ(entries, std::vector<std::string> { "catalog.json" });
            EXPECT_EQ(readBytes(path), *testCase.content);
            break;
        case FileAfter::setAside: {
            ASSERT_EQ(entries.size(), 1u);
            // rfind with position 0 tests for a prefix. The rest of the name depends on the time
            // and cannot be fixed here.
            EXPECT_EQ(entries[0].rfind("catalog.json.unreadable-", 0), 0u) << entries[0];
            EXPECT_EQ(readBytes(dir.path() + "/" + entries[0]), *testCase.content);
            break;
        }
        case FileAfter::rewritten: {
            ASSERT_EQ(entries, std::vector<std::string> { "catalog.json" });
            const std::string text = readBytes(path);
            const auto written = nlohmann::json::parse(text);
            // Conversion writes version 2 whatever the old form was.
            EXPECT_EQ(written.at("version"), 2);
            EXPECT_EQ(written.at("hiddenPhotoIDs").get<std::vector<std::string>>(),
                sortedIDs(testCase.expected.hiddenPhotoIDs));
            // The first load returns neutral edits, but the rewritten file drops them. In the
            // version 1 case two edits are expected from the load and only /p/a.jpg from the file.
            std::unordered_map<std::string, PhotoEdit> kept;
            for (const auto& [id, edit] : testCase.expected.edits) {
                if (edit.hasAnyChange())
                    kept.emplace(id, edit);
            }
            std::unordered_map<std::string, PhotoEdit> readBack;
            for (const auto& [id, value] : written.at("edits").items())
                readBack.emplace(id, PhotoEdit::fromJson(value));
            EXPECT_EQ(readBack, kept);
            // The converted file reads back as is and is not converted a second time.
            EXPECT_EQ(
                store.loadSnapshot(), (CatalogSnapshot { kept, testCase.expected.hiddenPhotoIDs }));
            // Converting again would turn highlights of -0.3 back into 0.3, so the bytes must hold
            // still after the second load.
            EXPECT_EQ(readBytes(path), text);
            break;
        }
        }
    }
}

// The load reports an empty catalog, and the application may well save over it next. The old bytes
// survive because they were moved to another name before that save writes to the path.
TEST(CatalogStoreLoad, UnreadableCatalogSurvivesALoadFollowedByASave)
{
    TempDir dir;
    const std::string path = dir.path() + "/catalog.json";
    // The s suffix keeps the text beyond the embedded NUL; a plain literal converted to
    // std::string would end there.
    const std::string precious
        = "{\"version\":2,\"edits\":{\"/p/a.jpg\":{\"status\":\"pic\xff\0 half-written"s;
    writeBytes(path, precious);

    CatalogStore store(path);
    EXPECT_EQ(store.loadSnapshot(), CatalogSnapshot {});
    CatalogSnapshot fresh { { { "/p/b.jpg", makeEdit(0, 0, PhotoStatus::picked) } }, {} };
    store.saveSnapshot(fresh);

    const auto entries = folderEntries(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    // The list is sorted, and "catalog.json" comes before the longer names that start with it, so
    // entries[1] is the file set aside.
    EXPECT_EQ(entries[0], "catalog.json");
    EXPECT_EQ(readBytes(dir.path() + "/" + entries[1]), precious);
    EXPECT_EQ(store.loadSnapshot(), fresh);
}

// A folder at the catalog's path cannot be read as a file, yet it may hold something of value. It
// is renamed with its contents, which frees the path for the next save.
TEST(CatalogStoreLoad, FolderInPlaceOfTheCatalogIsMovedAsideWhole)
{
    TempDir dir;
    const std::string path = dir.path() + "/catalog.json";
    writeBytes(dir.file("catalog.json/inside.txt"), "keep me");

    CatalogStore store(path);
    EXPECT_EQ(store.loadSnapshot(), CatalogSnapshot {});
    store.saveSnapshot({ { { "/p/a.jpg", makeEdit(1, 0) } }, {} });

    const auto entries = folderEntries(dir.path());
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(readBytes(dir.path() + "/" + entries[1] + "/inside.txt"), "keep me");
    EXPECT_EQ(store.loadSnapshot().edits.size(), 1u);
}

TEST(CatalogStoreLoad, UnreadableCatalogThatCannotBeMovedAsideIsNeverReplaced)
{
    // A name this long leaves room for the temporary file of an atomic write (".NAME.tmp-" and
    // ten characters) but not for the ".unreadable-<time>" name, so only the setting aside fails.
    TempDir dir;
    // The name is 230 + 5 = 235 bytes. The temporary name takes 1 + 235 + 5 + 10 = 251, within the
    // usual limit of 255. ".unreadable-" brings it to 247 and leaves 8 bytes for the time, which
    // is too few.
    const std::string path = dir.path() + "/" + std::string(230, 'c') + ".json";
    const std::string precious = "{\"version\":2,\"edits\":";
    writeBytes(path, precious);

    CatalogStore store(path);
    // The failed move does not make the load throw; it still answers with an empty snapshot and
    // leaves the file where it was.
    EXPECT_EQ(store.loadSnapshot(), CatalogSnapshot {});
    EXPECT_EQ(readBytes(path), precious);
    // The file at the path is the only copy of the old content, so the save has to refuse rather
    // than replace it.
    EXPECT_THROW(store.saveSnapshot({ { { "/p/a.jpg", makeEdit(1, 0) } }, {} }), FileError);
    // A later load finds the same file unreadable, and the save after it is refused as well.
    EXPECT_EQ(store.loadSnapshot(), CatalogSnapshot {});
    EXPECT_THROW(store.saveSnapshot({}), FileError);
    EXPECT_EQ(readBytes(path), precious);
    // A single entry shows that the refused saves left no temporary file behind.
    EXPECT_EQ(folderEntries(dir.path()).size(), 1u);
}

// Fixes the layout of a saved file: object keys in sorted order at each level, hidden ids in
// code-point order and neutral edits left out. A stable order means that equal snapshots give
// equal files, whatever the order in the unordered containers.
TEST(CatalogStoreSave, WritesOnlyChangedEditsWithSortedKeysAndIDs)
{
    TempDir dir;
    const std::string path = dir.path() + "/catalog.json";
    PhotoEdit adjusted = makeEdit(0.25, 0);
    adjusted.crop.scale = 1.5;
    CatalogSnapshot snapshot { { { "/n.jpg", PhotoEdit {} },
                                   { "/p.jpg", makeEdit(0, 0, PhotoStatus::picked) },
                                   { "/x.jpg", adjusted } },
        // Code-point order: "z" (7A) < "é" (E9) < "！" (FF01) < "😀" (1F600); UTF-16 order would
        // put the emoji's surrogates before U+FF01.
        { "b", "a", "\U0001F600", "\uFF01", "\u00E9", "z" } };

    CatalogStore store(path);
    store.saveSnapshot(snapshot);
    const std::string text = readBytes(path);

    // Each search starts inside the previous match, so a key found only earlier in the text fails.
    // The quotes keep "a" from matching within a longer id. ASSERT_NE leaves just this lambda on
    // failure, and the test goes on.
    const auto expectInOrder = [&text](std::size_t from, const std::vector<std::string>& keys) {
        for (const std::string& key : keys) {
            std::size_t found = text.find("\"" + key + "\"", from);
            ASSERT_NE(found, std::string::npos) << key << " missing or out of order";
            from = found + key.size();
        }
    };
    // The text must start with these bytes, which also shows that /n.jpg was not written ahead of
    // /p.jpg.
    EXPECT_EQ(text.rfind("{\n  \"edits\": {\n    \"/p.jpg\": {\n      \"contrast\"", 0), 0u)
        << text;
    expectInOrder(0, { "edits", "/p.jpg", "/x.jpg", "hiddenPhotoIDs", "version" });
    // "saturation" is listed twice on purpose: first the one within "hsl", then the edit's own.
    // Likewise "horizontal" to "vertical" belong to "crop", which is why they come before
    // "exposure".
    expectInOrder(text.find("\"/p.jpg\""),
        { "contrast", "crop", "horizontal", "offsetX", "offsetY", "rotation", "scale", "vertical",
            "exposure", "highlights", "hsl", "hue", "luminance", "saturation", "saturation",
            "shadows", "status", "temperature", "tint", "vibrance", "/x.jpg" });
    expectInOrder(text.find("\"hiddenPhotoIDs\""),
        { "a", "b", "z", "\u00E9", "\uFF01", "\U0001F600", "version" });
    EXPECT_EQ(text.find("/n.jpg"), std::string::npos);

    CatalogSnapshot expected = snapshot;
    // The neutral edit is the one thing a save and a load do not bring back.
    expected.edits.erase("/n.jpg");
    EXPECT_EQ(store.loadSnapshot(), expected);
}

// The file is put together from one encoded text per edit; it must stay exactly what encoding the
// whole document gives, which older files and readers rely on, with and without reused texts.
TEST(CatalogStoreSave, FileIsTheWholeDocumentsEncodingByteForByte)
{
    // The reference encoding: it builds one JSON document and dumps it with an indent of two.
    // nlohmann's default object sorts its keys, so the unordered order of the edits does not
    // matter, but the hidden ids form an array and need sorting by hand.
    const auto wholeDocument = [](const CatalogSnapshot& snapshot) {
        nlohmann::json edits = nlohmann::json::object();
        for (const auto& [id, edit] : snapshot.edits) {
            if (edit.hasAnyChange())
                edits[id] = edit.toJson();
        }
        std::vector<std::string> hidden(
            snapshot.hiddenPhotoIDs.begin(), snapshot.hiddenPhotoIDs.end());
        std::sort(hidden.begin(), hidden.end());
        nlohmann::json file = nlohmann::json::object();
        file["edits"] = std::move(edits);
        file["hiddenPhotoIDs"] = std::move(hidden);
        file["version"] = 2;
        return file.dump(2);
    };
    // The numbers are chosen to strain the formatting: a small exponent, 17 significant digits and
    // the whole value 2 held as a double. Any difference in how the store prints them would show
    // up in the byte comparison.
    PhotoEdit full = makeEdit(-1.25e-7, 0.5, PhotoStatus::rejected);
    full.hsl.hue[2] = 0.1;
    full.hsl.luminance[7] = -1;
    full.crop.rotation = 12.345678901234567;
    full.crop.scale = 2;
    const std::vector<std::pair<const char*, CatalogSnapshot>> cases = {
        { "one edit", { { { "/a.jpg", makeEdit(1, 0) } }, {} } },
        { "hidden only", { {}, { "/b.jpg", "/a.jpg" } } },
        { "names to escape and beyond ASCII",
            { { { "/q\"uote\\back\tslash\x01.jpg", full },
                  { "/\u00E9t\u00E9/\U0001F600.jpg", makeEdit(0, 0, PhotoStatus::picked) },
                  { "/neutral.jpg", PhotoEdit {} } },
                { "/h\"idden.jpg", "/\uFF01.jpg" } } },
    };
    for (const auto& [name, snapshot] : cases) {
        SCOPED_TRACE(name);
        TempDir dir;
        CatalogStore store(dir.path() + "/catalog.json");
        store.saveSnapshot(snapshot);
        EXPECT_EQ(readBytes(store.fileURL()), wholeDocument(snapshot));
    }

    // Reused texts: only the changed edit, whose text was forgotten, is encoded again.
    TempDir dir;
    CatalogStore store(dir.path() + "/catalog.json");
    // Belongs to the caller and is passed to both saves below, so the second can reuse texts
    // encoded by the first.
    CatalogStore::EncodedEdits encoded;
    // Index 2 is the case with escaped names. The steps below name its ids, so it has to keep this
    // place in the list.
    CatalogSnapshot snapshot = cases[2].second;
    store.saveSnapshot(snapshot, encoded);
    // Covers three changes at once: /a.jpg is new, /neutral.jpg gains a change and must now
    // appear, and the third id is removed and must not return through a text kept from the first
    // save.
    snapshot.edits["/a.jpg"] = full;
    snapshot.edits["/neutral.jpg"] = makeEdit(0.5, 0);
    snapshot.edits.erase("/\u00E9t\u00E9/\U0001F600.jpg");
    // The caller drops the text of an edit it has changed before it saves again. The new id /a.jpg
    // has no earlier text and needs no such step.
    encoded.erase("/neutral.jpg");
    store.saveSnapshot(snapshot, encoded);
    EXPECT_EQ(readBytes(store.fileURL()), wholeDocument(snapshot));
    // Three edits at first, one added and one erased leave three, and none of them is neutral any
    // more.
    EXPECT_EQ(store.loadSnapshot().edits.size(), 3u);
}

// Both containers are written even when empty, as {} and [] rather than null or a missing key, and
// no line break follows the last brace.
TEST(CatalogStoreSave, EmptySnapshotWritesAnEmptyIDList)
{
    TempDir dir;
    CatalogStore store(dir.path() + "/catalog.json");
    store.saveSnapshot({});
    EXPECT_EQ(readBytes(store.fileURL()),
        "{\n  \"edits\": {},\n  \"hiddenPhotoIDs\": [],\n  \"version\": 2\n}");
}

// A store given an explicit path does not create the folder for it, whereas the default store
// creates its support folder. The save throws, and a load from the same path simply finds no
// catalog.
TEST(CatalogStoreSave, MissingFolderThrowsAndIsNotCreated)
{
    TempDir dir;
    CatalogStore store(dir.path() + "/gone/catalog.json");
    EXPECT_THROW(store.saveSnapshot({ { { "/p/a.jpg", makeEdit(1, 0) } }, {} }), FileError);
    EXPECT_TRUE(folderEntries(dir.path()).empty());
    EXPECT_EQ(store.loadSnapshot(), CatalogSnapshot {});
}

// Encoding must fail before the old file is touched. JSON has no infinity or NaN, and nlohmann
// would write null for them without an error, so the store has to reject such numbers itself. In
// the last case \xc3 opens a two-byte sequence that "(" cannot complete.
TEST(CatalogStoreSave, UnencodableSnapshotThrowsAndLeavesTheOldFileWhole)
{
    struct Case {
        const char* name;
        CatalogSnapshot snapshot;
    };
    const std::vector<Case> cases {
        { "infinite exposure",
            { { { "/p/a.jpg", makeEdit(std::numeric_limits<double>::infinity(), 0) } }, {} } },
        { "NaN highlights on a picked photo",
            { { { "/p/a.jpg", makeEdit(0, std::nan(""), PhotoStatus::picked) } }, {} } },
        { "photo id not UTF-8", { { { "/p/\xff.jpg", makeEdit(1, 0) } }, {} } },
        { "hidden id not UTF-8", { {}, { "/p/\xc3(.jpg" } } },
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        TempDir dir;
        const std::string path = dir.path() + "/catalog.json";
        writeBytes(path, versionTwoFile);
        CatalogStore store(path);
        EXPECT_THROW(store.saveSnapshot(testCase.snapshot), Error);
        // Neither a temporary file nor a set-aside copy may remain.
        EXPECT_EQ(folderEntries(dir.path()), std::vector<std::string> { "catalog.json" });
        EXPECT_EQ(readBytes(path), versionTwoFile);
    }
}

// A save writes the snapshot whole, so a caller that changes the edits alone must start from the
// loaded snapshot. Here the edits are replaced, /p/a.jpg disappears, and /p/h.jpg stays hidden
// because it travelled along in the same object.
TEST(CatalogStoreSave, NewEditsSavedWithTheLoadedSnapshotKeepTheHiddenIDs)
{
    TempDir dir;
    const std::string path = dir.path() + "/catalog.json";
    writeBytes(path, versionTwoFile);
    CatalogStore store(path);

    CatalogSnapshot snapshot = store.loadSnapshot();
    std::unordered_map<std::string, PhotoEdit> edits { { "/p/c.jpg", makeEdit(-1, 0) } };
    snapshot.edits = edits;
    store.saveSnapshot(snapshot);
    EXPECT_EQ(store.loadSnapshot().edits, edits);
    EXPECT_EQ(store.loadSnapshot().hiddenPhotoIDs, std::unordered_set<std::string> { "/p/h.jpg" });
}

// Adoption copies: after it the older file still has its bytes. The return value tells whether a
// copy was made, and it is false both when there is nothing to adopt and when a current catalog
// exists.
TEST(CatalogStoreLegacy, AdoptsAnOlderCatalogOnceAndNeverReplacesOne)
{
    TempDir dir;
    const std::string legacy = dir.file("old/catalog.json");
    const std::string current = dir.file("new/catalog.json");
    EXPECT_FALSE(CatalogStore::adoptLegacyCatalog(legacy, current)); // nothing to adopt
    EXPECT_FALSE(std::filesystem::exists(current));

    writeBytes(legacy, versionTwoFile);
    EXPECT_TRUE(CatalogStore::adoptLegacyCatalog(legacy, current));
    EXPECT_EQ(readBytes(current), versionTwoFile);
    EXPECT_EQ(readBytes(legacy), versionTwoFile);

    // Even a catalog as bare as "{}" counts as existing and blocks adoption.
    writeBytes(current, "{}");
    EXPECT_FALSE(CatalogStore::adoptLegacyCatalog(legacy, current));
    EXPECT_EQ(readBytes(current), "{}");
}
