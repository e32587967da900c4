/*
 * Converts one preset to and from its JSON object and hashes it. toJson and fromJson use the same
 * four keys, so a key changed in one has to change in the other. fromJson fills a local preset
 * field by field and throws at the first bad one, so the caller gets a whole preset or none.
 */
#include "presets/PhotoPreset.h"

#include "model/HashCombine.h"
#include "model/JsonFields.h"
#include "platform/Error.h"

#include <nlohmann/json.hpp>
#include <utility>

namespace norvane {

PhotoPreset::PhotoPreset(Uuid presetId, std::string presetName, PhotoEdit presetEdit, Date created)
    : id(presetId)
    , name(std::move(presetName))
    , edit(std::move(presetEdit))
    , createdAt(created)
{
}

nlohmann::json PhotoPreset::toJson() const
{
    // Only the years 0000…9999 have a text that reads back; writing "" for another date would
    // make the whole library unreadable at the next load.
    std::string created = formatISO8601(createdAt);
    if (created.empty())
        throw EncodeError("The preset \"" + name + "\" has no valid creation date.");
    return nlohmann::json {
        { "createdAt", std::move(created) },
        { "edit", edit.toJson() },
        { "id", id.uuidString() },
        { "name", name },
    };
}

PhotoPreset PhotoPreset::fromJson(const nlohmann::json& json)
{
    using namespace jsonfields;
    constexpr std::string_view record = "preset";
    PhotoPreset preset;
    preset.id = requireUuid(json, "id", record);
    preset.name = requireString(json, "name", record);
    // A reference into `json`, not a copy, so it holds only while the caller's value lives.
    const nlohmann::json& edit = requireKey(json, "edit", record);
    // Tested here so that the message names the preset's key before PhotoEdit::fromJson sees the
    // value.
    if (!edit.is_object())
        throw DecodeError("preset \"edit\" is not an object");
    preset.edit = PhotoEdit::fromJson(edit);
    auto date = parseISO8601(requireString(json, "createdAt", record));
    if (!date)
        throw DecodeError("preset \"createdAt\" is not an ISO 8601 date without fraction");
    preset.createdAt = *date;
    return preset;
}

} // namespace norvane

// Covers the same four fields that the defaulted == compares, so equal presets meet in one bucket.
// A field left out would only cost collisions.
std::size_t std::hash<norvane::PhotoPreset>::operator()(
    const norvane::PhotoPreset& preset) const noexcept
{
    using namespace norvane::hashing;
    std::size_t seed = 0;
    combine(seed, std::hash<norvane::Uuid> {}(preset.id));
    combine(seed, std::hash<std::string> {}(preset.name));
    combine(seed, std::hash<norvane::PhotoEdit> {}(preset.edit));
    combine(seed, hashDouble(preset.createdAt.timeIntervalSinceReferenceDate));
    return seed;
}
