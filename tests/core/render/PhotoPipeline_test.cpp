/*
 * Renders small synthetic pictures through the whole pipeline and compares the resulting pixels
 * with hand-worked values, with a slow reference, or with another route to the same picture.
 * Colour and crop previews are the two halves of a render, and several tests rely on colour
 * followed by crop equalling the fused render exactly. Other tests cover reuse of frame memory,
 * concurrent rendering, extreme sliders and decoding from a file. The local helpers unwrap the
 * optional results, so a failed render is recorded and yields a null image that callers have to
 * stop on before reading pixels.
 */
#include "Fixtures.h"
#include "RenderTestImages.h"
#include "TempDir.h"
#include "render/GeometryPlan.h"
#include "render/PhotoPipeline.h"
#include "render/SrgbTransfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <thread>

using namespace norvane;
using namespace norvane::test;

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so do not compile in a
// function that returns an Image.
Image colorRendered(const Image& base, const PhotoEdit& edit)
{
    auto result = PhotoPipeline::renderColorPreview(base, edit);
    EXPECT_TRUE(result);
    return result ? *result : Image {};
}

Image cropRendered(const Image& base, const CropAdjustment& crop)
{
    auto result = PhotoPipeline::renderCropPreview(base, crop);
    EXPECT_TRUE(result);
    return result ? *result : Image {};
}

// The message prints the whole pixel, since one channel alone seldom tells a wrong gain from a
// wrong position.
void expectPixelNear(const Pixel& got, const Pixel& expected, int tolerance)
{
    for (int c = 0; c < 4; ++c)
        EXPECT_NEAR(got[c], expected[c], tolerance)
            << "channel " << c << " of (" << got[0] << ", " << got[1] << ", " << got[2] << ", "
            << got[3] << ")";
}

/// The geometric half worked out pixel by pixel in double precision with the exact transfer
/// curve, for opaque pictures: the inverse mapping, the crop of the perspective to the frame,
/// bilinear taps in linear light that read transparent black beyond the source.
Pixel preciseCropPixel(const Image& source, const GeometryPlan& plan, int i, int j)
{
    const auto& a = plan.outputToFrame;
    const auto& h = plan.frameToSource;
    // Pixel centres lie at half coordinates: pixel 0 covers 0 to 1 and is sampled at 0.5.
    const double ox = i + 0.5, oy = j + 0.5;
    const double qx = a[0] * ox + a[1] * oy + a[2];
    const double qy = a[3] * ox + a[4] * oy + a[5];
    double weight = 1;
    if (plan.perspectiveCorners) {
        // Coverage ramps over one pixel across the frame's edge: 0 at half a pixel outside, 0.5 on
        // the edge, 1 at half a pixel inside. The smaller of the two edge distances decides.
        const auto cover = [](double q, double size) {
            return std::clamp(std::min(q, size - q) + 0.5, 0.0, 1.0);
        };
        weight = cover(qx, plan.width) * cover(qy, plan.height);
    }
    // The divisor varies over the frame only under perspective. Subtracting 0.5 turns a position
    // into sample indices, where 0 is the centre of the first pixel.
    const double w = h[6] * qx + h[7] * qy + h[8];
    const double px = (h[0] * qx + h[1] * qy + h[2]) / w - 0.5;
    const double py = (h[3] * qx + h[4] * qy + h[5]) / w - 0.5;
    // Written as a negation so that a NaN position also ends in black and never reaches the
    // conversion to int. Positions down to just above -1 pass, because their right or lower taps
    // still touch the picture.
    if (!(weight > 0 && px > -1 && px < source.width() && py > -1 && py < source.height()))
        return { 0, 0, 0, 255 };
    // floor, not a plain cast, which rounds towards zero: px = -0.3 has to give ix = -1 and fx =
    // 0.7 so that the border blends with black.
    const int ix = static_cast<int>(std::floor(px)), iy = static_cast<int>(std::floor(py));
    const double fx = px - ix, fy = py - iy;
    Pixel out { 0, 0, 0, 255 };
    for (int c = 0; c < 3; ++c) {
        // Taps beyond the source count as no light instead of repeating the edge pixel.
        const auto tap = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= source.width() || y >= source.height())
                return 0.0;
            return srgb::toLinear(source.pixel(x, y)[c] / 255.0);
        };
        const double top = tap(ix, iy) + (tap(ix + 1, iy) - tap(ix, iy)) * fx;
        const double bottom = tap(ix, iy + 1) + (tap(ix + 1, iy + 1) - tap(ix, iy + 1)) * fx;
        // The coverage weight scales linear light, before the transfer curve; applied after it,
        // half-covered edges would come out darker.
        const double v = (top + (bottom - top) * fy) * weight;
        out[c] = static_cast<int>(std::lround(std::clamp(srgb::fromLinear(v), 0.0, 1.0) * 255));
    }
    return out;
}

} // namespace

TEST(PhotoPipeline, FastGeometryStaysWithinOneLevelOfThePreciseOne)
{
    // Grain in every channel, so that a misplaced tap or weight shows.
    const auto grain = [](int x, int y) {
        // The arithmetic is unsigned, so the products wrap by definition; signed ones would
        // overflow at large coordinates.
        const uint32_t hash
            = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
        return Pixel { static_cast<int>(hash % 251), static_cast<int>((hash >> 8) % 256),
            (x * 3 + y) % 256, 255 };
    };
    struct Case {
        int width, height;
        double rotation, scale, vertical, horizontal, offsetX, offsetY;
        int step; ///< every step-th pixel in each direction is compared
    };
    // The large case compares every 7th pixel both ways, about 490 000 of 24 million, which keeps
    // the slow reference affordable.
    const Case cases[] = {
        { 301, 203, 7.5, 1.2, 0, 0, 0.3, 0, 1 },
        { 301, 203, -33, 2, 0, 0, -0.7, 0.4, 1 },
        { 301, 203, 0, 1, 0.4, 0, 0, 0, 1 }, // perspective alone: the edges are cropped
        { 301, 203, 3, 1.1, -0.3, 0.6, 0, 0, 1 },
        { 97, 301, 90, 1, 0, -1, 0, 0, 1 },
        // Full size: positions far from the origin.
        { 6000, 4000, 7.5, 1.2, 0.15, 0, 0.3, 0, 7 },
    };
    for (const auto& c : cases) {
        const Image source = makeImage(c.width, c.height, grain);
        const CropAdjustment crop { c.rotation, c.scale, c.vertical, c.horizontal, c.offsetX,
            c.offsetY };
        // The reference and the renderer start from the same plan, so this test judges sampling
        // and blending, while the plan's own numbers are checked in the GeometryPlan tests.
        const GeometryPlan plan = buildGeometryPlan(crop, c.width, c.height);
        const Image out = cropRendered(source, crop);
        ASSERT_EQ(out.width(), c.width);
        // Only the largest difference is kept, so a bad case fails once with its settings instead
        // of once per pixel.
        int worst = 0;
        for (int j = 0; j < c.height; j += c.step)
            for (int i = 0; i < c.width; i += c.step) {
                const Pixel precise = preciseCropPixel(source, plan, i, j);
                const Pixel got = pixelAt(out, i, j);
                for (int k = 0; k < 4; ++k)
                    worst = std::max(worst, std::abs(got[k] - precise[k]));
            }
        EXPECT_LE(worst, 1) << c.width << " x " << c.height << ", rotation " << c.rotation
                            << ", vertical " << c.vertical;
    }
}

TEST(PhotoPipeline, AFrameStillHeldIsNeverRenderedIntoAgain)
{
    // Frames let go are rendered into again; one that is still held must keep its pixels while
    // later frames of the same size come and go, on this thread and on others.
    const Image base = colourfulImage(240, 160);
    PhotoEdit edit;
    edit.exposure = 0.2;
    ASSERT_TRUE(PhotoPipeline::renderColorPreview(base, edit)); // let go at once: kept for reuse
    edit.exposure = 0.3;
    const auto held = PhotoPipeline::renderColorPreview(base, edit);
    ASSERT_TRUE(held);
    // The vector owns fresh storage, so a later write into the held frame's buffer cannot change
    // the reference too. Copying byteCount bytes and passing the stride keeps any row padding in
    // place.
    const Image copy = Image::fromPixels(held->width(), held->height(),
        std::vector<uint8_t>(held->bits(), held->bits() + held->byteCount()), held->stride());
    // Each frame dies at the end of its turn, which offers its memory to the next one. The
    // exposures used, -0.5 to -0.41 and 0.6 to 0.69, all differ from the held 0.3, so a wrong
    // reuse would change pixels.
    const auto churn = [&base](double exposure) {
        PhotoEdit other;
        for (int i = 0; i < 10; ++i) {
            other.exposure = exposure + 0.01 * i;
            auto frame = PhotoPipeline::renderColorPreview(base, other);
            ASSERT_TRUE(frame);
        }
    };
    std::thread worker(churn, -0.5);
    churn(0.6);
    // Needed before the comparison, and before base, which the worker uses by reference, goes out
    // of scope.
    worker.join();
    EXPECT_TRUE(sameContent(*held, copy));
}

TEST(PhotoPipeline, NeutralEditReturnsTheInputItself)
{
    const Image base = colourfulImage(40, 30);
    const RenderImage recipe(base);
    // isSameAs asks for the same object, not equal content: a neutral edit must add no step to the
    // recipe.
    EXPECT_TRUE(PhotoPipeline::apply(PhotoEdit {}, recipe).isSameAs(recipe));

    // Values at the 1e-4 boundary and a status change are still neutral for the pipeline.
    PhotoEdit boundary;
    boundary.exposure = 1e-4;
    boundary.contrast = -1e-4;
    boundary.status = PhotoStatus::picked;
    boundary.crop.rotation = 0.5e-4;
    EXPECT_TRUE(PhotoPipeline::apply(boundary, recipe).isSameAs(recipe));

    for (const auto& rendered : { PhotoPipeline::renderPreview(base, boundary),
             PhotoPipeline::renderColorPreview(base, boundary),
             PhotoPipeline::renderCropPreview(base, CropAdjustment {}) }) {
        ASSERT_TRUE(rendered);
        EXPECT_TRUE(rendered->isSameAs(base));
    }
    // A null picture gives no result even with a neutral edit, so the shortcut that returns the
    // input must not apply to it.
    EXPECT_FALSE(PhotoPipeline::renderPreview(Image {}, PhotoEdit {}));
    EXPECT_FALSE(PhotoPipeline::renderCropPreview(Image {}, CropAdjustment {}));
}

TEST(PhotoPipeline, ColourStepsWorkInLinearLight)
{
    // Each probe tells linear-light maths from a gamma-space mistake by far more than ±1.
    struct Probe {
        const char* name;
        std::function<void(PhotoEdit&)> set;
        Pixel input;
        Pixel expected;
        int tolerance;
    };
    // 128 is about 0.216 in linear light; doubled it is 0.432, which encodes to 176, whereas
    // doubling the stored value would clip to 255. 188 is about 0.503, so gains of 2, 1.16 and 0
    // give 255, 201 and 0, and contrast leaves it in place. With alpha 128, a stored 64 stands for
    // straight 128; that becomes 176 and is stored as 176 × 128 / 255 = 88.
    const Probe probes[] = {
        { "exposure +1 doubles the light", [](PhotoEdit& e) { e.exposure = 1; },
            { 128, 128, 128, 255 }, { 176, 176, 176, 255 }, 1 },
        { "exposure -1 halves it", [](PhotoEdit& e) { e.exposure = -1; }, { 176, 176, 176, 255 },
            { 128, 128, 128, 255 }, 1 },
        { "temperature +1", [](PhotoEdit& e) { e.temperature = 1; }, { 188, 188, 188, 255 },
            { 255, 201, 0, 255 }, 1 },
        { "temperature -1", [](PhotoEdit& e) { e.temperature = -1; }, { 188, 188, 188, 255 },
            { 0, 174, 255, 255 }, 1 },
        { "shadows +1 lifts black to about 5", [](PhotoEdit& e) { e.shadows = 1; },
            { 0, 0, 0, 255 }, { 5, 5, 5, 255 }, 1 },
        { "highlights -1 pulls white down", [](PhotoEdit& e) { e.highlights = -1; },
            { 255, 255, 255, 255 }, { 223, 223, 223, 255 }, 1 },
        { "mixer luminance +1 at 0° lifts black", [](PhotoEdit& e) { e.hsl.luminance[0] = 1; },
            { 0, 0, 0, 255 }, { 36, 36, 36, 255 }, 1 },
        { "contrast pivots at linear 0.5", [](PhotoEdit& e) { e.contrast = 1; },
            { 188, 188, 188, 255 }, { 188, 188, 188, 255 }, 1 },
        { "colour of a half-transparent pixel is worked unpremultiplied",
            [](PhotoEdit& e) { e.exposure = 1; }, { 64, 64, 64, 128 }, { 88, 88, 88, 128 }, 1 },
        { "a transparent pixel stays transparent", [](PhotoEdit& e) { e.exposure = 3; },
            { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, 0 },
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        PhotoEdit edit;
        probe.set(edit);
        const Image out = colorRendered(solidImage(4, 3, probe.input), edit);
        // The helper returns a null image after a failed render, and pixelAt below needs real
        // pixels.
        ASSERT_FALSE(out.isNull());
        EXPECT_EQ(out.width(), 4);
        EXPECT_EQ(out.height(), 3);
        expectPixelNear(pixelAt(out, 3, 2), probe.expected, probe.tolerance);
    }
}

TEST(PhotoPipeline, SaturationMinusOneGivesGrey)
{
    const Image base = colourfulImage(64, 48);
    // -2 has to act like -1, and the last two setters check that vibrance, contrast, exposure and
    // shadows bring no colour back.
    for (auto set : std::initializer_list<std::function<void(PhotoEdit&)>> {
             [](PhotoEdit& e) { e.saturation = -1; }, [](PhotoEdit& e) { e.saturation = -2; },
             [](PhotoEdit& e) { e.saturation = -1, e.exposure = 1.5, e.vibrance = 0.6; },
             [](PhotoEdit& e) { e.saturation = -1, e.contrast = -1, e.shadows = 0.4; } }) {
        PhotoEdit edit;
        set(edit);
        const Image out = colorRendered(base, edit);
        for (int y = 0; y < out.height(); ++y)
            for (int x = 0; x < out.width(); ++x) {
                const Pixel p = pixelAt(out, x, y);
                // Exact equality, because a difference of even one level would be a tint.
                ASSERT_EQ(p[0], p[1]) << x << "," << y;
                ASSERT_EQ(p[1], p[2]) << x << "," << y;
            }
    }
}

TEST(PhotoPipeline, MixerHueTurnsRedAndVibranceFavoursMutedColours)
{
    PhotoEdit turn;
    turn.hsl.hue[0] = 1;
    const Pixel red = pixelAt(colorRendered(solidImage(2, 2, { 255, 0, 0, 255 }), turn), 0, 0);
    EXPECT_EQ(red[0], 255);
    EXPECT_EQ(red[2], 0);
    // With red at 255 and blue at 0 the hue is 60 × green / 255. The target 17.14° means green
    // near 73, and one level is worth about 0.24°, which sets the tolerance.
    EXPECT_NEAR(60.0 * red[1] / 255, 17.14, 0.25);

    // Saturation measured as (max − min) / max in the output.
    auto saturation = [](const Pixel& p) {
        const int mx = std::max({ p[0], p[1], p[2] }), mn = std::min({ p[0], p[1], p[2] });
        // Black has no maximum to divide by and counts as unsaturated.
        return mx ? double(mx - mn) / mx : 0.0;
    };
    PhotoEdit vivid;
    vivid.vibrance = 1;
    const Pixel muted { 150, 130, 120, 255 };
    const Pixel strong { 230, 40, 30, 255 };
    const Image base = makeImage(2, 1, [&](int x, int) { return x ? strong : muted; });
    const Image out = colorRendered(base, vivid);
    // The muted pixel starts at 30 / 150 = 0.2 and the strong one at 200 / 230 = 0.87. Comparing
    // ratios shows the relative gain, which must exceed 30 % for the first and stay within 5 % for
    // the second, without a loss.
    const double mutedGain = saturation(pixelAt(out, 0, 0)) / saturation(muted);
    const double strongGain = saturation(pixelAt(out, 1, 0)) / saturation(strong);
    EXPECT_GT(mutedGain, 1.3);
    EXPECT_LT(strongGain, 1.05);
    EXPECT_GE(strongGain, 1.0);
}

TEST(PhotoPipeline, ExtremeSliderValuesNeverBreakTheRender)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const Image base = colourfulImage(16, 16);
    // The same value goes into many sliders at once, so no picture can be predicted; the test asks
    // only for a frame of the right size.
    for (double value : { 1e6, -1e6, inf, -inf, std::numeric_limits<double>::quiet_NaN() }) {
        PhotoEdit edit;
        edit.exposure = value;
        edit.temperature = value;
        edit.tint = value;
        edit.vibrance = value;
        edit.contrast = value;
        edit.saturation = value;
        edit.shadows = value;
        edit.highlights = value;
        edit.hsl.hue[1] = value;
        edit.crop = CropAdjustment { value, value, value, value, value, value };
        const auto out = PhotoPipeline::renderPreview(base, edit);
        ASSERT_TRUE(out) << value;
        EXPECT_EQ(out->width(), 16);
        EXPECT_EQ(out->height(), 16);
    }
}

TEST(PhotoPipeline, FusedRenderEqualsColourThenCrop)
{
    const Image base = colourfulImage(301, 203);
    struct Case {
        double rotation, scale, vertical, horizontal, offsetX, offsetY;
    };
    const Case crops[] = {
        { 12, 1, 0, 0, 0, 0 },
        { -37, 1.7, 0.3, -0.6, 0.4, -0.9 },
        { 0, 2.5, 0, 0, -1, 1 },
        { 0, 1, 0, 0, 0.5, 0 }, // nothing moves: only the backdrop
        { 90, 1, 1, 0, 0, 0 },
    };
    // Shared by all crops; only its crop changes in the loop, so the colour half is the same each
    // time.
    PhotoEdit edit;
    edit.exposure = 0.4;
    edit.contrast = 0.5;
    edit.vibrance = 0.3;
    edit.hsl.saturation[4] = -0.6;
    for (const auto& c : crops) {
        edit.crop = { c.rotation, c.scale, c.vertical, c.horizontal, c.offsetX, c.offsetY };
        const auto fused = PhotoPipeline::renderPreview(base, edit);
        ASSERT_TRUE(fused);
        // This route passes through a finished 8-bit image between the halves. As the comparison
        // has no tolerance, the fused route has to arrive at the same rounded levels.
        const Image separate = cropRendered(colorRendered(base, edit), edit.crop);
        EXPECT_TRUE(sameContent(*fused, separate)) << c.rotation << " " << c.scale;
        // One core gives the same picture as all of them.
        const auto single = PhotoPipeline::render(PhotoPipeline::apply(edit, RenderImage(base)), 1);
        ASSERT_TRUE(single);
        EXPECT_TRUE(sameContent(*fused, *single));
    }
}

TEST(PhotoPipeline, CropThatMovesNothingKeepsPixelsOnABlackBackdrop)
{
    CropAdjustment still;
    still.offsetX = 0.5; // not neutral, but scale 1 leaves no room to pan
    // Every 8-bit value goes through linear light and back unchanged.
    const Image opaque = makeImage(256, 3, [](int x, int y) {
        return Pixel { x, 255 - x, (x * 7 + y * 50) % 256, 255 };
    });
    const Image out = cropRendered(opaque, still);
    // Equal pixels but a different image: the crop is not neutral, so the geometric step has to
    // run.
    EXPECT_FALSE(out.isSameAs(opaque));
    EXPECT_TRUE(sameContent(out, opaque));

    const Image clear = makeImage(8, 8, [](int x, int) {
        return x < 4 ? Pixel { 0, 0, 0, 0 } : Pixel { 100, 50, 20, 128 };
    });
    // Straight 199 is about 0.571 in linear light; half of it, 0.287, encodes to 146. Blending the
    // stored values would leave 100.
    const Image flat = cropRendered(clear, still);
    expectPixelNear(pixelAt(flat, 1, 1), { 0, 0, 0, 255 }, 0);
    // Over black in linear light: the straight colour (199, 100, 40) at half coverage.
    expectPixelNear(pixelAt(flat, 6, 6), { 146, 72, 27, 255 }, 1);
}

TEST(PhotoPipeline, RotationAloneLeavesNoBlackCorners)
{
    const Pixel grey { 90, 160, 200, 255 };
    const std::pair<int, int> sizes[]
        = { { 300, 200 }, { 200, 300 }, { 160, 160 }, { 320, 180 }, { 61, 47 } };
    // The quarter and half turns put sines and cosines near 0 and ±1, where the cover zoom has the
    // least slack for rounding.
    const double angles[] = { 0.5, 7, -10, 33, -45, 45, 60, 90, -90, 135, 180, 271 };
    for (const auto& [w, h] : sizes) {
        const Image base = solidImage(w, h, grey);
        for (double angle : angles) {
            CropAdjustment c;
            c.rotation = angle;
            const Image out = cropRendered(base, c);
            ASSERT_EQ(out.width(), w);
            ASSERT_EQ(out.height(), h);
            int wrong = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const Pixel p = pixelAt(out, x, y);
                    ASSERT_EQ(p[3], 255);
                    // The outermost pixels may blend with the black beyond the source, so their
                    // colour is not judged; their alpha still is.
                    const bool rim = x == 0 || y == 0 || x == w - 1 || y == h - 1;
                    if (!rim
                        && (std::abs(p[0] - grey[0]) > 1 || std::abs(p[1] - grey[1]) > 1
                            || std::abs(p[2] - grey[2]) > 1))
                        ++wrong;
                }
            EXPECT_EQ(wrong, 0) << w << "×" << h << " at " << angle << "°";
        }
    }
}

TEST(PhotoPipeline, PerspectiveStillCoversTheFrame)
{
    const Pixel colour { 200, 120, 40, 255 };
    const Image base = solidImage(120, 90, colour);
    const double amounts[][3] = { { 1, 0, 0 }, { -1, 0, 0 }, { 0, 1, 0 }, { 0, -0.7, 0 },
        { 0.6, -0.4, 20 }, { -1, 1, -45 } };
    for (const auto& [vertical, horizontal, rotation] : amounts) {
        CropAdjustment c;
        c.vertical = vertical;
        c.horizontal = horizontal;
        c.rotation = rotation;
        const Image out = cropRendered(base, c);
        // Leaves out the one-pixel rim of the 120 × 90 picture. Red is the strongest channel, so
        // black leaking in lowers it the most.
        for (int y = 1; y < 89; ++y)
            for (int x = 1; x < 119; ++x)
                ASSERT_LE(std::abs(pixelAt(out, x, y)[0] - colour[0]), 1)
                    << vertical << " " << horizontal << " " << rotation << " at " << x << "," << y;
    }
}

namespace {

/// The centre of the brightest column (or row) of an image that is black but for a line.
double brightestColumn(const Image& image, bool columns)
{
    const int n = columns ? image.width() : image.height();
    double best = -1, bestSum = -1;
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        const int m = columns ? image.height() : image.width();
        for (int j = 0; j < m; ++j)
            sum += columns ? pixelAt(image, i, j)[0] : pixelAt(image, j, i)[0];
        if (sum > bestSum) {
            bestSum = sum;
            best = i;
        }
    }
    return best;
}

} // namespace

TEST(PhotoPipeline, RotationAndPanMoveThePictureTheRightWay)
{
    // +90° turns a dot right of the centre to above it (×1.25 cover zoom on 200 × 160).
    const Image dot = makeImage(200, 160, [](int x, int y) {
        return (x == 140 && y == 80) ? Pixel { 255, 255, 255, 255 } : Pixel { 0, 0, 0, 255 };
    });
    CropAdjustment quarter;
    quarter.rotation = 90;
    const Image turned = cropRendered(dot, quarter);
    // Source centre of the dot: 40.5 px right of the centre → 50.6 px above it.
    EXPECT_NEAR(brightestColumn(turned, true), 100, 1);
    EXPECT_NEAR(brightestColumn(turned, false), 80 - 50.6, 1);

    // Panning: a vertical line 100 px left of the centre of a 1000 px wide picture.
    const Image line = makeImage(1000, 8, [](int x, int) {
        return x == 400 ? Pixel { 255, 255, 255, 255 } : Pixel { 0, 0, 0, 255 };
    });
    struct Case {
        double scale, offsetX, expected;
    };
    // The room to pan is half the width times scale - 1, with that factor capped at 1: 500 × 0.5 =
    // 250 and 500 × 1 = 500. The line's centre is at 400.5, which is 99.5 left of the middle and
    // is scaled too, so the first case lands at 600.75.
    const Case cases[] = {
        { 1.5, 1, 500 + 1.5 * -99.5 + 250 }, // 250 px to the right
        { 3, 1, 500 + 3 * -99.5 + 500 }, // 500 px: k is capped at 1
        { 1.5, -2, 500 + 1.5 * -99.5 - 250 }, // −2 acts as −1
    };
    for (const auto& c : cases) {
        CropAdjustment pan;
        pan.scale = c.scale;
        pan.offsetX = c.offsetX;
        EXPECT_NEAR(brightestColumn(cropRendered(line, pan), true), c.expected, 1) << c.scale;
    }

    // A positive offsetY moves the picture down.
    const Image row = makeImage(8, 400, [](int, int y) {
        return y == 200 ? Pixel { 255, 255, 255, 255 } : Pixel { 0, 0, 0, 255 };
    });
    // Scale 2 gives the full half height of 200 as room, and offset 0.5 uses 100 of it. The line
    // sits 0.5 below the centre, which the zoom doubles, so it ends near 301.
    CropAdjustment down;
    down.scale = 2;
    down.offsetY = 0.5;
    EXPECT_NEAR(brightestColumn(cropRendered(row, down), false), 200 + 2 * 0.5 + 100, 1);
}

TEST(PhotoPipeline, OutputIsOpaqueAndKeepsTheSize)
{
    // Wholly transparent input shows that the opaque black comes from the backdrop and not from
    // the source.
    const Image clear = solidImage(33, 21, { 0, 0, 0, 0 });
    for (double rotation : { 0.0, 15.0, 90.0 }) {
        CropAdjustment c;
        c.rotation = rotation;
        c.scale = 1.3;
        const Image out = cropRendered(clear, c);
        ASSERT_EQ(out.width(), 33);
        ASSERT_EQ(out.height(), 21);
        for (int y = 0; y < 21; ++y)
            for (int x = 0; x < 33; ++x)
                ASSERT_EQ(pixelAt(out, x, y), (Pixel { 0, 0, 0, 255 }));
    }
    // A single pixel is all border, so its colour may mix with black; only its opacity is checked.
    CropAdjustment tilt;
    tilt.rotation = 30;
    tilt.vertical = 0.5;
    const Image tiny = cropRendered(solidImage(1, 1, { 10, 20, 30, 255 }), tilt);
    ASSERT_EQ(tiny.width(), 1);
    EXPECT_EQ(pixelAt(tiny, 0, 0)[3], 255);
}

TEST(PhotoPipeline, ConcurrentRendersMatchSerialOnes)
{
    const Image base = colourfulImage(480, 320);
    std::vector<PhotoEdit> edits(8);
    // Spreads the features so that neighbouring threads do different work: odd edits use the
    // mixer, 1 and 5 add vibrance, 3 alone has perspective, and edit 0 has no crop at all.
    for (int i = 0; i < 8; ++i) {
        PhotoEdit& e = edits[i];
        e.exposure = 0.1 * i - 0.3;
        e.temperature = (i % 3) * 0.2;
        if (i % 2)
            e.hsl.luminance[i] = 0.5;
        if (i % 4 == 1)
            e.vibrance = 0.4;
        e.crop.rotation = i * 5.0;
        e.crop.scale = 1 + 0.1 * i;
        e.crop.vertical = i == 3 ? 0.4 : 0;
    }
    // Worked out on one core before any thread starts, so concurrency cannot affect the reference.
    std::vector<Image> expected;
    for (const auto& e : edits)
        expected.push_back(*PhotoPipeline::render(PhotoPipeline::apply(e, RenderImage(base)), 1));

    // Sized up front, so each thread writes only its own elements and no lock is needed; growing
    // the vectors inside the threads would be a data race.
    std::vector<std::optional<Image>> got(8), colour(8), crop(8);
    std::vector<std::thread> threads;
    // i is captured by value because the loop goes on changing it while the threads run.
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i] {
            for (int round = 0; round < 3; ++round) {
                got[i] = PhotoPipeline::renderPreview(base, edits[i]);
                colour[i] = PhotoPipeline::renderColorPreview(base, edits[i]);
                if (colour[i])
                    crop[i] = PhotoPipeline::renderCropPreview(*colour[i], edits[i].crop);
                // Clears the caches while other threads may be in the middle of a render, which
                // must not disturb their frames.
                PhotoPipeline::clearRenderCaches();
            }
        });
    for (auto& t : threads)
        t.join();
    // Reads the results only after the joins. What remains is from the last round, rendered after
    // this thread had cleared the caches twice.
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(got[i] && crop[i]);
        EXPECT_TRUE(sameContent(*got[i], expected[i])) << i;
        EXPECT_TRUE(sameContent(*crop[i], expected[i])) << i;
    }
}

TEST(PhotoPipeline, PreviewOfAFileDecodesTheMainPictureReducedAndUpright)
{
    TempDir dir;
    JpegOptions options;
    options.width = 64;
    options.height = 48;
    options.exif.orientation = 6; // the file stores the picture turned; upright it is 64 × 48
    options.thumbnailWidth = 160; // larger than asked for, and magenta: must not be used
    options.thumbnailHeight = 120;
    const std::string path = makeJpeg(dir.file("photo.jpg"), options);

    PhotoEdit edit;
    edit.saturation = -1;
    const auto plain = PhotoPipeline::renderPreview(path, PhotoEdit {}, 32);
    const auto preview = PhotoPipeline::renderPreview(path, edit, 32);
    ASSERT_TRUE(plain && preview);
    EXPECT_EQ(plain->width(), 32);
    EXPECT_EQ(plain->height(), 24);
    // Upright, the top-left quadrant is red and the bottom-left one blue.
    const Pixel topLeft = pixelAt(*plain, 3, 3);
    EXPECT_GT(topLeft[0], 200);
    EXPECT_LT(topLeft[1], 60);
    EXPECT_LT(topLeft[2], 60);
    const Pixel bottomLeft = pixelAt(*plain, 3, 20);
    EXPECT_LT(bottomLeft[0], 60);
    EXPECT_GT(bottomLeft[2], 200);
    // The edit is applied: grey, red lighter than blue.
    const Pixel greyRed = pixelAt(*preview, 3, 3);
    const Pixel greyBlue = pixelAt(*preview, 3, 20);
    EXPECT_EQ(greyRed[0], greyRed[2]);
    EXPECT_EQ(greyBlue[0], greyBlue[2]);
    EXPECT_GT(greyRed[0], greyBlue[0] + 40);

    // A tiny maximum still gives at least 16 pixels on the longer side.
    const auto small = PhotoPipeline::renderPreview(path, PhotoEdit {}, 10);
    ASSERT_TRUE(small);
    EXPECT_EQ(std::max(small->width(), small->height()), 16);

    EXPECT_FALSE(PhotoPipeline::renderPreview(dir.file("missing.jpg"), edit, 32));
    const std::string junk = dir.file("junk.jpg");
    std::FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_TRUE(f);
    // The bytes open the way a JPEG does, so recognising the start is not enough and decoding
    // itself has to fail. The space after the last hex escape ends it; a hex digit there would
    // become part of it.
    std::fputs("\xFF\xD8\xFF\xE0 not really a JPEG", f);
    // Closing flushes the buffered bytes, so the render reads the junk and not an empty file.
    std::fclose(f);
    EXPECT_FALSE(PhotoPipeline::renderPreview(junk, edit, 32));
}
