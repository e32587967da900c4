#pragma once

#include "imageio/AreaResampler.h"
#include "imageio/Raster.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace norvane::imageio {

/// Reduces a picture to an exact size while its rows arrive one by one, so a decoder that
/// delivers rows (PNG, TIFF, BMP, a full-scale JPEG) never holds more than the reduced picture
/// and the few source rows one output row is made of. The result is exactly AreaResampler's on the
/// whole picture: each output pixel is the mean of the area it covers, partial pixels weighted by
/// their share. Rows may arrive in any order (top-down, bottom-up); an output row is made as soon
/// as the last of its rows has come. Internal; one thread at a time.
class RowReducer {
public:
    /// nullopt when the reduced raster cannot be allocated. `premultipliedInput`: the rows
    /// already carry premultiplied alpha; otherwise straight alpha is multiplied in first (the
    /// result is premultiplied either way).
    static std::optional<RowReducer> make(
        int width, int height, int outWidth, int outHeight, bool hasAlpha, bool premultipliedInput);

    /// How the source stands for the picture (see AreaResampler): the part of it that is picture
    /// (extents in source pixels, 0 = all of it) and whether its pixels are cell means.
    struct Source {
        int width = 0;
        int height = 0;
        double extentX = 0;
        double extentY = 0;
        bool cellMeans = false;
    };
    /// Makes only output rows [firstOutputRow, endOutputRow), written into `shared` (the whole
    /// output, owned by the caller), so that several reducers can each make a band of one
    /// picture on their own thread. finish() then returns nothing.
    static std::optional<RowReducer> makeBand(const Source& source, Raster& shared,
        int firstOutputRow, int endOutputRow, bool hasAlpha, bool premultipliedInput);

    /// The source rows [first, end) that output rows [firstOutputRow, endOutputRow) are made of.
    static std::pair<int, int> sourceRowsOf(
        const Source& source, int outHeight, int firstOutputRow, int endOutputRow);

    /// Adds source row y (width RGBA pixels).
    void addRow(int y, const uint8_t* rgba);
    /// The reduced picture once every row has been added; an empty raster before that.
    Raster finish();
    /// Every output row of the band has been made.
    bool complete() const { return m_rowsMade == m_endOutputRow - m_firstOutputRow; }

    int width() const { return m_width; }

private:
    RowReducer() = default;
    struct Kept {
        int y = -1; ///< -1: free
        std::vector<uint8_t> pixels;
    };
    /// Where keeping whole source rows would take too much memory (a picture reduced by
    /// hundreds of rows to one): running weighted sums per output row instead.
    struct Sum {
        int outputRow = -1; ///< -1: free
        int rowsAdded = 0;
        std::vector<int32_t> sums;
    };
    void addToSums(int y, const uint8_t* rgba);
    bool prepare(int outWidth, int outHeight, const Source& source);
    const uint8_t* kept(int y) const;
    void makeRowIfReady(int outputRow);
    bool stillNeeded(int y) const;

    int m_width = 0;
    int m_height = 0;
    bool m_multiply = false;
    bool m_copy = false; ///< same size: rows are copied
    int m_firstOutputRow = 0;
    int m_endOutputRow = 0;
    int m_rowsMade = 0;
    Raster m_out;
    Raster* m_target = nullptr; ///< m_out, or the caller's
    std::shared_ptr<const AreaResampler::Taps> m_horizontal;
    std::shared_ptr<const AreaResampler::Taps> m_vertical;
    std::vector<int> m_firstOutputOf; ///< per source row
    std::vector<bool> m_made; ///< per output row
    std::vector<Kept> m_kept; ///< the source rows that output rows still to be made need
    std::vector<const uint8_t*> m_rows;
    bool m_summing = false;
    std::vector<Sum> m_sums;
    std::vector<uint8_t> m_scratch;
    std::vector<int16_t> m_middle;
};

} // namespace norvane::imageio
