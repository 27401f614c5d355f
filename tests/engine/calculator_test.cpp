/*
 * Takes a density reading through to a mass in two stages and checks the figures of each.
 * DensityCalculator turns a density and a temperature into a rounded reading, a table row, the
 * density at 15 °C, the VCF and a list of warnings. Quantity then needs that density and VCF, with
 * a volume and a WCF offset, to give net volume, WCF and metric tons. Quantity::of joins the two:
 * it takes the density result and may add a warning to it. Figures are compared exactly and
 * warnings as whole texts in order, so a change in rounding, wording or sequence fails here.
 */
#include "engine/astm_1980.h"
#include "engine/calculator.h"
#include "engine/quantity.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <optional>

namespace korvane {
namespace {

// The range is held against the density after rounding to a tenth: 799.95 counts as 800.0 and
// passes, 1075.05 counts as 1075.1 and is refused.
const char* const kDensityRange =
    "Observed density outside the calculator range (800\u20131075 kg/m\u00b3).";
const char* const kTemperatureRange =
    "Temperature outside the table range (\u221218 to 150 \u00b0C).";
const char* const kFuelOil =
    "Density @15 \u00b0C is below the fuel-oil range (839 kg/m\u00b3): result not valid.";
// The limit itself is still inside the tables: 120.0 draws no warning.
const char* const kExtrapolated = "Extrapolated region of Tables 53B/54B (above 120 \u00b0C).";

// The row comes as finished text, not as a number, so that a case can pin two decimals and the
// missing minus sign of "0.00".
std::string stepWarning(const char* row) {
    return std::string("Temperature is not on a 0.25 \u00b0C step: row ") + row +
           " \u00b0C used. The Standard does not intend interpolation on temperature \u2013 please "
           "read the thermometer to 0.25 \u00b0C.";
}

TEST(DensityCalculator, ResultsRangesAndWarnings) {
    const struct {
        double density, temperature;
        // Both are expected even when there is no result: 700.0 at 30.1 is refused, yet still
        // reports row 30.0 and the step warning.
        double observed, row;
        // An empty density15 means that none may be given. An empty vcf beside a filled density15
        // means that the figure is not compared, just its presence.
        std::optional<double> density15, vcf;
        std::vector<std::string> warnings;
    } cases[] = {
        {850.0, 30.0, 850.0, 30.0, 860.3, 0.9877, {}},
        {0.85, 30.0, 850.0, 30.0, 860.3, 0.9877, {}}, // g/cm³
        {2.0, 30.0, 2.0, 30.0, std::nullopt, std::nullopt, {kDensityRange}},
        {799.95, 15.0, 800.0, 15.0, 800.0, 1.0, {kFuelOil}}, // rounds into range
        {1075.05, 15.0, 1075.1, 15.0, std::nullopt, std::nullopt, {kDensityRange}},
        {850.0, 30.1, 850.0, 30.0, 860.3, 0.9877, {stepWarning("30.00")}},
        {850.0, 30.25, 850.0, 30.25, Astm1980::density15(850.0, 30.25), std::nullopt, {}},
        {850.0, 151.0, 850.0, 151.0, std::nullopt, std::nullopt, {kTemperatureRange}},
        {850.0,
         150.1,
         850.0,
         150.0,
         Astm1980::density15(850.0, 150.0),
         Astm1980::vcf(Astm1980::density15(850.0, 150.0), 150.0),
         {stepWarning("150.00"), kExtrapolated}},
        {850.0, 120.0, 850.0, 120.0, Astm1980::density15(850.0, 120.0), std::nullopt, {}},
        {950.0, -18.0, 950.0, -18.0, Astm1980::density15(950.0, -18.0), std::nullopt, {}},
        {700.0,
         30.1,
         700.0,
         30.0,
         std::nullopt,
         std::nullopt,
         {kDensityRange, stepWarning("30.00")}},
        {840.0, 15.0, 840.0, 15.0, 840.0, 1.0, {}},
        {839.0, 15.0, 839.0, 15.0, 839.0, 1.0, {}},
        {838.0, 15.0, 838.0, 15.0, 838.0, 1.0, {kFuelOil}},
        // Just below zero the row is +0, and the warning names "0.00", never "-0.00".
        {850.0,
         -0.1,
         850.0,
         0.0,
         Astm1980::density15(850.0, 0.0),
         std::nullopt,
         {stepWarning("0.00")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.density << " at " << c.temperature);
        const auto r = DensityCalculator::calculate(c.density, c.temperature);
        EXPECT_EQ(r.observedDensity, c.observed);
        EXPECT_EQ(r.temperatureRow, c.row);
        EXPECT_EQ(r.density15, c.density15);
        if (c.vcf) {
            EXPECT_EQ(r.vcf, c.vcf);
        }
        // The two stand or fall together; Quantity relies on having both.
        EXPECT_EQ(r.vcf.has_value(), r.density15.has_value());
        EXPECT_EQ(r.warnings, c.warnings);
    }
}

// NaN compares false with both bounds, so a check that merely looks for "too low" or "too high"
// would let it through.
TEST(DensityCalculator, NonFiniteInputsGiveNoResult) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DensityCalculator::calculate(nan, 15).warnings,
              std::vector<std::string>{kDensityRange});
    EXPECT_EQ(DensityCalculator::calculate(850, inf).warnings,
              std::vector<std::string>{kTemperatureRange});
    EXPECT_FALSE(DensityCalculator::calculate(850, nan).density15);
}

TEST(Quantity, NetVolumeWcfAndMetricTons) {
    const auto q = Quantity::calculate(860.3, 10000, 0.9877, kDefaultWcfOffset);
    EXPECT_EQ(q.netVolume, 9877);
    EXPECT_EQ(q.wcf, 0.8592);
    // 9877 × 0.8592 is 8486.32 kg, kept to the whole kilogram as 8.486 t.
    EXPECT_EQ(q.metricTons, 8.486);
    EXPECT_EQ(Quantity::netVolume(1234.5, 1.0), 1235); // half a litre rounds up
    EXPECT_EQ(Quantity::wcf(991.0, 0.0), 0.991);
}

// A quantity that overflows is no result, and the sample's warnings say why.
TEST(Quantity, OfASampleIsAbsentWhenAFigureWouldBeInfinite) {
    const struct {
        const char* what;
        double density, temperature;
        std::optional<double> volume;
        double wcfOffset;
        bool quantity;
        // Tells an overflow, which must add a warning, from a figure that was absent to begin
        // with, which must not.
        bool tooLarge;
    } cases[] = {
        {"usual", 850, 30, 10000, kDefaultWcfOffset, true, false},
        {"no volume", 850, 30, std::nullopt, kDefaultWcfOffset, false, false},
        {"density out of range", 700, 30, 10000, kDefaultWcfOffset, false, false},
        // The VCF above 1 at −10 °C takes the net volume past the largest double.
        {"net volume overflows", 850, -10, 1.7976931348623157e308, kDefaultWcfOffset, false, true},
        // Net volume × WCF overflows before the division by 1000.
        {"mass overflows", 850, 15, 1e308, -1.0, false, true},
        {"large but finite", 850, 15, 1e300, kDefaultWcfOffset, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DensityResult density = DensityCalculator::calculate(c.density, c.temperature);
        // Counted before the call, because Quantity::of appends to this same result, and a refused
        // density such as 700 already brings a warning of its own.
        const std::size_t warnings = density.warnings.size();
        const auto quantity = Quantity::of(density, c.volume, c.wcfOffset);
        ASSERT_EQ(quantity.has_value(), c.quantity);
        if (quantity) {
            // The dereferences hold because a quantity exists just for cases with a volume, a
            // density15 and a VCF.
            EXPECT_EQ(quantity->metricTons,
                      Quantity::calculate(*density.density15, *c.volume, *density.vcf, c.wcfOffset)
                          .metricTons);
        }
        if (c.tooLarge) {
            ASSERT_EQ(density.warnings.size(), warnings + 1);
            EXPECT_EQ(density.warnings.back(), kVolumeTooLarge);
        } else {
            EXPECT_EQ(density.warnings.size(), warnings);
        }
    }
}

// The mass is (net volume × WCF) / 1000, left to right: 5000 L × 0.7905 is exactly 3952.5 kg, a
// tie that rounds up. Grouping WCF / 1000 first lands just below the tie and loses a kilogram.
TEST(Quantity, MetricTonsKeepsTheOrderOfOperations) {
    // Each product is a tie at half a kilogram: 50 × 0.97 is 48.5 and becomes 49 kg, 10 × 0.85 is
    // 8.5 and becomes 9 kg.
    const struct {
        double net, wcf, expected;
    } cases[] = {{5000, 0.7905, 3.953}, {50, 0.97, 0.049}, {10, 0.85, 0.009}};
    for (const auto& c : cases)
        EXPECT_EQ(Quantity::metricTons(c.net, c.wcf), c.expected) << c.net << " x " << c.wcf;
}

} // namespace
} // namespace korvane
