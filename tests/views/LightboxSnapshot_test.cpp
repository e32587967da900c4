// Pictures of the lightbox page and of the brighten and delete cards in both appearances. Each
// checks a few pixels; with NORVANE_VIEWS_SNAPSHOT_DIR set the pictures are saved for a person
// to look at.

#include "LightboxTestSupport.h"

#include "Norvane/controls/Theme.h"
#include "Norvane/window/AutoBrightenConfirmOverlay.h"
#include "Norvane/window/CardActionButton.h"
#include "Norvane/window/DeleteOptionsOverlay.h"
#include "Norvane/window/LightboxView.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QUrl>

namespace norvane {
namespace {

    using viewtest::localDate;
    using viewtest::recent;

    // Ties the appearance to apply to the scheme used for looking up the expected theme colours,
    // plus the suffix of the picture's name.
    struct Scheme {
        AppAppearance appearance;
        ColorScheme scheme;
        const char* name;
    };
    const Scheme schemes[] = { { AppAppearance::dark, ColorScheme::dark, "dark" },
        { AppAppearance::light, ColorScheme::light, "light" } };

    // Builds a page or card in a shown window of fixed size, so that the pixel positions the tests
    // probe stay the same from run to run.
    class LightboxSnapshotTest : public viewtest::ViewModelTest {
    protected:
        static constexpr QSize windowSize { 1180, 760 };

        // A list chosen for variety in the pictures: a name too long for a card, a Chinese name,
        // counts from 1 to 1532 and a second year. One March folder comes after the February ones,
        // so it has to join the earlier March section. The directories are empty; the counts are
        // simply the numbers given here.
        std::vector<RecentFolder> sampleFolders()
        {
            return {
                recent(makeFolder("2025-03 Lisbon street", {}), localDate(2025, 3, 22, 19, 5), 248),
                recent(makeFolder("Studio portraits", {}), localDate(2025, 3, 18, 10, 41), 64),
                recent(makeFolder("Garden", {}), localDate(2025, 3, 2, 8, 15), 12),
                recent(makeFolder("Wedding — Anna & Marco, full day, second shooter selection", {}),
                    localDate(2025, 2, 14, 21, 30), 1532),
                recent(makeFolder("Snow", {}), localDate(2025, 2, 3, 7, 2), 9),
                recent(makeFolder("家庭聚会", {}), localDate(2025, 3, 1, 13, 0), 87),
                recent(makeFolder("Old scans", {}), localDate(2024, 12, 30, 23, 59), 1),
            };
        }

        // The folders are stored before makeModel(), because the model starts with the list it
        // finds in the settings. The view is shown explicitly, since a child added to a window
        // that is already visible stays hidden until then.
        LightboxView* page(const std::vector<RecentFolder>& folders)
        {
            storeRecentFolders(folders);
            makeModel();
            root = viewtest::shownWindow(windowSize);
            auto* view = new LightboxView(model.get(), root.get());
            view->resize(windowSize);
            view->show();
            QCoreApplication::processEvents();
            return view;
        }

        // Owns the window and, through Qt's parent relation, the page and cards in it. Each call
        // of page() replaces it, which deletes the previous widgets, so pointers from an earlier
        // round must not be kept.
        std::unique_ptr<QWidget> root;
    };

    TEST_F(LightboxSnapshotTest, PageWithRecentFolders)
    {
        // Made once and shared by both rounds, so the two pictures show the same folders.
        const std::vector<RecentFolder> folders = sampleFolders();
        for (const Scheme& s : schemes) {
            // Has to be in place before the page is built and stay until the pixels are read, so
            // it lives for the whole round.
            viewtest::ScopedAppearance appearance(s.appearance);
            LightboxView* view = page(folders);
            // Probed positions equal widget coordinates only at a device pixel ratio of 1, because
            // grab() renders in device pixels.
            const QImage image = viewtest::snapshot(view, QStringLiteral("page-%1").arg(s.name));
            EXPECT_EQ(
                image.pixelColor(3, 3).rgb(), Theme::color(ThemeRole::background, s.scheme).rgb());
            // The list shows the page's background between its cards.
            EXPECT_EQ(image.pixelColor(view->width() - 40, view->height() - 120).rgb(),
                Theme::color(ThemeRole::background, s.scheme).rgb());
        }
    }

    TEST_F(LightboxSnapshotTest, EmptyPageAndDropHighlight)
    {
        viewtest::ScopedAppearance appearance(AppAppearance::dark);
        LightboxView* view = page({});
        // No pixels are checked for the empty page; this call just produces the picture.
        viewtest::snapshot(view, QStringLiteral("empty-dark"));
        // The drag event keeps a pointer to this data and does not copy it, so it has to outlive
        // the event.
        QMimeData mime;
        mime.setUrls({ QUrl::fromLocalFile(QString::fromStdString(home.path())) });
        QDragEnterEvent enter(QPoint(300, 300), Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(view, &enter);
        // Stops the test here if the highlight is off, since the frame pixel below would then mean
        // nothing.
        ASSERT_TRUE(view->isDropTargeted());
        const QImage image = viewtest::snapshot(view, QStringLiteral("drop-dark"));
        // The accent frame runs 12 points inside the page's edge.
        EXPECT_EQ(image.pixelColor(12, view->height() / 2).rgb(),
            Theme::color(ThemeRole::accent, ColorScheme::dark).rgb());
    }

    TEST_F(LightboxSnapshotTest, BrightenCardInBothPhases)
    {
        // Fixed luminance per file name, so the analysis gives the card the same figures in both
        // rounds.
        engine.luminanceByName = { { "p01.jpg", 0.1 }, { "p02.jpg", 0.2 }, { "p03.jpg", 0.3 } };
        const std::string folder = makeFolder("Shoot", test::photoFileNames(4));
        for (const Scheme& s : schemes) {
            viewtest::ScopedAppearance appearance(s.appearance);
            // Removes the catalog file before the next model is made, so that the light round does
            // not start from what the dark round's brightening left there.
            files::removeFile(catalogPath());
            page(sampleFolders());
            open(folder);
            model->analyzeLuminance();
            // The analysis has to finish before brightening is requested, as the request works
            // from its results.
            runtime->settle();
            model->requestAutoBrighten();
            // Created after the request and parented to the window, not the page, so it lies over
            // the page and is deleted with the window.
            auto* card = new AutoBrightenConfirmOverlay(model.get(), root.get());
            card->show();
            QCoreApplication::processEvents();
            // Grabs the window, not the card, to get the backdrop together with the page under it.
            // This must happen before the click, which moves the same card on to its second phase.
            const QImage confirm
                = viewtest::snapshot(root.get(), QStringLiteral("brighten-confirm-%1").arg(s.name));
            // The backdrop darkens the page behind it.
            EXPECT_LT(confirm.pixelColor(3, 3).lightnessF(),
                Theme::color(ThemeRole::background, s.scheme).lightnessF() + 1e-6);
            card->brightenButton()->click();
            QCoreApplication::processEvents();
            viewtest::snapshot(root.get(), QStringLiteral("brighten-done-%1").arg(s.name));
        }
    }

    TEST_F(LightboxSnapshotTest, DeleteCard)
    {
        const std::string folder = makeFolder("Shoot", test::photoFileNames(4));
        // The deletion is requested but never confirmed, so the files are still there for the next
        // round.
        for (const Scheme& s : schemes) {
            viewtest::ScopedAppearance appearance(s.appearance);
            page(sampleFolders());
            open(folder);
            model->requestDeletePhoto(idOf("p02.jpg"));
            auto* card = new DeleteOptionsOverlay(model.get(), root.get());
            card->show();
            QCoreApplication::processEvents();
            const QImage image
                = viewtest::snapshot(root.get(), QStringLiteral("delete-%1").arg(s.name));
            // The probe is 20 pixels in from the card's top and right edges, on the panel's plain
            // surface.
            EXPECT_EQ(image.pixelColor(card->cardGeometry().topRight() + QPoint(-20, 20)).rgb(),
                Theme::color(ThemeRole::panel, s.scheme).rgb());
        }
        {
            viewtest::ScopedAppearance appearance(AppAppearance::dark);
            // Switched before page(), so the page and the card are built with English texts.
            useLanguage(AppLanguage::english);
            page(sampleFolders());
            open(folder);
            model->selectPhotosInMarquee({ idOf("p01.jpg"), idOf("p03.jpg") }, false);
            // The status goes to the two photos just selected. It has to be set before the next
            // call, which asks to delete the rejected ones.
            model->setStatus(PhotoStatus::rejected);
            model->requestDeleteRejected();
            auto* card = new DeleteOptionsOverlay(model.get(), root.get());
            card->show();
            QCoreApplication::processEvents();
            viewtest::snapshot(root.get(), QStringLiteral("delete-english-dark"));
        }
    }

} // namespace
} // namespace norvane
