/*
 * Checks the culling page, from its layout arithmetic up to mouse and drop input. Two table tests
 * call LibraryWidth and CullingEmptyState directly; the others run on the CullingTest fixture,
 * which holds the model, the page and the runtime that queues the model's work. A change reaches
 * the page through that queue and Qt's events, so tests call settle() between acting and checking,
 * except where a passing state such as scanning or analysing is what they look for. Drop events
 * are built by hand and sent straight to the page, while splitter drags go through its window.
 */
#include "CullingTestSupport.h"

#include "Norvane/controls/FilterChip.h"
#include "Norvane/controls/PaneResizeHandle.h"
#include "Norvane/model/SettingsKeys.h"
#include "Norvane/window/CullingPageLayout.h"
#include "Norvane/window/CullingPageParts.h"

#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QUrl>

namespace norvane {
namespace {

    using culltest::CullingTest;

    // The fraction applies to the available width, the page less 7 for the splitter, and the
    // result is held between lower and upper. Upper is what the editor's 560 leaves, capped at 720
    // and not below lower: 993 - 560 = 433 for page 1000, and 1600 - 560 = 1040, cut to 720, for
    // page 1607. Lower is 380 unless the available width is smaller.
    TEST(LibraryWidth, KeepsBetweenItsBoundsAndLeavesTheEditorRoom)
    {
        struct Case {
            double page, fraction, width, lower, upper;
        };
        // In the third row 0.42 of 993 is about 417.1, inside 380 to 433, so the fraction decides.
        // With 0.35 the product is 347.6 and with 0.9 it is 893.7, so a bound takes over.
        const Case cases[] = {
            { 1000, 0.0, 380, 380, 433 }, // available 993: the lower bound wins
            { 1000, 0.35, 380, 380, 433 }, { 1000, 0.42, 0.42 * 993, 380, 433 },
            { 1000, 0.9, 433, 380, 433 }, // the editor keeps 560
            { 1607, 0.35, 560, 380, 720 }, { 1607, 0.6, 720, 380, 720 }, // never wider than 720
            { 387, 0.35, 380, 380, 380 }, // lower and upper meet: the splitter cannot move
            { 300, 0.8, 293, 293, 293 }, // narrower than the lower bound: everything
            { 3, 0.5, 1, 1, 1 }, // available never below 1
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.page << " " << c.fraction);
            const LibraryWidth bounds = LibraryWidth::forPage(c.page, c.fraction);
            EXPECT_NEAR(bounds.width, c.width, 1e-9);
            EXPECT_NEAR(bounds.lower, c.lower, 1e-9);
            EXPECT_NEAR(bounds.upper, c.upper, 1e-9);
            EXPECT_NEAR(libraryWidth(c.page, c.fraction), c.width, 1e-9);
        }
        // A broken stored fraction gives the narrowest library rather than a poisoned width.
        EXPECT_EQ(libraryWidth(1607, std::nan("")), 380);
    }

    // Luminance matters for the dark filter alone: the rejected row has analysing set and still
    // expects nothingMatches. For dark, a running analysis wins over existing measurements,
    // missing measurements give notAnalysed, and only then can the page say that nothing matches.
    TEST(CullingEmptyStateTable, TellsAnalysingNotAnalysedAndNothingMatches)
    {
        using Variant = CullingEmptyState::Variant;
        struct Case {
            PhotoFilter filter;
            bool analysing, measured;
            Variant variant;
            const char* symbol;
            const char* title;
            bool button;
        };
        const Case cases[] = {
            { PhotoFilter::dark, true, false, Variant::analysing, "", "正在分析照片亮度…", false },
            { PhotoFilter::dark, true, true, Variant::analysing, "", "正在分析照片亮度…", false },
            { PhotoFilter::dark, false, false, Variant::notAnalysed, "chart.bar.xaxis",
                "还没有分析亮度", false },
            { PhotoFilter::dark, false, true, Variant::nothingMatches, "sun.min",
                "当前筛选下没有照片", true },
            { PhotoFilter::picked, false, false, Variant::nothingMatches, "photo.on.rectangle",
                "当前筛选下没有照片", false },
            { PhotoFilter::rejected, true, false, Variant::nothingMatches, "photo.on.rectangle",
                "当前筛选下没有照片", false },
            { PhotoFilter::edited, false, true, Variant::nothingMatches, "photo.on.rectangle",
                "当前筛选下没有照片", false },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << rawValue(c.filter) << c.analysing << c.measured);
            const CullingEmptyState state
                = CullingEmptyState::forFilter(c.filter, c.analysing, c.measured);
            EXPECT_EQ(state.variant, c.variant);
            EXPECT_EQ(state.symbol, c.symbol);
            EXPECT_EQ(state.title, c.title);
            EXPECT_EQ(state.showsBackToAll, c.button);
            // The spinner has no column of its own because it must go with the analysing variant
            // and no other.
            EXPECT_EQ(state.showsSpinner, c.variant == Variant::analysing);
        }
    }

    TEST_F(CullingTest, ScanningStateReplacesTheGridUntilTheFolderIsRead)
    {
        makeModel();
        showPage();
        const std::string folder = makeFolder("photos", test::photoFileNames(6));
        model->loadFolder(folder);
        // Handling Qt's events without running the runtime leaves the scan queued, which holds the
        // page in its scanning state. A settle() here would go straight on to the grid.
        QCoreApplication::processEvents();
        EXPECT_EQ(page->content(), CullingPage::Content::scanning);
        EXPECT_TRUE(page->scanningState()->isVisible());
        settle();
        EXPECT_EQ(page->content(), CullingPage::Content::grid);
        EXPECT_EQ(grid().photos().size(), 6u);
        // Reading another folder shows the scanning state again, photos known or not.
        model->loadFolder(folder);
        // No events are handled before this check, so the page has to switch while loadFolder()
        // runs.
        EXPECT_EQ(page->content(), CullingPage::Content::scanning);
        settle();
        EXPECT_EQ(page->content(), CullingPage::Content::grid);
    }

    TEST_F(CullingTest, FilterChipsCountTheirPhotosAndSelectTheFilter)
    {
        openFolder(5);
        showPage();
        EXPECT_EQ(page->filterChip(PhotoFilter::all)->count(), 5);
        EXPECT_TRUE(page->filterChip(PhotoFilter::all)->isSelected());
        // setStatus() names no photo and works on the clicked one, so each click must come before
        // its status. Rejecting p02 and picking p04 leaves 5 - 2 = 3 undecided.
        model->handlePhotoClick(idOf("p02.jpg"), false);
        model->setStatus(PhotoStatus::rejected);
        model->handlePhotoClick(idOf("p04.jpg"), false);
        model->setStatus(PhotoStatus::picked);
        settle();
        EXPECT_EQ(page->filterChip(PhotoFilter::rejected)->count(), 1);
        EXPECT_EQ(page->filterChip(PhotoFilter::picked)->count(), 1);
        EXPECT_EQ(page->filterChip(PhotoFilter::undecided)->count(), 3);

        QTest::mouseClick(page->filterChip(PhotoFilter::rejected), Qt::LeftButton);
        settle();
        EXPECT_EQ(model->filter(), PhotoFilter::rejected);
        EXPECT_TRUE(page->filterChip(PhotoFilter::rejected)->isSelected());
        EXPECT_FALSE(page->filterChip(PhotoFilter::all)->isSelected());
        // An ASSERT, since reading element 0 of an empty list would be undefined.
        ASSERT_EQ(grid().photos().size(), 1u);
        EXPECT_EQ(grid().photos()[0].name, "p02.jpg");
    }

    TEST_F(CullingTest, EmptyStatesFollowTheFilterAndTheLuminance)
    {
        openFolder(3);
        showPage();
        model->setFilter(PhotoFilter::rejected);
        settle();
        EXPECT_EQ(page->content(), CullingPage::Content::empty);
        EXPECT_EQ(page->emptyState()->state().symbol, "photo.on.rectangle");
        EXPECT_FALSE(page->emptyState()->backToAllButton()->isVisible());

        model->setFilter(PhotoFilter::dark);
        settle();
        EXPECT_EQ(page->emptyState()->state().variant, CullingEmptyState::Variant::notAnalysed);

        // Bright photos once measured: nothing dark, with the way back to all photos.
        engine.luminanceByName = { { "p01.jpg", 0.8 }, { "p02.jpg", 0.7 }, { "p03.jpg", 0.9 } };
        // The analysis is observed half way: runMain() and the Qt events let the page learn that
        // it has started, and settle() runs the rest. The lowest measured value, 0.7, still puts
        // no photo in the dark filter.
        model->analyzeLuminance();
        runtime->runMain();
        QCoreApplication::processEvents();
        EXPECT_EQ(page->emptyState()->state().variant, CullingEmptyState::Variant::analysing);
        settle();
        EXPECT_EQ(page->emptyState()->state().variant, CullingEmptyState::Variant::nothingMatches);
        EXPECT_EQ(page->emptyState()->state().symbol, "sun.min");
        ASSERT_TRUE(page->emptyState()->backToAllButton()->isVisible());
        QTest::mouseClick(page->emptyState()->backToAllButton(), Qt::LeftButton);
        settle();
        EXPECT_EQ(model->filter(), PhotoFilter::all);
        EXPECT_EQ(page->content(), CullingPage::Content::grid);
    }

    /// A drop of file URLs on the page with the actions a file manager offers.
    std::unique_ptr<QMimeData> fileDrag(const std::vector<std::string>& paths)
    {
        // The caller owns the data and must keep it until the last event built on it is handled,
        // since Qt's drag and drop events hold only the raw pointer.
        auto mime = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        for (const std::string& path : paths)
            urls.push_back(QUrl::fromLocalFile(QString::fromStdString(path)));
        mime->setUrls(urls);
        return mime;
    }

    TEST_F(CullingTest, DroppedPhotosAreTakenAsACopyAndJoinTheList)
    {
        openFolder(2);
        showPage();
        const std::string extra = home.file("elsewhere/extra.jpg");
        test::writeText(extra, "x");
        const std::unique_ptr<QMimeData> mime = fileDrag({ extra });
        const QPointF at(page->width() / 2.0, page->height() / 2.0);

        // The source offers both copy and move, so the page has to choose copy itself; acceptance
        // alone would not show that it did.
        QDragEnterEvent enter(
            at.toPoint(), Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_EQ(enter.dropAction(), Qt::CopyAction);
        EXPECT_TRUE(page->isSelectionDropTargeted());
        EXPECT_TRUE(page->dropHint()->isVisible());

        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, mime.get(), Qt::LeftButton, {});
        drop.setDropAction(Qt::MoveAction); // what the source proposes
        QCoreApplication::sendEvent(page.get(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_EQ(drop.dropAction(), Qt::CopyAction) << "never a move: the source would delete";
        EXPECT_FALSE(page->dropHint()->isVisible());
        // The hint must be gone as soon as the drop is handled, but the list is checked only after
        // the model's queued work has run.
        settle();
        ASSERT_EQ(model->photos().size(), 3u);
        EXPECT_EQ(model->photos().back().name, "extra.jpg");
        EXPECT_EQ(grid().photos().size(), 3u);
        EXPECT_TRUE(files::exists(extra));
    }

    TEST_F(CullingTest, DragsThatCannotBeCopiesOrCarryNoFilesAreRefused)
    {
        openFolder(1);
        showPage();
        const std::unique_ptr<QMimeData> files = fileDrag({ home.file("a.jpg") });
        // Move is the only action offered, so this is refused although the data holds a file URL.
        QDragEnterEvent moveOnly(QPoint(20, 20), Qt::MoveAction, files.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &moveOnly);
        EXPECT_FALSE(moveOnly.isAccepted());

        // The reverse case: copying is offered but there is no URL, so action and content both
        // have to fit.
        QMimeData text;
        text.setText("hello");
        QDragEnterEvent plain(QPoint(20, 20), Qt::CopyAction, &text, Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &plain);
        EXPECT_FALSE(plain.isAccepted());
        EXPECT_FALSE(page->isSelectionDropTargeted());

        // A folder is offered like any file; the model refuses it with an alert.
        const std::string folder = home.path() + "/more";
        // Before :: the name files means the namespace, although a local variable of that name is
        // in scope, because lookup there skips variables.
        files::createDirectories(folder);
        const std::unique_ptr<QMimeData> folderDrag = fileDrag({ folder });
        QDragEnterEvent over(QPoint(20, 20), Qt::CopyAction, folderDrag.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &over);
        EXPECT_TRUE(over.isAccepted());
        QDropEvent drop(QPointF(20, 20), Qt::CopyAction, folderDrag.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &drop);
        // The page accepts the drop; the refusal shows only after the queued work, as an alert and
        // a count still at 1.
        EXPECT_TRUE(drop.isAccepted());
        settle();
        EXPECT_TRUE(model->alert().has_value());
        EXPECT_EQ(model->photos().size(), 1u);

        // A drag that leaves takes the hint with it.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, files.get(), Qt::LeftButton, {});
        QCoreApplication::sendEvent(page.get(), &enter);
        EXPECT_TRUE(page->dropHint()->isVisible());
        QDragLeaveEvent leave;
        QCoreApplication::sendEvent(page.get(), &leave);
        EXPECT_FALSE(page->dropHint()->isVisible());
    }

    TEST_F(CullingTest, SplitterDragStoresTheFractionOfTheAvailableWidth)
    {
        openFolder(2);
        // 1607 leaves 1600 for the two panes, so the default 0.35 gives 560, and the drag to 660
        // stays inside the bounds of 380 and 720.
        showPage(QSize(1607, 800));
        EXPECT_EQ(page->libraryColumn()->width(), 560);
        PaneResizeHandle* splitter = page->splitter();
        EXPECT_EQ(splitter->x(), 560);
        QWindow* window = page->windowHandle();
        // The press is 3 pixels inside the handle, at x 563. The width must follow the distance
        // moved, giving 660, and not the pointer, which ends at 663.
        const QPoint start = splitter->mapTo(page.get(), QPoint(3, 400));
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        QTest::mouseMove(window, start + QPoint(60, 0));
        // Offsets count from the press. Added up, 560 + 60 + 100 would give 720.
        QTest::mouseMove(window, start + QPoint(100, 0));
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(100, 0));
        EXPECT_EQ(page->libraryColumn()->width(), 660);
        // The fraction is of 1600 and not of the page's 1607: 660 / 1600 = 0.4125.
        EXPECT_NEAR(page->libraryFraction(), 660.0 / 1600.0, 1e-9);
        page.reset(); // a pending store is written when the page goes
        EXPECT_NEAR(
            defaults->real(settingskeys::editorLibraryFraction).value_or(0), 660.0 / 1600.0, 1e-9);

        // A reset of the panes puts the library back to 0.35 of the available width.
        showPage(QSize(1607, 800));
        EXPECT_EQ(page->libraryColumn()->width(), 660);
        model->resetPaneLayout();
        EXPECT_EQ(page->libraryColumn()->width(), 560);
    }

    TEST_F(CullingTest, CollapsingGivesTheEditorTheWholeWidth)
    {
        openFolder(2);
        // The available width is 1193 and 0.35 of it is 417.55, laid out as 418 whole pixels.
        showPage(QSize(1200, 800));
        ASSERT_TRUE(page->collapseButton()->isVisible());
        EXPECT_FALSE(page->expandButton()->isVisible());
        QTest::mouseClick(page->collapseButton(), Qt::LeftButton, {},
            page->collapseButton()->capsuleRect().center().toPoint());
        EXPECT_TRUE(page->isLibraryCollapsed());
        // The collapsed flag is set at once, but the column may stay visible for a while, so this
        // polls for up to 2 seconds.
        QTRY_VERIFY_WITH_TIMEOUT(!page->libraryColumn()->isVisible(), 2000);
        EXPECT_FALSE(page->splitter()->isVisible());
        EXPECT_EQ(page->editorPane()->geometry(), page->rect());
        EXPECT_TRUE(page->expandButton()->isVisible());
        EXPECT_EQ(page->expandButton()->toolTip(), "展开选片栏");

        QTest::mouseClick(page->expandButton(), Qt::LeftButton, {},
            page->expandButton()->capsuleRect().center().toPoint());
        // Waits for the editor's final position, library plus splitter, 425. The library's width
        // is checked only after that.
        QTRY_COMPARE_WITH_TIMEOUT(page->editorPane()->x(), 418 + 7, 2000);
        EXPECT_TRUE(page->libraryColumn()->isVisible());
        EXPECT_EQ(page->libraryColumn()->width(), 418);
    }

    TEST_F(CullingTest, AClickOnTheGridOrThePageTakesTheFocusFromAFieldBeingTyped)
    {
        openFolder(4);
        showPage();
        // A value field of the editor beside the grid, being typed in.
        auto* field = new QLineEdit(page->editorPane());
        field->setGeometry(20, 20, 120, 24);
        field->show();
        int committed = 0;
        QObject::connect(field, &QLineEdit::editingFinished, [&] { ++committed; });
        for (const QPoint at : { tileCentre(1), QPoint(5, viewport()->height() - 5) }) {
            field->setFocus();
            QTRY_VERIFY(field->hasFocus());
            // Typing in each round gives the field a change to commit when it loses the focus, so
            // two rounds make two commits.
            QTest::keyClicks(field, "5");
            click(at);
            EXPECT_FALSE(field->hasFocus());
        }
        EXPECT_EQ(committed, 2);
        field->setFocus();
        // The fixture's click() takes viewport points, so this point in the filter bar is mapped
        // through the page instead.
        QTest::mouseClick(windowHandle(), Qt::LeftButton, {},
            page->filterBar()->mapTo(page.get(), QPoint(page->filterBar()->width() - 3, 3)));
        EXPECT_FALSE(field->hasFocus()) << "the bar beside the chips is the page too";
    }

} // namespace
} // namespace norvane
