/*
 * Checks the photo grid, from its plain geometry up to the shown page. The first test computes
 * frames and hit tests from numbers alone, while the rest use a shared fixture: openFolder comes
 * first, showPage second, and grid() is then driven through its scroll bar, clicks or the model.
 * In most of them thumbnail requests are recorded by a fake that answers when a test tells it to,
 * so late, failed and repeated answers can be played in a chosen order. One test puts a
 * PhotoImageLoader with a blocked decoder in its place. Events are processed between an answer and
 * the check on it.
 */
#include "CullingTestSupport.h"

#include "Norvane/window/PhotoGridLayout.h"

#include <QAction>
#include <QMenu>
#include <QWheelEvent>

#include "platform/Files.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>

namespace norvane {
namespace {

    using culltest::CullingTest;

    // Pure geometry, with ten photos in four columns. Frames are in content coordinates, so
    // scrolling plays no part here.
    TEST(PhotoGridLayoutTable, FramesComeFromTheColumnsSpacingAndPadding)
    {
        // A width of 418 less 14 of padding on both sides leaves 390. Three gaps of 10 take 30
        // more, and 360 over four columns gives 90. The expected cell height adds 5 and 13 to the
        // square tile, which makes 108.
        const PhotoGridLayout layout(418, 10);
        EXPECT_DOUBLE_EQ(layout.columnWidth(), 90);
        EXPECT_DOUBLE_EQ(layout.cellHeight(), 90 + 5 + 13);
        EXPECT_EQ(layout.rowCount(), 3u);
        // Columns repeat every 90 + 10 = 100 and rows every 108 + 12 = 120. Photo 5 is therefore
        // in row 1, column 1, one step right and one step down from photo 0.
        EXPECT_EQ(layout.cellFrame(0), QRectF(14, 14, 90, 108));
        EXPECT_EQ(layout.cellFrame(5), QRectF(14 + 100, 14 + 120, 90, 108));
        EXPECT_DOUBLE_EQ(layout.contentHeight(), 28 + 3 * 108 + 2 * 12);
        // Cell edges count as inside: photo 0 spans 14 to 104 across and 14 to 122 down, so (104,
        // 122) still hits it. The point (250, 300) lies in row 2, column 2, which would be index
        // 10, but the ten photos end at index 9.
        EXPECT_EQ(layout.indexAt(QPointF(20, 20)), 0u);
        EXPECT_EQ(layout.indexAt(QPointF(104, 122)), 0u); // the corner itself
        EXPECT_EQ(layout.indexAt(QPointF(108, 20)), std::nullopt); // between columns
        EXPECT_EQ(layout.indexAt(QPointF(20, 124)), std::nullopt); // between rows
        EXPECT_EQ(layout.indexAt(QPointF(250, 300)), std::nullopt); // past the last photo
        using Rows = std::optional<std::pair<std::size_t, std::size_t>>;
        // Both ends of the range are inclusive. Row 0 starts at 14 and ends at 122, and row 1
        // starts at 134, so 122 to 134 touches both rows while 123 to 133 touches neither. A range
        // reaching beyond the content is cut to the rows that exist.
        EXPECT_EQ(layout.rowsBetween(0, 10), Rows());
        EXPECT_EQ(layout.rowsBetween(0, 14), (Rows { { 0, 0 } }));
        EXPECT_EQ(layout.rowsBetween(123, 133), Rows()); // a gutter
        EXPECT_EQ(layout.rowsBetween(122, 134), (Rows { { 0, 1 } }));
        EXPECT_EQ(layout.rowsBetween(-50, 5000), (Rows { { 0, 2 } }));
        // Narrow grids keep the minimum column width.
        EXPECT_DOUBLE_EQ(PhotoGridLayout(20, 4).columnWidth(), 10);
        // With no photos the height is just the two paddings of 14, with no row and no gap added.
        EXPECT_DOUBLE_EQ(PhotoGridLayout(418, 0).contentHeight(), 28);
    }

    /// The ids of the photos in the rows that meet the view, and one row on either side.
    std::set<std::string> expectedWanted(PhotoGrid& grid)
    {
        // The scroll value is the content coordinate at the top of the viewport, so it can go
        // straight into rowsBetween.
        const double top = grid.verticalScrollBar()->value();
        auto rows = grid.gridLayout().rowsBetween(top, top + grid.viewport()->height());
        std::set<std::string> ids;
        // No row meets the view when the grid is empty or the view lies wholly in a gutter.
        // Returning here also keeps rowCount() - 1 below from wrapping around at zero rows.
        if (!rows)
            return ids;
        // The neighbouring rows are clamped before any subtraction goes below zero, as the indexes
        // are unsigned. For visible rows 0 to 2 the result covers rows 0 to 3, which is photos 0
        // to 15 at four a row.
        const std::size_t first = rows->first > 0 ? rows->first - 1 : 0;
        const std::size_t last = std::min(rows->second + 1, grid.gridLayout().rowCount() - 1);
        // The last row may be partly filled, so the end is also limited by the number of photos.
        for (std::size_t i = first * 4; i < std::min(grid.photos().size(), (last + 1) * 4); ++i)
            ids.insert(grid.photos()[i].url);
        return ids;
    }

    // Compares the open requests with the rows worked out independently by expectedWanted, then
    // checks that changes of state leave the request count alone.
    TEST_F(CullingTest, AsksForTheVisibleRowsOnceAndNeverForARedraw)
    {
        openFolder(100);
        showPage();
        const std::vector<std::string> open = thumbs.openPaths();
        const std::set<std::string> asked(open.begin(), open.end());
        // The set drops duplicates and the vector keeps them, so equal sizes mean that no photo
        // has two open requests.
        EXPECT_EQ(asked.size(), open.size()) << "one request per photo";
        EXPECT_EQ(asked, expectedWanted(grid()));
        EXPECT_LT(asked.size(), 100u);
        EXPECT_EQ(thumbs.lastPixelSize, 360);

        // Selection, marks and repaints ask for nothing more.
        const std::size_t before = thumbs.requests.size();
        model->handlePhotoClick(idOf("p02.jpg"), false);
        model->setStatus(PhotoStatus::picked);
        model->handlePhotoClick(idOf("p03.jpg"), true);
        settle();
        viewport()->repaint();
        EXPECT_EQ(thumbs.requests.size(), before);
    }

    // The request objects are kept and compared by identity. That is how the test tells the
    // withdrawn request for a photo from the new one for the same photo.
    TEST_F(CullingTest, ScrollingAwayWithdrawsRequestsAndDropsTheirLateAnswers)
    {
        openFolder(100);
        showPage();
        const std::string first = idOf("p01.jpg");
        const auto request = thumbs.lastFor(first);
        ASSERT_TRUE(request);

        // No events are processed between this call and the checks, so the cancelling has to
        // happen while the scroll value is being set.
        grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum());
        EXPECT_TRUE(request->cancelled);
        EXPECT_FALSE(grid().thumbnails().isPending(first));
        const std::vector<std::string> open = thumbs.openPaths();
        const std::set<std::string> asked(open.begin(), open.end());
        EXPECT_EQ(asked, expectedWanted(grid()));
        EXPECT_EQ(asked.count(first), 0u);

        // Back at the top the photo is asked again; the first request's late result must not
        // stand in for the new one.
        grid().verticalScrollBar()->setValue(0);
        const auto again = thumbs.lastFor(first);
        // A new request object is needed here. If the cancelled one were handed back, answering it
        // below would prove nothing about late results.
        ASSERT_NE(again, request);
        // The old answer is 360 by 240 and the new one 200 by 360, so the size stored in the cell
        // shows which of them was accepted. The taller-than-wide image also gives the column
        // arrangement of the badges.
        thumbs.answer(request, culltest::FakeThumbnails::solidImage(360, 240));
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid().thumbnails().hasImage(first));
        EXPECT_TRUE(grid().thumbnails().isPending(first));
        thumbs.answer(again, culltest::FakeThumbnails::solidImage(200, 360));
        QCoreApplication::processEvents();
        EXPECT_TRUE(grid().thumbnails().hasImage(first));
        EXPECT_EQ(grid().cell(0).imageSize, QSize(200, 360));
        EXPECT_EQ(PhotoCell::badgeArrangement(grid().cell(0).imageSize),
            PhotoCell::BadgeArrangement::column);
    }

    // Covers two outcomes that must both end the asking: an image that arrived, and a failure
    // while the cell stays in view.
    TEST_F(CullingTest, LoadedThumbnailsStayWhenTheirRowsComeBack)
    {
        openFolder(100);
        showPage();
        // Loops over a copy of the request list, so a request added while an answer is being
        // handled cannot invalidate the iteration.
        for (const auto& request : std::vector(thumbs.requests))
            if (!request->cancelled)
                thumbs.answer(request, culltest::FakeThumbnails::solidImage(360, 240));
        QCoreApplication::processEvents();
        const std::string first = idOf("p01.jpg");
        ASSERT_TRUE(grid().thumbnails().hasImage(first));
        grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum());
        grid().verticalScrollBar()->setValue(0);
        // The count covers the whole test, so one means that neither the trip to the end nor the
        // way back asked for this photo again.
        EXPECT_EQ(thumbs.countFor(first), 1u);
        EXPECT_TRUE(grid().thumbnails().hasImage(first));

        // A failed thumbnail keeps the spinner and is not asked again while it stays in view.
        grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum());
        const std::string last = idOf("p100.jpg");
        const std::size_t asked = thumbs.countFor(last);
        // An answer of nullopt stands for a failed load.
        thumbs.answer(thumbs.lastFor(last), std::nullopt);
        QCoreApplication::processEvents();
        // A small step back of 130 makes the grid work out its wanted rows anew while the last
        // photo stays among them. An unchanged count shows that the failure is remembered.
        grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum() - 130);
        EXPECT_EQ(thumbs.countFor(last), asked);
        EXPECT_FALSE(grid().thumbnails().hasImage(last));
    }

    // The order of the request log matters here, not just its contents: visible cells first, then
    // the row below, then the row above.
    TEST_F(CullingTest, AsksForTheCellsOnScreenBeforeTheRowsAroundThem)
    {
        openFolder(100);
        showPage();
        const std::size_t before = thumbs.requests.size();
        QScrollBar* bar = grid().verticalScrollBar();
        // Half a row pitch past row 10 puts the top edge inside a row instead of on a boundary.
        // The jump also goes far enough from the top that none of the rows wanted now were
        // requested before, which the exact count below depends on.
        bar->setValue(static_cast<int>(grid().gridLayout().rowPitch() * 10.5));
        const double top = bar->value();
        const auto rows = grid().gridLayout().rowsBetween(top, top + viewport()->height());
        // The indexes below need a whole row on both sides of the view, so the test stops here if
        // the window is too tall for that.
        ASSERT_TRUE(rows && rows->first > 0 && rows->second + 1 < grid().gridLayout().rowCount());

        constexpr std::size_t columns = PhotoGridLayout::columns;
        const auto& photos = grid().photos();
        std::set<std::string> onScreen;
        for (std::size_t i = rows->first * columns; i < (rows->second + 1) * columns; ++i)
            onScreen.insert(photos[i].url);
        std::vector<std::string> asked;
        for (std::size_t i = before; i < thumbs.requests.size(); ++i)
            asked.push_back(thumbs.requests[i]->path);
        // Two extra rows of four photos make eight requests beyond those on screen.
        ASSERT_EQ(asked.size(), onScreen.size() + 2 * columns);
        // Compared as a set, because the order among the visible cells is left open.
        EXPECT_EQ(std::set<std::string>(asked.begin(), asked.begin() + onScreen.size()), onScreen);
        // Then the row below, then the row above.
        EXPECT_EQ(asked[onScreen.size()], photos[(rows->second + 1) * columns].url);
        EXPECT_EQ(asked.back(), photos[rows->first * columns - 1].url);
    }

    // Runs the grid against the real loader queue. Workers are held inside the decoder, the first
    // screen's requests wait behind them, and scrolling away has to remove those requests before a
    // worker gets to them.
    TEST_F(CullingTest, RequestsOfCellsScrolledAwayNeverReachTheDecoder)
    {
        // These locals are captured by reference in the decoder and used from worker threads. They
        // are declared before the loader so that they are destroyed after it.
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::vector<std::string> decoded;
        auto loader = std::make_unique<PhotoImageLoader>(
            std::nullopt, [&](const std::string& path, int, bool) {
                std::unique_lock lock(mutex);
                // The path is recorded before the wait, so a blocked worker already counts as
                // having reached the decoder. Waiting releases the mutex, which lets the other
                // workers get in and the test read the list.
                decoded.push_back(path);
                changed.notify_all();
                changed.wait(lock, [&] { return open; });
                return culltest::FakeThumbnails::solidImage(36, 24);
            });
        // Every worker busy elsewhere, so that the grid's requests wait in the queue.
        const std::size_t workers = PhotoImageLoader::thumbnailConcurrency;
        for (std::size_t i = 0; i < workers; ++i)
            loader->thumbnail("/elsewhere/" + std::to_string(i) + ".jpg", 360, {});
        {
            std::unique_lock lock(mutex);
            // The page must not be shown until all workers are held, or a free worker could take a
            // first-screen request and decode it. The time limit turns a loader that never starts
            // them into a failure instead of a hang.
            ASSERT_TRUE(changed.wait_for(
                lock, std::chrono::seconds(60), [&] { return decoded.size() == workers; }));
        }
        openFolder(100);
        showPage(QSize(1200, 800), PhotoGridThumbnails::loaderFetch(*loader));
        std::vector<std::string> firstScreen;
        for (const auto& photo : grid().photos())
            if (grid().thumbnails().isPending(photo.id))
                firstScreen.push_back(files::standardizedPath(photo.url));
        ASSERT_FALSE(firstScreen.empty());

        // The scroll happens while the decoder is still shut, so the first screen's requests are
        // withdrawn while they are queued.
        grid().verticalScrollBar()->setValue(grid().verticalScrollBar()->maximum());
        const std::string last = grid().photos().back().id;
        ASSERT_TRUE(grid().thumbnails().isPending(last));
        {
            std::lock_guard lock(mutex);
            // The flag is changed under the mutex the workers wait with, so none of them can check
            // it, miss the notification and sleep on.
            open = true;
            changed.notify_all();
        }
        loader->waitUntilAllFinished();
        // The loader being finished does not mean the grid has its image yet. The loop keeps
        // events running for up to 100 waits of 10 ms and ends as soon as the image is there.
        for (int i = 0; i < 100 && !grid().thumbnails().hasImage(last); ++i)
            QTest::qWait(10);
        EXPECT_TRUE(grid().thumbnails().hasImage(last));
        std::lock_guard lock(mutex);
        for (const auto& path : firstScreen)
            EXPECT_EQ(std::count(decoded.begin(), decoded.end(), path), 0) << path;
        EXPECT_EQ(std::count(decoded.begin(), decoded.end(), files::standardizedPath(last)), 1);
        // The page belongs to the fixture and would outlive the local loader, so it has to go
        // before this scope ends.
        page.reset(); // its requests go through the loader
    }

    // Follows one selection through plain clicks, Ctrl+clicks and a double click, checking the
    // model's names and the cell flags side by side.
    TEST_F(CullingTest, ClicksSelectCtrlExtendsAndAQuickSecondClickIsAClick)
    {
        openFolder(8);
        showPage();
        click(tileCentre(2));
        settle();
        EXPECT_EQ(currentName(), "p03.jpg");
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p03.jpg" }));
        EXPECT_TRUE(grid().cell(2).isSelected);
        EXPECT_TRUE(grid().cell(2).isPrimary);

        click(tileCentre(5), Qt::ControlModifier);
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p03.jpg", "p06.jpg" }));
        EXPECT_EQ(currentName(), "p06.jpg");
        // Photo 2 stays selected but is no longer primary, since the primary mark moves to the
        // photo clicked last.
        EXPECT_FALSE(grid().cell(2).isPrimary);

        // A Ctrl+click on a selected photo takes it out again.
        click(tileCentre(5), Qt::ControlModifier);
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p03.jpg" }));

        // A double click selects like a click (the second press arrives as a double click).
        QTest::mouseDClick(
            windowHandle(), Qt::LeftButton, {}, uitest::inWindow(viewport(), tileCentre(1)));
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p02.jpg" }));
        EXPECT_EQ(currentName(), "p02.jpg");

        // The name line and the gutters take no clicks.
        const PhotoCell::Geometry g = grid().cell(4).geometry(grid().viewportFrame(4));
        click(g.name.center().toPoint());
        click(QPoint(5, 5));
        settle();
        EXPECT_EQ(currentName(), "p02.jpg");
    }

    // The photo is passed by id and never clicked, so what the actions do has to come from that id
    // and not from the selection.
    TEST_F(CullingTest, TheContextMenuActsOnItsPhotoAndPasteWaitsForACopy)
    {
        openFolder(4);
        showPage();
        const std::string second = idOf("p02.jpg");
        std::unique_ptr<QMenu> menu(grid().makeContextMenu(second, nullptr));
        QList<QAction*> actions = menu->actions();
        ASSERT_EQ(actions.size(), 6);
        EXPECT_EQ(actions[0]->text(), "复制调整");
        EXPECT_EQ(actions[1]->text(), "粘贴调整");
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[3]->text(), "删除照片");
        EXPECT_EQ(actions[4]->text(), "导出所选");
        EXPECT_EQ(actions[5]->text(), "在文件管理器中显示");
        EXPECT_TRUE(actions[0]->isEnabled());
        EXPECT_FALSE(actions[1]->isEnabled()) << "nothing copied yet";

        // The exposure is set after the menu was built. The copy must therefore read the edit when
        // the action is triggered.
        model->setAdjustmentValue(0.5, second, EditField::exposure);
        actions[0]->trigger();
        ASSERT_TRUE(model->copiedEdit().has_value());
        EXPECT_DOUBLE_EQ(model->copiedEdit()->exposure, 0.5);
        actions[5]->trigger();
        EXPECT_EQ(platform->revealed, (std::vector<std::string> { second }));
        actions[3]->trigger();
        EXPECT_TRUE(model->showDeleteOptions());
        EXPECT_EQ(model->deleteTargetIDs(), (std::unordered_set<std::string> { second }));

        // Once something is copied, paste is offered on every cell.
        for (const std::string name : { "p01.jpg", "p04.jpg" }) {
            std::unique_ptr<QMenu> other(grid().makeContextMenu(idOf(name), nullptr));
            EXPECT_TRUE(other->actions()[1]->isEnabled()) << name;
        }
        std::unique_ptr<QMenu> fourth(grid().makeContextMenu(idOf("p04.jpg"), nullptr));
        fourth->actions()[1]->trigger();
        EXPECT_DOUBLE_EQ(model->edit(idOf("p04.jpg")).exposure, 0.5);
    }

    // Changing the current photo starts an animated scroll, so the checks wait for the target
    // value instead of reading it at once.
    TEST_F(CullingTest, TheCurrentPhotoScrollsToTheMiddleAndAClearedSelectionStays)
    {
        openFolder(100);
        showPage();
        QScrollBar* bar = grid().verticalScrollBar();
        EXPECT_EQ(bar->value(), 0);
        model->handlePhotoClick(idOf("p61.jpg"), false);
        const int target = grid().centredScrollValue(60);
        EXPECT_GT(target, 0);
        EXPECT_TRUE(grid().isScrollAnimating());
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), target, 2000);
        const QRectF frame = grid().viewportFrame(60);
        // Scroll values are whole pixels and frames are fractional, hence the tolerance of one
        // pixel.
        EXPECT_NEAR(frame.center().y(), viewport()->height() / 2.0, 1.0);

        // The last row cannot come to the middle: the scroll stops at the end.
        model->handlePhotoClick(idOf("p100.jpg"), false);
        QTRY_COMPARE_WITH_TIMEOUT(bar->value(), bar->maximum(), 2000);

        // An empty marquee that does not extend the selection clears it, which leaves no current
        // photo to scroll to.
        model->selectPhotosInMarquee({}, false);
        ASSERT_FALSE(model->selectedPhotoID().has_value());
        QCoreApplication::processEvents();
        EXPECT_FALSE(grid().isScrollAnimating());
        EXPECT_EQ(bar->value(), bar->maximum());
    }

    // The grid's own scroll bar and the visible overlay bar have to agree in both directions: the
    // wheel moves the first, setting a value on the second.
    TEST_F(CullingTest, TheWheelScrollsAndTheOverlayBarFollows)
    {
        openFolder(100);
        showPage();
        QScrollBar* bar = grid().verticalScrollBar();
        ASSERT_TRUE(grid().overlayScrollBar()->isVisible());
        EXPECT_EQ(grid().overlayScrollBar()->maximum(), bar->maximum());
        const QPoint at = tileCentre(5);
        // Wheel deltas come in steps of 120 per notch, so -240 is two notches down. The pixel
        // delta is left empty, as with an ordinary mouse wheel.
        QWheelEvent wheel(at, viewport()->mapToGlobal(at), QPoint(), QPoint(0, -240), Qt::NoButton,
            {}, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport(), &wheel);
        EXPECT_GT(bar->value(), 0);
        EXPECT_EQ(grid().overlayScrollBar()->value(), bar->value());
        // Dragging the visible bar moves the grid.
        grid().overlayScrollBar()->setValue(bar->maximum() / 2);
        EXPECT_EQ(bar->value(), bar->maximum() / 2);

        // A grid whose photos all fit shows no bar.
        page.reset();
        open(makeFolder("few", test::photoFileNames(4)));
        showPage();
        ASSERT_EQ(grid().photos().size(), 4u);
        EXPECT_FALSE(grid().overlayScrollBar()->isVisible());
    }

    // The help text depends on the exact point within a cell: the type badge answers for itself,
    // the rest of the tile gives the file name, and the outer padding gives nothing.
    TEST_F(CullingTest, HoverHelpNamesThePhotoUnderThePointer)
    {
        openFolder(3, "heic");
        showPage();
        EXPECT_EQ(grid().helpTextAt(tileCentre(1)), "p02.heic");
        const PhotoCell::Geometry g = grid().cell(1).geometry(grid().viewportFrame(1));
        EXPECT_EQ(grid().helpTextAt(g.fileTypeBadge.center().toPoint()), "文件类型：HEIC");
        EXPECT_EQ(grid().helpTextAt(QPoint(3, 3)), "");
        moveTo(tileCentre(1));
        EXPECT_EQ(grid().hoveredIndex(), 1u);
        EXPECT_EQ(grid().cell(1).frameStyle().color, ThemeRole::strongBorder);
    }

} // namespace
} // namespace norvane
