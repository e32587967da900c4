/*
 * Pins the export formats and quality tiers: their stored values, their names, and the megabyte
 * limits that grow with a picture's pixel count. Conversions from stored values are checked in
 * both directions, including input that must be refused. Tier titles depend on the process-wide
 * language, so the title test sets it before each group of expectations.
 */
#include "l10n/L10n.h"
#include "model/ExportFormat.h"
#include "model/ExportQualityTier.h"

#include <gtest/gtest.h>

#include <limits>

using namespace norvane;

TEST(ExportFormat, ValuesAndStrictParsing)
{
    // An ASSERT, because the next lines index the list.
    ASSERT_EQ(allExportFormats.size(), 2u);
    EXPECT_EQ(allExportFormats[0], ExportFormat::jpeg);
    EXPECT_EQ(allExportFormats[1], ExportFormat::png);
    EXPECT_EQ(rawValue(ExportFormat::jpeg), "jpeg");
    EXPECT_EQ(fileExtension(ExportFormat::jpeg), "jpg");
    EXPECT_EQ(title(ExportFormat::jpeg), "JPG");
    EXPECT_EQ(utType(ExportFormat::jpeg), "image/jpeg");
    EXPECT_EQ(rawValue(ExportFormat::png), "png");
    EXPECT_EQ(fileExtension(ExportFormat::png), "png");
    EXPECT_EQ(title(ExportFormat::png), "PNG");
    EXPECT_EQ(utType(ExportFormat::png), "image/png");

    EXPECT_EQ(exportFormatFromRawValue("jpeg"), ExportFormat::jpeg);
    EXPECT_EQ(exportFormatFromRawValue("png"), ExportFormat::png);
    // Parsing takes the raw value alone: "jpg" is refused although it is the file extension, and
    // neither case nor surrounding spaces are forgiven.
    for (const char* bad : { "JPEG", "jpg", "PNG", " png", "png ", "" })
        EXPECT_FALSE(exportFormatFromRawValue(bad)) << bad;
}

TEST(ExportQualityTier, CasesOrderAndRawValues)
{
    using T = ExportQualityTier;
    // Two orders are kept: this one follows the raw values 0 to 3, the display order below runs
    // the other way, from compressed to original.
    EXPECT_EQ(
        allExportQualityTiers, (std::array { T::original, T::ultra, T::standard, T::compressed }));
    EXPECT_EQ(exportQualityTierDisplayOrder,
        (std::array { T::compressed, T::standard, T::ultra, T::original }));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rawValue(allExportQualityTiers[i]), i);
        EXPECT_EQ(exportQualityTierFromRawValue(i), allExportQualityTiers[i]);
    }
    // 1 << 32 and the smallest int64 have 32 zero low bits, so narrowing before the range check
    // would turn them into 0, the original tier.
    for (int64_t bad :
        { int64_t { 4 }, int64_t { -1 }, std::numeric_limits<int64_t>::min(), int64_t { 1 } << 32 })
        EXPECT_FALSE(exportQualityTierFromRawValue(bad)) << bad;

    EXPECT_EQ(jpegQuality(T::original), 1.0);
    EXPECT_EQ(jpegQuality(T::ultra), 0.92);
    EXPECT_EQ(jpegQuality(T::standard), 0.81);
    EXPECT_EQ(jpegQuality(T::compressed), 0.68);
}

TEST(ExportQualityTier, TitlesFollowTheLanguage)
{
    using T = ExportQualityTier;
    // The language stays set after the test, so a test that depends on it has to choose its own.
    L10n::setLanguage(AppLanguage::chinese);
    EXPECT_EQ(title(T::original), "原片");
    EXPECT_EQ(title(T::ultra), "超清");
    EXPECT_EQ(title(T::standard), "标准");
    EXPECT_EQ(title(T::compressed), "压缩");
    L10n::setLanguage(AppLanguage::english);
    EXPECT_EQ(title(T::original), "Original");
    EXPECT_EQ(title(T::ultra), "Ultra");
    EXPECT_EQ(title(T::standard), "Standard");
    EXPECT_EQ(title(T::compressed), "Compressed");
}

TEST(ExportQualityTier, MegabyteMarksByPixelCount)
{
    using T = ExportQualityTier;
    struct Case {
        int64_t pixels;
        double factor;
    };
    // The factor is pixels / 30,000,000 but not below 1, so zero and negative counts act like a
    // small picture. 45,000,000 pixels give 1.5, which lifts the original tier's cap from 15 to
    // 22.5 MB.
    const Case cases[] = {
        { -5, 1.0 },
        { 0, 1.0 },
        { 1, 1.0 },
        { 24'000'000, 1.0 },
        { 30'000'000, 1.0 },
        { 30'000'001, 30'000'001 / 30'000'000.0 },
        { 45'000'000, 1.5 },
        { 60'000'000, 2.0 },
        { std::numeric_limits<int64_t>::min(), 1.0 },
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(maximumMegabytes(T::original, c.pixels), 15 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(maximumMegabytes(T::ultra, c.pixels), 10 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(maximumMegabytes(T::standard, c.pixels), 5 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(maximumMegabytes(T::compressed, c.pixels), 1 * c.factor) << c.pixels;
        // Original and compressed have no lower bound, so their minimum stays 0 at any of these
        // sizes.
        EXPECT_EQ(minimumMegabytes(T::original, c.pixels), 0) << c.pixels;
        EXPECT_DOUBLE_EQ(minimumMegabytes(T::ultra, c.pixels), 5 * c.factor) << c.pixels;
        EXPECT_DOUBLE_EQ(minimumMegabytes(T::standard, c.pixels), 2 * c.factor) << c.pixels;
        EXPECT_EQ(minimumMegabytes(T::compressed, c.pixels), 0) << c.pixels;
    }
    // Just above 30 megapixels the caps rise without a step.
    EXPECT_GT(maximumMegabytes(T::original, 30'000'001), 15.0);
    EXPECT_LT(maximumMegabytes(T::original, 30'000'001), 15.000001);
    // Exact examples.
    EXPECT_EQ(maximumMegabytes(T::original, 45'000'000), 22.5);
    EXPECT_EQ(minimumMegabytes(T::standard, 45'000'000), 3.0);
    EXPECT_EQ(maximumMegabytes(T::compressed, 60'000'000), 2.0);
}
