/*
 * Paints one recent folder as a card and passes clicks on to two callbacks given at construction.
 * The texts are fixed from then on, but name, path and count are cut to the present width at each
 * paint, so a resize leaves no stored layout to renew. The painted rows and the trash button, a
 * child widget placed by resizeEvent, share the sizes below, so a change to one may call for a
 * change to others.
 */
#include "RecentFolderCard.h"

#include "RoundIconButton.h"
#include "ViewText.h"

#include "Norvane/controls/Fonts.h"
#include "Norvane/controls/Icons.h"
#include "Norvane/controls/Painting.h"
#include "Norvane/controls/Theme.h"

#include <QPainter>

#include <algorithm>

namespace norvane {

namespace {

    constexpr double padding = 10;
    constexpr double cornerRadius = 12;
    constexpr double tileSide = 34;
    constexpr double tileRadius = 9;
    constexpr double rowSpacing = 8;
    constexpr double nameGap = 3;
    constexpr double trashReserve = 28; // the top row leaves this much room for the trash button
    constexpr double namePoints = 12.5;
    constexpr double pathPoints = 9.5;
    constexpr double countPoints = 10.5;
    constexpr double datePoints = 9.5;
    constexpr int trashSide = 22;
    constexpr int trashInset = 7;
    // A held-down card dims, the only sign of the press.
    constexpr double pressedOpacity = 0.8;

    /// One line of text, vertically centred in `box`.
    void drawLine(QPainter& painter, const QRectF& box, Qt::Alignment alignment,
        const QString& text, double points, FontWeight weight, const QColor& color)
    {
        painter.setPen(color);
        Fonts::drawText(
            painter, box, alignment | Qt::AlignVCenter | Qt::TextSingleLine, text, points, weight);
    }

} // namespace

RecentFolderCard::RecentFolderCard(RecentFolder folder, QString dateText,
    std::function<void()> open, std::function<void()> remove, QWidget* parent)
    : QAbstractButton(parent)
    , m_folder(std::move(folder))
    , m_dateText(std::move(dateText))
    , m_open(std::move(open))
    , m_trash(new RoundIconButton(
          QStringLiteral("trash"), 10, ThemeRole::textTertiary, trashSide, this))
{
    setFocusPolicy(Qt::NoFocus);
    // Three cards share a row equally whatever their texts.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // A layout disregards the width of both size hints under the Ignored policy, so the floor of
    // 10 has to be set on the widget itself.
    setMinimumWidth(10);
    setToolTip(viewtext::format("打开 %@", { m_folder.path }));
    m_trash->setToolTip(viewtext::t("从灯箱移除（不删除硬盘文件）"));
    // The actions may replace the whole list, this card included: copy them before calling.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (auto action = m_open)
            action();
    });
    // The remove callback lives only in this connection, not in a member; an empty one makes the
    // click do nothing.
    connect(m_trash, &QAbstractButton::clicked, this, [remove = std::move(remove)] {
        if (auto action = remove)
            action();
    });
}

QString RecentFolderCard::photoCountText() const
{
    return viewtext::format("共 %@ 张", { std::to_string(m_folder.photoCount) });
}

// The card less both paddings, the trash room, the tile and the gap after it. At 220 wide that is
// 220 - 20 - 28 - 34 - 8 = 130. A card narrower than 90 gives 0 instead of a negative width.
double RecentFolderCard::textColumnWidth() const
{
    return std::max(width() - 2 * padding - trashReserve - tileSide - rowSpacing, 0.0);
}

QString RecentFolderCard::displayedName() const
{
    return Fonts::elidedText(viewtext::q(m_folder.name), namePoints, FontWeight::semibold,
        Qt::ElideRight, textColumnWidth());
}

QString RecentFolderCard::displayedPath() const
{
    return Fonts::elidedText(viewtext::q(m_folder.path), pathPoints, FontWeight::regular,
        Qt::ElideMiddle, textColumnWidth());
}

// The height is fixed by the size policy, which leaves the bottom row 88 - 10 - 34 - 8 - 10 = 26.
QSize RecentFolderCard::sizeHint() const { return QSize(220, minimumCardHeight); }

QSize RecentFolderCard::minimumSizeHint() const { return QSize(10, minimumCardHeight); }

void RecentFolderCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // No layout manages the button, so it has to be moved with each new width. At 220 its left
    // edge is at 220 - 7 - 22 = 191, clear of the text column, which ends at 182.
    m_trash->move(width() - trashInset - trashSide, trashInset);
}

void RecentFolderCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The opacity covers only what this painter draws; the trash button paints itself and does not
    // dim with the card.
    painter.setOpacity(isDown() ? pressedOpacity : 1.0);
    const QRectF bounds(rect());
    painting::fillAndOutline(painter, bounds, cornerRadius, Theme::panelRaised(), Theme::border());

    // Top row: the folder tile, then the name over the path.
    const QRectF tile(padding, padding, tileSide, tileSide);
    painter.fillPath(painting::smoothRoundedRect(tile, tileRadius), Theme::accentSoft());
    Icons::paint(painter, tile, QStringLiteral("folder.fill"), 15, Theme::accent());

    const double textX = tile.right() + rowSpacing;
    const double textWidth = textColumnWidth();
    const double nameLine = Fonts::lineHeight(namePoints);
    const double pathLine = Fonts::lineHeight(pathPoints);
    // A little wider than measured: the last glyph's overhang must not be clipped.
    drawLine(painter, QRectF(textX, padding, textWidth + 2, nameLine), Qt::AlignLeft,
        displayedName(), namePoints, FontWeight::semibold, Theme::textPrimary());
    drawLine(painter, QRectF(textX, padding + nameLine + nameGap, textWidth + 2, pathLine),
        Qt::AlignLeft, displayedPath(), pathPoints, FontWeight::regular, Theme::textTertiary());

    // Bottom row: the photo count, then the date at the trailing edge.
    const double rowTop = tile.bottom() + rowSpacing;
    const double rowHeight
        = std::max(Fonts::lineHeight(countPoints), Fonts::lineHeight(datePoints));
    // The date is served first and the count gets what is left after a gap of 6. At 220 wide inner
    // is 200; a date measuring 59 takes 60, which leaves 134 for the count. On a very narrow card
    // the date takes all of inner and the count shrinks to 0.
    const double inner = std::max(bounds.width() - 2 * padding, 0.0);
    const double dateWidth
        = std::min(Fonts::textWidth(m_dateText, datePoints, FontWeight::regular) + 1, inner);
    const double countWidth = std::max(inner - dateWidth - 6, 0.0);
    const QString count = Fonts::elidedText(
        photoCountText(), countPoints, FontWeight::medium, Qt::ElideRight, countWidth);
    drawLine(painter, QRectF(padding, rowTop, countWidth + 2, rowHeight), Qt::AlignLeft, count,
        countPoints, FontWeight::medium, Theme::textSecondary());
    drawLine(painter,
        QRectF(bounds.width() - padding - dateWidth - 1, rowTop, dateWidth + 2, rowHeight),
        Qt::AlignRight, m_dateText, datePoints, FontWeight::regular, Theme::textTertiary());
}

} // namespace norvane
