/*
 * Checks conversion between numbers and text in both directions. Formatting is compared with exact
 * strings, and parsing with tables in which nullopt marks text that must be refused as a whole.
 * The last test changes the locale of the process, so it saves the old one and puts it back before
 * checking its results.
 */
#include "platform/Numbers.h"

#include <clocale>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>

using namespace norvane;

TEST(Numbers, ShortestRoundTrips)
{
    struct Case {
        double value;
        const char* text;
    };
    // Negative zero keeps its sign, a whole number gets no decimal point, and exponents have at
    // least two digits.
    const Case cases[] = {
        { 0.1, "0.1" },
        { 1e-5, "1e-05" },
        { -0.0, "-0" },
        { 2.0, "2" },
        { 0.6667, "0.6667" },
        { 1.0 / 3.0, "0.3333333333333333" },
        { 1e21, "1e+21" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers::formatShortest(c.value), c.text);
    // These strain the round trip: 0.1 + 0.2 needs 17 digits (0.30000000000000004), and the next
    // two are the smallest subnormal and the largest finite double.
    for (double value : { 0.1 + 0.2, 5e-324, 1.7976931348623157e308, -123.456, 370.0 }) {
        auto back = numbers::parseDouble(numbers::formatShortest(value));
        ASSERT_TRUE(back) << numbers::formatShortest(value);
        EXPECT_EQ(*back, value);
    }
}

TEST(Numbers, FixedDecimalsAndPlus)
{
    struct Case {
        double value;
        int decimals;
        bool plus;
        std::string text;
    };
    // Zero counts as positive and gets the plus sign. A negative number of decimals acts like 0,
    // so 3.0 with -1 gives "3".
    const Case cases[] = {
        { 0.6, 1, true, "+0.6" }, { -0.6, 1, true, "-0.6" }, { 0.0, 2, true, "+0.00" },
        { 1.005, 2, false, "1.00" }, // 1.005 is 1.00499999… in binary, as printf rounds it
        { 2.5, 0, false, "2" }, // round half to even, as printf
        { 1234567.891, 2, false, "1234567.89" }, { 3.0, -1, false, "3" },
        { 1180591620717411303424.0, 1, false, "1180591620717411303424.0" }, // 2^70, exact
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers::formatFixed(c.value, c.decimals, c.plus), c.text) << c.value;
    // The largest double fits: 309 digits, point and decimals.
    EXPECT_EQ(numbers::formatFixed(-1.7976931348623157e308, 3, false).size(), 1 + 309 + 1 + 3);
}

TEST(Numbers, ParseTable)
{
    struct Case {
        const char* text;
        bool allowPlus;
        std::optional<double> expected;
    };
    // allowPlus admits a single leading plus and nothing looser: "+-1" fails, so a sign may not
    // follow the plus. Values outside the range of double are refused, not turned into infinity or
    // zero, as 1e400 and 1e-400 show.
    const Case cases[] = {
        { "1", false, 1.0 },
        { "-2.5", false, -2.5 },
        { "+1", true, 1.0 },
        { "+1", false, std::nullopt },
        { "+-1", true, std::nullopt },
        { "++1", true, std::nullopt },
        { "+", true, std::nullopt },
        { "-", false, std::nullopt },
        { "", false, std::nullopt },
        { " 1", false, std::nullopt },
        { "1 ", false, std::nullopt },
        { "1.5x", false, std::nullopt },
        { "1,5", false, std::nullopt },
        { "1e400", false, std::nullopt },
        { "-1e400", false, std::nullopt },
        { "1e-400", false, std::nullopt },
        { "4e-320", false, 4e-320 }, // subnormal, still representable
        { "nan", false, std::nullopt },
        { "inf", false, std::nullopt },
        { "-infinity", false, std::nullopt },
        { "0x10", false, std::nullopt },
        { "1e3", false, 1000.0 },
        { ".5", false, 0.5 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers::parseDouble(c.text, c.allowPlus), c.expected) << '"' << c.text << '"';
}

TEST(Numbers, ParseIntegerTable)
{
    struct Case {
        const char* text;
        bool allowPlus;
        std::optional<int64_t> expected;
    };
    // Both ends of int64_t are accepted, and one past the maximum is refused instead of wrapping.
    // Text in real notation is no integer even when its value is whole, as with "1.0" and "1e3".
    const Case cases[] = {
        { "42", false, 42 },
        { "-7", false, -7 },
        { "+7", true, 7 },
        { "+7", false, std::nullopt },
        { "9223372036854775807", false, std::numeric_limits<int64_t>::max() },
        { "-9223372036854775808", false, std::numeric_limits<int64_t>::min() },
        { "9223372036854775808", false, std::nullopt },
        { "1.0", false, std::nullopt },
        { "1e3", false, std::nullopt },
        { " 1", false, std::nullopt },
        { "", false, std::nullopt },
    };
    for (const auto& c : cases)
        EXPECT_EQ(numbers::parseInteger(c.text, c.allowPlus), c.expected) << '"' << c.text << '"';
}

TEST(Numbers, IgnoreTheProcessLocale)
{
    // With a null name setlocale just reports the current locale. The text is copied because a
    // later setlocale call may overwrite it.
    const char* previous = std::setlocale(LC_ALL, nullptr);
    std::string saved = previous ? previous : "C";
    const char* german = nullptr;
    // Systems spell the locale name differently. A failed attempt returns null and changes
    // nothing, so the skip below has nothing to restore.
    for (const char* name : { "de_DE.UTF-8", "de_DE.utf8", "de_DE" }) {
        if ((german = std::setlocale(LC_ALL, name)))
            break;
    }
    if (!german)
        GTEST_SKIP() << "no de_DE locale installed";
    // German writes a decimal comma, so code that followed the locale would print "+0,50" and
    // accept "0,25". Results are collected first, so that the old locale is back before any check
    // reports.
    std::string fixed = numbers::formatFixed(0.5, 2, true);
    std::string shortest = numbers::formatShortest(1234.5);
    auto parsed = numbers::parseDouble("0.25");
    auto comma = numbers::parseDouble("0,25");
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(fixed, "+0.50");
    EXPECT_EQ(shortest, "1234.5");
    EXPECT_EQ(parsed, 0.25);
    EXPECT_EQ(comma, std::nullopt);
}
