#pragma once

#include "imageio/Raster.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace norvane::imageio {

/// Shrinks a picture by a whole factor while its rows arrive one by one, so a decoder that
/// delivers rows (PNG, TIFF, BMP) never holds more than the reduced picture and one output row of
/// sums. Each output pixel is the mean of a factor × factor block (smaller at the right and bottom
/// edges). Rows may arrive top-down or bottom-up, as long as each block's rows come together.
/// Internal; one thread at a time.
class RowReducer {
public:
    /// The whole factor for reducing width × height towards maxPixelSize (0 = none) without going
    /// below the target: the exact rest is left to an area resampling of the smaller result.
    static int factorFor(int width, int height, int maxPixelSize);

    /// nullopt when the reduced raster cannot be allocated. `premultiplyInput`: the rows carry
    /// straight alpha that is multiplied in while summing (the result is then premultiplied).
    static std::optional<RowReducer> make(
        int width, int height, int factor, bool hasAlpha, bool premultipliedInput);

    /// Adds source row y (width RGBA pixels).
    void addRow(int y, const uint8_t* rgba);
    /// The reduced picture once every row has been added; an empty raster before that.
    Raster finish();

    int width() const { return m_width; }

private:
    RowReducer() = default;
    void flush();

    int m_width = 0;
    int m_height = 0;
    int m_factor = 1;
    bool m_multiply = false;
    Raster m_out;
    std::vector<uint64_t> m_sums;
    int m_currentRow = -1; ///< output row being summed
    int m_rowsSummed = 0;
    int64_t m_rowsAdded = 0;
};

} // namespace norvane::imageio
