/*
 * Fills the sRGB lookup tables once, on the first call, by sampling the exact curve functions,
 * then hands every caller the same read-only tables.
 */
#include "render/SrgbTransfer.h"

#include <algorithm>

namespace norvane::srgb {

const TransferTables& transferTables()
{
    static const TransferTables tables = [] {
        TransferTables t {};
        for (int i = 0; i < 256; ++i)
            t.toLinear[i] = static_cast<float>(toLinear(i / 255.0));
        for (int i = 0; i <= TransferTables::encodeSteps; ++i) {
            const double encoded = fromLinear(static_cast<double>(i) / TransferTables::encodeSteps);
            // Step 3 of 16384 encodes to about 0.0024; times 255 that is 0.60, stored as 1.
            t.fromLinear[i]
                = static_cast<uint8_t>(std::clamp(std::lround(encoded * 255), 0L, 255L));
        }
        for (int i = 0; i <= TransferTables::fastSteps; ++i)
            t.fastEncoding[i] = static_cast<float>(
                fromLinear(static_cast<double>(i) / TransferTables::fastSteps));
        // Keeps the slot after 1.0 flat for interpolation.
        t.fastEncoding[TransferTables::fastSteps + 1] = t.fastEncoding[TransferTables::fastSteps];
        return t;
    }();
    return tables;
}

} // namespace norvane::srgb
