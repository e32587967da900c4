/*
 * Works out the grid's geometry by arithmetic alone. The constructor turns width into a column
 * width and cell height, and the other methods build on those two numbers: cellFrame goes from
 * index to rectangle, while indexAt and rowsBetween go back from positions to cells and rows.
 */
#include "PhotoGridLayout.h"

#include "PhotoCell.h"

#include <algorithm>
#include <cmath>

namespace norvane {

PhotoGridLayout::PhotoGridLayout(double width, std::size_t count)
    : m_width(width)
    , m_count(count)
{
    // A width of 458 leaves 458 - 28 - 30 = 400, so columns are 100 wide. In a very narrow
    // viewport this can go negative, hence the minimum below.
    const double available = width - 2 * padding - (columns - 1) * columnSpacing;
    m_columnWidth = std::max(minimumColumnWidth, available / columns);
    m_cellHeight = PhotoCell::cellHeight(m_columnWidth);
}

double PhotoGridLayout::contentHeight() const
{
    const std::size_t rows = rowCount();
    // Tested first because rows is unsigned and rows - 1 would wrap round at zero.
    if (rows == 0)
        return 2 * padding;
    return 2 * padding + rows * m_cellHeight + (rows - 1) * rowSpacing;
}

QRectF PhotoGridLayout::cellFrame(std::size_t index) const
{
    const std::size_t row = index / columns;
    const std::size_t column = index % columns;
    return QRectF(padding + column * (m_columnWidth + columnSpacing), padding + row * rowPitch(),
        m_columnWidth, m_cellHeight);
}

std::optional<std::pair<std::size_t, std::size_t>> PhotoGridLayout::rowsBetween(
    double top, double bottom) const
{
    const std::size_t rows = rowCount();
    if (rows == 0 || bottom < top)
        return std::nullopt;
    const double pitch = rowPitch();
    // Row r spans [padding + r·pitch, padding + r·pitch + cellHeight].
    const double firstRaw = std::ceil((top - padding - m_cellHeight) / pitch);
    const double lastRaw = std::floor((bottom - padding) / pitch);
    // Clamped while still double, since a negative value must not be cast to size_t. With cells
    // 120 high (pitch 132), a band from 135 to 145 gives first 1 and last 0: it lies in the
    // gutter.
    const double first = std::max(firstRaw, 0.0);
    const double last = std::min(lastRaw, static_cast<double>(rows - 1));
    if (last < first)
        return std::nullopt;
    return std::pair { static_cast<std::size_t>(first), static_cast<std::size_t>(last) };
}

std::optional<std::size_t> PhotoGridLayout::indexAt(QPointF point) const
{
    if (m_count == 0)
        return std::nullopt;
    const double x = point.x() - padding;
    const double y = point.y() - padding;
    if (x < 0 || y < 0)
        return std::nullopt;
    const double columnPitch = m_columnWidth + columnSpacing;
    const auto column = static_cast<std::size_t>(x / columnPitch);
    const auto row = static_cast<std::size_t>(y / rowPitch());
    if (column >= columns || x - column * columnPitch > m_columnWidth
        || y - row * rowPitch() > m_cellHeight)
        return std::nullopt;
    // The last row may be partly filled: with 6 photos, row 1, column 2 gives index 6, which is no
    // cell.
    const std::size_t index = row * columns + column;
    if (index >= m_count)
        return std::nullopt;
    return index;
}

} // namespace norvane
