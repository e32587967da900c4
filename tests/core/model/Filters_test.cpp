/*
 * Pins the rules that sort photos into filter groups, the luminance limits behind the dark group
 * with their suggested exposure, and the table that maps quality steps to encoder quality. The
 * filter test combines a status, adjustments and an optional luminance and asks whether the photo
 * matches. Most of the risk lies at the edges, so the tables hold values exactly on a limit,
 * beside it and out of range.
 */
#include "l10n/L10n.h"
#include "model/DarkThreshold.h"
#include "model/ExportQuality.h"
#include "model/PhotoFilterEvaluator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace norvane;

TEST(PhotoFilter, CasesRawValuesAndTitles)
{
    // The three arrays run parallel to allPhotoFilters, so a new filter or a changed order has to
    // be followed in each of them.
    const char* raws[] = { "all", "picked", "undecided", "rejected", "edited", "dark" };
    const char* chinese[] = { "全部", "已选", "待定", "废片", "已修", "暗片" };
    const char* english[] = { "All", "Picked", "Undecided", "Rejected", "Edited", "Dark" };
    // Stops the test on a different length, since the loops below would otherwise index past these
    // arrays.
    ASSERT_EQ(allPhotoFilters.size(), 6u);

    L10n::setLanguage(AppLanguage::chinese);
    for (std::size_t i = 0; i < allPhotoFilters.size(); ++i) {
        EXPECT_EQ(rawValue(allPhotoFilters[i]), raws[i]);
        EXPECT_EQ(photoFilterFromRawValue(raws[i]), allPhotoFilters[i]);
        EXPECT_EQ(title(allPhotoFilters[i]), chinese[i]);
    }
    L10n::setLanguage(AppLanguage::english);
    for (std::size_t i = 0; i < allPhotoFilters.size(); ++i)
        EXPECT_EQ(title(allPhotoFilters[i]), english[i]);
    EXPECT_FALSE(photoFilterFromRawValue("All"));
    EXPECT_FALSE(photoFilterFromRawValue(""));
}

TEST(PhotoFilterEvaluator, FilterByStatusAdjustmentAndLuminance)
{
    // One edit has only a status and the other has a status and an adjustment, so the edited
    // filter can be shown to look at adjustments alone.
    PhotoEdit pickedNeutral;
    pickedNeutral.status = PhotoStatus::picked;
    PhotoEdit rejectedAdjusted;
    rejectedAdjusted.status = PhotoStatus::rejected;
    rejectedAdjusted.exposure = 0.5;
    const PhotoEdit neutral;
    const double dark = 90.0 / 255.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const std::optional<double> none;

    struct Case {
        PhotoFilter filter;
        // A reference, so the edits named in the table must outlive it.
        const PhotoEdit& edit;
        std::optional<double> luminance;
        bool expected;
    };
    // Dark needs a known luminance strictly below 90/255. The limit itself fails and the next
    // smaller double passes, 0.35 is 89.25/255 and passes, and a missing value or NaN does not
    // match.
    const Case cases[] = {
        { PhotoFilter::all, neutral, none, true },
        { PhotoFilter::all, rejectedAdjusted, 0.9, true },
        { PhotoFilter::picked, pickedNeutral, none, true },
        { PhotoFilter::picked, neutral, none, false },
        { PhotoFilter::undecided, neutral, none, true },
        { PhotoFilter::undecided, pickedNeutral, none, false },
        { PhotoFilter::rejected, rejectedAdjusted, none, true },
        { PhotoFilter::rejected, pickedNeutral, none, false },
        { PhotoFilter::edited, pickedNeutral, none, false },
        { PhotoFilter::edited, rejectedAdjusted, none, true },
        { PhotoFilter::dark, neutral, none, false },
        { PhotoFilter::dark, neutral, 0.35, true },
        { PhotoFilter::dark, neutral, dark, false },
        { PhotoFilter::dark, neutral, std::nextafter(dark, 0.0), true },
        { PhotoFilter::dark, neutral, 0.0, true },
        { PhotoFilter::dark, neutral, nan, false },
    };
    for (const auto& c : cases) {
        // A missing luminance is printed as -1 in the failure message.
        EXPECT_EQ(PhotoFilterEvaluator::matches(c.filter, c.edit, c.luminance), c.expected)
            << rawValue(c.filter) << " luminance " << c.luminance.value_or(-1);
    }
}

TEST(DarkThreshold, ConstantsAndSuggestedExposure)
{
    // These are 90/255, 70/255 and 55/255, compared exactly so that the limits equal the fractions
    // used in the tables.
    EXPECT_EQ(DarkThreshold::dark, 0.35294117647058826);
    EXPECT_EQ(DarkThreshold::medium, 0.27450980392156865);
    EXPECT_EQ(DarkThreshold::deep, 0.21568627450980393);

    struct Case {
        double luminance;
        double ev;
        bool dark;
    };
    // A limit belongs to the brighter band: 55/255 already gets 0.8 instead of 1.0, 70/255 gets
    // 0.6, and 90/255 gets no correction and is not dark.
    const Case cases[] = {
        { 0.0, 1.0, true },
        { 0.2, 1.0, true },
        { 55.0 / 255.0, 0.8, true },
        { 0.25, 0.8, true },
        { 70.0 / 255.0, 0.6, true },
        { 0.3, 0.6, true },
        { 90.0 / 255.0, 0.0, false },
        { 0.36, 0.0, false },
        { 1.0, 0.0, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DarkThreshold::suggestedEV(c.luminance), c.ev) << c.luminance;
        EXPECT_EQ(DarkThreshold::isDark(c.luminance), c.dark) << c.luminance;
    }
}

TEST(ExportQuality, ScaleTable)
{
    EXPECT_EQ(ExportQuality::defaultPhotoshopQuality, 10);
    const double expected[]
        = { 0.28, 0.36, 0.44, 0.52, 0.60, 0.68, 0.75, 0.81, 0.87, 0.92, 0.96, 1.0 };
    // Steps count from 1, hence the q - 1; the default step 10 reads expected[9], which is 0.92.
    for (int q = 1; q <= 12; ++q)
        EXPECT_EQ(ExportQuality::normalized(q), expected[q - 1]) << q;
    // Steps outside 1 to 12 are not clamped to the nearest end but get the value of the default
    // step, so 0 gives 0.92 and not 0.28.
    for (int q : { 0, -1, 13, 1000, std::numeric_limits<int>::min() })
        EXPECT_EQ(ExportQuality::normalized(q), 0.92) << q;
}
