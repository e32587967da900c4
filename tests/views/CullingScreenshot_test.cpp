// Pictures of the culling page for a person to look at: set NORVANE_SCREENSHOT_DIR to a folder
// and the page is grabbed there in both appearances ("culling-dark.png", "culling-light.png",
// and a few states). Without the variable the test is skipped.

#include "CullingTestSupport.h"
#include "WindowTestSupport.h"

#include "Norvane/window/CullingPageParts.h"

#include "Fixtures.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <cmath>

namespace norvane {
namespace {

    using culltest::CullingTest;

    /// A photo-like picture: a sky gradient over a darker ground with a sun and a few hills.
    void writeScene(const std::string& path, int width, int height, int seed)
    {
        QImage image(width, height, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The seed moves the hue: 1 gives 0.21, while 8 gives 1.12, which fmod brings back to 0.12
        // because fromHsvF takes hues from 0 to 1.
        const double hue = std::fmod(0.08 + seed * 0.13, 1.0);
        QLinearGradient sky(0, 0, 0, height);
        sky.setColorAt(0, QColor::fromHsvF(std::fmod(hue + 0.5, 1.0), 0.55, 0.85));
        sky.setColorAt(0.6, QColor::fromHsvF(hue, 0.45, 0.95));
        sky.setColorAt(1, QColor::fromHsvF(hue, 0.7, 0.35));
        painter.fillRect(image.rect(), sky);
        QRadialGradient sun(width * (0.25 + 0.1 * (seed % 5)), height * 0.35, height * 0.18);
        sun.setColorAt(0, QColor(255, 250, 225));
        // Beyond its radius the gradient continues with this fully transparent stop, so filling
        // the whole picture paints just the disc.
        sun.setColorAt(1, QColor(255, 220, 160, 0));
        painter.fillRect(image.rect(), sun);
        // Later layers start lower, at 0.62, 0.72 and 0.82 of the height, and are darker, so they
        // read as nearer hills.
        for (int layer = 0; layer < 3; ++layer) {
            QPainterPath hills;
            hills.moveTo(0, height);
            // Below 24 pixels of width, width / 24 is 0 and the loop would not end without the
            // max. For 1600 the step is 66 and the last point is at 1584; the line to the lower
            // right corner closes the rest.
            for (int x = 0; x <= width; x += std::max(1, width / 24))
                hills.lineTo(x,
                    height * (0.62 + 0.1 * layer)
                        + std::sin(x * (0.01 + 0.004 * layer) + seed) * height * 0.06);
            hills.lineTo(width, height);
            painter.fillPath(
                hills, QColor::fromHsvF(std::fmod(hue + 0.25, 1.0), 0.5, 0.45 - 0.12 * layer));
        }
        painter.end();
        image.save(QString::fromStdString(path), "JPG", 88);
    }

    TEST_F(CullingTest, ScreenshotsInBothAppearances)
    {
        const QString target = qEnvironmentVariable("NORVANE_SCREENSHOT_DIR");
        if (target.isEmpty())
            GTEST_SKIP() << "set NORVANE_SCREENSHOT_DIR to write the pictures";
        QDir().mkpath(target);

        const std::string folder = home.path() + "/Trip to the coast";
        files::createDirectories(folder);
        const int sizes[][2] = { { 1600, 1067 }, { 1000, 1500 }, { 1200, 1200 }, { 2000, 900 },
            { 900, 1350 }, { 1500, 1000 }, { 1600, 1067 }, { 1067, 1600 } };
        int n = 0;
        for (const auto& size : sizes) {
            // The counter both names the file and seeds the scene, so the eight sizes become
            // DSC_4101 to DSC_4108, each with its own hue.
            ++n;
            writeScene(folder + "/DSC_" + std::to_string(4100 + n) + ".jpg", size[0], size[1], n);
        }
        test::JpegOptions rotated;
        rotated.width = 480;
        rotated.height = 640;
        // Orientation 6 asks for a quarter turn clockwise, so the stored 480 by 640 should appear
        // as 640 by 480.
        rotated.exif.orientation = 6;
        test::makeJpeg(folder + "/DSC_4109.jpg", rotated);
        test::makePng(folder + "/screenshot-2024-05-01-with-a-very-long-name-indeed.png",
            { 640, 400, 8, false });
        test::makeTiff(folder + "/scan_0001.tif", { 500, 700, 8, 1 });
        test::makeWebp(folder + "/web_export.webp", { 640, 360, false });
        test::makeDng(folder + "/RAW_0042.dng", { 64, 48, 320, 240 });
        writeScene(folder + "/DSC_4114.jpg", 1600, 1067, 14);
        writeScene(folder + "/DSC_4115.jpg", 1200, 1800, 15);
        writeScene(folder + "/DSC_4116.jpg", 1800, 1200, 16);

        makeModel();
        open(files::standardizedPath(folder));
        // A real loader replaces the fixture's hand-answered thumbnails, so the tiles show the
        // decoded files.
        PhotoImageLoader loader(std::nullopt);
        showPage(QSize(1440, 820), PhotoGridThumbnails::loaderFetch(loader));
        QTRY_VERIFY_WITH_TIMEOUT(grid().thumbnails().pendingCount() == 0, 20000);
        QTest::qWait(50);

        // Marks, an edit and a selection of three with the current photo in it.
        const auto& photos = model->photos();
        model->handlePhotoClick(photos[1].id, false);
        model->setStatus(PhotoStatus::picked);
        model->handlePhotoClick(photos[4].id, false);
        model->setStatus(PhotoStatus::rejected);
        // Adjustments are given a photo id and so do not depend on which photo was clicked last.
        model->setAdjustmentValue(0.7, photos[2].id, EditField::exposure);
        model->setAdjustmentValue(0.3, photos[5].id, EditField::contrast);
        model->setAdjustmentValue(0.2, photos[1].id, EditField::saturation);
        // A click with false starts a new selection and one with true adds to it, leaving photos
        // 6, 5 and 2 selected. The last two already carry edits, so those marks appear together
        // with the selection.
        model->handlePhotoClick(photos[6].id, false);
        model->handlePhotoClick(photos[5].id, true);
        model->handlePhotoClick(photos[2].id, true);
        model->setStatus(PhotoStatus::picked);
        settle();
        QTest::qWait(200);
        moveTo(tileCentre(8));

        for (const auto& [appearance, name] : { std::pair { AppAppearance::dark, "dark" },
                 std::pair { AppAppearance::light, "light" } }) {
            Appearance::apply(appearance);
            settle();
            page->grab().save(target + QStringLiteral("/culling-%1.png").arg(name));
        }

        // The loop above ends in the light appearance, so dark is set again for the remaining
        // pictures.
        Appearance::apply(AppAppearance::dark);
        model->setFilter(PhotoFilter::dark);
        settle();
        page->setLibraryCollapsed(false, false);
        page->grab().save(target + "/culling-empty-dark.png");
        model->setFilter(PhotoFilter::all);
        settle();
        // The hint is shown directly, without a drag, and raised so that sibling widgets do not
        // cover it.
        page->dropHint()->show();
        page->dropHint()->raise();
        page->grab().save(target + "/culling-drop-hint.png");
        page->dropHint()->hide();
        page->setLibraryCollapsed(true, false);
        page->grab().save(target + "/culling-collapsed.png");
        page->setLibraryCollapsed(false, false);
        model->loadFolder(files::standardizedPath(folder));
        settle();
        // This second load is followed by Qt's events alone, so its scan stays queued and the grab
        // catches the scanning state.
        model->loadFolder(files::standardizedPath(folder));
        QCoreApplication::processEvents();
        page->grab().save(target + "/culling-scanning.png");

        // The page in the real window, under the top bar and over the status bar.
        settle();
        // The standalone page goes before the window brings up its own page over the same model.
        page.reset();
        auto window = std::make_unique<MainWindow>(
            model.get(), std::make_shared<windowtest::FakeAlertPresenter>());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        auto* inWindow = qobject_cast<CullingPage*>(window->contentView()->pageWidget());
        ASSERT_NE(inWindow, nullptr);
        // No pending requests is also true before the first one is made, so at least 10 cached
        // images are required as well.
        QTRY_VERIFY_WITH_TIMEOUT(inWindow->photoGrid()->thumbnails().cachedImageCount() >= 10
                && inWindow->photoGrid()->thumbnails().pendingCount() == 0,
            20000);
        model->handlePhotoClick(photos[3].id, false);
        settle();
        QTest::qWait(200);
        window->grab().save(target + "/culling-window-dark.png");
        // The window works on the fixture's model through a raw pointer, so it is destroyed before
        // the fixture releases the model.
        window.reset();
    }

} // namespace
} // namespace norvane
