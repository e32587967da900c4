/*
 * Checks the conversions between the 2001 reference date and Unix time, then the ISO 8601 text
 * form in both directions. Formatting accepts fractions and drops them, while parsing takes one
 * fixed layout in UTC and refuses the rest. Rows that parse are formatted again and must give back
 * the same text.
 */
#include "platform/Dates.h"

#include <cmath>
#include <gtest/gtest.h>

using namespace norvane;

TEST(Dates, ReferenceDateIsUnixMinusOffset)
{
    // 978307200 is the Unix time of 2001-01-01T00:00:00Z, the zero point of Date, so the Unix
    // epoch lies the same distance below zero.
    EXPECT_EQ(Date::fromUnix(978307200).timeIntervalSinceReferenceDate, 0);
    EXPECT_EQ(Date::fromUnix(0).timeIntervalSinceReferenceDate, -978307200);
    EXPECT_EQ(Date::fromUnixNanoseconds(1'500'000'000).timeIntervalSince1970(), 1.5);
    EXPECT_EQ(formatISO8601(Date {}), "2001-01-01T00:00:00Z");
    double now = Date::now().timeIntervalSince1970();
    EXPECT_GT(now, 1.6e9); // after 2020
    EXPECT_LT(now, 4.1e9); // before 2100
}

TEST(Dates, FormatTable)
{
    struct Case {
        double unix;
        const char* text;
    };
    const Case cases[] = {
        { 0, "1970-01-01T00:00:00Z" },
        { 0.999, "1970-01-01T00:00:00Z" },
        { -0.5, "1969-12-31T23:59:59Z" }, // fraction dropped toward −∞
        { 951782400, "2000-02-29T00:00:00Z" },
        { 1700000000, "2023-11-14T22:13:20Z" },
        { 253402300799, "9999-12-31T23:59:59Z" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatISO8601(Date::fromUnix(c.unix)), c.text) << c.unix;
    // Neither NaN nor 1e300 can be converted to whole seconds in an integer type, so the formatter
    // has to catch them first and answer with empty text.
    EXPECT_EQ(formatISO8601(Date::fromUnix(NAN)), "");
    EXPECT_EQ(formatISO8601(Date::fromUnix(1e300)), "");
    // The proleptic Gregorian day that the Julian calendar calls 0001-01-01.
    EXPECT_EQ(formatISO8601(Date::distantPast()), "0000-12-30T00:00:00Z");
}

TEST(Dates, ParseTable)
{
    struct Case {
        const char* text;
        std::optional<double> unix;
    };
    // Two refused rows have the full twenty characters, so a length check alone would let them
    // pass: one has a single-digit month and a trailing space, the other a plus sign that a
    // lenient number parser would accept.
    const Case cases[] = {
        { "1970-01-01T00:00:00Z", 0 },
        { "2023-11-14T22:13:20Z", 1700000000 },
        { "2000-02-29T12:00:00Z", 951825600 },
        { "1969-12-31T23:59:59Z", -1 },
        { "1900-02-29T00:00:00Z", std::nullopt }, // not a leap year
        { "2023-02-29T00:00:00Z", std::nullopt },
        { "2023-04-31T00:00:00Z", std::nullopt },
        { "2023-13-01T00:00:00Z", std::nullopt },
        { "2023-00-01T00:00:00Z", std::nullopt },
        { "2023-01-00T00:00:00Z", std::nullopt },
        { "2023-01-01T24:00:00Z", std::nullopt },
        { "2023-01-01T00:60:00Z", std::nullopt },
        { "2023-01-01T00:00:60Z", std::nullopt },
        { "2023-01-01T00:00:00.5Z", std::nullopt },
        { "2023-01-01T00:00:00+00:00", std::nullopt },
        { "2023-01-01T00:00:00", std::nullopt },
        { "2023-01-01 00:00:00Z", std::nullopt },
        { "2023-01-01t00:00:00z", std::nullopt },
        { "2023-1-01T00:00:00Z ", std::nullopt },
        { "+023-01-01T00:00:00Z", std::nullopt },
        { "2023-01-01T00:00:00Z\n", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases) {
        auto date = parseISO8601(c.text);
        // Must stop the test on a mismatch, because the expected value is dereferenced below
        // whenever parsing succeeded.
        ASSERT_EQ(date.has_value(), c.unix.has_value()) << c.text;
        if (date) {
            EXPECT_EQ(date->timeIntervalSince1970(), *c.unix) << c.text;
            EXPECT_EQ(formatISO8601(*date), c.text);
        }
    }
}
