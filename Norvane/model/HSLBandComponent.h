#pragma once

#include "model/HSLMixer.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace norvane {

/// Which list of the HSL mixer a band slider edits; raw values "hue", "saturation", "luminance".
enum class HSLBandComponent { hue, saturation, luminance };

constexpr std::array<HSLBandComponent, 3> allHSLBandComponents { HSLBandComponent::hue,
    HSLBandComponent::saturation, HSLBandComponent::luminance };

constexpr std::string_view rawValue(HSLBandComponent component)
{
    switch (component) {
    case HSLBandComponent::hue:
        return "hue";
    case HSLBandComponent::saturation:
        return "saturation";
    case HSLBandComponent::luminance:
        return "luminance";
    }
    return "hue";
}

constexpr std::optional<HSLBandComponent> hslBandComponentFromRawValue(std::string_view text)
{
    for (HSLBandComponent component : allHSLBandComponents) {
        if (rawValue(component) == text)
            return component;
    }
    return std::nullopt;
}

/// The mixer's list of that name.
inline std::vector<double>& hslValues(HSLMixer& mixer, HSLBandComponent component)
{
    switch (component) {
    case HSLBandComponent::saturation:
        return mixer.saturation;
    case HSLBandComponent::luminance:
        return mixer.luminance;
    case HSLBandComponent::hue:
        break;
    }
    return mixer.hue;
}

inline const std::vector<double>& hslValues(const HSLMixer& mixer, HSLBandComponent component)
{
    return hslValues(const_cast<HSLMixer&>(mixer), component);
}

} // namespace norvane
