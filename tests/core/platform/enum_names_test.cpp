/*
 * Exercises the lookup tables that tie enum values to names, once with text and once with integers
 * as the name. Lookups from value to name have a fallback, whereas lookups from name to value give
 * an empty result when nothing matches.
 */
#include "platform/EnumNames.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string_view>

namespace norvane {
namespace {

    // The last value has no row in either table, which is what the fallback test relies on.
    enum class Shade { pale, mid, deep, unnamed };

    constexpr EnumNameTable<Shade, 3> shadeNames { {
        { Shade::pale, "pale" },
        { Shade::mid, "mid" },
        { Shade::deep, "deep" },
    } };

    constexpr EnumNameTable<Shade, 3, int> shadeNumbers { {
        { Shade::pale, 10 },
        { Shade::mid, 20 },
        { Shade::deep, 30 },
    } };

    // Both directions work at compile time, as the header-only tables of the views need.
    static_assert(nameOf(shadeNames, Shade::deep) == "deep");
    static_assert(valueNamed(shadeNames, std::string_view("mid")) == Shade::mid);
    // The values come back in row order.
    static_assert(tableValues(shadeNames) == std::array { Shade::pale, Shade::mid, Shade::deep });

    TEST(EnumNames, EveryRowRoundTrips)
    {
        for (const auto& row : shadeNames) {
            EXPECT_EQ(nameOf(shadeNames, row.value), row.name);
            EXPECT_EQ(valueNamed(shadeNames, row.name), row.value);
        }
        for (const auto& row : shadeNumbers) {
            EXPECT_EQ(nameOf(shadeNumbers, row.value), row.name);
            EXPECT_EQ(valueNamed(shadeNumbers, int64_t { row.name }), row.value);
        }
    }

    TEST(EnumNames, OnlyAnExactNameIsAccepted)
    {
        for (std::string_view name : { "Pale", "PALE", " pale", "pale ", "pal", "pales", "" })
            EXPECT_FALSE(valueNamed(shadeNames, name)) << '"' << name << '"';
        // The explicit length of 4 keeps the zero byte in the view. A comparison that stopped at
        // it, as C strings do, would wrongly match mid.
        EXPECT_FALSE(valueNamed(shadeNames, std::string_view("mid\0", 4)));
        // 10 shifted left by 32 bits is 42949672960, too large for the int stored in the rows, and
        // must be refused too.
        for (int64_t number :
            std::initializer_list<int64_t> { 0, 11, -10, 31, int64_t { 10 } << 32 })
            EXPECT_FALSE(valueNamed(shadeNumbers, number)) << number;
    }

    TEST(EnumNames, AValueTheTableLacksGetsTheFirstRowsName)
    {
        // Row order therefore matters: moving another row to the top changes this fallback.
        EXPECT_EQ(nameOf(shadeNames, Shade::unnamed), "pale");
        EXPECT_EQ(nameOf(shadeNumbers, Shade::unnamed), 10);
    }

} // namespace
} // namespace norvane
