/*
 * Looks up a JPEG quality by position: step 1 sits at index 0, so step 10 reads index 9, which is
 * 0.92.
 */
#include "model/ExportQuality.h"

#include <array>

namespace norvane {

double ExportQuality::normalized(int photoshopQuality)
{
    static constexpr std::array<double, 12> table { 0.28, 0.36, 0.44, 0.52, 0.60, 0.68, 0.75, 0.81,
        0.87, 0.92, 0.96, 1.0 };
    if (photoshopQuality < 1 || photoshopQuality > 12)
        return table[defaultPhotoshopQuality - 1];
    return table[static_cast<std::size_t>(photoshopQuality - 1)];
}

} // namespace norvane
