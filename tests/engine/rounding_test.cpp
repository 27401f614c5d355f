#include "engine/rounding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <random>

namespace korvane {
namespace {

struct RoundCase {
    double value;
    int decimals;
    double expected;
};

TEST(RoundHalfUp, RoundsTheShortestTextHalfAwayFromZero) {
    const RoundCase cases[] = {
        {1.005, 2, 1.01},         // binary value lies below the tie, the text does not
        {2.675, 2, 2.68},         //
        {-1.005, 2, -1.01},       //
        {-2.5, 0, -3.0},          //
        {0.5, 0, 1.0},            //
        {0.045, 2, 0.05},         //
        {0.0000005, 6, 0.000001}, // exponent form "5e-7"
        {1e-7, 6, 0.0},           //
        {1.4999999999, 0, 1.0},   //
        {999.95, 1, 1000.0},      // carry through every kept digit
        {123456.0, 2, 123456.0},  // kept digits padded with zeros
        {860.25, 1, 860.3},       //
        {0.98765, 4, 0.9877},     //
        {1e300, 2, 1e300},        // far beyond the scaled shortcut
        {1.5e21, 0, 1.5e21},      //
        {5e-324, 400, 5e-324},    // the smallest subnormal survives
    };
    for (const auto& c : cases) {
        EXPECT_EQ(roundHalfUp(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals << " decimals";
        EXPECT_EQ(detail::roundHalfUpByText(c.value, c.decimals), c.expected)
            << c.value << " to " << c.decimals << " decimals (text path)";
    }
}

TEST(RoundHalfUp, ZeroResultsArePositiveAndNonFiniteValuesPassThrough) {
    const RoundCase toZero[] = {
        {-0.0, 2, 0.0}, {-0.004, 2, 0.0}, {-0.4, 0, 0.0}, {-1e-300, 6, 0.0}};
    for (const auto& c : toZero) {
        for (const double r :
             {roundHalfUp(c.value, c.decimals), detail::roundHalfUpByText(c.value, c.decimals)}) {
            EXPECT_EQ(r, 0.0) << c.value;
            EXPECT_FALSE(std::signbit(r)) << c.value;
        }
    }
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_TRUE(std::isnan(roundHalfUp(std::nan(""), 2)));
    EXPECT_EQ(roundHalfUp(inf, 2), inf);
    EXPECT_EQ(roundHalfUp(-inf, 0), -inf);
}

// The scaled shortcut must give bit for bit what the digit-by-digit rule gives. Random doubles
// of every size, exact decimal ties, and the neighbours of ties (one and two ulps either side)
// at the decimals that the system uses and beyond.
TEST(RoundHalfUp, ShortcutAgreesWithTheTextRule) {
    std::mt19937_64 rng(20261215);
    std::uniform_int_distribution<int> decimalsDist(0, 22);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<std::uint64_t> bits;
    std::uniform_int_distribution<std::int64_t> ties(0, 2'000'000'000);

    auto check = [](double v, int d) {
        const double fast = roundHalfUp(v, d);
        const double slow = detail::roundHalfUpByText(v, d);
        ASSERT_EQ(std::bit_cast<std::uint64_t>(fast), std::bit_cast<std::uint64_t>(slow))
            << "value " << v << " (" << std::hexfloat << v << std::defaultfloat << ") to " << d
            << " decimals: " << fast << " vs " << slow;
    };

    for (int i = 0; i < 1'000'000; ++i) {
        const int d = decimalsDist(rng);
        // Magnitudes from 1e-12 to 1e12, both signs.
        const double magnitude = std::pow(10.0, unit(rng) * 24.0 - 12.0);
        check((i & 1) ? magnitude : -magnitude, d);

        // Any bit pattern at all.
        const double raw = std::bit_cast<double>(bits(rng));
        if (std::isfinite(raw))
            check(raw, d % 8);

        // A decimal tie k.5 × 10^-d and its closest neighbours.
        const int td = d % 8;
        const double tie = (static_cast<double>(ties(rng)) + 0.5) / std::pow(10.0, td);
        double below = tie, above = tie;
        for (int step = 0; step < 3; ++step) {
            check(below, td);
            check(above, td);
            check(-below, td);
            below = std::nextafter(below, 0.0);
            above = std::nextafter(above, 1e300);
        }
    }
}

} // namespace
} // namespace korvane
