#pragma once

#include "model/PhotoEdit.h"
#include "platform/Dates.h"
#include "platform/Uuid.h"

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace norvane {

/// A named look: the light and colour settings of an edit, saved from one photo to apply to
/// others. A stored preset's edit has a neutral crop and status undecided. Plain value; any thread.
struct PhotoPreset {
    Uuid id;
    std::string name;
    PhotoEdit edit;
    Date createdAt;

    PhotoPreset() = default;
    PhotoPreset(Uuid presetId, std::string presetName, PhotoEdit presetEdit, Date created);

    bool operator==(const PhotoPreset&) const = default;

    /// Keys "createdAt" (ISO 8601, whole seconds), "edit", "id" (upper case), "name".
    /// Throws EncodeError for a value JSON cannot hold.
    nlohmann::json toJson() const;
    /// Every key required and type-strict; a date with a fraction or offset, or an id that is no
    /// UUID, fails. Throws DecodeError.
    static PhotoPreset fromJson(const nlohmann::json& json);
};

} // namespace norvane

template <> struct std::hash<norvane::PhotoPreset> {
    std::size_t operator()(const norvane::PhotoPreset& preset) const noexcept;
};
