/*
 * Checks how a photo's cell is laid out and drawn, without any widget. Frame style, badge
 * arrangement, image rectangle and click area come from static functions that need only their
 * arguments. Badge rectangles and help texts come from a cell whose fields the tests fill in, and
 * geometry() has to be called again after a field changes. The painting test draws a cell into an
 * image and compares single pixels with the Theme colours.
 */
#include "Norvane/controls/Appearance.h"
#include "Norvane/controls/Theme.h"
#include "Norvane/window/PhotoCell.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

#include <cmath>

namespace norvane {
namespace {

    // Only the photo is filled in; the other fields keep their defaults, so each test sets just
    // what it is about.
    PhotoCell cellFor(const std::string& name)
    {
        PhotoCell cell;
        cell.photo = PhotoItem("/photos/" + name, 1000, Date {}, 0);
        return cell;
    }

    TEST(PhotoCellFrame, FollowsSelectionPrimaryAndHover)
    {
        struct Case {
            bool selected, primary, hovering;
            ThemeRole color;
            double width;
        };
        // All eight combinations of the three flags. Selection decides first and makes hovering
        // irrelevant; primary only widens a selected frame from 2.0 to 2.5. Hovering matters for
        // unselected cells alone.
        const Case cases[] = {
            { true, true, false, ThemeRole::accent, 2.5 },
            { true, true, true, ThemeRole::accent, 2.5 },
            { true, false, false, ThemeRole::accent, 2.0 },
            { true, false, true, ThemeRole::accent, 2.0 },
            { false, false, true, ThemeRole::strongBorder, 1.0 },
            { false, false, false, ThemeRole::border, 1.0 },
            // The primary photo outside the selection keeps the thin unselected frame.
            { false, true, false, ThemeRole::border, 1.0 },
            { false, true, true, ThemeRole::strongBorder, 1.0 },
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.selected << c.primary << c.hovering);
            EXPECT_EQ(PhotoCell::frameStyle(c.selected, c.primary, c.hovering),
                (PhotoCell::FrameStyle { c.color, c.width }));
        }
    }

    TEST(PhotoCellBadges, StackOnlyForAPortraitThumbnail)
    {
        struct Case {
            std::optional<QSize> image;
            PhotoCell::BadgeArrangement arrangement;
        };
        using A = PhotoCell::BadgeArrangement;
        // The width must be strictly smaller than the height for a column: 359 by 360 stacks, the
        // square 360 by 360 does not.
        const Case cases[] = {
            { QSize(240, 360), A::column }, { QSize(359, 360), A::column },
            { QSize(360, 360), A::row }, { QSize(360, 240), A::row },
            { std::nullopt, A::row }, // still loading, or failed
        };
        for (const Case& c : cases)
            EXPECT_EQ(PhotoCell::badgeArrangement(c.image), c.arrangement);

        const QRectF frame(0, 0, 120, PhotoCell::cellHeight(120));
        PhotoCell cell = cellFor("a.jpg");
        cell.isEdited = true;
        cell.imageSize = QSize(240, 360);
        PhotoCell::Geometry g = cell.geometry(frame);
        // Portrait: the edited badge above the file-type badge, both at the right inset.
        EXPECT_DOUBLE_EQ(g.fileTypeBadge.right(), 120 - 7);
        // The inset is measured from the bottom of the 120 high tile, giving 113, not from the
        // bottom of the frame, which also holds the name line.
        EXPECT_DOUBLE_EQ(g.fileTypeBadge.bottom(), 120 - 7);
        EXPECT_DOUBLE_EQ(g.editBadge.right(), g.fileTypeBadge.right());
        EXPECT_DOUBLE_EQ(g.editBadge.bottom() + PhotoCell::badgeSpacing, g.fileTypeBadge.top());

        cell.imageSize = QSize(360, 240);
        g = cell.geometry(frame);
        // In a row the edited badge stands to the left of the file-type badge, one spacing apart
        // and level with it.
        EXPECT_DOUBLE_EQ(g.editBadge.right() + PhotoCell::badgeSpacing, g.fileTypeBadge.left());
        EXPECT_DOUBLE_EQ(g.editBadge.center().y(), g.fileTypeBadge.center().y());

        // Without adjustments only the file-type badge; undecided shows no status mark.
        cell.isEdited = false;
        g = cell.geometry(frame);
        // A badge that is not shown has a null rectangle.
        EXPECT_TRUE(g.editBadge.isNull());
        EXPECT_TRUE(g.statusBadge.isNull());
        cell.status = PhotoStatus::picked;
        g = cell.geometry(frame);
        EXPECT_EQ(g.statusBadge, QRectF(7, 7, 19, 19));
    }

    TEST(PhotoCellImage, FitsTheTileLessPaddingAtTheTopLeft)
    {
        // The padding is 3 on each side, so the inner square starts at (13, 23) and is 100 - 2 * 3
        // = 94 wide. A 360 by 180 image is scaled to that width and becomes 94 by 47.
        const QRectF tile(10, 20, 100, 100);
        // Wide: full inner width, the panel colour below it.
        EXPECT_EQ(PhotoCell::imageRect(tile, QSize(360, 180)), QRectF(13, 23, 94, 47));
        // Tall: full inner height, at the left.
        EXPECT_EQ(PhotoCell::imageRect(tile, QSize(180, 360)), QRectF(13, 23, 47, 94));
        EXPECT_EQ(PhotoCell::imageRect(tile, QSize(360, 360)), QRectF(13, 23, 94, 94));
        // A default QSize is invalid, -1 by -1, and gives no rectangle at all.
        EXPECT_TRUE(PhotoCell::imageRect(tile, QSize()).isNull());
    }

    TEST(PhotoCellHelp, BadgesTellTheirOwnTextsAndTheRestTheFileName)
    {
        const QRectF frame(0, 0, 120, PhotoCell::cellHeight(120));
        PhotoCell cell = cellFor("IMG_0042.jpeg");
        cell.isEdited = true;
        const PhotoCell::Geometry g = cell.geometry(frame);
        // The label is not simply the extension: "jpeg" becomes JPG and "NEF" becomes RAW, while
        // the unknown "xyz" is just put in capitals.
        EXPECT_EQ(cell.fileTypeLabel(), "JPG");
        EXPECT_EQ(cell.helpText(frame, g.editBadge.center()), "已调整");
        EXPECT_EQ(cell.helpText(frame, g.fileTypeBadge.center()), "文件类型：JPG");
        EXPECT_EQ(cell.helpText(frame, g.tile.center()), "IMG_0042.jpeg");
        EXPECT_EQ(cell.helpText(frame, g.name.center()), "IMG_0042.jpeg");
        EXPECT_EQ(cell.helpText(frame, QPointF(60, frame.bottom() + 3)), "");
        // The name line takes no clicks; the tile does, within its rounded outline.
        EXPECT_TRUE(PhotoCell::tileContains(frame, g.tile.center()));
        EXPECT_FALSE(PhotoCell::tileContains(frame, g.name.center()));
        // This point is inside the tile's square but outside its rounded corner.
        EXPECT_FALSE(PhotoCell::tileContains(frame, QPointF(0.5, 0.5)));

        EXPECT_EQ(cellFor("scan.xyz").fileTypeLabel(), "XYZ");
        EXPECT_EQ(cellFor("raw.NEF").fileTypeLabel(), "RAW");
    }

    /// The colour at a point of a cell painted on the dark background.
    QColor paintedAt(const PhotoCell& cell, QPointF point, const QPixmap* thumbnail = nullptr)
    {
        QImage image(160, 160, QImage::Format_ARGB32_Premultiplied);
        image.fill(Theme::background());
        QPainter painter(&image);
        cell.paint(painter, QRectF(10, 10, 120, PhotoCell::cellHeight(120)), thumbnail, 0);
        // Ends the painting before the image is read.
        painter.end();
        // The point is in image coordinates, where the cell starts at (10, 10), and is rounded to
        // a whole pixel: (19.5, 26.5) reads pixel (20, 27).
        return image.pixelColor(point.toPoint());
    }

    // The sum of the three channel differences, from 0 for equal colours to 765 for black against
    // white. The limits in the test below leave room for smoothed edges.
    int distance(const QColor& a, const QColor& b)
    {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green())
            + std::abs(a.blue() - b.blue());
    }

    TEST(PhotoCellPainting, DrawsTheFrameTheMarkAndTheThumbnail)
    {
        // Has to come before any painting, because the Theme colours used for drawing and for
        // comparing depend on the current appearance.
        Appearance::apply(AppAppearance::dark);
        PhotoCell cell = cellFor("a.jpg");
        cell.isSelected = true;
        cell.isPrimary = true;
        cell.status = PhotoStatus::rejected;
        // The frame runs along the tile's top edge (y 10), the mark lies 7 in, 19 wide (left of its
        // glyph).
        EXPECT_LT(distance(paintedAt(cell, QPointF(70, 10)), Theme::accent()), 30);
        EXPECT_LT(distance(paintedAt(cell, QPointF(19.5, 26.5)), Theme::reject()), 60);
        cell.isSelected = false;
        // The cell is still primary here, so this also shows that primary alone does not bring the
        // accent frame.
        EXPECT_GT(distance(paintedAt(cell, QPointF(70, 10)), Theme::accent()), 150);

        // A wide thumbnail fills the top of the tile; below it the raised panel shows.
        QImage red(94 * 2, 47 * 2, QImage::Format_ARGB32_Premultiplied);
        red.fill(Qt::red);
        QPixmap pixmap = QPixmap::fromImage(red);
        // At a ratio of 2 the 188 by 94 pixels count as 94 by 47 units.
        pixmap.setDevicePixelRatio(2.0);
        // By the rule for the image rectangle, 360 by 180 in a 120 tile gives 114 by 57, starting
        // at (13, 13) and ending at y 70. The probe at y 40 is therefore on the thumbnail and the
        // one at y 100 below it.
        cell.imageSize = QSize(360, 180);
        EXPECT_LT(distance(paintedAt(cell, QPointF(70, 40), &pixmap), QColor(Qt::red)), 10);
        EXPECT_LT(distance(paintedAt(cell, QPointF(70, 100), &pixmap), Theme::panelRaised()), 10);
    }

} // namespace
} // namespace norvane
