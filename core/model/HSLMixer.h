#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace norvane {

/// Hue, saturation and luminance changes for eight colour bands. Plain value; any thread.
/// Construction and decoding normalise each list to eight finite values in −1…1; writing an
/// element later does not normalise again.
struct HSLMixer {
    static constexpr std::size_t bandCount = 8;
    static constexpr std::array<double, bandCount> bandHueCenters { 0, 30, 60, 120, 180, 240, 270,
        315 };

    std::vector<double> hue;
    std::vector<double> saturation;
    std::vector<double> luminance;

    HSLMixer();
    HSLMixer(std::vector<double> hues, std::vector<double> saturations = {},
        std::vector<double> luminances = {});

    /// Every value below 1e-4 in magnitude; NaN is not neutral.
    bool isNeutral() const;

    bool operator==(const HSLMixer&) const = default;

    nlohmann::json toJson() const; ///< throws EncodeError for a non-finite value
    static HSLMixer fromJson(const nlohmann::json& json); ///< throws DecodeError
};

} // namespace norvane

template <> struct std::hash<norvane::HSLMixer> {
    std::size_t operator()(const norvane::HSLMixer& mixer) const noexcept;
};
