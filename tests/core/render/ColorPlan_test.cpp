/*
 * Checks how slider values turn into the numbers a colour render works with: the tone curve, the
 * hue band weights, the channel gains, and the HSL lookup cube. Table-driven cases hold
 * hand-worked results, and sweeps check properties between them, such as a curve that never falls
 * or weights that sum to one. The cube tests depend on the band weights, because a band's slider
 * reaches a colour only by its share at that colour's hue. Helpers in the unnamed namespaces build
 * expected curves, find a lattice point and measure a hue.
 */
#include "render/ColorPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

using namespace norvane;

namespace {

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();

struct ToneCase {
    double shadows, highlights;
    std::optional<ToneCurvePoints> expected;
};

// The x positions are fixed at quarter steps and the middle point stays at 0.5, so shadows shape
// only the lower two points and highlights only the upper two.
ToneCurvePoints points(double y0, double y1, double y3, double y4)
{
    return { { { 0, y0 }, { 0.25, y1 }, { 0.5, 0.5 }, { 0.75, y3 }, { 1, y4 } } };
}

} // namespace

TEST(ToneCurve, PointsFollowTheSlidersWithClampsAndThresholds)
{
    // Shadows s give 0.04 s at black and 0.25 + 0.16 s at the quarter point; highlights h give
    // 0.75 + 0.16 h, and 1 + 0.14 h at white when negative. For 0.5 and -0.5 that is 0.02, 0.33,
    // 0.67 and 0.93.
    const ToneCase cases[] = {
        { 0, 0, std::nullopt },
        { 1e-4, -1e-4, std::nullopt }, // exactly 1e-4 is not in use
        { notANumber, 0, std::nullopt },
        { 0.00011, 0, points(0.04 * 0.00011, 0.25 + 0.16 * 0.00011, 0.75, 1) },
        { 0, -0.00011, points(0, 0.25, 0.75 - 0.16 * 0.00011, 1 - 0.14 * 0.00011) },
        { 1, 0, points(0.04, 0.41, 0.75, 1) },
        { 5, 0, points(0.04, 0.41, 0.75, 1) }, // clamped to 1 first
        { -1, 0, points(0, 0.09, 0.75, 1) }, // negative shadows never lift black
        { -7, 0, points(0, 0.09, 0.75, 1) },
        { 0, -1, points(0, 0.25, 0.59, 0.86) },
        { 0, 1, points(0, 0.25, 0.91, 1) }, // positive highlights keep white at 1
        { 0.5, -0.5, points(0.02, 0.33, 0.67, 0.93) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            testing::Message() << "shadows " << c.shadows << " highlights " << c.highlights);
        const auto got = toneCurvePoints(c.shadows, c.highlights);
        // Must stop the test on a mismatch, since the code below dereferences both optionals.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        for (int i = 0; i < 5; ++i) {
            EXPECT_DOUBLE_EQ((*got)[i].x, (*c.expected)[i].x) << "point " << i;
            EXPECT_NEAR((*got)[i].y, (*c.expected)[i].y, 1e-12) << "point " << i;
        }
    }
}

TEST(ToneCurve, SplinePassesThroughThePointsAndNeverOvershoots)
{
    // Dereferencing without a check works here because each pair has a slider past the 1e-4
    // threshold, so a curve exists.
    for (const auto& curve : { *toneCurvePoints(1, 0), *toneCurvePoints(-1, -1),
             *toneCurvePoints(0, 1), *toneCurvePoints(1, -1) }) {
        for (const auto& p : curve)
            EXPECT_NEAR(evaluateToneCurve(curve, p.x), p.y, 1e-12);
        double previous = evaluateToneCurve(curve, 0);
        // The samples fall between the five points too, where a plain cubic could bulge above
        // white or dip; 1e-12 only absorbs rounding.
        for (int i = 1; i <= 1000; ++i) {
            const double y = evaluateToneCurve(curve, i / 1000.0);
            EXPECT_GE(y, previous - 1e-12);
            EXPECT_LE(y, curve[4].y + 1e-12);
            previous = y;
        }
        // Outside 0 to 1 the curve holds its end values exactly instead of extrapolating.
        EXPECT_EQ(evaluateToneCurve(curve, -0.5), curve[0].y);
        EXPECT_EQ(evaluateToneCurve(curve, 1.5), curve[4].y);
    }
}

TEST(HueBandWeights, TentsAroundTheBandCentresSumToOne)
{
    struct Case {
        double hue;
        std::array<double, 8> weights;
    };
    // The fractions fit tents that fall to zero 60° from their centre, divided by their sum. At
    // hue 45 the bands at 0°, 30° and 60° are 45°, 15° and 15° away, leaving 15, 45 and 45 of 105,
    // hence 1/7, 3/7 and 3/7.
    const Case cases[] = {
        { 0, { 4 / 7., 2 / 7., 0, 0, 0, 0, 0, 1 / 7. } },
        { 45, { 1 / 7., 3 / 7., 3 / 7., 0, 0, 0, 0, 0 } },
        { 90, { 0, 0, 0.5, 0.5, 0, 0, 0, 0 } },
        { 240, { 0, 0, 0, 0, 0, 2 / 3., 1 / 3., 0 } }, // the blue centre
        { 270, { 0, 0, 0, 0, 0, 2 / 7., 4 / 7., 1 / 7. } }, // the purple centre
        { 350, { 50 / 95., 20 / 95., 0, 0, 0, 0, 0, 25 / 95. } }, // across 0°
        { 360, { 4 / 7., 2 / 7., 0, 0, 0, 0, 0, 1 / 7. } },
    };
    for (const auto& c : cases) {
        const auto w = hueBandWeights(c.hue);
        for (int i = 0; i < 8; ++i)
            EXPECT_NEAR(w[i], c.weights[i], 1e-12) << "hue " << c.hue << " band " << i;
    }
    // A step of 0.25 is exact in binary, so the hue gathers no error over the whole circle.
    for (double hue = 0; hue < 360; hue += 0.25) {
        double sum = 0;
        for (double w : hueBandWeights(hue)) {
            EXPECT_GE(w, 0);
            sum += w;
        }
        EXPECT_NEAR(sum, 1, 1e-12) << hue;
    }
}

TEST(ColorPlan, StepsRunOnlyWhenInUse)
{
    EXPECT_TRUE(buildColorPlan(PhotoEdit {}).isIdentity());

    PhotoEdit edit;
    edit.exposure = 1e-4;
    EXPECT_TRUE(buildColorPlan(edit).isIdentity());
    edit.exposure = 0.00011;
    EXPECT_TRUE(buildColorPlan(edit).exposure);
    edit.exposure = notANumber;
    EXPECT_TRUE(buildColorPlan(edit).isIdentity());

    // Contrast 0 with saturation 0 adds no colour controls; either one alone does.
    edit = {};
    edit.contrast = 0;
    edit.saturation = 0;
    EXPECT_FALSE(buildColorPlan(edit).colorControls);
    // Slider 0 means factor 1 for saturation, so only the contrast factor departs from 1 here.
    edit.contrast = 1;
    auto plan = buildColorPlan(edit);
    EXPECT_TRUE(plan.colorControls);
    EXPECT_DOUBLE_EQ(plan.contrast, 1.12);
    EXPECT_DOUBLE_EQ(plan.saturation, 1);
    edit.contrast = 0;
    // The factor reaches 0 at -1 and must stay there at -3, as a negative one would invert
    // colours.
    for (double saturation : { -1.0, -3.0 }) {
        edit.saturation = saturation;
        plan = buildColorPlan(edit);
        EXPECT_TRUE(plan.colorControls);
        EXPECT_EQ(plan.saturation, 0);
    }

    // The mixer counts from 1e-4 on, and a NaN counts too.
    edit = {};
    edit.hsl.luminance[3] = 0.99e-4;
    EXPECT_FALSE(buildColorPlan(edit).hsl);
    edit.hsl.luminance[3] = 1e-4;
    EXPECT_TRUE(buildColorPlan(edit).hsl);
    // Cleared first, so that the NaN alone can switch the mixer on.
    edit.hsl.luminance[3] = 0;
    edit.hsl.hue[0] = notANumber;
    EXPECT_TRUE(buildColorPlan(edit).hsl);
}

TEST(ColorPlan, TemperatureTintAndExposureFoldIntoChannelGains)
{
    struct Case {
        double temperature, tint, exposure;
        std::array<double, 3> gains;
    };
    // Each gain is a product of temperature, tint and 2^exposure. For red in the mixed case: (1 +
    // 0.5) × (1 - 0.5 × 0.16) / 2 = 0.69.
    const Case cases[] = {
        { 1, 0, 0, { 2, 1.16, 0 } }, { -1, 0, 0, { 0, 0.84, 2 } },
        { 0, 1, 0, { 1.16, 0.84, 1.16 } }, { 0, 0, 1, { 2, 2, 2 } },
        { 0.5, -0.5, -1, { 1.5 * 0.92 / 2, 1.08 * 1.08 / 2, 0.5 * 0.92 / 2 } },
        { 2, 0, 0, { 3, 1.32, -1 } }, // sliders beyond ±1 are used as they are
    };
    for (const auto& c : cases) {
        PhotoEdit edit;
        edit.temperature = c.temperature;
        edit.tint = c.tint;
        edit.exposure = c.exposure;
        const auto plan = buildColorPlan(edit);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(plan.gains[i], c.gains[i], 1e-12)
                << c.temperature << " " << c.tint << " " << c.exposure << " channel " << i;
    }
}

namespace {

// Four floats per point. The cast makes the whole index size_t arithmetic. The pointer aims into
// the vector, so it must be fetched again after the cube is reassigned.
const float* cubePoint(const std::vector<float>& cube, int r, int g, int b)
{
    return &cube[((static_cast<std::size_t>(b) * hslCubeSize + g) * hslCubeSize + r) * 4];
}

// Needs a colour that is not grey, because M - m is a divisor. Adding 360 before fmod wraps hues
// just below red: (1, 0, 0.5) gives -30 and then 330.
double hueOf(double r, double g, double b)
{
    const double M = std::max({ r, g, b }), m = std::min({ r, g, b });
    if (M == r)
        return std::fmod(60 * (g - b) / (M - m) + 360, 360);
    if (M == g)
        return 60 * ((b - r) / (M - m) + 2);
    return 60 * ((r - g) / (M - m) + 4);
}

} // namespace

TEST(HSLCube, LayoutAndNeutralMixer)
{
    const auto cube = buildHSLCube(HSLMixer {});
    // 24 × 24 × 24 points of 4 floats at 4 bytes each; the lattice therefore steps by 1/23.
    ASSERT_EQ(cube.size() * sizeof(float), 221184u);
    // Red varies fastest; a neutral mixer gives back each lattice colour.
    for (int b = 0; b < hslCubeSize; b += 5)
        for (int g = 0; g < hslCubeSize; g += 3)
            for (int r = 0; r < hslCubeSize; ++r) {
                const float* p = cubePoint(cube, r, g, b);
                EXPECT_NEAR(p[0], r / 23.0, 1e-6);
                EXPECT_NEAR(p[1], g / 23.0, 1e-6);
                EXPECT_NEAR(p[2], b / 23.0, 1e-6);
                EXPECT_EQ(p[3], 1.0f);
            }
}

TEST(HSLCube, BandValuesMoveHueSaturationAndLightness)
{
    // Luminance +1 in the 0° band: greys have hue 0, so black rises by 0.25 × 4/7 (36 of 255).
    HSLMixer lift;
    lift.luminance[0] = 1;
    auto cube = buildHSLCube(lift);
    const float* black = cubePoint(cube, 0, 0, 0);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(black[c] * 255, 36, 0.5);

    // Greys move with the 0°, 30° and 315° bands, weighted 4/7, 2/7, 1/7; saturation stays 0.
    HSLMixer greys;
    greys.luminance[1] = 0.7;
    greys.luminance[7] = -0.7;
    greys.saturation[0] = 1;
    cube = buildHSLCube(greys);
    const float* grey = cubePoint(cube, 10, 10, 10);
    // The shift is 0.25 × 0.7 × 1/7 = 0.025, so each channel goes from about 0.435 to 0.460.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(grey[c], 10 / 23.0 + 0.25 * 0.7 * (2 / 7. - 1 / 7.), 1e-6);

    // Hue +1 in the 0° band turns pure red by 30 × 4/7 ≈ 17.14°.
    HSLMixer turn;
    turn.hue[0] = 1;
    cube = buildHSLCube(turn);
    const float* red = cubePoint(cube, 23, 0, 0);
    EXPECT_NEAR(hueOf(red[0], red[1], red[2]), 30 * 4 / 7.0, 1e-4);

    // Saturation −1 in every band greys everything; +1 doubles it (capped at 1).
    HSLMixer grey1({}, std::vector<double>(8, -1.0));
    cube = buildHSLCube(grey1);
    const float* p = cubePoint(cube, 20, 5, 9);
    EXPECT_NEAR(p[0], p[1], 1e-6);
    EXPECT_NEAR(p[1], p[2], 1e-6);

    // A NaN written into the mixer adds nothing instead of spoiling the cube.
    HSLMixer bad;
    bad.hue[2] = std::numeric_limits<double>::quiet_NaN();
    cube = buildHSLCube(bad);
    // ASSERT ends the test at the first bad value rather than reporting up to 55296 of them.
    for (float v : cube)
        ASSERT_TRUE(std::isfinite(v));
    EXPECT_NEAR(cubePoint(cube, 23, 23, 0)[1], 1, 1e-6);
}

TEST(HSLCube, ParallelBuildMatchesSerial)
{
    HSLMixer mixer({ 0.3, -0.2, 0.5, 0, 1, -1, 0.1, 0.9 }, { 0.5, 0.2, -0.4, 1, 0, 0.3, -1, 0.2 },
        { -0.3, 0.1, 0.2, -0.5, 0.6, 0, 0.4, -0.1 });
    // Compared without tolerance: dividing the work must not alter a single value.
    EXPECT_EQ(buildHSLCube(mixer, 1), buildHSLCube(mixer, 0));
}
