#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace norvane::imageio {

/// Exact area-averaging reduction of 8-bit RGBA (each output pixel is the mean of the input area
/// it covers, partial pixels weighted by their share), separable and in fixed point: one
/// vertical pass over the input rows an output row needs, then one horizontal pass. Any ratio;
/// cost is about one multiply-add per input sample. OpenCV's INTER_AREA does the same but is
/// several times slower for ratios that are not whole numbers. Internal; stateless, any thread.
class AreaResampler {
public:
    /// `source` and `destination` are tightly packed; the destination is not larger than the
    /// source on either side. Large work is split over up to `threads` threads (bands of output
    /// rows; 0 = up to four, by the processor count); small work always runs on the caller.
    static void resample(const uint8_t* source, int sourceWidth, int sourceHeight,
        uint8_t* destination, int destinationWidth, int destinationHeight, int threads = 1);
    /// The same from a source whose rows are `sourceStride` bytes apart (at least width × 4).
    static void resample(const uint8_t* source, int sourceWidth, int sourceHeight,
        size_t sourceStride, uint8_t* destination, int destinationWidth, int destinationHeight,
        int threads = 1);
    /// The same where only the first sourceExtentX × sourceExtentY of the source (at most its
    /// size, and more than its size less one) is picture: a DCT-scaled decode of a side that is
    /// no whole number of blocks ends in a pixel that stands for less than a whole one.
    /// `cellMeans`: each source pixel is the mean of a cell of a finer picture (a DCT-scaled
    /// decode), not a flat square. Each output is then the mean of the parabolas through each
    /// cell and its neighbours that keep the cells' means, which stays true to the finer picture
    /// where a flat cell would blur the edge of every output pixel.
    static void resample(const uint8_t* source, int sourceWidth, int sourceHeight,
        size_t sourceStride, double sourceExtentX, double sourceExtentY, uint8_t* destination,
        int destinationWidth, int destinationHeight, int threads = 1, bool cellMeans = false);

    /// Weights are Q12 (weightBits) and sum to exactly one per output sample; the vertical half
    /// leaves values scaled by 2^middleBits.
    static constexpr int weightBits = 12;
    static constexpr int middleBits = 7;

    /// The weights of one axis: for each output position, the first input index and the weights
    /// of the inputs it covers (the source spans [0, extent) of inSize pixels).
    struct Taps {
        std::vector<int> first;
        std::vector<int> realCount; ///< the inputs each output covers
        std::vector<int> count; ///< realCount padded to even, so taps go in pairs
        std::vector<int16_t> weights; ///< `stride` per output position, zero beyond the real taps
        std::vector<int32_t> pairs; ///< the same, two 16-bit weights per element for SSE2
        int stride = 0;

        Taps(int inSize, int outSize, double extent, bool cellMeans = false);
        Taps(int inSize, int outSize)
            : Taps(inSize, outSize, double(inSize))
        {
        }
    };

    /// Output row y of a reduction from the source rows it covers: rows[k] is source row
    /// vertical.first[y] + k, for k < vertical.count[y] (a padding tap may repeat a real row).
    /// `middle` holds sourceWidth × 4 + 4 samples, its last four zero.
    static void reduceRow(const uint8_t* const* rows, int sourceWidth, const Taps& vertical, int y,
        const Taps& horizontal, int16_t* middle, uint8_t* out, int destinationWidth);
    /// Its horizontal half alone, from a row already reduced vertically (`middle`, scaled by
    /// 2^middleBits, four spare zero samples at its end).
    static void reduceRow(
        const int16_t* middle, const Taps& horizontal, uint8_t* out, int destinationWidth);
};

} // namespace norvane::imageio
