#pragma once

#include <cstddef>
#include <functional>
#include <nlohmann/json_fwd.hpp>

namespace norvane {

/// Crop geometry applied after the colour work. Nothing is clamped. Plain value; any thread.
struct CropAdjustment {
    double rotation = 0; ///< degrees
    double scale = 1; ///< 1 = the rotated photo just covers the frame
    double vertical = 0;
    double horizontal = 0;
    double offsetX = 0;
    double offsetY = 0;

    /// Every component strictly within 1e-4 of neutral; NaN is not neutral.
    bool isNeutral() const;

    bool operator==(const CropAdjustment&) const = default;

    nlohmann::json toJson() const; ///< throws EncodeError for a non-finite value
    static CropAdjustment fromJson(const nlohmann::json& json); ///< throws DecodeError
};

} // namespace norvane

template <> struct std::hash<norvane::CropAdjustment> {
    std::size_t operator()(const norvane::CropAdjustment& crop) const noexcept;
};
