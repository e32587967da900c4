/*
 * Turns edit sliders into numbers that can be applied to pixels. buildColorPlan filters each
 * slider, folds temperature, tint and exposure into one gain per channel, and fills the other
 * fields only for settings in use, with toneCurvePoints supplying the curve. evaluateToneCurve
 * then interpolates those points for one input value. The mixer is merely kept in the plan;
 * buildHSLCube tabulates it separately, taking each grid colour through toHsl, hueBandWeights,
 * bandSum and fromHsl.
 */
#include "render/ColorPlan.h"

#include "render/RenderThreadPool.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    constexpr double threshold = 1e-4;

    /// A slider's value as the pipeline uses it: one that is not a finite number counts as 0.
    double slider(double value) { return std::isfinite(value) ? value : 0; }
    // Infinity would pass this test, so values go through slider() first.
    bool inUse(double value) { return std::abs(value) > threshold; }

    struct Hsl {
        double hue, saturation, lightness;
    };

    Hsl toHsl(double r, double g, double b)
    {
        const double M = std::max({ r, g, b });
        const double m = std::min({ r, g, b });
        const double d = M - m;
        const double L = (M + m) / 2;
        // Near-greys have no usable hue, and leaving here also keeps d, a divisor below, away from
        // zero.
        if (!(d > 1e-5))
            return { 0, 0, L };
        double hue;
        // Adding 6 keeps hues just below red positive: (1, 0, 0.5) gives 60 × (-0.5 + 6) = 330.
        if (r == M)
            hue = 60 * ((g - b) / d + (g < b ? 6 : 0));
        else if (g == M)
            hue = 60 * ((b - r) / d + 2);
        else
            hue = 60 * ((r - g) / d + 4);
        const double saturation = L > 0.5 ? d / (2 - M - m) : d / (M + m);
        return { hue, saturation, L };
    }

    // Inverse of toHsl: hue 330, saturation 1, lightness 0.5 gives C = 1, q = 5.5, qm2 = 1.5 and X
    // = 0.5, so the last sector returns (1, 0, 0.5).
    std::array<double, 3> fromHsl(double hue, double saturation, double lightness)
    {
        const double C = (1 - std::abs(2 * lightness - 1)) * saturation;
        // Hues arrive in 0…360, where the remainders reduce to exact subtractions.
        double q = hue / 60;
        // Adding 360 to a tiny negative hue can round to exactly 360; q = 6 then takes the fmod
        // branch and becomes 0.
        q = q >= 0 && q < 6 ? q : std::fmod(q, 6.0);
        const double qm2 = q >= 0 ? q - 2 * std::floor(q / 2) : std::fmod(q, 2.0);
        const double X = C * (1 - std::abs(qm2 - 1));
        const double m = lightness - C / 2;
        std::array<double, 3> rgb;
        switch (static_cast<int>(std::floor(q))) {
        case 0:
            rgb = { C, X, 0 };
            break;
        case 1:
            rgb = { X, C, 0 };
            break;
        case 2:
            rgb = { 0, C, X };
            break;
        case 3:
            rgb = { 0, X, C };
            break;
        case 4:
            rgb = { X, 0, C };
            break;
        default:
            rgb = { C, 0, X };
            break;
        }
        for (double& v : rgb)
            v += m;
        return rgb;
    }

    /// Σ wᵢ × valueᵢ over the bands both lists have. A value that is not a finite number adds
    /// nothing: the mixer still counts as in use, but a NaN must not reach the cube.
    double bandSum(
        const std::array<double, HSLMixer::bandCount>& weights, const std::vector<double>& values)
    {
        double sum = 0;
        // A mixer list may be shorter than the band count; the bands it lacks contribute nothing.
        const std::size_t n = std::min(weights.size(), values.size());
        for (std::size_t i = 0; i < n; ++i)
            if (std::isfinite(values[i]))
                sum += weights[i] * values[i];
        return sum;
    }

} // namespace

std::optional<ToneCurvePoints> toneCurvePoints(double shadows, double highlights)
{
    // Clamped before the test, so values beyond ±1 always count (and NaN counts as 0 here).
    const double S = std::clamp(slider(shadows), -1.0, 1.0);
    const double H = std::clamp(slider(highlights), -1.0, 1.0);
    if (!inUse(S) && !inUse(H))
        return std::nullopt;
    // The points always rise from left to right: for S and H within ±1 the second y stays in
    // 0.09…0.41 and the fourth in 0.59…0.91. Shadows above 0 also lift black, up to 0.04, and
    // highlights below 0 pull white down, to 0.86 at -1.
    return ToneCurvePoints { {
        { 0, 0.04 * std::max(S, 0.0) },
        { 0.25, std::min(std::max(0.25 + 0.16 * S, 0.02), 0.48) },
        { 0.5, 0.5 },
        { 0.75, std::min(std::max(0.75 + 0.16 * H, 0.52), 0.98) },
        { 1, H < 0 ? std::min(std::max(1 + 0.14 * H, 0.86), 1.0) : 1.0 },
    } };
}

double evaluateToneCurve(const ToneCurvePoints& p, double x)
{
    // The curve filter's spline is not documented; a monotone cubic (Fritsch–Carlson) through the
    // five points behaves like it on every curve the sliders can make and never overshoots.
    constexpr int n = 5;
    // The x values must strictly increase, since each secant divides by their difference.
    double secant[n - 1];
    double tangent[n];
    for (int k = 0; k < n - 1; ++k)
        secant[k] = (p[k + 1].y - p[k].y) / (p[k + 1].x - p[k].x);
    tangent[0] = secant[0];
    tangent[n - 1] = secant[n - 2];
    for (int k = 1; k < n - 1; ++k)
        tangent[k] = secant[k - 1] * secant[k] <= 0 ? 0 : (secant[k - 1] + secant[k]) / 2;
    // Limits both tangents of a segment so that a² + b² is at most 9, which keeps the cubic
    // monotone. With shadows 1 and highlights 0 the second segment has secant 0.36 and tangents
    // 0.92 and 0.68; r is about 10.1, so they shrink to about 0.87 and 0.64. Tangents only ever
    // shrink, so a segment already handled stays within its limit.
    for (int k = 0; k < n - 1; ++k) {
        if (secant[k] == 0) {
            tangent[k] = tangent[k + 1] = 0;
            continue;
        }
        const double a = tangent[k] / secant[k];
        const double b = tangent[k + 1] / secant[k];
        const double r = a * a + b * b;
        if (r > 9) {
            const double t = 3 / std::sqrt(r);
            tangent[k] = t * a * secant[k];
            tangent[k + 1] = t * b * secant[k];
        }
    }

    // Written as a negation so that a NaN input also returns the first point's y.
    if (!(x > p[0].x))
        return p[0].y;
    if (x >= p[n - 1].x)
        return p[n - 1].y;
    int k = 0;
    while (k < n - 2 && x > p[k + 1].x)
        ++k;
    const double h = p[k + 1].x - p[k].x;
    const double t = (x - p[k].x) / h;
    const double t2 = t * t;
    const double t3 = t2 * t;
    // Hermite form: t = 0 yields p[k].y and t = 1 yields p[k + 1].y. The tangents are slopes per
    // unit of x, hence the factor h.
    return (2 * t3 - 3 * t2 + 1) * p[k].y + (t3 - 2 * t2 + t) * h * tangent[k]
        + (-2 * t3 + 3 * t2) * p[k + 1].y + (t3 - t2) * h * tangent[k + 1];
}

std::array<double, HSLMixer::bandCount> hueBandWeights(double hue)
{
    std::array<double, HSLMixer::bandCount> weights {};
    if (!std::isfinite(hue))
        return weights;
    // Hues from the cube are already in 0…360; others are brought there first so the circular
    // distance stays meaningful.
    if (hue < 0 || hue > 360) {
        hue = std::fmod(hue, 360.0);
        if (hue < 0)
            hue += 360;
    }
    double sum = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        double d = std::abs(hue - HSLMixer::bandHueCenters[i]);
        // Distance the short way round: hues 350 and 0 are 10° apart, not 350°.
        d = std::min(d, 360 - d);
        // A band fades linearly from full weight at its centre to none 60° away, so 15° off gives
        // 0.75 before the division by the sum.
        weights[i] = std::max(0.0, 1 - d / 60);
        sum += weights[i];
    }
    // Every hue lies within 30° of a centre, so the sum is at least 0.5.
    for (double& w : weights)
        w /= sum;
    return weights;
}

std::vector<float> buildHSLCube(const HSLMixer& mixer, int threads)
{
    constexpr int n = hslCubeSize;
    std::vector<float> cube(static_cast<std::size_t>(n) * n * n * 4, 0.0f);
    // Each task writes only the slice of its own k, so the slices need no lock. The lambda holds
    // cube by reference, so all of them must be finished before the return.
    RenderThreadPool::shared().run(n, threads, [&](int k) {
        const double b = k / double(n - 1);
        for (int j = 0; j < n; ++j) {
            const double g = j / double(n - 1);
            for (int i = 0; i < n; ++i) {
                const double r = i / double(n - 1);
                const Hsl hsl = toHsl(r, g, b);
                const auto w = hueBandWeights(hsl.hue);
                const double dh = bandSum(w, mixer.hue);
                const double ds = bandSum(w, mixer.saturation);
                const double dl = bandSum(w, mixer.luminance);
                // A weighted slider value of 1 turns the hue by 30°, so 350 becomes 380 and wraps
                // to 20.
                double hue = hsl.hue + 30 * dh;
                if (hue < 0 || hue >= 360) {
                    hue = std::fmod(hue, 360.0);
                    if (hue < 0)
                        hue += 360;
                }
                const double lightness = std::min(std::max(hsl.lightness + 0.25 * dl, 0.0), 1.0);
                // Saturation is scaled rather than offset, so a grey's 0 stays 0.
                const double saturation = std::min(std::max(hsl.saturation * (1 + ds), 0.0), 1.0);
                const auto rgb = fromHsl(hue, saturation, lightness);
                // Red varies fastest, then green, then blue, with four floats to a point.
                float* point = &cube[((static_cast<std::size_t>(k) * n + j) * n + i) * 4];
                point[0] = static_cast<float>(rgb[0]);
                point[1] = static_cast<float>(rgb[1]);
                point[2] = static_cast<float>(rgb[2]);
                point[3] = 1.0f;
            }
        }
    });
    return cube;
}

ColorPlan buildColorPlan(const PhotoEdit& edit)
{
    ColorPlan plan;
    const double t = slider(edit.temperature);
    const double g = slider(edit.tint);
    const double e = slider(edit.exposure);
    // The three gain steps only multiply, so their order does not matter: temperature 0.5 with
    // exposure 1 scales red by 1.5 × 2 = 3, green by 1.08 × 2 = 2.16 and blue by 0.5 × 2 = 1.
    if (inUse(t)) {
        plan.temperature = true;
        plan.gains[0] *= 1 + t;
        plan.gains[1] *= 1 + 0.16 * t;
        plan.gains[2] *= 1 - t;
    }
    if (inUse(g)) {
        const double k = 0.16 * g;
        plan.tint = true;
        plan.gains[0] *= 1 + k;
        plan.gains[1] *= 1 - k;
        plan.gains[2] *= 1 + k;
    }
    if (inUse(e)) {
        plan.exposure = true;
        const double gain = std::exp2(e);
        for (double& c : plan.gains)
            c *= gain;
    }
    plan.toneCurve = toneCurvePoints(edit.shadows, edit.highlights);
    const double v = slider(edit.vibrance);
    if (inUse(v))
        plan.vibrance = v;
    const double c = slider(edit.contrast);
    const double a = slider(edit.saturation);
    // Contrast and saturation share one flag, so either being in use sets both; the idle one lands
    // at or very near its neutral 1.
    if (inUse(c) || inUse(a)) {
        plan.colorControls = true;
        plan.contrast = 1 + 0.12 * c;
        plan.saturation = std::max(0.0, 1 + a);
    }
    // Stored unfiltered, unlike the sliders; bandSum skips non-finite entries when a cube is
    // built.
    if (!edit.hsl.isNeutral())
        plan.hsl = edit.hsl;
    return plan;
}

} // namespace norvane
