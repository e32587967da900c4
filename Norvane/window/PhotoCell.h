#pragma once

#include "Norvane/controls/Theme.h"

#include "model/PhotoEdit.h"
#include "model/PhotoItem.h"

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;
class QPixmap;

namespace norvane {

/// One tile of the photo grid as plain values: the photo, its selection and marks, and what the
/// grid knows of its thumbnail and the pointer. The grid paints every visible cell from one of
/// these; nothing here holds a widget or the model. Plain value; main thread for painting
/// (fonts), any thread for the geometry.
struct PhotoCell {
    /// The thumbnail size asked of the image loader, whatever the tile size.
    static constexpr int thumbnailPixelSize = 360;

    static constexpr double cornerRadius = 10;
    static constexpr double imagePadding = 3;
    /// Between the tile and the name line.
    static constexpr double nameSpacing = 5;
    static constexpr double namePoints = 10.5;
    /// The height of the one name line.
    static constexpr double nameLineHeight = 13;
    /// From the tile's edges to the badges.
    static constexpr double badgeInset = 7;
    static constexpr double statusBadgeDiameter = 19;
    static constexpr double badgeSpacing = 4;
    static constexpr double badgeHeight = 18;
    static constexpr double badgeCornerRadius = 5;
    static constexpr double spinnerDiameter = 16;

    PhotoItem photo;
    bool isSelected = false;
    bool isPrimary = false;
    PhotoStatus status = PhotoStatus::undecided;
    bool isEdited = false;
    /// The pixel size of the loaded thumbnail; none while loading or when it failed.
    std::optional<QSize> imageSize;
    /// The pointer is over the tile.
    bool isHovering = false;

    struct FrameStyle {
        ThemeRole color;
        double lineWidth;
        bool operator==(const FrameStyle&) const = default;
    };
    /// The selection frame: accent 2.5 for the selected primary photo, accent 2 for another
    /// selected one, the strong border under the pointer, else the border; 1 wide unselected.
    static FrameStyle frameStyle(bool isSelected, bool isPrimary, bool isHovering);
    FrameStyle frameStyle() const { return frameStyle(isSelected, isPrimary, isHovering); }

    /// How the edited and file-type badges are arranged: stacked only for a portrait thumbnail
    /// (narrower than high); side by side when landscape, square or not loaded.
    enum class BadgeArrangement { row, column };
    static BadgeArrangement badgeArrangement(const std::optional<QSize>& imageSize);

    /// Where the parts of a cell lie for a cell frame; absent parts are null rectangles.
    struct Geometry {
        QRectF tile;
        QRectF image; ///< the fitted thumbnail; null without one
        QRectF name;
        QRectF statusBadge;
        QRectF editBadge;
        QRectF fileTypeBadge;
    };
    Geometry geometry(const QRectF& frame) const;

    /// The cell height for a column width: the square tile and the name line.
    static double cellHeight(double columnWidth)
    {
        return columnWidth + nameSpacing + nameLineHeight;
    }
    static QRectF tileRect(const QRectF& frame);
    /// The thumbnail fitted into the tile less its padding, keeping the aspect ratio, at the
    /// top-left corner (a wide photo leaves the panel colour below it).
    static QRectF imageRect(const QRectF& tile, QSize imageSize);
    /// The tile takes clicks within its rounded outline; the name line takes none.
    static bool tileContains(const QRectF& frame, QPointF point);

    /// The hover help at a point: the badges' own texts over them, else the file name anywhere
    /// over the cell; empty outside it.
    QString helpText(const QRectF& frame, QPointF point) const;
    QString fileTypeLabel() const { return QString::fromStdString(photo.fileTypeLabel()); }

    /// Paints the cell into `frame`. `thumbnail` is the display copy of the loaded image, sized
    /// for geometry().image at the painter's device pixel ratio (null draws the spinner, at
    /// `spinnerPhase` 0…1). The frame stroke reaches 1.25 beyond the tile.
    void paint(QPainter& painter, const QRectF& frame, const QPixmap* thumbnail,
        double spinnerPhase) const;

    /// An indeterminate spinner of twelve spokes, the brightest at `phase` 0…1.
    static void paintSpinner(
        QPainter& painter, QPointF centre, double diameter, const QColor& color, double phase);
};

} // namespace norvane
