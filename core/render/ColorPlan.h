#pragma once

#include "model/HSLMixer.h"
#include "model/PhotoEdit.h"

#include <array>
#include <optional>
#include <vector>

namespace norvane {

/// One point of the tone curve: x and y in 0…1 of the curve's gamma-2 space.
struct TonePoint {
    double x = 0;
    double y = 0;
    bool operator==(const TonePoint&) const = default;
};

using ToneCurvePoints = std::array<TonePoint, 5>;

/// The light-and-colour half of one edit, decided once: which steps run and with which numbers.
/// A step that is not in use is absent, so a neutral edit gives a plan with nothing to do.
/// Plain value; any thread.
struct ColorPlan {
    // First the white balance and exposure (temperature, tint, exposure): each multiplies every
    // channel in linear light, so they are folded into one gain per channel (R, G, B).
    bool temperature = false;
    bool tint = false;
    bool exposure = false;
    std::array<double, 3> gains { 1, 1, 1 };
    /// The shadows and highlights curve, after the gains, when in use.
    std::optional<ToneCurvePoints> toneCurve;
    /// The vibrance amount, after the curve, when in use.
    std::optional<double> vibrance;
    /// After the vibrance, when in use: the colour-controls contrast (1 + 0.12 c) and saturation
    /// (max(0, 1 + a)) factors.
    bool colorControls = false;
    double contrast = 1;
    double saturation = 1;
    /// The mixer, last, when in use.
    std::optional<HSLMixer> hsl;

    bool operator==(const ColorPlan&) const = default;

    bool hasGains() const { return temperature || tint || exposure; }
    /// No step in use: applying the plan would change nothing.
    bool isIdentity() const
    {
        return !hasGains() && !toneCurve && !vibrance && !colorControls && !hsl;
    }
};

/// The light-and-colour half for an edit, every step of it. A slider counts when its magnitude is
/// above 1e-4; a slider that is not a finite number counts as 0 (so it cannot poison the
/// picture). The mixer counts unless HSLMixer::isNeutral.
ColorPlan buildColorPlan(const PhotoEdit& edit);

/// The tone curve for the shadows and highlights sliders (each limited to −1…1 first), or
/// nothing when both are within 1e-4 of 0.
std::optional<ToneCurvePoints> toneCurvePoints(double shadows, double highlights);

/// Evaluates the tone curve at x (0…1): a monotone cubic (Fritsch–Carlson) through the points,
/// which never overshoots between them.
double evaluateToneCurve(const ToneCurvePoints& points, double x);

/// The share of each band of HSLMixer::bandHueCenters in a hue (degrees): a tent of ±60° around
/// each centre, normalised to a sum of 1.
std::array<double, HSLMixer::bandCount> hueBandWeights(double hue);

/// The colour cube of the mixer: hslCubeSize³ lattice points, red varying fastest, then green,
/// then blue, each four floats R, G, B, A; input and output are sRGB-encoded values.
inline constexpr int hslCubeSize = 24;
/// threads: how many cores may build it (≤ 0: all).
std::vector<float> buildHSLCube(const HSLMixer& mixer, int threads = 1);

} // namespace norvane
