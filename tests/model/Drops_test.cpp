/*
 * Covers dropped items on their way from raw MIME data to photos in the list. The free tests check
 * the conversion into items and from items into local paths; the fixture tests hand items to the
 * model and read its alert, list and settings. The model handles a drop in a later main-thread
 * step, so results may be read only after that step has run. The lightbox accepts folders, the
 * culling page accepts photos once a folder is open, and one unsuitable item refuses the whole
 * drop.
 */
#include "ModelTestSupport.h"

#include "Norvane/model/MimeDropReader.h"
#include "Norvane/model/SettingsKeys.h"

#include "l10n/L10n.h"
#include "store/LuminanceStore.h"

#include <QMimeData>
#include <QUrl>

namespace norvane::test {
namespace {

    using namespace std::chrono_literals;
    using Kind = DroppedItem::Kind;

    // The path goes into the URL without escaping, so it must not contain a percent sign, which
    // would be read as the start of an escape.
    DroppedItem fileItem(const std::string& path) { return DroppedItem::url("file://" + path); }

    class DropsTest : public ModelTest {
    protected:
        /// handleDrop, then the main-thread step it schedules.
        void drop(std::vector<DroppedItem> items, bool forLightbox)
        {
            model->handleDrop(std::move(items), forLightbox);
            runtime->runMain();
        }

        // Empty when no alert is up, so a missing alert fails the title comparison instead of
        // reading an empty optional.
        std::string alertTitle() const { return model->alert() ? model->alert()->title : ""; }
    };

    TEST(DroppedItemReading, fileLocationsInEveryForm)
    {
        // 0xff cannot occur in valid UTF-8, so the item must be refused as a whole and not
        // repaired.
        const std::vector<uint8_t> badUTF8 { 0x2f, 0x61, 0xff, 0x2e, 0x6a, 0x70, 0x67 };
        const std::string urlText = "file:///tmp/a%20b.jpg";
        struct Case {
            DroppedItem item;
            // nullopt means that the item names no usable local file.
            std::optional<std::string> path;
        } cases[] = {
            { DroppedItem::url("file:///tmp/x/../a.jpg"), "/tmp/a.jpg" },
            { DroppedItem::url(urlText), "/tmp/a b.jpg" },
            { DroppedItem::url("file://localhost/tmp/a.jpg"), "/tmp/a.jpg" },
            { DroppedItem::url("file://server/tmp/a.jpg"), std::nullopt },
            { DroppedItem::url("https://example.com/a.jpg"), std::nullopt },
            { DroppedItem::url("file:///tmp/%zz.jpg"), std::nullopt },
            { DroppedItem::url("file:///tmp/a.jpg%"), std::nullopt },
            { DroppedItem::url("file:///tmp/%FF.jpg"), std::nullopt },
            { DroppedItem::url("file:///tmp/%00.jpg"), std::nullopt },
            { DroppedItem::plainText(urlText), "/tmp/a b.jpg" },
            { DroppedItem::plainText("/tmp/a b.jpg"), "/tmp/a b.jpg" },
            { DroppedItem::plainText(""), std::nullopt },
            { DroppedItem::data(std::vector<uint8_t>(urlText.begin(), urlText.end())),
                "/tmp/a b.jpg" },
            { DroppedItem::data(badUTF8), std::nullopt },
            { DroppedItem::data({}), std::nullopt },
            { DroppedItem::unreadable(), std::nullopt },
        };
        // The rows decode escapes (`a%20b` becomes `a b`) and resolve `..`, so /tmp/x/../a.jpg
        // gives /tmp/a.jpg. Only an empty host or localhost counts as local. Broken escapes, bytes
        // that are not UTF-8 and an encoded NUL are refused. Text may be a file URL or a bare
        // path, while raw bytes are read as URL text.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.item.text);
            EXPECT_EQ(AppModel::fileURL(c.item), c.path);
        }
    }

    TEST(DroppedItemReading, mimeDataBecomesItems)
    {
        QMimeData links;
        // The web link is not dropped from the result but becomes an item of kind `other`, so the
        // receiver can still tell that something unsuitable was included.
        links.setUrls({ QUrl::fromLocalFile("/tmp/a b.jpg"), QUrl("https://example.com/x") });
        const std::vector<DroppedItem> fromLinks = MimeDropReader::items(links);
        ASSERT_EQ(fromLinks.size(), 2u);
        EXPECT_EQ(fromLinks[0].kind, Kind::url);
        EXPECT_EQ(AppModel::fileURL(fromLinks[0]), "/tmp/a b.jpg");
        EXPECT_EQ(fromLinks[1].kind, Kind::other);

        QMimeData text;
        // Mixes both line endings; each line becomes one item, without a stray carriage return at
        // the end of the first path.
        text.setText("file:///tmp/a%20b.jpg\r\n/tmp/c.jpg\nhello");
        const std::vector<DroppedItem> fromText = MimeDropReader::items(text);
        ASSERT_EQ(fromText.size(), 3u);
        EXPECT_EQ(AppModel::fileURL(fromText[0]), "/tmp/a b.jpg");
        EXPECT_EQ(AppModel::fileURL(fromText[1]), "/tmp/c.jpg");
        EXPECT_EQ(fromText[2].kind, Kind::other) << "plain text names no file";

        QMimeData picture;
        // Image data carries no file location. It yields one `other` item instead of an empty
        // list.
        picture.setData("image/png", QByteArray("\x89PNG", 4));
        const std::vector<DroppedItem> fromPicture = MimeDropReader::items(picture);
        ASSERT_EQ(fromPicture.size(), 1u);
        EXPECT_EQ(fromPicture[0].kind, Kind::other);
    }

    TEST_F(DropsTest, theLightboxOpensTheFirstOfItsFoldersAndNothingElse)
    {
        const std::string one = makeFolder("One", { "a.jpg" });
        const std::string two = makeFolder("Two", { "b.jpg" });
        const std::string three = makeFolder("Three", { "c.jpg" });
        AppModel& m = makeModel();

        // Calls handleDrop directly, because the helper would also run the scheduled step and hide
        // the moment before it.
        m.handleDrop({ fileItem(one), fileItem(two), fileItem(three) }, true);
        EXPECT_FALSE(m.folderURL()) << "handled in a later step";
        runtime->settle();
        EXPECT_EQ(m.folderURL(), one);
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "a.jpg" }));
        EXPECT_FALSE(m.alert());
        EXPECT_EQ(m.recentFolders().size(), 1u) << "the other folders are ignored";

        // One photo among the items is enough to refuse the drop, so folder Two is not opened even
        // though it comes first.
        drop({ fileItem(two), fileItem(one + "/a.jpg") }, true);
        EXPECT_EQ(alertTitle(), L10n::t("灯箱只接受文件夹"));
        EXPECT_EQ(m.alert()->message, L10n::t("这里只能拖入文件夹来打开；照片请拖到选片页。"));
        EXPECT_EQ(m.folderURL(), one);
        // drop() runs only the main-thread step, so a scan started by mistake would still be
        // waiting here.
        EXPECT_EQ(runtime->pendingBackground(), 0u) << "no scan started";

        m.setAlert(std::nullopt);
        // A path that does not exist cannot be a folder and gets the same alert as a photo.
        drop({ fileItem(home.path() + "/Gone") }, true);
        EXPECT_EQ(alertTitle(), L10n::t("灯箱只接受文件夹"));

        // When nothing in the drop can be read, both pages show the same alert.
        for (bool lightbox : { true, false }) {
            m.setAlert(std::nullopt);
            drop({ DroppedItem::unreadable(), DroppedItem::plainText("") }, lightbox);
            EXPECT_EQ(alertTitle(), L10n::t("没有可读取的项目"));
            EXPECT_EQ(m.alert()->message, L10n::t("拖入的内容无法识别。"));
        }
    }

    TEST_F(DropsTest, theCullingPageRefusesTheWholeDrop)
    {
        const std::string folder = makeFolder("Main", { "a.jpg", "b.jpg" });
        const std::string other = makeFolder("Other", { "new.jpg", "notes.txt", "sub/x.jpg" });
        AppModel& m = makeModel();

        // No folder is open yet, so there is no list that the photo could join.
        drop({ fileItem(other + "/new.jpg") }, false);
        EXPECT_EQ(alertTitle(), L10n::t("先打开一个文件夹"));
        EXPECT_EQ(m.alert()->message, L10n::t("灯箱页只能拖文件夹，选片页才能拖入单张照片。"));

        open(folder);
        // Makes b.jpg current instead of the first photo, so a refused drop that reset the
        // selection would be noticed.
        m.handlePhotoClick(idOf("b.jpg"), false);
        m.pushUndo(false);
        m.pushUndo(false);
        // The list and the catalog text as they stand before the refused drops, for comparison
        // afterwards.
        const std::vector<std::string> before = photoNames();
        const std::string catalogBefore = readText(catalogPath());
        struct Case {
            // The first two rows pair a valid new photo with a folder or a text file, which shows
            // that the valid one is not added on its own.
            std::vector<std::string> paths;
            const char* title;
            // nullptr leaves the message unchecked; only the title is compared then.
            const char* message;
        } cases[] = {
            { { other + "/new.jpg", other + "/sub" }, "选片页不能拖入文件夹",
                "文件夹请拖到灯箱页；选片页只接受单张照片。" },
            { { other + "/new.jpg", other + "/notes.txt" }, "有文件无法添加",
                "选片页只接受 JPG、PNG、HEIC、TIFF、RAW "
                "等照片文件，不能添加文件夹或其它文件。" },
            { { other + "/missing.jpg" }, "有文件无法添加", nullptr },
            { { folder + "/a.jpg" }, "没有新增照片", "这些照片已经在当前选片列表里了。" },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.title);
            m.setAlert(std::nullopt);
            std::vector<DroppedItem> items;
            for (const std::string& path : c.paths)
                items.push_back(fileItem(path));
            drop(items, false);
            EXPECT_EQ(alertTitle(), L10n::t(c.title));
            if (c.message) {
                EXPECT_EQ(m.alert()->message, L10n::t(c.message));
            }
            EXPECT_EQ(photoNames(), before);
            EXPECT_EQ(currentName(), "b.jpg");
        }
        EXPECT_FALSE(defaults->bytes(settingskeys::extraPhotos)) << "nothing remembered";
        EXPECT_EQ(readText(catalogPath()), catalogBefore);
    }

    TEST_F(DropsTest, aHiddenPhotoIsNotBroughtBack)
    {
        const std::string folder = makeFolder("Main", { "a.jpg", "b.jpg" });
        AppModel& m = makeModel();
        open(folder);
        // Hides b.jpg but leaves its file on disk, so the drop below names a file that really
        // exists.
        m.requestDeletePhoto(idOf("b.jpg"));
        m.deleteSelectedRejected(false);
        ASSERT_EQ(photoNames(), (std::vector<std::string> { "a.jpg" }));

        // A hidden photo counts as already known: the drop ends in the alert for nothing new, and
        // the photo stays out of the list.
        drop({ fileItem(folder + "/b.jpg") }, false);
        EXPECT_EQ(alertTitle(), L10n::t("没有新增照片"));
        EXPECT_EQ(photoNames(), (std::vector<std::string> { "a.jpg" }));
    }

    TEST_F(DropsTest, droppedPhotosJoinTheListAndComeBackWithTheFolder)
    {
        const std::string folder = makeFolder("Main", { "a.jpg", "b.jpg", "c.jpg" });
        const std::string other = makeFolder("Other", { "x.jpg", "y.png" });
        // Only y.png gets a cached luminance, with its real size and date so that the entry
        // matches. x.jpg has none and serves as the counterexample below.
        std::optional<files::FileStat> stat = files::stat(other + "/y.png");
        LuminanceStore(home.file("data/luminance.json"))
            .save({ { other + "/y.png",
                LuminanceEntry {
                    0.25, stat->size, Date::fromUnixNanoseconds(stat->modifiedNs) } } });
        AppModel& m = makeModel();
        open(folder);
        // Marks a.jpg, which is current after opening, and leaves a filter on that would hide the
        // undecided newcomers. The drop has to switch back to all photos.
        m.setStatus(PhotoStatus::picked);
        m.setFilter(PhotoFilter::picked);
        ASSERT_EQ(m.recentFolders().front().photoCount, 3);

        // The same file twice in one drop is added once; the order of the drop is kept.
        drop({ fileItem(other + "/y.png"), fileItem(other + "/x.jpg"),
                 DroppedItem::plainText(other + "/y.png") },
            false);
        EXPECT_FALSE(m.alert());
        EXPECT_EQ(photoNames(),
            (std::vector<std::string> { "a.jpg", "b.jpg", "c.jpg", "y.png", "x.jpg" }));
        EXPECT_EQ(m.filter(), PhotoFilter::all);
        // The first photo of the drop becomes current and the only one selected.
        EXPECT_EQ(currentName(), "y.png");
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "y.png" }));
        // Three photos from the folder plus two different dropped ones; the repeated y.png is not
        // counted.
        EXPECT_EQ(m.recentFolders().front().photoCount, 5);
        EXPECT_EQ(m.luminance().at(other + "/y.png"), 0.25) << "the cached value matches";
        EXPECT_FALSE(m.luminance().contains(other + "/x.jpg"));

        // No undo step: undo takes back the status change made before the drop.
        m.undoLastChange();
        EXPECT_EQ(m.edit(idOf("a.jpg")).status, PhotoStatus::undecided);
        EXPECT_EQ(photoNames().size(), 5u);

        // Visiting another folder in between makes the model rebuild the list, and the added
        // photos return after the folder's own, in the order of the drop.
        open(other);
        open(folder);
        EXPECT_EQ(photoNames(),
            (std::vector<std::string> { "a.jpg", "b.jpg", "c.jpg", "y.png", "x.jpg" }));

        // A new model starts without the old one's memory, so the two extra photos have to come
        // from stored data.
        makeModel();
        open(folder);
        EXPECT_EQ(photoNames().size(), 5u) << "remembered in the settings";
    }

} // namespace
} // namespace norvane::test
