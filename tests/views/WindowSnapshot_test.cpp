// Pictures of the window in both schemes and both languages, for a person to look at: written to
// $NORVANE_SCREENSHOT_DIR as window-<page>-<scheme>-<language>.png when that is set. The checks
// here are only what a picture must show: the theme's background and bar colours.

#include "WindowTestSupport.h"

#include "Norvane/controls/Theme.h"
#include "Norvane/window/StatusBar.h"
#include "Norvane/window/TopBar.h"
#include "Norvane/window/WelcomeView.h"

#include <QDir>
#include <QImage>

namespace norvane::windowtest {
namespace {

    // Takes the main window and the welcome view through four pairings of appearance and language
    // and saves five pictures of each, twenty in all. Both settings are stored before the model is
    // created, so every round builds a new model and window, then steps through the lightbox, the
    // culling page, the delete card with a toast, the brighten dialog and the welcome page. Fixed
    // waits give each state time to be drawn before it is grabbed. The colour checks run even when
    // no pictures are saved.
    class WindowSnapshotTest : public WindowTest {
    protected:
        static void save(QWidget* widget, const QString& name)
        {
            saveScreenshot(widget, QStringLiteral("window-") + name);
        }

        // `at` counts image pixels, not widget coordinates, so a caller has to apply the device
        // pixel ratio itself. Alpha is not compared; an expected red of 17 accepts 16 to 18.
        static void expectColor(const QImage& image, QPoint at, QColor expected, const char* what)
        {
            const QColor seen = image.pixelColor(at);
            // A tolerance of one step for rounding in the compositing.
            EXPECT_NEAR(seen.red(), expected.red(), 1) << what;
            EXPECT_NEAR(seen.green(), expected.green(), 1) << what;
            EXPECT_NEAR(seen.blue(), expected.blue(), 1) << what;
        }
    };

    struct Variant {
        AppAppearance appearance;
        AppLanguage language;
        const char* name;
        // Written out as numbers instead of asked from Theme, so a changed page colour fails the
        // check.
        QColor background;
    };

    const Variant variants[] = {
        { AppAppearance::dark, AppLanguage::chinese, "dark-zh", QColor(17, 17, 20) },
        { AppAppearance::dark, AppLanguage::english, "dark-en", QColor(17, 17, 20) },
        { AppAppearance::light, AppLanguage::chinese, "light-zh", QColor(244, 244, 246) },
        { AppAppearance::light, AppLanguage::english, "light-en", QColor(244, 244, 246) },
    };

    TEST_F(WindowSnapshotTest, WindowInBothSchemesAndLanguages)
    {
        for (const Variant& variant : variants) {
            SCOPED_TRACE(variant.name);
            makeWindowModel(variant.appearance, variant.language);
            // Rises in even steps from 0.15 for p01.jpg to 0.70 for p12.jpg, and must be in place
            // before analyzeLuminance() runs.
            for (int i = 1; i <= 12; ++i)
                engine.luminanceByName[test::photoFileNames(12)[i - 1]] = 0.1 + 0.05 * i;
            const std::string folder = makePhotoFolder("Shoot 2024-05 Lakeside", 12);
            MainWindow& shown = showWindow();

            // The lightbox at start, then the folder.
            QTest::qWait(50);
            save(&shown, QStringLiteral("lightbox-") + variant.name);
            open(folder);
            model->handlePhotoClick(model->photos()[2].id, false);
            model->analyzeLuminance();
            QTest::qWait(300); // thumbnails arrive from the loader's own threads
            save(&shown, QStringLiteral("culling-") + variant.name);
            const QImage picture = shown.grab().toImage();
            ContentView* view = shown.contentView();
            const QPoint barPoint = view->statusBar()->mapTo(&shown, QPoint(2, 2));
            // The grab is in device pixels: at a ratio of 2, widget point (2, 800) is image point
            // (4, 1600).
            expectColor(picture, barPoint * picture.devicePixelRatio(),
                Theme::color(ThemeRole::panel), "status bar");

            model->showToast(variant.language == AppLanguage::english ? "Copied" : "已复制调整");
            model->requestDeletePhoto(model->photos()[2].id);
            QTest::qWait(200);
            save(&shown, QStringLiteral("card-") + variant.name);
            // The delete card has to be gone before the brighten dialog is pictured.
            model->setShowDeleteOptions(false);
            runtime->settle();
            model->requestAutoBrighten();
            QTest::qWait(200);
            save(&shown, QStringLiteral("brighten-") + variant.name);
            model->setShowAutoBrightenConfirm(false);

            WelcomeView welcome(model.get());
            welcome.resize(1440, 815);
            welcome.show();
            (void)QTest::qWaitForWindowExposed(&welcome);
            save(&welcome, QStringLiteral("welcome-") + variant.name);
            const QImage page = welcome.grab().toImage();
            expectColor(page, QPoint(4, 4), variant.background, "page background");
            // The window holds a plain pointer to the model, which the next round replaces.
            window.reset();
        }
    }

} // namespace
} // namespace norvane::windowtest
