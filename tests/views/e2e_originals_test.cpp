// The promise that originals are never changed, end to end: the real window over a real model
// (Qt runtime, the stores at their default places in a temporary home, the shared image loader,
// the real export engine) on a folder tree holding a photo of every format. The test culls,
// edits, applies a preset, brightens, exports, removes a photo from the list and quits; then
// every original must hash as before, the folder tree must hold exactly the files it held (the
// kernel is asked, through inotify, whether anything at all was written there meanwhile), the
// exports must decode, and the catalog must hold what was done.

#include "WindowTestSupport.h"

#include "Norvane/model/QtModelRuntime.h"
#include "Norvane/window/CullingPage.h"
#include "Norvane/window/PhotoGrid.h"

#include "Fixtures.h"
#include "TempDir.h"
#include "imageio/ImageSource.h"
#include "loader/PhotoImageLoader.h"
#include "platform/Files.h"
#include "platform/Hex.h"
#include "platform/Sha256.h"
#include "platform/UserDefaults.h"
#include "presets/PresetStore.h"
#include "store/AppIdentity.h"
#include "store/CatalogStore.h"

#include <QByteArray>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <ostream>
#include <set>

namespace norvane {
namespace {

    constexpr int waitMs = 30000;

    /// What a file is: its bytes' digest, size and modification time.
    struct FileFacts {
        std::string sha256;
        int64_t size = 0;
        int64_t modifiedNs = 0;
        bool operator==(const FileFacts&) const = default;
    };

    void PrintTo(const FileFacts& facts, std::ostream* out)
    {
        *out << facts.sha256.substr(0, 12) << " " << facts.size << " bytes, modified "
             << facts.modifiedNs;
    }

    /// Every entry under a folder, hidden ones and folders included, by relative path (folders
    /// end in "/").
    std::map<std::string, FileFacts> treeOf(const std::string& root)
    {
        namespace fs = std::filesystem;
        std::map<std::string, FileFacts> tree;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
            std::string relative = fs::relative(entry.path(), root).string();
            if (entry.is_directory()) {
                tree[relative + "/"] = {};
                continue;
            }
            const std::optional<files::FileStat> stat = files::stat(entry.path().string(), false);
            tree[relative] = FileFacts { Sha256::hexDigest(files::readFile(entry.path().string())),
                stat ? stat->size : -1, stat ? stat->modifiedNs : -1 };
        }
        return tree;
    }

    /// Watches folders for every kind of change to their entries; reports what it saw.
    class ChangeWatch {
    public:
        ChangeWatch()
            : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
        {
        }
        ~ChangeWatch()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        ChangeWatch(const ChangeWatch&) = delete;
        ChangeWatch& operator=(const ChangeWatch&) = delete;

        bool watch(const std::string& folder)
        {
            // Opening an original for writing shows as IN_CLOSE_WRITE even when nothing is written.
            const uint32_t mask = IN_CREATE | IN_DELETE | IN_MODIFY | IN_ATTRIB | IN_MOVED_FROM
                | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF | IN_MOVE_SELF;
            const int wd = m_fd < 0 ? -1 : inotify_add_watch(m_fd, folder.c_str(), mask);
            if (wd < 0)
                return false;
            m_folders[wd] = folder;
            return true;
        }

        /// "<folder>/<name>: <event>" for each change seen so far.
        std::vector<std::string> changes()
        {
            std::vector<std::string> seen;
            alignas(inotify_event) char buffer[8192];
            for (;;) {
                const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                    std::string line = m_folders[event->wd] + "/"
                        + (event->len > 0 ? std::string(event->name) : std::string());
                    line += ": mask 0x";
                    for (int shift = 28; shift >= 0; shift -= 4)
                        line += hex::digit(event->mask >> shift);
                    seen.push_back(std::move(line));
                    at += ssize_t(sizeof(inotify_event) + event->len);
                }
            }
            return seen;
        }

    private:
        int m_fd;
        std::map<int, std::string> m_folders;
    };

    class OriginalsEndToEnd : public ::testing::Test {
    protected:
        OriginalsEndToEnd()
        {
            UserDefaults& settings = UserDefaults::standard();
            for (const char* key :
                { settingskeys::language, settingskeys::appearance, settingskeys::lastFolder,
                    settingskeys::recentFolders, settingskeys::extraPhotos })
                settings.remove(key);

            folder = files::standardizedPath(home.path() + "/Shoot");
            exportFolder = files::standardizedPath(home.path() + "/Exports");
            files::createDirectories(exportFolder);

            test::JpegOptions turned;
            turned.exif.orientation = 6; // stored on its side, upright 64 × 48
            turned.exif.make = "Norvane Test";
            turned.thumbnailWidth = 32;
            turned.thumbnailHeight = 24;
            test::makeJpeg(path("turned.jpg"), turned);
            test::makePng(path("alpha16.png"), { .bitDepth = 16, .alpha = true });
            test::makeTiff(path("scan.tif"), { .bitsPerSample = 16 });
            test::makeBmp(path("legacy.bmp"));
            test::makeWebp(path("web.webp"));
            test::makeDng(path("camera.dng"));
            try {
                test::makeHeic(path("phone.heic"));
            } catch (const std::runtime_error&) {
                hasHeic = false; // no HEVC encoder on this machine
            }
            test::makeJpegWithLuminance(path("Night/dark.jpg"), 0.1);
            // Not a photo: the scanner skips it, and it must be left alone too.
            files::writeFileAtomically(path("Night/notes.txt"), "shot at dusk\n");
        }

        ~OriginalsEndToEnd() override
        {
            window.reset();
            model.reset();
            Appearance::apply(AppAppearance::dark);
            UserDefaults::standard().remove(settingskeys::recentFolders);
            UserDefaults::standard().remove(settingskeys::lastFolder);
        }

        std::string path(const std::string& relative) const
        {
            return home.file("Shoot/" + relative);
        }

        std::vector<std::string> photoNames() const
        {
            std::vector<std::string> names { "turned.jpg", "alpha16.png", "scan.tif", "legacy.bmp",
                "web.webp", "camera.dng", "dark.jpg" };
            if (hasHeic)
                names.push_back("phone.heic");
            return names;
        }

        std::string idOf(const std::string& name) const
        {
            for (const PhotoItem& photo : model->photos()) {
                if (photo.name == name)
                    return photo.id;
            }
            ADD_FAILURE() << "no photo " << name;
            return {};
        }

        /// Makes one photo current with a click, as the grid does, then presses a key on it.
        void markWithKey(const std::string& name, Qt::Key key)
        {
            model->handlePhotoClick(idOf(name), false);
            QTest::keyClick(window->windowHandle(), key);
            QCoreApplication::processEvents();
        }

        /// Exports through the model as the export panel's confirm does, and waits for the end.
        void exportAs(ExportFormat format, ExportScope scope)
        {
            model->setExportFormat(format);
            model->openExportPanel(scope);
            ASSERT_TRUE(model->showExportPanel());
            model->beginExport(scope);
            EXPECT_FALSE(model->showExportPanel());
            ASSERT_TRUE(model->isExporting()) << (model->alert() ? model->alert()->title : "");
            ASSERT_TRUE(QTest::qWaitFor([&] { return !model->isExporting(); }, waitMs));
            EXPECT_EQ(model->exportPhase(), ExportPhase::completed);
            EXPECT_EQ(model->exportFailureCount(), 0) << model->exportFailureMessage().value_or("");
            EXPECT_EQ(model->exportDestination(), exportFolder);
        }

        test::TempDir home;
        windowtest::ScopedHomes homes { home.path() };
        UserDefaults defaults { home.file("config/settings.json") };
        std::string folder;
        std::string exportFolder;
        bool hasHeic = true;
        std::shared_ptr<windowtest::FakeAlertPresenter> alerts
            = std::make_shared<windowtest::FakeAlertPresenter>();
        std::shared_ptr<test::FakePlatform> platform = std::make_shared<test::FakePlatform>();
        std::unique_ptr<AppModel> model;
        std::unique_ptr<MainWindow> window;
    };

    TEST_F(OriginalsEndToEnd, CullEditPresetBrightenExportRemoveAndQuitLeaveOriginalsAlone)
    {
        const std::map<std::string, FileFacts> before = treeOf(folder);
        ASSERT_EQ(before.size(), photoNames().size() + 2); // + the subfolder and its notes
        ChangeWatch watch;
        ASSERT_TRUE(watch.watch(folder));
        ASSERT_TRUE(watch.watch(folder + "/Night"));

        // Start as the application does, with the folder on the command line.
        AppEnvironment environment;
        environment.runtime = QtModelRuntime::create();
        environment.platform = platform;
        environment.defaults = &defaults;
        environment.arguments = { "/usr/bin/norvane", "--folder", folder };
        model = std::make_unique<AppModel>(std::move(environment));
        window = std::make_unique<MainWindow>(model.get(), alerts);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const std::size_t count = photoNames().size();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model->isScanningFolder() && model->photos().size() == count; }, waitMs));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return window->contentView()->currentPage() == ContentView::Page::culling; },
            waitMs));

        // Every grid cell is given its thumbnail by the real loader (which caches it on disk).
        auto* page = qobject_cast<CullingPage*>(window->contentView()->pageWidget());
        ASSERT_NE(page, nullptr);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return page->photoGrid()->photos().size() == count; }, waitMs));
        PhotoGrid& grid = *page->photoGrid();
        for (const PhotoItem& photo : grid.photos())
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return grid.thumbnails().hasImage(photo.id); }, waitMs))
                << photo.name;

        // Marks with the keys.
        markWithKey("turned.jpg", Qt::Key_1);
        markWithKey("alpha16.png", Qt::Key_1);
        markWithKey("web.webp", Qt::Key_1);
        markWithKey("scan.tif", Qt::Key_3);
        markWithKey("legacy.bmp", Qt::Key_3);
        markWithKey("camera.dng", Qt::Key_1);
        markWithKey("camera.dng", Qt::Key_2);
        EXPECT_EQ(model->edit(idOf("turned.jpg")).status, PhotoStatus::picked);
        EXPECT_EQ(model->edit(idOf("scan.tif")).status, PhotoStatus::rejected);
        EXPECT_EQ(model->edit(idOf("camera.dng")).status, PhotoStatus::undecided);

        // Edits, as the editor's typed values and resets make them.
        const std::string turned = idOf("turned.jpg");
        model->setAdjustmentValue(0.4, turned, EditField::exposure);
        model->setAdjustmentValue(-0.3, turned, EditField::contrast);
        model->setAdjustmentValue(0.2, turned, EditField::vibrance);
        model->setHSLValue(0.25, turned, HSLBandComponent::saturation, 3);
        model->setHSLValue(-0.5, turned, HSLBandComponent::hue, 0);
        const std::string scan = idOf("scan.tif");
        model->setAdjustmentValue(12, scan, EditField::cropRotation);
        model->setAdjustmentValue(1.3, scan, EditField::cropScale);
        model->setAdjustmentValue(0.1, scan, EditField::cropVertical);
        model->setAdjustmentValue(500, idOf("camera.dng"), EditField::temperature);

        // A preset saved from one photo and applied to another: its look, its own status and crop.
        const std::optional<Uuid> presetFolder = model->createPresetFolder("端到端");
        ASSERT_TRUE(presetFolder);
        ASSERT_TRUE(model->savePreset("暖调", *presetFolder, turned));
        ASSERT_EQ(model->presetLibrary().folders.size(), 1u);
        ASSERT_EQ(model->presetLibrary().folders[0].presets.size(), 1u);
        const PhotoPreset preset = model->presetLibrary().folders[0].presets[0];
        const std::string web = idOf("web.webp");
        model->handlePhotoClick(web, false);
        model->applyPreset(preset);
        EXPECT_DOUBLE_EQ(model->edit(web).exposure, 0.4);
        EXPECT_DOUBLE_EQ(model->edit(web).hsl.saturation[3], 0.25);
        EXPECT_EQ(model->edit(web).status, PhotoStatus::picked);
        EXPECT_EQ(model->edit(web).crop, CropAdjustment());

        // Measure every photo, then brighten the dark ones through the card's confirm.
        model->analyzeLuminance();
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return !model->isAnalyzingLuminance() && model->luminance().size() == count; },
            waitMs));
        const std::string dark = idOf("dark.jpg");
        const std::vector<PhotoItem> candidates = model->autoBrightenCandidates();
        EXPECT_TRUE(std::any_of(candidates.begin(), candidates.end(),
            [&](const PhotoItem& photo) { return photo.id == dark; }));
        model->requestAutoBrighten();
        ASSERT_TRUE(model->showAutoBrightenConfirm());
        EXPECT_EQ(model->pendingAutoBrightenCount(), int64_t(candidates.size()));
        model->autoBrightenDarkPhotos();
        EXPECT_EQ(model->autoBrightenPhase(), AutoBrightenPhase::done);
        EXPECT_DOUBLE_EQ(model->edit(dark).exposure, 1.0);
        model->setAutoBrightenPhase(AutoBrightenPhase::confirm);
        model->setShowAutoBrightenConfirm(false);

        // Export every photo as JPEG, then the picked ones as PNG, into a folder of their own.
        platform->chosenFolder = exportFolder;
        ASSERT_NO_FATAL_FAILURE(exportAs(ExportFormat::jpeg, ExportScope::all));
        ASSERT_NO_FATAL_FAILURE(exportAs(ExportFormat::png, ExportScope::picked));

        // Take one photo out of the list (its file stays).
        const std::string legacy = idOf("legacy.bmp");
        model->requestDeletePhoto(legacy);
        ASSERT_TRUE(model->showDeleteOptions());
        model->deleteSelectedRejected(false);
        EXPECT_EQ(model->photos().size(), count - 1);

        // A last slider move, whose save is still delayed when the window closes.
        const std::string alpha = idOf("alpha16.png");
        model->binding(alpha, EditField::shadows).setValue(0.35);

        EXPECT_TRUE(alerts->shown.empty()) << alerts->shown.front().title.toStdString();

        // Quit as the application does: close the window, write the pending save, take down
        // the window and then the model; then let the loader's and the pool's work run out.
        const std::unordered_map<std::string, PhotoEdit> editsAtQuit = model->edits();
        window->close();
        model->flushPendingSave();
        window.reset();
        model.reset();
        PhotoImageLoader::shared().waitUntilAllFinished();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();

        // The originals: the same bytes, sizes and times, and nothing beside them, ever.
        EXPECT_EQ(treeOf(folder), before);
        EXPECT_EQ(watch.changes(), std::vector<std::string>());

        // The exports: exactly the expected files, each a picture of the same shape.
        std::set<std::string> expected;
        for (const std::string& name : photoNames())
            expected.insert(name.substr(0, name.rfind('.')) + ".jpg");
        for (const char* name : { "turned.png", "alpha16.png", "web.png" })
            expected.insert(name);
        std::set<std::string> exported;
        for (const auto& entry : std::filesystem::directory_iterator(exportFolder))
            exported.insert(entry.path().filename().string());
        EXPECT_EQ(exported, expected);
        for (const std::string& name : exported) {
            SCOPED_TRACE(name);
            auto source = ImageSource::open(exportFolder + "/" + name);
            ASSERT_TRUE(source);
            EXPECT_EQ(
                source->format(), name.ends_with(".png") ? ImageFormat::png : ImageFormat::jpeg);
            const Image image = source->decode();
            ASSERT_FALSE(image.isNull());
            // Every source is 64 × 48 upright; the turned JPEG only once its orientation is
            // applied.
            EXPECT_EQ(source->properties().orientation, 1);
            EXPECT_EQ(image.width(), 64);
            EXPECT_EQ(image.height(), 48);
        }

        // The catalog holds what the session held at the end, the removed photo hidden.
        const std::optional<std::string> catalogPath = AppIdentity::supportFilePath("catalog.json");
        ASSERT_TRUE(catalogPath);
        const CatalogSnapshot stored = CatalogStore(*catalogPath).loadSnapshot();
        EXPECT_EQ(stored.hiddenPhotoIDs, std::unordered_set<std::string> { legacy });
        EXPECT_EQ(stored.edits, editsAtQuit);
        auto storedEdit = [&](const std::string& id) {
            auto found = stored.edits.find(id);
            return found == stored.edits.end() ? PhotoEdit() : found->second;
        };
        EXPECT_EQ(storedEdit(turned).status, PhotoStatus::picked);
        EXPECT_DOUBLE_EQ(storedEdit(turned).exposure, 0.4);
        EXPECT_DOUBLE_EQ(storedEdit(turned).contrast, -0.3);
        EXPECT_DOUBLE_EQ(storedEdit(turned).hsl.hue[0], -0.5);
        EXPECT_EQ(storedEdit(scan).status, PhotoStatus::rejected);
        EXPECT_DOUBLE_EQ(storedEdit(scan).crop.rotation, 12);
        EXPECT_DOUBLE_EQ(storedEdit(scan).crop.scale, 1.3);
        EXPECT_DOUBLE_EQ(storedEdit(web).contrast, -0.3);
        EXPECT_EQ(storedEdit(web).status, PhotoStatus::picked);
        EXPECT_DOUBLE_EQ(storedEdit(dark).exposure, 1.0);
        EXPECT_DOUBLE_EQ(storedEdit(alpha).shadows, 0.35);
        EXPECT_EQ(stored.edits.count(legacy), 0u);

        // And the preset library holds the preset.
        const PresetLibrary presets = PresetStore().load();
        ASSERT_EQ(presets.folders.size(), 1u);
        ASSERT_EQ(presets.folders[0].presets.size(), 1u);
        EXPECT_EQ(presets.folders[0].presets[0].name, "暖调");
        EXPECT_DOUBLE_EQ(presets.folders[0].presets[0].edit.exposure, 0.4);
    }

} // namespace
} // namespace norvane
