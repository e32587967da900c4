#pragma once

#include "model/CropAdjustment.h"
#include "model/HSLMixer.h"
#include "model/PhotoStatus.h"

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace norvane {

/// The whole non-destructive edit of one photo. Plain value; any thread.
struct PhotoEdit {
    double exposure = 0; ///< EV
    double contrast = 0;
    double highlights = 0;
    double shadows = 0;
    double temperature = 0;
    double saturation = 0;
    double tint = 0;
    double vibrance = 0;
    HSLMixer hsl;
    CropAdjustment crop;
    PhotoStatus status = PhotoStatus::undecided;

    /// A slider above 1e-4 in magnitude, a mixer value from 1e-4 on, or a crop that is not
    /// neutral. The status does not count.
    bool hasAdjustments() const;
    /// hasAdjustments() or a status other than undecided.
    bool hasAnyChange() const;
    /// Sliders and mixer kept; neutral crop, status undecided.
    PhotoEdit presetSnapshot() const;
    /// Copies the eight sliders and the mixer; crop and status stay.
    void copyLightAndColor(const PhotoEdit& other);
    /// Copies the eight sliders, the mixer and the crop; status stays.
    void copyAdjustments(const PhotoEdit& other);
    /// Sliders to 0, neutral mixer and crop; status stays.
    void resetAdjustments();

    bool operator==(const PhotoEdit&) const = default;

    /// All eleven keys; throws EncodeError when a number is not finite.
    nlohmann::json toJson() const;
    /// Lenient by key, strict by type ("hue" is the older name of "tint"); throws DecodeError.
    static PhotoEdit fromJson(const nlohmann::json& json);
};

} // namespace norvane

template <> struct std::hash<norvane::PhotoEdit> {
    std::size_t operator()(const norvane::PhotoEdit& edit) const noexcept;
};
