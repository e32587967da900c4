/*
 * Picks an exposure boost by testing the lowest limit first, so 60/255 gives 0.8.
 */
#include "model/DarkThreshold.h"

namespace norvane {

double DarkThreshold::suggestedEV(double luminance)
{
    if (luminance < deep)
        return 1.0;
    if (luminance < medium)
        return 0.8;
    if (luminance < dark)
        return 0.6;
    return 0;
}

} // namespace norvane
