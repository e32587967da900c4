#include "RenderTestImages.h"
#include "platform/CpuFeatures.h"
#include "render/PhotoPipeline.h"
#include "render/RenderKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>

using namespace norvane;
using namespace norvane::test;

namespace {

/// Puts the vector-path switch back as it was, whatever the test does.
class SimdSwitchKept {
public:
    SimdSwitchKept()
        : m_was(CpuFeatures::simdEnabled())
    {
    }
    ~SimdSwitchKept() { CpuFeatures::setSimdEnabled(m_was); }

private:
    bool m_was;
};

/// A photo-like picture: a smooth sky over every hue at every brightness, with sensor grain
/// (so each lookup lands inside a cell of the 3D table, not on its corners), deep shadows and
/// clipped highlights, and a bottom strip of translucent pixels.
Image probePhoto(int width, int height)
{
    return makeImage(width, height, [=](int x, int y) {
        const uint32_t hash
            = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u;
        const int grain = static_cast<int>(hash % 9) - 4;
        const double hue = 6.0 * x / width;
        const double value = 1.0 - static_cast<double>(y) / height;
        const double chroma = 0.25 + 0.75 * ((x + 2 * y) % 97) / 96.0;
        // The fully saturated colour of that hue (0…6).
        const double rgb[3] = { std::clamp(std::abs(hue - 3) - 1, 0.0, 1.0),
            std::clamp(2 - std::abs(hue - 2), 0.0, 1.0),
            std::clamp(2 - std::abs(hue - 4), 0.0, 1.0) };
        Pixel p { 0, 0, 0, 255 };
        for (int c = 0; c < 3; ++c) {
            const double v = value * (1 - chroma + chroma * rgb[c]);
            p[c] = std::clamp(static_cast<int>(std::lround(v * 255)) + grain, 0, 255);
        }
        if (y >= height - 6) {
            // Premultiplied: no channel above alpha.
            const int alpha = 40 + (x * 7) % 200;
            for (int c = 0; c < 3; ++c)
                p[c] = p[c] * alpha / 255;
            p[3] = alpha;
        }
        return p;
    });
}

Image rendered(const Image& photo, const PhotoEdit& edit)
{
    auto out = PhotoPipeline::renderPreview(photo, edit);
    EXPECT_TRUE(out);
    return out ? *out : Image {};
}

} // namespace

TEST(VectorPaths, ProbeEditsRenderWithinOneLevelOfTheScalarPaths)
{
    // Every colour step alone and together, every mixer band, and the geometry with and without
    // colour: each through the vector and the portable roads, which may round differently but
    // never by more than a level.
    if (!CpuFeatures::has(CpuFeatures::Feature::avx2))
        GTEST_SKIP() << "this processor has no AVX2: only the scalar paths run here, so there is "
                        "nothing to compare them with";
    struct Probe {
        const char* name;
        std::function<void(PhotoEdit&)> set;
        bool throughTable = false; ///< read from the 3D table (vibrance, saturation, the mixer)
    };
    const Probe probes[] = {
        { "exposure +0.7", [](PhotoEdit& e) { e.exposure = 0.7; } },
        { "exposure -1.3", [](PhotoEdit& e) { e.exposure = -1.3; } },
        { "contrast +0.6", [](PhotoEdit& e) { e.contrast = 0.6; } },
        { "contrast -0.5", [](PhotoEdit& e) { e.contrast = -0.5; } },
        { "highlights -0.8", [](PhotoEdit& e) { e.highlights = -0.8; } },
        { "shadows +0.7", [](PhotoEdit& e) { e.shadows = 0.7; } },
        { "highlights +0.5, shadows -0.4",
            [](PhotoEdit& e) { e.highlights = 0.5, e.shadows = -0.4; } },
        { "temperature +0.6", [](PhotoEdit& e) { e.temperature = 0.6; } },
        { "temperature -0.4, tint +0.5", [](PhotoEdit& e) { e.temperature = -0.4, e.tint = 0.5; } },
        { "tint -0.7", [](PhotoEdit& e) { e.tint = -0.7; } },
        { "saturation +0.5", [](PhotoEdit& e) { e.saturation = 0.5; }, true },
        { "saturation -0.6", [](PhotoEdit& e) { e.saturation = -0.6; }, true },
        { "vibrance +0.8", [](PhotoEdit& e) { e.vibrance = 0.8; }, true },
        { "vibrance -0.5", [](PhotoEdit& e) { e.vibrance = -0.5; }, true },
        { "mixer: every band's hue",
            [](PhotoEdit& e) {
                for (std::size_t b = 0; b < HSLMixer::bandCount; ++b)
                    e.hsl.hue[b] = b % 2 ? -0.6 : 0.7;
            },
            true },
        { "mixer: every band's saturation",
            [](PhotoEdit& e) {
                for (std::size_t b = 0; b < HSLMixer::bandCount; ++b)
                    e.hsl.saturation[b] = b % 2 ? 0.8 : -0.7;
            },
            true },
        { "mixer: every band's luminance",
            [](PhotoEdit& e) {
                for (std::size_t b = 0; b < HSLMixer::bandCount; ++b)
                    e.hsl.luminance[b] = b % 2 ? -0.5 : 0.6;
            },
            true },
        { "mixer with exposure and tone",
            [](PhotoEdit& e) {
                e.exposure = 0.4, e.highlights = -0.3, e.shadows = 0.5;
                e.hsl.hue[0] = 0.4, e.hsl.saturation[4] = -0.5, e.hsl.luminance[3] = 0.3;
            },
            true },
        { "the whole colour chain",
            [](PhotoEdit& e) {
                e.exposure = 0.3, e.contrast = 0.3, e.temperature = -0.2, e.tint = 0.1;
                e.shadows = 0.5, e.highlights = -0.3, e.vibrance = 0.35, e.saturation = 0.1;
                e.hsl.hue[0] = 0.2, e.hsl.saturation[4] = -0.4, e.hsl.luminance[3] = 0.3;
            },
            true },
        { "rotation and zoom",
            [](PhotoEdit& e) { e.crop.rotation = 7.5, e.crop.scale = 1.2, e.crop.offsetX = 0.3; } },
        { "perspective", [](PhotoEdit& e) { e.crop.vertical = 0.4, e.crop.horizontal = -0.3; } },
        { "colour chain under rotation and perspective",
            [](PhotoEdit& e) {
                e.exposure = -0.4, e.contrast = 0.5, e.vibrance = 0.6, e.hsl.hue[5] = 0.5;
                e.crop.rotation = -33, e.crop.scale = 2, e.crop.vertical = -0.2;
            },
            true },
    };
    const Image photo = probePhoto(301, 203);
    const SimdSwitchKept kept;
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.name);
        PhotoEdit edit;
        probe.set(edit);
        CpuFeatures::setSimdEnabled(true);
        const Image vector = rendered(photo, edit);
        CpuFeatures::setSimdEnabled(false);
        const Image scalar = rendered(photo, edit);
        ASSERT_EQ(vector.width(), scalar.width());
        ASSERT_EQ(vector.height(), scalar.height());
        ASSERT_FALSE(vector.isSameAs(photo)) << "the edit did nothing";
        int worst = 0, worstX = 0, worstY = 0;
        long long drift[4] {};
        for (int y = 0; y < vector.height(); ++y)
            for (int x = 0; x < vector.width(); ++x) {
                const Pixel a = pixelAt(vector, x, y), b = pixelAt(scalar, x, y);
                for (int c = 0; c < 4; ++c) {
                    drift[c] += a[c] - b[c];
                    if (std::abs(a[c] - b[c]) > worst) {
                        worst = std::abs(a[c] - b[c]);
                        worstX = x, worstY = y;
                    }
                }
            }
        EXPECT_LE(worst, 1) << "at (" << worstX << ", " << worstY << ")";
#if defined(NORVANE_FIXED_POINT_CELLS)
        // With AVX2 the vector road reads the 3D table in fixed point, which rounds apart from
        // the floating-point table somewhere in a photo; the same pixels would mean that the
        // switch never reached this render (a plan compiled before it handed out again), and
        // nothing was compared.
        EXPECT_TRUE(!probe.throughTable || !sameContent(vector, scalar))
            << "the switch did not reach the render";
#endif
        // Rounding told apart by a level here and there evens out; a road that rounds one way
        // (a lost half in a fixed-point step) moves a whole channel by up to a level.
        const double pixels = double(vector.width()) * vector.height();
        for (int c = 0; c < 4; ++c)
            EXPECT_LT(std::abs(drift[c] / pixels), 0.02) << "channel " << c << " drifts";
    }
}
