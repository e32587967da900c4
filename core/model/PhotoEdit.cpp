/*
 * Decides whether a photo's edit changes anything, copies parts of it between photos, and turns it
 * into JSON and back. The copy methods build on each other: copyAdjustments adds the crop to
 * copyLightAndColor, while the status is left to its owner. The sliders are listed by hand in the
 * change test, the copy, both JSON directions and the hash, so a new slider has to be entered in
 * each of them.
 */
#include "model/PhotoEdit.h"

#include "model/HashCombine.h"
#include "model/JsonFields.h"
#include "platform/Error.h"

#include <cmath>
#include <nlohmann/json.hpp>

namespace norvane {

namespace {

    // A slider counts only above this magnitude; the render pipeline uses the same test to decide
    // whether to apply a slider at all.
    constexpr double sliderTolerance = 1e-4;

    // Strictly above the limit: 0.0001 and -0.0001 count as not set, 0.0002 counts as set. NaN
    // compares false and so counts as not set.
    bool sliderIsSet(double value) { return std::abs(value) > sliderTolerance; }

} // namespace

bool PhotoEdit::hasAdjustments() const
{
    return sliderIsSet(exposure) || sliderIsSet(contrast) || sliderIsSet(highlights)
        || sliderIsSet(shadows) || sliderIsSet(temperature) || sliderIsSet(saturation)
        || sliderIsSet(tint) || sliderIsSet(vibrance) || !hsl.isNeutral() || !crop.isNeutral();
}

bool PhotoEdit::hasAnyChange() const
{
    // A photo that is only picked or rejected counts here, though hasAdjustments() is false for
    // it.
    return hasAdjustments() || status != PhotoStatus::undecided;
}

PhotoEdit PhotoEdit::presetSnapshot() const
{
    // Starts from a full copy and clears two fields, so a field added to the struct joins the
    // snapshot unless it is reset here as well.
    PhotoEdit snapshot = *this;
    snapshot.crop = CropAdjustment {};
    snapshot.status = PhotoStatus::undecided;
    return snapshot;
}

void PhotoEdit::copyLightAndColor(const PhotoEdit& other)
{
    exposure = other.exposure;
    contrast = other.contrast;
    highlights = other.highlights;
    shadows = other.shadows;
    temperature = other.temperature;
    saturation = other.saturation;
    tint = other.tint;
    vibrance = other.vibrance;
    hsl = other.hsl;
}

void PhotoEdit::copyAdjustments(const PhotoEdit& other)
{
    copyLightAndColor(other);
    crop = other.crop;
}

void PhotoEdit::resetAdjustments()
{
    // The assignment below overwrites every field with its default, so the status has to be saved
    // first and put back afterwards.
    PhotoStatus kept = status;
    *this = PhotoEdit {};
    status = kept;
}

nlohmann::json PhotoEdit::toJson() const
{
    using jsonfields::finiteNumber;
    // Each inner pair begins with a string, which makes nlohmann build an object and not an array.
    // One infinite or NaN slider throws, so no partial record is returned.
    return nlohmann::json {
        { "exposure", finiteNumber(exposure, "exposure") },
        { "contrast", finiteNumber(contrast, "contrast") },
        { "highlights", finiteNumber(highlights, "highlights") },
        { "shadows", finiteNumber(shadows, "shadows") },
        { "temperature", finiteNumber(temperature, "temperature") },
        { "saturation", finiteNumber(saturation, "saturation") },
        { "tint", finiteNumber(tint, "tint") },
        { "vibrance", finiteNumber(vibrance, "vibrance") },
        { "hsl", hsl.toJson() },
        { "crop", crop.toJson() },
        { "status", std::string(rawValue(status)) },
    };
}

PhotoEdit PhotoEdit::fromJson(const nlohmann::json& json)
{
    using jsonfields::hasValue;
    using jsonfields::readNumber;
    jsonfields::requireObject(json, "edit");

    // Starts from the defaults: an absent or null hsl, crop or status leaves its field neutral,
    // and {} gives an edit equal to PhotoEdit {}.
    PhotoEdit edit;
    edit.exposure = readNumber(json, "exposure", 0);
    edit.contrast = readNumber(json, "contrast", 0);
    edit.highlights = readNumber(json, "highlights", 0);
    edit.shadows = readNumber(json, "shadows", 0);
    edit.temperature = readNumber(json, "temperature", 0);
    edit.saturation = readNumber(json, "saturation", 0);
    // "hue" is the older name of "tint"; it is read (and type-checked) only when "tint" is absent.
    edit.tint = hasValue(json, "tint") ? readNumber(json, "tint", 0) : readNumber(json, "hue", 0);
    edit.vibrance = readNumber(json, "vibrance", 0);
    if (hasValue(json, "hsl"))
        edit.hsl = HSLMixer::fromJson(json.at("hsl"));
    if (hasValue(json, "crop"))
        edit.crop = CropAdjustment::fromJson(json.at("crop"));
    if (hasValue(json, "status")) {
        const auto& value = json.at("status");
        // Checked before get_ref, which would otherwise throw nlohmann's own exception type
        // instead of DecodeError.
        if (!value.is_string())
            throw DecodeError("The stored status is not text.");
        auto status = photoStatusFromRawValue(value.get_ref<const std::string&>());
        // Unknown text fails the whole read; falling back to undecided would lose the stored mark
        // at the next save.
        if (!status)
            throw DecodeError("The stored status “" + value.get<std::string>() + "” is not known.");
        edit.status = *status;
    }
    return edit;
}

} // namespace norvane

std::size_t std::hash<norvane::PhotoEdit>::operator()(const norvane::PhotoEdit& edit) const noexcept
{
    using namespace norvane::hashing;
    // Takes in the same fields the defaulted operator== compares. The status goes in by its text
    // name.
    std::size_t seed = 0;
    for (double v : { edit.exposure, edit.contrast, edit.highlights, edit.shadows, edit.temperature,
             edit.saturation, edit.tint, edit.vibrance })
        combine(seed, hashDouble(v));
    combine(seed, std::hash<norvane::HSLMixer> {}(edit.hsl));
    combine(seed, std::hash<norvane::CropAdjustment> {}(edit.crop));
    combine(seed, std::hash<std::string_view> {}(norvane::rawValue(edit.status)));
    return seed;
}
