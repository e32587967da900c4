/*
 * Gives each export tier its title, JPEG quality and size marks from one table row. The size marks
 * are the row's base values multiplied by a factor that depends on the photo's pixel count.
 */
#include "model/ExportQualityTier.h"

#include "l10n/L10n.h"

#include <algorithm>

namespace norvane {

namespace {

    // Both bases are megabytes for a photo of up to 30 megapixels.
    struct TierRow {
        const char* titleKey;
        double jpegQuality;
        double maximumBase;
        double minimumBase;
    };

    const TierRow& row(ExportQualityTier tier)
    {
        // The raw value is the index, so the rows must stay in raw order, 0 to 3, not in display
        // order.
        static constexpr TierRow rows[] = {
            { "原片", 1.0, 15, 0 },
            { "超清", 0.92, 10, 5 },
            { "标准", 0.81, 5, 2 },
            { "压缩", 0.68, 1, 0 },
        };
        return rows[rawValue(tier)];
    }

    // Every photo of up to 30 megapixels shares the base marks; larger ones scale continuously.
    double sizeFactor(int64_t pixelCount)
    {
        const double n = static_cast<double>(std::max<int64_t>(pixelCount, 1));
        // 45 megapixels give 1.5, which lifts the ultra cap from 10 to 15; 20 megapixels stay at
        // 1.
        return std::max(n / 30'000'000.0, 1.0);
    }

} // namespace

int rawValue(ExportQualityTier tier) { return nameOf(exportQualityTierRawValues, tier); }

std::optional<ExportQualityTier> exportQualityTierFromRawValue(int64_t value)
{
    return valueNamed(exportQualityTierRawValues, value);
}

std::string title(ExportQualityTier tier) { return L10n::t(row(tier).titleKey); }

double jpegQuality(ExportQualityTier tier) { return row(tier).jpegQuality; }

double maximumMegabytes(ExportQualityTier tier, int64_t pixelCount)
{
    return sizeFactor(pixelCount) * row(tier).maximumBase;
}

double minimumMegabytes(ExportQualityTier tier, int64_t pixelCount)
{
    return sizeFactor(pixelCount) * row(tier).minimumBase;
}

} // namespace norvane
