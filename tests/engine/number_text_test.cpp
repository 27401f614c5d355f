/*
 * Pins how doubles are written as text, once in the shortest form and once with a fixed number of
 * decimals. Expected strings are compared exactly, so sign, exponent form and padding count as
 * much as the digits. The cases share no state and need no order.
 */
#include "engine/number_text.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace korvane {
namespace {

// A zero fraction is added on request, and only to whole numbers in plain form: 1e20 gains ".0",
// while 1e21 is already in exponent form and stays "1e+21" in both columns.
TEST(ShortestText, PlainBetweenAMillionthAndTenToTheTwentyFirst) {
    const struct {
        double value;
        const char* bare;
        const char* pointZero;
    } cases[] = {
        {2.0, "2", "2.0"},
        {-0.0, "0", "0.0"},
        {12.5, "12.5", "12.5"},
        {0.0009, "0.0009", "0.0009"}, // to_chars alone would switch to "9e-04"
        {0.000001, "0.000001", "0.000001"},
        {1e-7, "1e-7", "1e-7"},
        {-1.5e-7, "-1.5e-7", "-1.5e-7"},
        {1e20, "100000000000000000000", "100000000000000000000.0"},
        {1e21, "1e+21", "1e+21"},
        {0.1 + 0.2, "0.30000000000000004", "0.30000000000000004"},
        {1e300, "1e+300", "1e+300"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortestText(c.value), c.bare);
        EXPECT_EQ(shortestText(c.value, true), c.pointZero);
    }
}

TEST(FixedDecimals, RoundsTheExactBinaryValueWithTiesAwayFromZero) {
    const struct {
        double value;
        int decimals;
        const char* expected;
    } cases[] = {
        {6.25, 1, "6.3"},   // exact tie: printf would give 6.2
        {0.125, 2, "0.13"}, //
        {-0.125, 2, "-0.13"},
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {9.95, 1, "9.9"},   // binary value 9.949999…: not a tie
        {1.005, 2, "1.00"}, // binary value 1.00499…
        {99.95, 0, "100"},
        {0.0625, 3, "0.063"},
        {999.5, 0, "1000"},
        {30.0, 2, "30.00"},
        {-0.04, 1, "0.0"}, // no minus sign on a rounded zero
        {-0.3, 0, "0"},
        {-0.0, 2, "0.00"},
        {-0.06, 1, "-0.1"},
        {1007.0, 1, "1007.0"},
        {37.75, 2, "37.75"},
        {4503599627370495.5, 0, "4503599627370496"}, // the largest tie a double can hold
        {1e22, 1, "10000000000000000000000.0"},
    };
    // The stream prints six significant digits by default, so 4503599627370495.5 shows as
    // 4.5036e+15 in a failure; the expected text tells which case it was.
    for (const auto& c : cases)
        EXPECT_EQ(fixedDecimals(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals << " decimals";

    // Values without digits become words, and the requested 2 decimals add nothing.
    EXPECT_EQ(fixedDecimals(std::numeric_limits<double>::quiet_NaN(), 2), "NaN");
    EXPECT_EQ(fixedDecimals(-std::numeric_limits<double>::infinity(), 2), "-Infinity");
}

} // namespace
} // namespace korvane
