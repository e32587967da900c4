/*
 * Lays out, describes and paints one photo tile from plain values. paint() and helpText() both
 * start from geometry(), so what is drawn and what answers the pointer stay in agreement; a change
 * to a position belongs there. A null rectangle from geometry() is what makes the painting skip a
 * mark or a badge. Nothing is remembered between calls: the thumbnail copy and the spinner phase
 * come in with each paint.
 */
#include "PhotoCell.h"

#include "ViewText.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"

#include <QPainter>
#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace norvane {

namespace {

    constexpr double statusSymbolPoints = 9;
    constexpr double editSymbolPoints = 9;
    constexpr double fileTypePoints = 8.5;
    constexpr double badgePaddingX = 5;

    double editBadgeWidth() { return Icons::boxSize(editSymbolPoints) + 2 * badgePaddingX; }

    double fileTypeBadgeWidth(const QString& label)
    {
        return Fonts::textWidth(label, fileTypePoints, FontWeight::bold) + 2 * badgePaddingX;
    }

} // namespace

// Selection wins over hovering, and isPrimary has no effect on a photo that is not selected.
PhotoCell::FrameStyle PhotoCell::frameStyle(bool isSelected, bool isPrimary, bool isHovering)
{
    if (isSelected)
        return { ThemeRole::accent, isPrimary ? 2.5 : 2.0 };
    return { isHovering ? ThemeRole::strongBorder : ThemeRole::border, 1.0 };
}

PhotoCell::BadgeArrangement PhotoCell::badgeArrangement(const std::optional<QSize>& imageSize)
{
    if (imageSize && imageSize->width() < imageSize->height())
        return BadgeArrangement::column;
    return BadgeArrangement::row;
}

// The side is the smaller of the width and the height left above the name line. A frame of 160 by
// 178 gives 178 - 5 - 13 = 160; one of 160 by 100 gives 82. A frame lower than 18 gives an empty
// tile instead of a negative one.
QRectF PhotoCell::tileRect(const QRectF& frame)
{
    const double side
        = std::max(0.0, std::min(frame.width(), frame.height() - nameSpacing - nameLineHeight));
    return QRectF(frame.topLeft(), QSizeF(side, side));
}

QRectF PhotoCell::imageRect(const QRectF& tile, QSize imageSize)
{
    const QRectF inner = tile.adjusted(imagePadding, imagePadding, -imagePadding, -imagePadding);
    if (imageSize.isEmpty() || inner.isEmpty())
        return QRectF();
    // The smaller ratio makes both sides fit. In a tile of 166 the inner side is 160, so a 360 by
    // 240 picture scales by 160/360 to 160 by about 106.7. A small picture is enlarged the same
    // way. The check above keeps zero sizes out of the divisions.
    const double scale
        = std::min(inner.width() / imageSize.width(), inner.height() / imageSize.height());
    return QRectF(inner.topLeft(), QSizeF(imageSize.width() * scale, imageSize.height() * scale));
}

PhotoCell::Geometry PhotoCell::geometry(const QRectF& frame) const
{
    Geometry g;
    g.tile = tileRect(frame);
    if (imageSize)
        g.image = imageRect(g.tile, *imageSize);
    g.name = QRectF(frame.left(), g.tile.bottom() + nameSpacing, frame.width(), nameLineHeight);
    if (status != PhotoStatus::undecided)
        g.statusBadge = QRectF(g.tile.left() + badgeInset, g.tile.top() + badgeInset,
            statusBadgeDiameter, statusBadgeDiameter);

    const double right = g.tile.right() - badgeInset;
    const double bottom = g.tile.bottom() - badgeInset;
    // The file-type badge comes first because the edit badge is placed from it. With a 160 tile at
    // the origin its top is 160 - 7 - 18 = 135; the edit badge then sits at 135 - 4 - 18 = 113 in
    // a column, or at 135 and further left in a row.
    const double fileWidth = fileTypeBadgeWidth(fileTypeLabel());
    g.fileTypeBadge = QRectF(right - fileWidth, bottom - badgeHeight, fileWidth, badgeHeight);
    if (isEdited) {
        const double editWidth = editBadgeWidth();
        if (badgeArrangement(imageSize) == BadgeArrangement::column)
            g.editBadge = QRectF(right - editWidth,
                g.fileTypeBadge.top() - badgeSpacing - badgeHeight, editWidth, badgeHeight);
        else
            g.editBadge = QRectF(g.fileTypeBadge.left() - badgeSpacing - editWidth,
                g.fileTypeBadge.top(), editWidth, badgeHeight);
    }
    return g;
}

bool PhotoCell::tileContains(const QRectF& frame, QPointF point)
{
    return painting::smoothRoundedRect(tileRect(frame), cornerRadius).contains(point);
}

QString PhotoCell::helpText(const QRectF& frame, QPointF point) const
{
    const Geometry g = geometry(frame);
    if (!g.editBadge.isNull() && g.editBadge.contains(point))
        return viewtext::t("已调整");
    if (g.fileTypeBadge.contains(point))
        return viewtext::format("文件类型：%@", { photo.fileTypeLabel() });
    // Built from the name line's bottom, not the frame's, so spare height under the name gives no
    // help.
    const QRectF cell(frame.topLeft(), QSizeF(frame.width(), g.name.bottom() - frame.top()));
    if (cell.contains(point))
        return QString::fromStdString(photo.name);
    return QString();
}

void PhotoCell::paint(
    QPainter& painter, const QRectF& frame, const QPixmap* thumbnail, double spinnerPhase) const
{
    const Geometry g = geometry(frame);
    const QPainterPath tilePath = painting::smoothRoundedRect(g.tile, cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);

    // The tile: base, then the thumbnail or the spinner, clipped to the rounded square.
    painter.fillPath(tilePath, Theme::panelRaised());
    if (thumbnail && !thumbnail->isNull() && !g.image.isNull()) {
        // The inner save and restore limit the clip to the picture; the frame stroke and the
        // shadow drawn later must not be cut by it.
        painter.save();
        painter.setClipPath(tilePath, Qt::IntersectClip);
        // The display copy is made for exactly this size; whole-pixel placement keeps the blit
        // free of resampling.
        const double dpr = thumbnail->devicePixelRatio();
        // Rounded in device pixels, then turned back: at a ratio of 1.5 a left of 10.2 is 15.3
        // pixels, rounds to 15 and becomes 10.0.
        const QPointF at(
            std::round(g.image.left() * dpr) / dpr, std::round(g.image.top() * dpr) / dpr);
        painter.drawPixmap(at, *thumbnail);
        painter.restore();
    } else {
        paintSpinner(
            painter, g.tile.center(), spinnerDiameter, Theme::textTertiary(), spinnerPhase);
    }

    // The selection frame, centred on the tile's outline.
    const FrameStyle style = frameStyle();
    painter.setPen(QPen(Theme::color(style.color), style.lineWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(tilePath);

    // The status mark at the top left.
    if (!g.statusBadge.isNull()) {
        const QRectF circle = g.statusBadge;
        painting::drawShadow(
            painter, circle, statusBadgeDiameter / 2, Theme::black(0.25), 2, QPointF(0, 1));
        painter.setPen(Qt::NoPen);
        painter.setBrush(status == PhotoStatus::picked ? Theme::pick() : Theme::reject());
        painter.drawEllipse(circle);
        Icons::paint(painter, circle, status == PhotoStatus::picked ? "checkmark" : "xmark",
            statusSymbolPoints, Theme::black(0.78));
    }

    // The badges at the bottom right.
    if (!g.editBadge.isNull()) {
        painter.fillPath(
            painting::smoothRoundedRect(g.editBadge, badgeCornerRadius), Theme::accent());
        Icons::paint(
            painter, g.editBadge, "slider.horizontal.3", editSymbolPoints, Theme::black(0.80));
    }
    {
        const QPainterPath badge = painting::smoothRoundedRect(g.fileTypeBadge, badgeCornerRadius);
        painter.fillPath(badge, Theme::black(0.64));
        QColor edge = Theme::accent();
        edge.setAlphaF(edge.alphaF() * 0.55);
        painter.setPen(QPen(edge, 1.0));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(painting::smoothRoundedRect(
            painting::strokeRect(g.fileTypeBadge), badgeCornerRadius - 0.5));
        // The pen still holds the fainter edge colour, so the label needs the full accent set
        // again.
        painter.setPen(Theme::accent());
        Fonts::drawText(painter, g.fileTypeBadge, Qt::AlignCenter, fileTypeLabel(), fileTypePoints,
            FontWeight::bold);
    }

    // The name line.
    const FontWeight weight = isSelected ? FontWeight::medium : FontWeight::regular;
    // Measured with the weight it is drawn in, as medium text may need more room than regular.
    // Cutting the middle keeps the end of the name, where the extension is.
    const QString name = Fonts::elidedText(
        QString::fromStdString(photo.name), namePoints, weight, Qt::ElideMiddle, g.name.width());
    painter.setPen(isSelected ? Theme::textPrimary() : Theme::textSecondary());
    Fonts::drawText(painter, g.name, Qt::AlignLeft | Qt::AlignVCenter, name, namePoints, weight);
    painter.restore();
}

void PhotoCell::paintSpinner(
    QPainter& painter, QPointF centre, double diameter, const QColor& color, double phase)
{
    constexpr int spokes = 12;
    const double outer = diameter / 2;
    const double inner = outer * 0.5;
    // Phase 0.25 leads with spoke 3; a phase of exactly 1 gives 12 and wraps to spoke 0.
    const int lead = static_cast<int>(std::floor(phase * spokes)) % spokes;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < spokes; ++i) {
        // The leading spoke is the brightest; the ones behind it fade out.
        const int behind = (lead - i + spokes) % spokes;
        QColor spoke = color;
        // With lead 3, spoke 3 is 0 behind and keeps the full alpha, spoke 2 is 1 behind, and
        // spoke 4 is 11 behind and gets a quarter of it.
        spoke.setAlphaF(color.alphaF() * (1.0 - 0.75 * behind / (spokes - 1)));
        QPen pen(spoke, diameter / 10.0, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        // The quarter turn taken off puts spoke 0 at the top; as y grows downwards, higher spokes
        // follow clockwise.
        const double angle = 2 * std::numbers::pi * i / spokes - std::numbers::pi / 2;
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * inner, centre + direction * outer);
    }
    painter.restore();
}

} // namespace norvane
