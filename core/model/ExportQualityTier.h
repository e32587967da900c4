#pragma once

#include "platform/EnumNames.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace norvane {

/// How large each exported file may be; stored as its raw integer.
enum class ExportQualityTier { original = 0, ultra = 1, standard = 2, compressed = 3 };

constexpr EnumNameTable<ExportQualityTier, 4, int> exportQualityTierRawValues { {
    { ExportQualityTier::original, 0 },
    { ExportQualityTier::ultra, 1 },
    { ExportQualityTier::standard, 2 },
    { ExportQualityTier::compressed, 3 },
} };

/// In raw order.
constexpr std::array<ExportQualityTier, 4> allExportQualityTiers
    = tableValues(exportQualityTierRawValues);

/// Smallest files first: the order of the export panel's slider and the settings list.
constexpr std::array<ExportQualityTier, 4> exportQualityTierDisplayOrder {
    ExportQualityTier::compressed, ExportQualityTier::standard, ExportQualityTier::ultra,
    ExportQualityTier::original
};

int rawValue(ExportQualityTier tier); ///< 0…3
/// 0, 1, 2 or 3; nullopt for every other integer.
std::optional<ExportQualityTier> exportQualityTierFromRawValue(int64_t value);
/// The title in the current interface language, read at every call. Any thread.
std::string title(ExportQualityTier tier);
/// JPEG compression quality, 0…1.
double jpegQuality(ExportQualityTier tier);
/// Size cap of one exported photo in decimal megabytes; grows linearly above 30 megapixels.
/// A pixel count below 1 counts as 1.
double maximumMegabytes(ExportQualityTier tier, int64_t pixelCount);
/// The lower size mark, scaled the same way (0 for original and compressed).
double minimumMegabytes(ExportQualityTier tier, int64_t pixelCount);

} // namespace norvane
