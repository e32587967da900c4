/*
 * Tests the JSON file behind the preset library, from the exact text that is written to the
 * handling of files that cannot be read. A store is bound to one path; saving encodes a whole
 * library to it, and loading gives the library back or an empty one. Loading can also touch the
 * disk: it rewrites a file whose edits had to be reduced to preset form, and moves an unreadable
 * one aside under another name. The fixture gives each test its own temporary folder, so listing
 * that folder shows which files a call left behind.
 */
#include "platform/Error.h"
#include "platform/Files.h"
#include "presets/PresetStore.h"
#include "store/AppIdentity.h"

#include "TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <clocale>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace norvane {
namespace {

    // For literals known to be valid: the parse result is dereferenced unchecked.
    Uuid uuidFrom(const char* text) { return *Uuid::parse(text); }

    // Sets a mixture of sliders and mixer bands, with both signs, so that a lost or swapped field
    // breaks equality after a round trip. The contrast of -0.25 is also the text that the locale
    // test looks for.
    PhotoEdit lookEdit(double exposure)
    {
        PhotoEdit edit;
        edit.exposure = exposure;
        edit.contrast = -0.25;
        edit.temperature = 0.125;
        edit.tint = 0.1;
        edit.hsl = HSLMixer({ 0.5, 0, 0, 0, 0, 0, 0, -0.75 }, { 0, 0.2 }, { 0, 0, 0.3 });
        return edit;
    }

    PresetLibrary sampleLibrary()
    {
        // Ids and names deliberately out of sorted order: the file must keep display order.
        PresetFolder portraits(uuidFrom("f0000000-0000-4000-8000-000000000001"), "人像",
            { PhotoPreset(uuidFrom("c0000000-0000-4000-8000-000000000003"), "Warm", lookEdit(0.5),
                  Date { 700000000 }),
                PhotoPreset(uuidFrom("a0000000-0000-4000-8000-000000000001"), "Cool", lookEdit(-1),
                    Date { 700000001 }) });
        // A folder without presets has to survive the round trip too.
        PresetFolder empty(uuidFrom("10000000-0000-4000-8000-000000000002"), "Empty", {});
        // The negative date lies before the reference date, the start of 2001 in UTC.
        PresetFolder street(uuidFrom("b0000000-0000-4000-8000-000000000003"), "Street",
            { PhotoPreset(uuidFrom("00000000-0000-4000-8000-00000000000a"), "Zed", lookEdit(1.5),
                Date { -100 }) });
        return PresetLibrary({ portraits, empty, street });
    }

    std::vector<std::string> entryNames(const std::string& folder)
    {
        std::vector<std::string> names;
        files::walkDirectory(folder, [&](const files::DirectoryEntry& entry) {
            names.push_back(entry.name);
            return false;
        });
        // A directory walk promises no order, so the names are sorted to make comparisons stable.
        std::sort(names.begin(), names.end());
        return names;
    }

    class PresetStoreTest : public ::testing::Test {
    protected:
        // Members are initialised in the order they are declared: path needs dir, and store needs
        // path. Destruction runs the other way, so the folder outlives the store.
        test::TempDir dir;
        std::string path = dir.path() + "/presets.json";
        PresetStore store { path };
    };

    TEST_F(PresetStoreTest, MissingFileGivesEmptyLibraryAndWritesNothing)
    {
        // Merely constructing the store and loading from it must leave the folder empty, as the
        // listing below confirms.
        EXPECT_EQ(store.fileURL(), path);
        EXPECT_TRUE(store.load().folders.empty());
        EXPECT_TRUE(entryNames(dir.path()).empty());
    }

    TEST_F(PresetStoreTest, RoundTripKeepsOrderIdsNamesAndValues)
    {
        PresetLibrary library = sampleLibrary();
        store.save(library);
        EXPECT_EQ(store.load(), library);

        std::string text = files::readFile(path);
        // Pretty-printed, keys sorted, ids upper case, dates without fraction.
        EXPECT_EQ(text.rfind("{\n  \"folders\": [\n    {\n      \"id\": ", 0), 0u) << text;
        EXPECT_NE(text.find("\"C0000000-0000-4000-8000-000000000003\""), std::string::npos);
        EXPECT_NE(text.find("\"00000000-0000-4000-8000-00000000000A\""), std::string::npos);
        // Date { -100 } is 100 seconds before 2001-01-01T00:00:00Z, that is 1 minute and 40
        // seconds before midnight.
        EXPECT_NE(text.find("\"createdAt\": \"2000-12-31T23:58:20Z\""), std::string::npos);
        std::size_t createdAt = text.find("\"createdAt\"");
        std::size_t edit = text.find("\"edit\"");
        // Starts from the edit, because the id of the enclosing folder comes earlier in the text
        // and would be found first.
        std::size_t presetId = text.find("\"id\"", edit);
        std::size_t presetName = text.find("\"name\"", presetId);
        EXPECT_LT(createdAt, edit);
        EXPECT_LT(edit, presetId);
        EXPECT_LT(presetId, presetName);

        // A clean file is not rewritten by a load.
        store.load();
        EXPECT_EQ(files::readFile(path), text);
    }

    // 1000.75 seconds after the start of 2001 is 00:16:40.75. The fraction is cut off, so the
    // loaded date is 1000 and differs from the one saved.
    TEST_F(PresetStoreTest, CreationDateLosesItsFraction)
    {
        PresetLibrary library({ PresetFolder(Uuid::random(), "F",
            { PhotoPreset(Uuid::random(), "P", PhotoEdit {}, Date { 1000.75 }) }) });
        store.save(library);
        EXPECT_NE(files::readFile(path).find("\"2001-01-01T00:16:40Z\""), std::string::npos);
        PresetLibrary loaded = store.load();
        ASSERT_EQ(loaded.folders.size(), 1u);
        ASSERT_EQ(loaded.folders[0].presets.size(), 1u);
        EXPECT_EQ(loaded.folders[0].presets[0].createdAt, Date { 1000 });
    }

    // Crop and status belong to a single photo. After a load, both the library in memory and the
    // file on disk must hold neutral values for them, with the look itself unchanged.
    TEST_F(PresetStoreTest, CropAndStatusAreSanitizedAndTheFileRewritten)
    {
        PhotoEdit edit = lookEdit(0.5);
        edit.crop.rotation = 5;
        edit.crop.scale = 1.4;
        edit.status = PhotoStatus::picked;
        PresetLibrary stored({ PresetFolder(uuidFrom("f0000000-0000-4000-8000-000000000001"), "F",
            { PhotoPreset(uuidFrom("c0000000-0000-4000-8000-000000000003"), "Warm", edit,
                Date { 700000000 }) }) });
        store.save(stored);

        PresetLibrary loaded = store.load();
        PresetLibrary expected = stored;
        // The rest of the library is expected back as it was, so a difference in ids, names or
        // dates fails the comparison too.
        expected.folders[0].presets[0].edit = edit.presetSnapshot();
        EXPECT_EQ(loaded, expected);
        EXPECT_EQ(loaded.folders[0].presets[0].edit.exposure, 0.5);
        EXPECT_EQ(loaded.folders[0].presets[0].edit.hsl, edit.hsl);

        nlohmann::json onDisk = nlohmann::json::parse(files::readFile(path));
        const nlohmann::json& diskEdit = onDisk["folders"][0]["presets"][0]["edit"];
        // Neutral means a rotation of 0 and a scale of 1.
        EXPECT_EQ(diskEdit["crop"]["rotation"], 0);
        EXPECT_EQ(diskEdit["crop"]["scale"], 1);
        EXPECT_EQ(diskEdit["status"], "undecided");
        // Parsing the file and dumping it again with an indent of 2 must give the same bytes,
        // which ties the rewritten file to the normal output format.
        EXPECT_EQ(files::readFile(path), onDisk.dump(2));
    }

    TEST_F(PresetStoreTest, HandWrittenCleanFileStaysByteIdentical)
    {
        // Lower-case ids, odd spacing and the older "hue" key all read, and nothing is rewritten.
        const std::string text
            = R"({"folders":[{"presets":[{"name":"P","id":"c0000000-0000-4000-8000-00000000000b",
 "createdAt":"2024-05-01T10:00:00Z","edit":{"exposure":1,"hue":0.25,"status":"undecided",
 "crop":{"rotation":0}}}],"name":"F","id":"f0000000-0000-4000-8000-00000000000c"}]}   )";
        files::writeFileAtomically(path, text);
        PresetLibrary loaded = store.load();
        ASSERT_EQ(loaded.folders.size(), 1u);
        ASSERT_EQ(loaded.folders[0].presets.size(), 1u);
        // Upper-case and lower-case spellings parse to the same id.
        EXPECT_EQ(loaded.folders[0].id, uuidFrom("F0000000-0000-4000-8000-00000000000C"));
        EXPECT_EQ(loaded.folders[0].presets[0].edit.tint, 0.25);
        EXPECT_EQ(files::readFile(path), text);
        // Neither a set-aside copy nor a temporary file may remain beside the original.
        EXPECT_EQ(entryNames(dir.path()), std::vector<std::string> { "presets.json" });
    }

    // Damage anywhere gives up the whole library instead of loading the readable part, and the
    // original bytes are kept under another name. The cases are valid JSON with one wrong value,
    // followed by texts that are damaged as a whole.
    TEST_F(PresetStoreTest, AnyFaultEmptiesTheLibraryAndSetsTheFileAside)
    {
        const nlohmann::json valid = sampleLibrary().toJson();
        using Mutation = std::function<void(nlohmann::json&)>;
        // The explicit reference return type matters: without it the lambda would return a copy,
        // and the mutations would change that copy instead of the document.
        const auto preset
            = [](nlohmann::json& j) -> nlohmann::json& { return j["folders"][0]["presets"][0]; };
        const std::vector<std::pair<const char*, Mutation>> mutations {
            { "top level is an array", [](nlohmann::json& j) { j = nlohmann::json::array(); } },
            { "no folders key", [](nlohmann::json& j) { j.erase("folders"); } },
            { "folders null", [](nlohmann::json& j) { j["folders"] = nullptr; } },
            { "folders an object",
                [](nlohmann::json& j) { j["folders"] = nlohmann::json::object(); } },
            { "folder not an object", [](nlohmann::json& j) { j["folders"][1] = 3; } },
            { "folder without id", [](nlohmann::json& j) { j["folders"][1].erase("id"); } },
            { "folder id not a UUID",
                [](nlohmann::json& j) {
                    // The last group has 11 digits where a UUID needs 12.
                    j["folders"][1]["id"] = "F0000000-0000-4000-8000-00000000000";
                } },
            { "folder name a number", [](nlohmann::json& j) { j["folders"][2]["name"] = 7; } },
            { "folder without presets",
                [](nlohmann::json& j) { j["folders"][1].erase("presets"); } },
            { "preset without createdAt",
                [&](nlohmann::json& j) { preset(j).erase("createdAt"); } },
            { "date with fraction",
                [&](nlohmann::json& j) { preset(j)["createdAt"] = "2023-03-01T10:00:00.5Z"; } },
            { "date with offset",
                [&](nlohmann::json& j) { preset(j)["createdAt"] = "2023-03-01T10:00:00+02:00"; } },
            { "date as a number", [&](nlohmann::json& j) { preset(j)["createdAt"] = 700000000; } },
            { "preset id not a UUID", [&](nlohmann::json& j) { preset(j)["id"] = "not-a-uuid"; } },
            { "preset without name", [&](nlohmann::json& j) { preset(j).erase("name"); } },
            { "preset without edit", [&](nlohmann::json& j) { preset(j).erase("edit"); } },
            { "edit null", [&](nlohmann::json& j) { preset(j)["edit"] = nullptr; } },
            { "edit a string", [&](nlohmann::json& j) { preset(j)["edit"] = "edit"; } },
            { "edit with a status of no kind",
                [&](nlohmann::json& j) { preset(j)["edit"]["status"] = "maybe"; } },
            { "edit with a text exposure",
                [&](nlohmann::json& j) { preset(j)["edit"]["exposure"] = "1"; } },
        };
        std::vector<std::pair<std::string, std::string>> cases;
        for (const auto& [name, mutate] : mutations) {
            // A fresh copy for each mutation, so faults do not add up from case to case.
            nlohmann::json broken = valid;
            mutate(broken);
            cases.emplace_back(name, broken.dump(2));
        }
        std::string validText = valid.dump(2);
        cases.emplace_back("empty file", "");
        cases.emplace_back("not JSON", "presets, please");
        // Cutting the text in half leaves brackets open.
        cases.emplace_back("truncated", validText.substr(0, validText.size() / 2));
        cases.emplace_back("trailing garbage", validText + "}");
        // The folder list is valid and empty here, so the empty result proves little by itself. It
        // is the renamed file checked below that shows the load failed: 1e400 exceeds the range of
        // a double, which ends near 1.8e308.
        cases.emplace_back("number beyond a double", R"({"folders": [], "x": 1e400})");
        std::string invalidUtf8 = validText;
        // Replaces six bytes with six, two of which, 0xff and 0xfe, cannot occur in UTF-8.
        invalidUtf8.replace(invalidUtf8.find("Street"), 6, "Str\xff\xfet");
        cases.emplace_back("invalid UTF-8", invalidUtf8);

        // The unchanged template itself loads: every case differs from it in one fault only.
        files::writeFileAtomically(path, validText);
        ASSERT_EQ(store.load(), sampleLibrary());

        for (const auto& [name, bytes] : cases) {
            SCOPED_TRACE(name);
            // Each case has its own folder, so exactly one entry is expected in it after the load.
            test::TempDir caseDir;
            PresetStore caseStore(caseDir.path() + "/presets.json");
            files::writeFileAtomically(caseStore.fileURL(), bytes);

            EXPECT_TRUE(caseStore.load().folders.empty());
            std::vector<std::string> names = entryNames(caseDir.path());
            // One entry, and not the original name, means that the file was renamed rather than
            // copied.
            ASSERT_EQ(names.size(), 1u);
            // Compares the start of the name alone, because the part after the hyphen is not fixed
            // by this test.
            EXPECT_EQ(names[0].rfind("presets.json.unreadable-", 0), 0u) << names[0];
            const std::string asidePath = caseDir.path() + "/" + names[0];
            EXPECT_EQ(files::readFile(asidePath), bytes);

            // The application then saves what it holds; the set-aside copy survives.
            caseStore.save(sampleLibrary());
            // Saving must work again under the original name at once, since the unreadable file no
            // longer occupies it.
            EXPECT_EQ(caseStore.load(), sampleLibrary());
            EXPECT_EQ(files::readFile(asidePath), bytes);
        }
    }

    TEST_F(PresetStoreTest, DateWithoutATextFailsTheSaveInsteadOfWritingAnUnreadableFile)
    {
        store.save(sampleLibrary());
        const std::string before = files::readFile(path);
        PresetLibrary library = sampleLibrary();
        library.folders[0].presets[0].createdAt = Date { 300e9 }; // year 11507: no 4-digit year
        // The text has to be complete before the existing file is touched. If encoding failed
        // halfway through writing, the earlier presets would be lost with it.
        EXPECT_THROW(store.save(library), EncodeError);
        EXPECT_EQ(files::readFile(path), before);
        EXPECT_EQ(store.load(), sampleLibrary());
    }

    TEST_F(PresetStoreTest, PipeUnderTheNameIsSetAsideWithoutBlocking)
    {
        // Opening a pipe for reading waits until something opens it for writing. Nothing does so
        // here, so a store that simply opened the path would hang the test run.
        ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
        EXPECT_TRUE(store.load().folders.empty()); // blocked in open(2) before
        std::vector<std::string> names = entryNames(dir.path());
        ASSERT_EQ(names.size(), 1u);
        EXPECT_EQ(names[0].rfind("presets.json.unreadable-", 0), 0u) << names[0];
        store.save(sampleLibrary());
        EXPECT_EQ(store.load(), sampleLibrary());
    }

    TEST_F(PresetStoreTest, EmptyLibraryWritesAnEmptyFolderList)
    {
        store.save(PresetLibrary {});
        // No newline follows the closing brace, and the key is written even when there is nothing
        // to list.
        EXPECT_EQ(files::readFile(path), "{\n  \"folders\": []\n}");
        EXPECT_TRUE(store.load().folders.empty());
        EXPECT_EQ(entryNames(dir.path()), std::vector<std::string> { "presets.json" });
    }

    TEST_F(PresetStoreTest, SaveIntoMissingFolderThrows)
    {
        PresetStore missing(dir.path() + "/gone/presets.json");
        // The store does not create the parent folder of a path it was given; the listing below
        // shows that nothing appeared.
        EXPECT_THROW(missing.save(sampleLibrary()), FileError);
        EXPECT_TRUE(entryNames(dir.path()).empty());
        // For loading, a missing folder counts the same as a missing file and is no error.
        EXPECT_TRUE(missing.load().folders.empty());
    }

    // Takes away write permission on the folder, so no entry can be created or renamed in it, and
    // expects the failed save to leave the old content in place.
    TEST_F(PresetStoreTest, FailedSaveLeavesThePreviousFile)
    {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes into read-only folders";
        store.save(sampleLibrary());
        const std::string before = files::readFile(path);
        ASSERT_EQ(::chmod(dir.path().c_str(), 0555), 0);
        // Expects rather than asserts, so the next line still runs on failure and gives the folder
        // its permissions back for removal.
        EXPECT_THROW(store.save(PresetLibrary {}), FileError);
        ::chmod(dir.path().c_str(), 0755);
        EXPECT_EQ(files::readFile(path), before);
    }

    TEST_F(PresetStoreTest, NameThatIsNotUtf8FailsToEncode)
    {
        store.save(sampleLibrary());
        const std::string before = files::readFile(path);
        // The byte 0xff is not valid UTF-8, which JSON text requires.
        PresetLibrary library({ PresetFolder(Uuid::random(), "bad \xff name", {}) });
        EXPECT_THROW(store.save(library), EncodeError);
        EXPECT_EQ(files::readFile(path), before);
    }

    TEST_F(PresetStoreTest, NumbersDoNotFollowTheLocale)
    {
        // The locale applies to the whole process and is not present on every machine; a null
        // result means that it could not be set.
        if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
            GTEST_SKIP() << "de_DE.UTF-8 is not installed";
        PresetLibrary library = sampleLibrary();
        store.save(library);
        PresetLibrary loaded = store.load();
        std::string text = files::readFile(path);
        // Both saving and loading are done by now. Switching back before the checks keeps the
        // comma locale from reaching later tests.
        std::setlocale(LC_ALL, "C");
        EXPECT_EQ(loaded, library);
        // Looks for the contrast of the sample edits, with a point and not with the comma that
        // German number formatting would give.
        EXPECT_NE(text.find("-0.25"), std::string::npos);
        EXPECT_EQ(text.find("-0,25"), std::string::npos);
    }

    // Without a path, the store places its file in the support folder, and that folder must exist
    // on disk afterwards.
    TEST(PresetStoreDefaultLocation, UsesTheSupportFolder)
    {
        PresetStore store;
        auto folder = AppIdentity::supportDirectory();
        ASSERT_TRUE(folder);
        EXPECT_EQ(store.fileURL(), *folder + "/presets.json");
        EXPECT_TRUE(files::isDirectory(*folder));
    }

} // namespace
} // namespace norvane
