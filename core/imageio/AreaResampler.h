#pragma once

#include <cstddef>
#include <cstdint>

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
};

} // namespace norvane::imageio
