#pragma once

#include <cmath>
#include <cstdint>

namespace norvane::srgb {

/// The sRGB transfer curve, encoded value (0…1) to linear light. Values below 0 mirror.
inline double toLinear(double encoded)
{
    if (encoded < 0)
        return -toLinear(-encoded);
    return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

/// Linear light to the sRGB encoding; the inverse of toLinear.
inline double fromLinear(double linear)
{
    if (linear < 0)
        return -fromLinear(-linear);
    return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
}

/// Lookup tables between 8-bit sRGB and linear light, built once for the process.
struct TransferTables {
    /// 8-bit sRGB → linear light.
    float toLinear[256];
    /// Linear light (0…1) in steps of 1/encodeSteps → 8-bit sRGB. Fine enough that every 8-bit
    /// value survives the round trip through toLinear unchanged.
    static constexpr int encodeSteps = 16384;
    uint8_t fromLinear[encodeSteps + 1];

    /// Linear light → sRGB encoding (0…1, clipped), to about 2e-5: a table with interpolation,
    /// for building lookup tables quickly.
    static constexpr int fastSteps = 4096;
    float fastEncoding[fastSteps + 2];
    double encodeFast(double linear) const
    {
        if (!(linear > 0))
            return 0;
        if (linear >= 1)
            return 1;
        const double pos = linear * fastSteps;
        const int i = static_cast<int>(pos);
        return fastEncoding[i] + (fastEncoding[i + 1] - fastEncoding[i]) * (pos - i);
    }

    uint8_t encode(float linear) const
    {
        // Written so that NaN lands on 0.
        if (!(linear > 0))
            return 0;
        if (linear >= 1)
            return 255;
        return fromLinear[static_cast<int>(linear * encodeSteps + 0.5f)];
    }
};

/// Thread-safe: built on first use, read-only afterwards.
const TransferTables& transferTables();

} // namespace norvane::srgb
