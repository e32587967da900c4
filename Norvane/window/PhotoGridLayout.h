#pragma once

#include <QPointF>
#include <QRectF>

#include <cstddef>
#include <optional>
#include <utility>

namespace norvane {

/// Where each cell of the photo grid lies: four flexible columns (at least 10 wide) 10 apart,
/// rows 12 apart, 14 of padding around; each cell a square tile with the name line below it.
/// Frames are in content coordinates (the top of the first row's padding is 0). Computed, never
/// measured, so every photo has a frame whether or not it was ever painted. Plain value.
class PhotoGridLayout {
public:
    static constexpr std::size_t columns = 4;
    static constexpr double padding = 14;
    static constexpr double columnSpacing = 10;
    static constexpr double rowSpacing = 12;
    static constexpr double minimumColumnWidth = 10;

    PhotoGridLayout() = default;
    /// A grid `width` wide (the viewport) holding `count` cells.
    PhotoGridLayout(double width, std::size_t count);

    double width() const { return m_width; }
    std::size_t count() const { return m_count; }
    double columnWidth() const { return m_columnWidth; }
    double cellHeight() const { return m_cellHeight; }
    /// From the top of one row to the top of the next.
    double rowPitch() const { return m_cellHeight + rowSpacing; }
    std::size_t rowCount() const { return (m_count + columns - 1) / columns; }
    /// The height of the whole grid, padding included (the padding alone when empty).
    double contentHeight() const;

    QRectF cellFrame(std::size_t index) const;
    /// The rows that any part of the band from `top` to `bottom` touches, clamped to the grid:
    /// first and last row, or none when the band misses every row.
    std::optional<std::pair<std::size_t, std::size_t>> rowsBetween(double top, double bottom) const;
    /// The cell whose frame contains the point (edges included); none in the gutters.
    std::optional<std::size_t> indexAt(QPointF point) const;

    bool operator==(const PhotoGridLayout&) const = default;

private:
    double m_width = 0;
    std::size_t m_count = 0;
    double m_columnWidth = minimumColumnWidth;
    double m_cellHeight = 0;
};

} // namespace norvane
