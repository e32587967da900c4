/*
 * Tests, stores, restores and hashes the six numbers of a crop. Encoding refuses non-finite
 * values, while decoding fills absent ones with their neutral value, so an empty JSON object gives
 * a neutral crop.
 */
#include "model/CropAdjustment.h"

#include "model/HashCombine.h"
#include "model/JsonFields.h"

#include <cmath>

namespace norvane {

namespace {
    constexpr double neutralTolerance = 1e-4;

    // "Strictly within" written with <, so NaN is never neutral.
    bool near(double value, double neutral) { return std::abs(value - neutral) < neutralTolerance; }
}

bool CropAdjustment::isNeutral() const
{
    // The tolerance makes this looser than operator==: a rotation of 0.00005 is neutral, yet the
    // crop is not equal to a default one.
    return near(rotation, 0) && near(scale, 1) && near(vertical, 0) && near(horizontal, 0)
        && near(offsetX, 0) && near(offsetY, 0);
}

nlohmann::json CropAdjustment::toJson() const
{
    using jsonfields::finiteNumber;
    return nlohmann::json {
        { "rotation", finiteNumber(rotation, "rotation") },
        { "scale", finiteNumber(scale, "scale") },
        { "vertical", finiteNumber(vertical, "vertical") },
        { "horizontal", finiteNumber(horizontal, "horizontal") },
        { "offsetX", finiteNumber(offsetX, "offsetX") },
        { "offsetY", finiteNumber(offsetY, "offsetY") },
    };
}

CropAdjustment CropAdjustment::fromJson(const nlohmann::json& json)
{
    using jsonfields::readNumber;
    jsonfields::requireObject(json, "crop");
    // Crop values are kept as stored: no clamping.
    CropAdjustment crop;
    crop.rotation = readNumber(json, "rotation", 0);
    // Scale rests at 1, not 0, so its fallback differs from the others.
    crop.scale = readNumber(json, "scale", 1);
    crop.vertical = readNumber(json, "vertical", 0);
    crop.horizontal = readNumber(json, "horizontal", 0);
    crop.offsetX = readNumber(json, "offsetX", 0);
    crop.offsetY = readNumber(json, "offsetY", 0);
    return crop;
}

} // namespace norvane

std::size_t std::hash<norvane::CropAdjustment>::operator()(
    const norvane::CropAdjustment& crop) const noexcept
{
    using namespace norvane::hashing;
    std::size_t seed = 0;
    // The hash covers the same six fields that operator== compares; a new field belongs in this
    // list as well as in both JSON functions.
    for (double v :
        { crop.rotation, crop.scale, crop.vertical, crop.horizontal, crop.offsetX, crop.offsetY })
        combine(seed, hashDouble(v));
    return seed;
}
