/*
 * Ties the three band components to their raw names and to the mixer lists they select. One name
 * table serves both directions of the conversion and the list of all values, so a new component
 * needs a row there as well as a case in hslValues().
 */
#pragma once

#include "model/HSLMixer.h"
#include "platform/EnumNames.h"

#include <array>
#include <optional>
#include <string_view>
#include <vector>

namespace norvane {

/// Which list of the HSL mixer a band slider edits; raw values "hue", "saturation", "luminance".
enum class HSLBandComponent { hue, saturation, luminance };

constexpr EnumNameTable<HSLBandComponent, 3> hslBandComponentRawValues { {
    { HSLBandComponent::hue, "hue" },
    { HSLBandComponent::saturation, "saturation" },
    { HSLBandComponent::luminance, "luminance" },
} };

constexpr std::array<HSLBandComponent, 3> allHSLBandComponents
    = tableValues(hslBandComponentRawValues);

constexpr std::string_view rawValue(HSLBandComponent component)
{
    return nameOf(hslBandComponentRawValues, component);
}

constexpr std::optional<HSLBandComponent> hslBandComponentFromRawValue(std::string_view text)
{
    return valueNamed(hslBandComponentRawValues, text);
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
        // Hue leaves the switch for the return below, which gives every path a result.
        break;
    }
    return mixer.hue;
}

inline const std::vector<double>& hslValues(const HSLMixer& mixer, HSLBandComponent component)
{
    // The cast only reuses the switch above; the list is not modified and goes back out as const.
    return hslValues(const_cast<HSLMixer&>(mixer), component);
}

} // namespace norvane
