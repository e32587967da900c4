/*
 * Holds the colour mixer's three band lists and moves them to and from JSON. The constructors and
 * fromJson() all end in the three-list constructor, which normalises each list, so decoded data
 * obeys the same limits as data built in code. Encoding does not normalise and throws on a
 * non-finite element.
 */
#include "model/HSLMixer.h"

#include "model/HashCombine.h"
#include "model/JsonFields.h"

#include <algorithm>
#include <cmath>

namespace norvane {

namespace {

    constexpr double neutralTolerance = 1e-4;

    /// First eight values, padded with zeros; non-finite values become 0, others are clamped.
    std::vector<double> normalized(std::vector<double> values)
    {
        // Longer lists are cut and shorter ones filled, so {2, NaN} ends as 1 followed by seven
        // zeros.
        values.resize(HSLMixer::bandCount, 0.0);
        // Finiteness is tested first because std::clamp would let NaN through, and an infinity
        // should become 0, not 1 or -1.
        for (double& v : values)
            v = std::isfinite(v) ? std::clamp(v, -1.0, 1.0) : 0.0;
        return values;
    }

    bool listIsNeutral(const std::vector<double>& values)
    {
        // Written as "not below" so that NaN counts as a change.
        return std::all_of(
            values.begin(), values.end(), [](double v) { return std::abs(v) < neutralTolerance; });
    }

    nlohmann::json encodeList(const std::vector<double>& values, std::string_view key)
    {
        // Starts as an explicit array, since a default JSON value is null and an empty list would
        // then be stored as null.
        auto array = nlohmann::json::array();
        for (double v : values)
            array.push_back(jsonfields::finiteNumber(v, key));
        return array;
    }

} // namespace

HSLMixer::HSLMixer()
    : HSLMixer({}, {}, {})
{
}

HSLMixer::HSLMixer(
    std::vector<double> hues, std::vector<double> saturations, std::vector<double> luminances)
    : hue(normalized(std::move(hues)))
    , saturation(normalized(std::move(saturations)))
    , luminance(normalized(std::move(luminances)))
{
}

bool HSLMixer::isNeutral() const
{
    return listIsNeutral(hue) && listIsNeutral(saturation) && listIsNeutral(luminance);
}

nlohmann::json HSLMixer::toJson() const
{
    return nlohmann::json {
        { "hue", encodeList(hue, "hue") },
        { "saturation", encodeList(saturation, "saturation") },
        { "luminance", encodeList(luminance, "luminance") },
    };
}

HSLMixer HSLMixer::fromJson(const nlohmann::json& json)
{
    jsonfields::requireObject(json, "colour mixer");
    // An absent or null list arrives empty and is padded to eight zeros, which is neutral.
    return HSLMixer(jsonfields::readNumberList(json, "hue"),
        jsonfields::readNumberList(json, "saturation"),
        jsonfields::readNumberList(json, "luminance"));
}

} // namespace norvane

std::size_t std::hash<norvane::HSLMixer>::operator()(const norvane::HSLMixer& mixer) const noexcept
{
    using namespace norvane::hashing;
    std::size_t seed = 0;
    for (const auto* list : { &mixer.hue, &mixer.saturation, &mixer.luminance }) {
        // The lists are public and can change length, so the size marks where one list ends and
        // the next begins.
        combine(seed, list->size());
        for (double v : *list)
            combine(seed, hashDouble(v));
    }
    return seed;
}
