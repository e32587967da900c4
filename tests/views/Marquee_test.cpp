#include "CullingTestSupport.h"

#include "Norvane/window/MarqueeOverlay.h"
#include "Norvane/window/MarqueeState.h"

namespace norvane {
namespace {

    using culltest::CullingTest;

    TEST(MarqueeStateRect, SpansBothPointsWhicheverWayTheDragGoes)
    {
        MarqueeState state;
        EXPECT_EQ(state.rect(), std::nullopt);
        const QPointF start(50, 60);
        const struct {
            QPointF current;
            QRectF rect;
        } cases[] = {
            { { 80, 100 }, { 50, 60, 30, 40 } }, // down right
            { { 20, 100 }, { 20, 60, 30, 40 } }, // down left
            { { 80, 10 }, { 50, 10, 30, 50 } }, // up right
            { { 20, 10 }, { 20, 10, 30, 50 } }, // up left
        };
        for (const auto& c : cases) {
            state.begin(start);
            EXPECT_EQ(state.rect(), QRectF(start, QSizeF(0, 0)));
            state.setCurrent(c.current);
            EXPECT_EQ(state.rect(), c.rect);
            state.clear();
            EXPECT_EQ(state.rect(), std::nullopt);
            EXPECT_FALSE(state.isActive());
        }
        // A pointer move outside a drag changes nothing.
        state.setCurrent(QPointF(1, 1));
        EXPECT_EQ(state.rect(), std::nullopt);
    }

    TEST(MarqueeStateHits, TouchingIsEnoughEvenForABandWithoutHeight)
    {
        const MarqueeState::Frames frames {
            { "a", QRectF(10, 10, 100, 100) },
            { "b", QRectF(120, 10, 100, 100) },
            { "c", QRectF(10, 122, 100, 100) },
        };
        using Ids = std::unordered_set<std::string>;
        const struct {
            QRectF band;
            Ids hits;
        } cases[] = {
            { QRectF(105, 105, 10, 10), Ids { "a" } }, // grazes a's bottom-right corner
            { QRectF(110, 110, 5, 5), Ids { "a" } }, // from exactly on the corner
            { QRectF(0, 50, 300, 0), Ids { "a", "b" } }, // zero height across a row
            { QRectF(115, 0, 0, 300), Ids {} }, // zero width down the gutter
            { QRectF(111, 0, 8, 300), Ids {} }, // beside the cells
            { QRectF(0, 111, 300, 10), Ids {} }, // between the rows
            { QRectF(60, 60, 100, 100), Ids { "a", "b", "c" } },
            { QRectF(500, 500, 20, 20), Ids {} },
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.band.x() << "," << c.band.y() << " "
                                            << c.band.width() << "x" << c.band.height());
            EXPECT_EQ(MarqueeState::hits(c.band, frames), c.hits);
        }
        EXPECT_FALSE(MarqueeState::isDrawn(QRectF(0, 0, 100, 0)));
        EXPECT_FALSE(MarqueeState::isDrawn(QRectF(0, 0, 0.5, 100)));
        EXPECT_TRUE(MarqueeState::isDrawn(QRectF(0, 0, 0.6, 0.6)));
        EXPECT_FALSE(MarqueeState::isDrawn(std::nullopt));
    }

    TEST_F(CullingTest, ADragSelectsTheCellsTheBandTouches)
    {
        openFolder(12);
        showPage();
        // From the padding above the first row to the middle of the second row's second cell.
        const QPoint from(5, 5);
        const QPoint to = tileCentre(5);
        press(from);
        moveTo(from + QPoint(10, 10));
        moveTo(to);
        ASSERT_TRUE(grid().marquee().isActive());
        ASSERT_TRUE(grid().marqueeOverlay()->drawnRect().has_value());
        EXPECT_EQ(grid().marqueeOverlay()->drawnRect()->bottomRight(), QPointF(to));
        release(to);
        settle();
        EXPECT_EQ(selectedNames(),
            (std::vector<std::string> { "p01.jpg", "p02.jpg", "p05.jpg", "p06.jpg" }));
        EXPECT_EQ(currentName(), "p01.jpg");
        EXPECT_FALSE(grid().marquee().isActive());
        EXPECT_FALSE(grid().marqueeOverlay()->drawnRect().has_value());
    }

    TEST_F(CullingTest, AFlatDragAcrossARowSelectsItAndADragFromACellDrawsTheBandToo)
    {
        openFolder(12);
        showPage();
        const int y = tileCentre(4).y();
        drag(QPoint(2, y), QPoint(viewport()->width() - 2, y));
        settle();
        EXPECT_EQ(selectedNames(),
            (std::vector<std::string> { "p05.jpg", "p06.jpg", "p07.jpg", "p08.jpg" }));

        drag(tileCentre(0), tileCentre(1));
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p01.jpg", "p02.jpg" }));
    }

    TEST_F(CullingTest, AMoveShorterThanThreePointsIsAClick)
    {
        openFolder(8);
        showPage();
        const QPoint at = tileCentre(6);
        press(at);
        moveTo(at + QPoint(2, 0));
        EXPECT_FALSE(grid().marquee().isActive());
        release(at + QPoint(2, 0));
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p07.jpg" }));
        EXPECT_EQ(currentName(), "p07.jpg");
    }

    TEST_F(CullingTest, CtrlCountsAtTheReleaseOfTheDrag)
    {
        openFolder(12);
        showPage();
        click(tileCentre(9));
        settle();
        ASSERT_EQ(selectedNames(), (std::vector<std::string> { "p10.jpg" }));

        // Ctrl held only while pressing: the band replaces the selection.
        drag(tileCentre(0), tileCentre(1), Qt::ControlModifier, {});
        settle();
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p01.jpg", "p02.jpg" }));

        // Ctrl at the release: the band adds to it.
        drag(tileCentre(4), tileCentre(5), {}, Qt::ControlModifier);
        settle();
        EXPECT_EQ(selectedNames(),
            (std::vector<std::string> { "p01.jpg", "p02.jpg", "p05.jpg", "p06.jpg" }));

        // Over empty space: with Ctrl nothing changes, without it the selection is cleared.
        const QPoint below(viewport()->width() / 2, viewport()->height() - 20);
        drag(below, below + QPoint(30, 10), {}, Qt::ControlModifier);
        settle();
        EXPECT_EQ(selectedNames().size(), 4u);
        drag(below, below + QPoint(30, 10));
        settle();
        EXPECT_TRUE(selectedNames().empty());
        EXPECT_FALSE(model->selectedPhotoID().has_value());
    }

    TEST_F(CullingTest, TheBandStaysOnItsPhotosWhenTheViewScrolls)
    {
        openFolder(100);
        showPage();
        const QPoint from = tileCentre(0);
        press(from);
        moveTo(from + QPoint(20, 20));
        moveTo(from + QPoint(40, 30));
        grid().verticalScrollBar()->setValue(120);
        // The band's start moved up with the content; the pointer end is where the mouse is.
        moveTo(from + QPoint(40, 30));
        const std::optional<QRectF> drawn = grid().marqueeOverlay()->drawnRect();
        ASSERT_TRUE(drawn.has_value());
        EXPECT_DOUBLE_EQ(drawn->top(), from.y() - 120);
        release(from + QPoint(40, 30));
        settle();
        // From p01, where the drag began, to the second row, under the pointer now.
        EXPECT_EQ(selectedNames(), (std::vector<std::string> { "p01.jpg", "p05.jpg" }));
    }

} // namespace
} // namespace norvane
