/*
 * Checks what happens when the model opens a folder: the scan, the photo list, the recent folders,
 * and the pixel counts and luminance that go with the photos. loadFolder() changes the folder and
 * the scanning flag at once, while the list arrives only after the scan has run in the background
 * and its result has come back through the main queue. Tests stop between these points to start
 * another load or move the clock. Stored state such as the catalog, the defaults and the luminance
 * file is written before makeModel(), so that the new model finds it.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"
#include "scan/PhotoScanner.h"
#include "store/LuminanceStore.h"

#include <nlohmann/json.hpp>

namespace norvane::test {
namespace {

    namespace keys = settingskeys;
    using namespace std::chrono_literals;

    // Turns JSON text into the byte form in which the defaults keep it.
    UserDefaults::Bytes bytes(const std::string& text)
    {
        return UserDefaults::Bytes(text.begin(), text.end());
    }

    class FoldersTest : public ModelTest {
    protected:
        // Parses the stored recent folders, so tests can compare what was saved with what the
        // model holds. Returns JSON null when nothing has been stored, which is why a caller
        // checks is_array() before indexing. Malformed text makes parse() throw and fails the
        // test.
        nlohmann::json storedRecents()
        {
            std::optional<UserDefaults::Bytes> data = defaults->bytes(keys::recentFolders);
            if (!data)
                return nullptr;
            return nlohmann::json::parse(std::string(data->begin(), data->end()));
        }
    };

    TEST_F(FoldersTest, loadingListsTheScanAndSelectsTheFirstPhoto)
    {
        // The text file and the dot file must be left out, and the picture in the subfolder must
        // be found. The names are given out of order to show that the list is sorted.
        const std::string folder
            = makeFolder("Trip", { "b.jpg", "a.jpg", "notes.txt", ".hidden.jpg", "sub/c.png" });
        AppModel& m = makeModel();
        m.loadFolder(folder);
        // The scan is still queued here, yet the folder, its name and the scanning flag are
        // already set.
        EXPECT_TRUE(m.isScanningFolder());
        EXPECT_FALSE(m.isLightboxOpen());
        EXPECT_EQ(m.folderURL(), folder);
        EXPECT_EQ(m.folderName(), "Trip");
        runtime->settle();
        EXPECT_FALSE(m.isScanningFolder());
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "a.jpg", "b.jpg", "c.png" }));
        EXPECT_EQ(currentName(), "a.jpg");
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "a.jpg" }));
        EXPECT_EQ(runtime->lanesRun().front(), ModelRuntime::Lane::dedicatedThread);

        ASSERT_EQ(m.recentFolders().size(), 1u);
        // The clock has not moved since the load, so the entry's time can be compared exactly.
        EXPECT_EQ(m.recentFolders()[0], (RecentFolder { folder, "Trip", 3, runtime->now() }));
        EXPECT_EQ(defaults->string(keys::lastFolder), folder);
        const nlohmann::json stored = storedRecents();
        ASSERT_TRUE(stored.is_array());
        EXPECT_EQ(stored[0]["lastOpenedAt"], ManualRuntime::startSeconds)
            << "seconds since 2001-01-01";
        EXPECT_EQ(stored[0]["photoCount"], 3);
        EXPECT_FALSE(m.alert());
    }

    // A bad path is refused before anything is changed, so the folder that is loading keeps its
    // place and its scan result is still accepted.
    TEST_F(FoldersTest, aPathThatIsNoFolderOnlyAlertsAndTheRunningScanStillLands)
    {
        const std::string folder = makeFolder("A", { "1.jpg" });
        const std::string file = home.path() + "/A/1.jpg";
        AppModel& m = makeModel();
        m.loadFolder(folder);
        for (const std::string& bad : { file, home.path() + "/nothing", std::string() }) {
            // Cleared in each round, so the alert seen below belongs to this path and not to the
            // previous one.
            m.setAlert(std::nullopt);
            m.loadFolder(bad);
            ASSERT_TRUE(m.alert()) << bad;
            EXPECT_EQ(m.alert()->title, L10n::t("打不开文件夹"));
            EXPECT_EQ(m.alert()->message, L10n::t("这个路径不是一个文件夹。"));
            EXPECT_EQ(m.folderURL(), folder);
            EXPECT_TRUE(m.isScanningFolder());
        }
        runtime->settle();
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "1.jpg" }));
    }

    // Loading again replaces the earlier load even when the folder is the same. Comparing paths
    // would not be enough to tell the two results apart.
    TEST_F(FoldersTest, onlyTheLatestLoadApplies)
    {
        const std::string a = makeFolder("A", { "a.jpg" });
        const std::string b = makeFolder("B", { "b.jpg" });
        int scans = 0;
        // Wraps the real scanner and counts its runs, so the first result can be made different
        // from the second.
        services.scan = [&scans](const std::string& folder, bool recursive, std::stop_token) {
            ++scans;
            std::vector<PhotoItem> items = PhotoScanner::scan(folder, recursive);
            // The first scan of A sees a file the second does not: its result must not land.
            if (scans == 1)
                items.push_back(PhotoItem(folder + "/stale.jpg", 1, Date {}, 0));
            return items;
        };
        AppModel& m = makeModel();
        m.loadFolder(a);
        m.loadFolder(a);
        runtime->settle();
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "a.jpg" }));
        // Both scans ran. The first one's result was dropped on arrival, which is why stale.jpg is
        // not listed.
        EXPECT_EQ(scans, 2);

        m.loadFolder(a);
        m.loadFolder(b);
        runtime->settle();
        EXPECT_EQ(m.folderURL(), b);
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "b.jpg" }));
        EXPECT_EQ(m.recentFolders().size(), 2u) << "the dropped scan records nothing";
    }

    // Photos from elsewhere can be attached to a folder. They join the scanned ones unless they
    // are hidden, already listed, missing or not a photo.
    TEST_F(FoldersTest, hiddenPhotosStayOutAndExtraPhotosJoinOnce)
    {
        const std::string folder = makeFolder("F", { "a.jpg", "b.jpg", "c.jpg" });
        const std::string other = makeFolder("O", { "e1.jpg", "e2.jpg", "hidden.jpg", "doc.txt" });
        writeText(catalogPath(),
            nlohmann::json { { "version", 2 }, { "edits", nlohmann::json::object() },
                { "hiddenPhotoIDs", { folder + "/b.jpg", other + "/hidden.jpg" } } }
                .dump());
        // Of the seven paths only e1.jpg and e2.jpg join. c.jpg is already in the scan,
        // "/./e1.jpg" is e1.jpg written another way, missing.jpg does not exist, hidden.jpg is
        // hidden by the catalog and doc.txt is no photo.
        const std::string extras = nlohmann::json {
            { folder,
                { other + "/e1.jpg", folder + "/c.jpg", other + "/./e1.jpg", other + "/missing.jpg",
                    other + "/hidden.jpg", other + "/doc.txt", other + "/e2.jpg" } }
        }.dump();
        defaults->set(keys::extraPhotos, bytes(extras));

        AppModel& m = makeModel();
        open(folder);
        EXPECT_EQ(
            photoNames(), (std::vector<std::string> { "a.jpg", "c.jpg", "e1.jpg", "e2.jpg" }));
        // Two visible photos from the scan and two extras. The recorded count is that of the final
        // list.
        EXPECT_EQ(m.recentFolders().front().photoCount, 4);
        // Paths whose files are gone stay remembered.
        std::optional<UserDefaults::Bytes> stored = defaults->bytes(keys::extraPhotos);
        ASSERT_TRUE(stored);
        // Compared byte for byte: loading must not rewrite the entry, so a path that was skipped
        // this time can join again later.
        EXPECT_EQ(std::string(stored->begin(), stored->end()), extras);
    }

    // A scan without photos is a valid result: it raises an alert, but the folder still enters the
    // recent list with a count of 0.
    TEST_F(FoldersTest, anEmptyFolderIsStillRecorded)
    {
        const std::string empty = makeFolder("Empty", { "readme.txt" });
        AppModel& m = makeModel();
        open(empty);
        EXPECT_TRUE(m.photos().empty());
        EXPECT_FALSE(m.isScanningFolder());
        EXPECT_FALSE(m.isLightboxOpen());
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("没有找到照片"));
        EXPECT_EQ(m.recentFolders().front().path, empty);
        EXPECT_EQ(m.recentFolders().front().photoCount, 0);
        EXPECT_FALSE(m.selectedPhotoID());
    }

    // The list is capped at 30 and ordered by last use. Opening a folder again moves its entry
    // instead of adding one.
    TEST_F(FoldersTest, theLightboxKeepsThirtyFoldersNewestFirst)
    {
        AppModel& m = makeModel();
        std::vector<std::string> folders;
        // 31 folders are one more than the list holds, so f0 drops out and f1 becomes the oldest.
        for (int i = 0; i < 31; ++i) {
            folders.push_back(makeFolder("f" + std::to_string(i), {}));
            open(folders.back());
            // Gives every folder its own opening time.
            runtime->advance(1s);
        }
        ASSERT_EQ(m.recentFolders().size(), 30u);
        EXPECT_EQ(m.recentFolders().front().path, folders[30]);
        EXPECT_EQ(m.recentFolders().back().path, folders[1]);

        // The new file changes the count from 0 to 1, which shows that the entry is refreshed as
        // well as moved.
        writeText(folders[5] + "/new.jpg", "x");
        open(folders[5]);
        ASSERT_EQ(m.recentFolders().size(), 30u);
        EXPECT_EQ(m.recentFolders().front().path, folders[5]);
        EXPECT_EQ(m.recentFolders().front().photoCount, 1);
        EXPECT_EQ(m.recentFolders().front().lastOpenedAt, runtime->now());
        EXPECT_EQ(std::count_if(m.recentFolders().begin(), m.recentFolders().end(),
                      [&](const RecentFolder& entry) { return entry.path == folders[5]; }),
            1);
        EXPECT_EQ(storedRecents().size(), 30u);
    }

    // Counts that the scan did not supply are read a second after loading and delivered in
    // batches, so listeners are not told about every single photo.
    TEST_F(FoldersTest, pixelCountsArriveInBatchesAfterASecond)
    {
        const std::string folder = makeFolder("Many", {});
        services.scan = [](const std::string& root, bool, std::stop_token) {
            std::vector<PhotoItem> items;
            // The first photo comes with a count of 7 and the other 120 have none. Starting at
            // 1000 gives all names the same length, so their order by name matches their number.
            for (int i = 0; i < 121; ++i)
                items.push_back(PhotoItem(
                    root + "/" + std::to_string(1000 + i) + ".jpg", 1, Date {}, i == 0 ? 7 : 0));
            return items;
        };
        std::vector<std::string> asked;
        services.pixelCount = [&asked](const std::string& path) -> std::optional<int64_t> {
            asked.push_back(path);
            // One photo whose size cannot be read. It is asked about but must not get an entry.
            if (path.ends_with("1005.jpg"))
                return std::nullopt;
            return 100;
        };
        AppModel& m = makeModel();
        std::vector<std::size_t> sizes;
        // Records the map's size at each announcement, which makes the batches visible.
        QObject::connect(
            &m, &AppModel::pixelCountsChanged, [&] { sizes.push_back(m.pixelCounts().size()); });
        open(folder);
        EXPECT_EQ(m.pixelCounts().size(), 1u) << "the scan's own count";
        // One millisecond short of the delay, so no job may be queued yet.
        runtime->advance(999ms);
        EXPECT_EQ(runtime->pendingBackground(), 0u);
        runtime->advance(1ms);
        runtime->runBackground();
        EXPECT_EQ(runtime->lanesRun().back(), ModelRuntime::Lane::pool);
        EXPECT_EQ(asked.size(), 120u) << "a photo whose count is known is not read again";
        EXPECT_EQ(runtime->pendingMain(), 3u);
        runtime->runMain();
        // Batches are filled by counts found, not by photos read. 119 of the 120 reads succeed,
        // giving batches of 50, 50 and 19 on top of the one known count: 1, 51, 101, 120. Batches
        // of 50 reads would have shown 50 after the first, because 1005.jpg falls into it.
        EXPECT_EQ(sizes, (std::vector<std::size_t> { 1, 51, 101, 120 }));
        EXPECT_FALSE(m.pixelCounts().contains(folder + "/1005.jpg"));
    }

    // Batches already waiting in the main queue belong to the load that started them. After a
    // reload they must not fill the new map, even though the folder and paths are the same.
    TEST_F(FoldersTest, aReloadDropsTheBatchesInFlight)
    {
        const std::string folder = makeFolder("Many", {});
        services.scan = [](const std::string& root, bool, std::stop_token) {
            std::vector<PhotoItem> items;
            for (int i = 0; i < 60; ++i)
                items.push_back(PhotoItem(root + "/" + std::to_string(i) + ".jpg", 1, Date {}, 0));
            return items;
        };
        services.pixelCount = [](const std::string&) -> std::optional<int64_t> { return 100; };
        AppModel& m = makeModel();
        open(folder);
        runtime->advance(1s);
        runtime->runBackground();
        // 60 counts make one full batch of 50 and one of 10.
        ASSERT_EQ(runtime->pendingMain(), 2u);
        m.loadFolder(folder);
        runtime->runMain();
        EXPECT_TRUE(m.pixelCounts().empty());

        // A reload before the second is up cancels the wait altogether.
        runtime->settle();
        m.loadFolder(folder);
        runtime->settle();
        runtime->advance(1s);
        runtime->runBackground();
        runtime->runMain();
        // The last load's own delay has run its course, and all 60 counts arrive.
        EXPECT_EQ(m.pixelCounts().size(), 60u);
    }

    // A cached value is used only while the file's size and modification time still match the
    // entry.
    TEST_F(FoldersTest, cachedLuminanceIsRestoredOnlyForUnchangedFiles)
    {
        const std::string folder = makeFolder("L", { "same.jpg", "changed.jpg", "resized.jpg" });
        // Builds an entry from the file's real size and time, each shifted by the given amount.
        // The file must exist, since the result of stat() is used without a check.
        auto entryFor = [&](const std::string& name, double luminance, double shiftSeconds,
                            int64_t sizeShift) {
            std::optional<files::FileStat> stat = files::stat(folder + "/" + name);
            Date date = Date::fromUnixNanoseconds(stat->modifiedNs);
            date.timeIntervalSinceReferenceDate += shiftSeconds;
            return LuminanceEntry { luminance, stat->size + sizeShift, date };
        };
        // Half a second of difference in time is tolerated, 5 seconds are not, and a single byte
        // of difference in size is enough to reject an entry whose time matches exactly.
        LuminanceStore(home.file("data/luminance.json"))
            .save({ { folder + "/same.jpg", entryFor("same.jpg", 0.2, 0.5, 0) },
                { folder + "/changed.jpg", entryFor("changed.jpg", 0.3, 5, 0) },
                { folder + "/resized.jpg", entryFor("resized.jpg", 0.4, 0, 1) } });
        AppModel& m = makeModel();
        open(folder);
        EXPECT_EQ(m.luminance(),
            (std::unordered_map<std::string, double> { { folder + "/same.jpg", 0.2 } }));
    }

    // Separates what belongs to the folder from what does not. The filter, list, selection and
    // undo history are reset, while edits and the darkroom mode stay.
    TEST_F(FoldersTest, aLoadStartsAfreshButKeepsEditsAndModes)
    {
        const std::string folder = makeFolder("K", { "a.jpg", "b.jpg" });
        AppModel& m = makeModel();
        open(folder);
        m.toggleDarkroom();
        m.setFilter(PhotoFilter::picked);
        m.setAdjustmentValue(0.5, idOf("b.jpg"), EditField::exposure);
        // Not settled yet, so the checks that follow see the reset itself and not the result of
        // the new scan.
        m.loadFolder(folder);
        EXPECT_EQ(m.filter(), PhotoFilter::all);
        EXPECT_TRUE(m.photos().empty());
        EXPECT_FALSE(m.selectedPhotoID());
        EXPECT_TRUE(m.isDarkroomMode());
        EXPECT_EQ(m.edit(folder + "/b.jpg").exposure, 0.5);
        // The clock has not moved since the edit, so the write cannot have come from a delayed
        // save.
        EXPECT_NE(readText(catalogPath()).find("b.jpg"), std::string::npos)
            << "saved before the reset";
        runtime->settle();
        m.undoLastChange();
        EXPECT_EQ(m.edit(folder + "/b.jpg").exposure, 0.5)
            << "the undo history belongs to the folder";
    }

    // Opening a recent folder that no longer exists removes it from the list and tells the user,
    // without changing the open folder.
    TEST_F(FoldersTest, aVanishedRecentFolderIsForgottenWithAnAlert)
    {
        const std::string kept = makeFolder("Kept", {});
        const std::string gone = home.path() + "/Gone";
        nlohmann::json list = nlohmann::json::array();
        // The missing folder is listed twice. Both entries load as they are, and opening one of
        // them has to remove both.
        for (const std::string& path : { gone, kept, gone })
            list.push_back(
                { { "path", path }, { "name", "x" }, { "photoCount", 1 }, { "lastOpenedAt", 10 } });
        defaults->set(keys::recentFolders, bytes(list.dump()));
        // The check below that no folder is set needs a model that has not opened one by itself.
        defaults->set(keys::reopenLastFolder, false);
        AppModel& m = makeModel();
        ASSERT_EQ(m.recentFolders().size(), 3u);
        m.openRecentFolder(m.recentFolders().front());
        ASSERT_EQ(m.recentFolders().size(), 1u);
        EXPECT_EQ(m.recentFolders().front().path, kept);
        EXPECT_EQ(storedRecents().size(), 1u);
        ASSERT_TRUE(m.alert());
        EXPECT_EQ(m.alert()->title, L10n::t("文件夹不存在"));
        // The message names the path and not the stored name, which is "x" here.
        EXPECT_EQ(m.alert()->message, L10n::format("「%@」已经找不到，已从灯箱移除。", { gone }));
        EXPECT_FALSE(m.folderURL());

        m.openRecentFolder(m.recentFolders().front());
        EXPECT_EQ(m.folderURL(), kept);

        // The entry passed in has another name and date than the one in the list, so the match is
        // by path alone.
        m.deleteRecentFolder(RecentFolder { kept, "Kept", 0, Date {} });
        EXPECT_TRUE(m.recentFolders().empty());
        EXPECT_EQ(storedRecents().size(), 0u);
        EXPECT_EQ(m.toastMessage(), L10n::t("已从灯箱移除"));
    }

    // The chooser starts in the folder that is open, or without a start directory when there is
    // none. Cancelling leaves the model as it was.
    TEST_F(FoldersTest, theFolderChooserOpensTheChosenFolder)
    {
        const std::string first = makeFolder("First", { "a.jpg" });
        const std::string second = makeFolder("Second", { "b.jpg" });
        AppModel& m = makeModel();
        m.openFolderPanel();
        ASSERT_EQ(platform->chooserCalls.size(), 1u);
        const FolderChooserOptions& options = platform->chooserCalls[0];
        EXPECT_EQ(options.title, L10n::t("打开照片文件夹"));
        EXPECT_EQ(options.message,
            L10n::t("选择包含照片的文件夹（支持 JPG、PNG、HEIC、TIFF、RAW，并包含子文件夹）"));
        EXPECT_EQ(options.prompt, L10n::t("打开"));
        EXPECT_FALSE(options.canCreateFolders);
        EXPECT_FALSE(options.startDirectory);
        EXPECT_FALSE(m.folderURL()) << "cancelled";

        platform->chosenFolder = first;
        m.openFolderPanel();
        runtime->settle();
        EXPECT_EQ(m.folderURL(), first);
        platform->chosenFolder = second;
        m.openFolderPanel();
        // The start directory is taken before the new folder loads, so it is still the first one.
        EXPECT_EQ(platform->chooserCalls.back().startDirectory, first);
        EXPECT_EQ(m.folderURL(), second);
    }

    // The lightbox is the page shown without a folder, so neither toggle can leave it until one is
    // open. With a folder, going to the darkroom also closes the lightbox.
    TEST_F(FoldersTest, pageTogglesAndPaneReset)
    {
        AppModel& m = makeModel();
        m.toggleLightbox();
        EXPECT_TRUE(m.isLightboxOpen()) << "no folder to go back to";
        m.toggleDarkroom();
        EXPECT_FALSE(m.isDarkroomMode());

        open(makeFolder("T", { "a.jpg" }));
        m.toggleLightbox();
        EXPECT_TRUE(m.isLightboxOpen());
        m.toggleDarkroom();
        EXPECT_FALSE(m.isLightboxOpen());
        EXPECT_TRUE(m.isDarkroomMode());
        m.toggleDarkroom();
        EXPECT_FALSE(m.isDarkroomMode());
        m.toggleLightbox();
        m.toggleLightbox();
        EXPECT_FALSE(m.isLightboxOpen());

        // Called twice because the version must rise on every reset, even when the stored values
        // do not change. A listener that watches it would otherwise miss the second one.
        m.resetPaneLayout();
        m.resetPaneLayout();
        EXPECT_EQ(m.layoutResetVersion(), 2);
        EXPECT_EQ(defaults->value(keys::editorLibraryFraction), UserDefaults::Value(0.35));
        EXPECT_EQ(defaults->value(keys::editorBottomPanelHeight), UserDefaults::Value(370.0));
        EXPECT_EQ(defaults->value(keys::editorControlsFraction), UserDefaults::Value(0.6667));
    }

} // namespace
} // namespace norvane::test
