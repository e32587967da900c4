#include "render/GeometryPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace norvane;

namespace {

CropAdjustment crop(double rotation, double scale = 1)
{
    CropAdjustment c;
    c.rotation = rotation;
    c.scale = scale;
    return c;
}

FramePoint applyHomography(const std::array<double, 9>& h, double x, double y)
{
    const double w = h[6] * x + h[7] * y + h[8];
    return { (h[0] * x + h[1] * y + h[2]) / w, (h[3] * x + h[4] * y + h[5]) / w };
}

} // namespace

TEST(GeometryPlan, CoverFactorKeepsTheFrameFilled)
{
    struct Case {
        double rotation, scale, K;
        bool runs;
    };
    const Case cases[] = {
        { 10, 1, 1.2019, true },
        { -10, 1, 1.2019, true },
        { 90, 1, 1.25, true },
        { 10, 0.5, 1.2019, true }, // a scale below 1 counts as 1
        { 0, 2, 2, true },
        { 0, 1.00005, 1.00005, false }, // neither the angle nor the zoom is in use
        { 1e-4, 1, 1, false },
        { 0.00011, 1, 1, true },
    };
    for (const auto& c : cases) {
        const auto plan = buildGeometryPlan(crop(c.rotation, c.scale), 1000, 800);
        EXPECT_NEAR(plan.coverScale, c.K, 1e-4) << c.rotation << " " << c.scale;
        EXPECT_EQ(plan.rotatesOrScales, c.runs) << c.rotation << " " << c.scale;
    }
}

TEST(GeometryPlan, PanIsLimitedByTheZoom)
{
    struct Case {
        double scale, offsetX, offsetY;
        std::optional<FramePoint> pan;
    };
    const Case cases[] = {
        { 1.5, 1, 0, FramePoint { 250, 0 } },
        { 3, 1, 0, FramePoint { 500, 0 } }, // k is capped at 1
        { 1.5, 2, 0, FramePoint { 250, 0 } }, // offsets beyond ±1 act as ±1
        { 1.5, 0, 1, FramePoint { 0, -200 } }, // positive offsetY moves the picture down (y up)
        { 2, -0.5, -0.5, FramePoint { -250, 200 } },
        { 1.0001, 1, 1, std::nullopt }, // no zoom, no room to pan
        { 1, 1, 0, std::nullopt },
        { 0.5, 1, 0, std::nullopt },
        { 1.5, 0, 0, std::nullopt },
    };
    for (const auto& c : cases) {
        CropAdjustment adjustment = crop(0, c.scale);
        adjustment.offsetX = c.offsetX;
        adjustment.offsetY = c.offsetY;
        const auto plan = buildGeometryPlan(adjustment, 1000, 800);
        ASSERT_EQ(plan.pan.has_value(), c.pan.has_value()) << c.scale << " " << c.offsetX;
        if (c.pan) {
            EXPECT_NEAR(plan.pan->x, c.pan->x, 1e-9);
            EXPECT_NEAR(plan.pan->y, c.pan->y, 1e-9);
        }
    }
}

TEST(GeometryPlan, PerspectiveMovesTheCornersOutward)
{
    struct Case {
        double vertical, horizontal;
        std::array<FramePoint, 4> corners; // top-left, top-right, bottom-right, bottom-left (y up)
    };
    const Case cases[] = {
        { 0.5, 0, { { { -150, 800 }, { 1150, 800 }, { 1000, 0 }, { 0, 0 } } } },
        { -0.5, 0, { { { 0, 800 }, { 1000, 800 }, { 1150, 0 }, { -150, 0 } } } },
        { 0, 0.5, { { { 0, 920 }, { 1000, 800 }, { 1000, 0 }, { 0, -120 } } } },
        { 0, -2, { { { 0, 800 }, { 1000, 1040 }, { 1000, -240 }, { 0, 0 } } } }, // clamped to −1
        { 1, 1, { { { -300, 1040 }, { 1300, 800 }, { 1000, 0 }, { 0, -240 } } } },
    };
    for (const auto& c : cases) {
        CropAdjustment adjustment;
        adjustment.vertical = c.vertical;
        adjustment.horizontal = c.horizontal;
        const auto plan = buildGeometryPlan(adjustment, 1000, 800);
        ASSERT_TRUE(plan.perspectiveCorners);
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR((*plan.perspectiveCorners)[i].x, c.corners[i].x, 1e-9) << i;
            EXPECT_NEAR((*plan.perspectiveCorners)[i].y, c.corners[i].y, 1e-9) << i;
            // The inverse mapping (buffer coordinates, y down) takes each moved corner back to
            // the source's corner.
            const FramePoint source
                = applyHomography(plan.frameToSource, c.corners[i].x, 800 - c.corners[i].y);
            const FramePoint expected[4] = { { 0, 0 }, { 1000, 0 }, { 1000, 800 }, { 0, 800 } };
            EXPECT_NEAR(source.x, expected[i].x, 1e-6) << i;
            EXPECT_NEAR(source.y, expected[i].y, 1e-6) << i;
        }
    }
    CropAdjustment small;
    small.vertical = 1e-4;
    small.horizontal = -1e-4;
    EXPECT_FALSE(buildGeometryPlan(small, 1000, 800).perspectiveCorners);
}

TEST(GeometryPlan, InverseMappingRotatesCounterClockwise)
{
    // +90° (counter-clockwise on screen): a point right of the centre ends up above it, so the
    // output point above the centre shows the source point to its right.
    const auto plan = buildGeometryPlan(crop(90), 1000, 800);
    const auto& a = plan.outputToFrame;
    const double ox = 500, oy = 400 - 125; // 100 px right of the centre, times K = 1.25
    EXPECT_NEAR(a[0] * ox + a[1] * oy + a[2], 600, 1e-9);
    EXPECT_NEAR(a[3] * ox + a[4] * oy + a[5], 400, 1e-9);
}

TEST(GeometryPlan, BadValuesCountAsNeutral)
{
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    CropAdjustment bad { nan, inf, nan, -inf, nan, inf };
    const auto plan = buildGeometryPlan(bad, 640, 480);
    EXPECT_TRUE(plan.isIdentity());
    for (double v : plan.outputToFrame)
        EXPECT_TRUE(std::isfinite(v));

    EXPECT_TRUE(buildGeometryPlan(crop(30), 0, 480).isIdentity());
}
