/*
 * Checks how a tank chart turns a dip in millimetres into a volume, and which complaints its raw
 * data draw. A chart is built from dip/volume rows, a fraction table for 1 to 9 mm and the dip
 * from which that table applies. volumeAt answers with a volume and an empty error, or with an
 * error text and no volume. validate takes the raw lists without a TankChart object, and texts
 * turns its issues into strings for one ordered comparison.
 */
#include "engine/tank_chart.h"

#include <gtest/gtest.h>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace korvane {
namespace {

// Entry i stands for i + 1 mm above a row. The entries lie 10 below the straight line of the
// charts that rise 100 per mm, so a result shows which way was taken: 3 mm reads 290 from the
// table but 300 by interpolation.
const std::vector<double> kFraction = {90, 190, 290, 390, 490, 590, 690, 790, 890};

// The texts of a list of issues, level included, so that one comparison checks levels, messages
// and their order.
std::vector<std::string> texts(const std::vector<ChartIssue>& issues) {
    std::vector<std::string> out;
    for (const ChartIssue& issue : issues)
        out.push_back(issue.text());
    return out;
}

struct VolumeCase {
    const char* what;
    TankChart chart;
    double dip;
    double volume;
};

// The dip is first rounded to whole millimetres, halves away from zero, and then looked up. On the
// linear chart 4.5 becomes 5 and gives 5 × 189 = 945, while 4.49 becomes 4 and gives 756. Between
// rows the volume follows the line: 165 is halfway from 130 to 200, so 170.
TEST(TankChartVolume, ReadsRowsInterpolatesAndUsesTheFractionTable) {
    const TankChart linear({{0, 0}, {10, 1890}}, {}, std::nullopt);
    // Irregular rows so that the search must land in the first, a middle and the last segment.
    const TankChart rows({{100, 50}, {110, 60}, {130, 100}, {200, 240}, {205, 250}, {300, 440}}, {},
                         std::nullopt);
    // The table covers 10 mm steps. Dip 19 takes 1000 + 890 = 1890, but 23 lies in the 20 mm step
    // from 20 to 40 and is interpolated: 2000 + 3 × 100 = 2300.
    const TankChart withTable({{0, 0}, {10, 1000}, {20, 2000}, {40, 4000}}, kFraction, 0.0);
    // The threshold falls inside the step from 100 to 110, which shows that the dip itself is
    // compared with it and not the row below: 102 is interpolated to 10200, and 103 already reads
    // 10000 + 290 = 10290.
    const TankChart fromDip103({{0, 0}, {10, 1000}, {100, 10000}, {110, 11000}}, kFraction, 103.0);
    const TankChart noThreshold({{0, 0}, {10, 1000}}, kFraction, std::nullopt);
    // An incomplete table is ignored as a whole: entry 3 exists here, yet dip 3 gives 300 and not
    // 290.
    const TankChart eightEntries({{0, 0}, {10, 1000}}, {90, 190, 290, 390, 490, 590, 690, 790},
                                 0.0);
    // Rows off whole millimetres: d - P0 rounds to 10 (9.5) or 0 (0.25), where the table has
    // no entry, so these dips are interpolated.
    const TankChart halfMm({{0.5, 0}, {10.5, 1000}}, kFraction, 0.0);
    // Distances are measured from the lower row. Dip 10 lies 9.25 above 0.75, which rounds to
    // entry 9 and gives 890 where the line would give 925; dip 1 lies 0.25 above, rounds to 0 and
    // is interpolated to 25.
    const TankChart quarterMm({{0.75, 0}, {10.75, 1000}}, kFraction, 0.0);

    const VolumeCase cases[] = {
        {"halfway", linear, 5, 945},
        {"4.5 mm is read at 5 mm", linear, 4.5, 945},
        {"4.49 mm is read at 4 mm", linear, 4.49, 756},
        {"last row exactly", linear, 10, 1890},
        {"first row exactly", linear, 0, 0},
        {"-0.3 mm is read at 0 mm", linear, -0.3, 0},
        {"10.4 mm is read at 10 mm", linear, 10.4, 1890},
        {"first segment", rows, 105, 55},
        {"middle row", rows, 130, 100},
        {"middle segment", rows, 165, 170},
        {"short segment", rows, 203, 246},
        {"last segment", rows, 299, 438},
        {"last row", rows, 300, 440},
        {"table entry 3", withTable, 3, 290},
        {"table entry 9 above a later row", withTable, 19, 1890},
        {"table not used across a 20 mm step", withTable, 23, 2300},
        {"far below the threshold", fromDip103, 3, 300},
        {"just below the threshold", fromDip103, 102, 10200},
        {"at the threshold", fromDip103, 103, 10290},
        {"above the threshold", fromDip103, 105, 10490},
        {"no threshold", noThreshold, 3, 300},
        {"table of 8 entries is not used", eightEntries, 3, 300},
        {"k = 1 on half-mm rows", halfMm, 1, 90},
        {"k = 10 is interpolated", halfMm, 10, 950},
        {"k = 0 is interpolated", quarterMm, 1, 25},
        {"k = 9 on quarter-mm rows", quarterMm, 10, 890},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const DipVolume result = c.chart.volumeAt(c.dip);
        EXPECT_EQ(result.error, "");
        // ASSERT leaves the test here, because the next check dereferences the volume and an empty
        // optional must not be read.
        ASSERT_TRUE(result.volume.has_value());
        // Interpolation may leave a rounding error in the last bits, so a difference of a few ulps
        // is accepted.
        EXPECT_DOUBLE_EQ(*result.volume, c.volume);
    }
}

// The range check sees the rounded dip, and the message names that same number. On the linear
// chart 10.4 is read as 10 and accepted, while 10.5 becomes 11 and is refused; -0.5 rounds away
// from zero to -1.
TEST(TankChartVolume, RefusesDipsItCannotConvert) {
    const TankChart linear({{0, 0}, {10, 1890}}, {}, std::nullopt);
    const TankChart fromOne({{1, 10}, {10, 1890}}, {}, std::nullopt);
    // One row spans no segment, so the range shrinks to the single dip 5, and that dip alone can
    // be converted.
    const TankChart single({{5, 100}}, {}, std::nullopt);
    const struct {
        const char* what;
        TankChart chart;
        double dip;
        const char* error;
    } cases[] = {
        {"no points", TankChart(), 5, "Chart has no points."},
        {"above", linear, 11, "Dip 11 mm is outside the chart (0\u201310 mm)."},
        {"rounds up past the last row", linear, 10.5,
         "Dip 11 mm is outside the chart (0\u201310 mm)."},
        {"below", linear, -0.5, "Dip -1 mm is outside the chart (0\u201310 mm)."},
        // A small negative dip is read at +0 and must not be named "-0".
        {"rounded to zero", fromOne, -0.3, "Dip 0 mm is outside the chart (1\u201310 mm)."},
        {"single point, other dip", single, 6, "Dip 6 mm is outside the chart (5\u20135 mm)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DipVolume result = c.chart.volumeAt(c.dip);
        EXPECT_EQ(result.error, c.error);
        EXPECT_FALSE(result.volume.has_value());
    }

    const DipVolume atPoint = single.volumeAt(5);
    EXPECT_EQ(atPoint.error, "");
    EXPECT_EQ(atPoint.volume, 100.0);
}

TEST(TankChartFormat, NumbersForMessages) {
    EXPECT_EQ(TankChart::messageNumber(1890), "1890");
    EXPECT_EQ(TankChart::messageNumber(12.5), "12.5");
    EXPECT_EQ(TankChart::messageNumber(-3), "-3");
    EXPECT_EQ(TankChart::messageNumber(-0.0), "0");
    EXPECT_EQ(TankChart::messageNumber(0.1 + 0.2), "0.30000000000000004");
    EXPECT_EQ(TankChart::messageNumber(1e21), "1e+21");
}

// Raw chart data with the complete list of expected issue texts; an empty list means the chart
// passes. The field what becomes part of the test name, so it must be unique and made of letters,
// digits or underscores.
struct ValidateCase {
    const char* what;
    std::vector<ChartPoint> points;
    std::vector<double> fraction;
    std::optional<double> threshold;
    std::optional<double> capacity;
    std::vector<std::string> issues;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ValidateCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const ValidateCase& c, std::ostream* os) {
    *os << c.what;
}

class TankChartValidate : public testing::TestWithParam<ValidateCase> {};

// Volumes are compared with the row directly before, not with the highest so far: in
// RowErrorsInRowOrder the last row's 5 L draws no error although row 3 had 20 L, since row 4 holds
// -1. Fewer than two rows end the check at once, so OnePointStopsThere reports neither its
// negative row nor its short table or capacity. A table of the wrong length is reported without
// the missing threshold.
TEST_P(TankChartValidate, ListsIssuesInOrder) {
    const ValidateCase& c = GetParam();
    EXPECT_EQ(texts(TankChart::validate(c.points, c.fraction, c.threshold, c.capacity)), c.issues);
}

const std::vector<ChartPoint> kTenMm = {{0, 0}, {10, 1000}, {20, 2000}, {30, 3000}};

// Issues come in a fixed order: rows, gaps, fraction table, capacity, as AllKindsInOrder shows.
// The capacity share is the difference divided by the stated capacity, not by the chart volume:
// 192 / 3192 gives 6.0 %, and 25 / 400 gives 6.25 %, shown as 6.3. Exactly 5 % still passes.
// Within the table, neighbours are compared before the 1 mm entry is checked for being positive,
// so a leading 0, 0 gives its 2 mm error first.
INSTANTIATE_TEST_SUITE_P(
    Cases, TankChartValidate,
    testing::Values(
        ValidateCase{"ValidChartWithTable", kTenMm, kFraction, 100.0, 3000.0, {}},
        ValidateCase{"NoPoints",
                     {},
                     {1},
                     std::nullopt,
                     5.0,
                     {"ERROR: The chart needs at least two dip/volume rows."}},
        ValidateCase{"OnePointStopsThere",
                     {{-1, -1}},
                     {1, 2},
                     std::nullopt,
                     5.0,
                     {"ERROR: The chart needs at least two dip/volume rows."}},
        ValidateCase{
            "RowErrorsInRowOrder",
            {{0, 0}, {10, 10}, {10, 20}, {5, -1}, {20.5, 5}},
            {},
            std::nullopt,
            std::nullopt,
            {"ERROR: Row 3: dip 10 mm appears twice.",
             "ERROR: Row 4: dip and volume must not be negative.",
             "ERROR: Row 4: dip 5 mm is smaller than the row before (10 mm). Dips must increase.",
             "ERROR: Row 4: volume -1 L is smaller than at 10 mm (20 L). Volume must not "
             "decrease."}},
        ValidateCase{"GapWarning",
                     {{0, 0}, {10, 1}, {20, 2}, {30, 3}, {80, 8}},
                     {},
                     std::nullopt,
                     std::nullopt,
                     {"WARNING: Gap of 50 mm between 30 and 80 mm (usual step 10 mm). Values in "
                      "the gap will be interpolated."}},
        // Steps 10 and 25: the usual step is the upper of the two middle ones, 25, so no gap.
        ValidateCase{"UsualStepIsTheUpperMiddle",
                     {{0, 0}, {10, 1}, {35, 2}},
                     {},
                     std::nullopt,
                     std::nullopt,
                     {}},
        ValidateCase{"FractionalGap",
                     {{0, 0}, {2.5, 1}, {5, 2}, {12.5, 3}},
                     {},
                     std::nullopt,
                     std::nullopt,
                     {"WARNING: Gap of 7.5 mm between 5 and 12.5 mm (usual step 2.5 mm). Values "
                      "in the gap will be interpolated."}},
        // Repeated dips keep no step: counting them as 0 mm steps would make the usual step 10
        // and warn of the 25 mm gap.
        ValidateCase{
            "RepeatedDipsKeepNoStep",
            {{0, 0}, {10, 1}, {10, 1}, {10, 1}, {35, 2}},
            {},
            std::nullopt,
            std::nullopt,
            {"ERROR: Row 3: dip 10 mm appears twice.", "ERROR: Row 4: dip 10 mm appears twice."}},
        ValidateCase{"FractionTableErrors",
                     {{0, 0}, {10, 1000}, {25, 2500}},
                     {0, 0, 290, 290, 490, 590, 690, 790, 700},
                     std::nullopt,
                     std::nullopt,
                     {"ERROR: Fractional table: volume for 2 mm must be larger than for 1 mm.",
                      "ERROR: Fractional table: volume for 4 mm must be larger than for 3 mm.",
                      "ERROR: Fractional table: volume for 9 mm must be larger than for 8 mm.",
                      "ERROR: Fractional table: volume for 1 mm must be positive.",
                      "ERROR: Enter the dip (mm) from which the fractional table applies.",
                      "WARNING: A fractional table is only used where the chart step is 10 mm."}},
        ValidateCase{"FractionTableOfEight",
                     kTenMm,
                     {1, 2, 3, 4, 5, 6, 7, 8},
                     std::nullopt,
                     std::nullopt,
                     {"ERROR: The fractional table must have 9 rows (1 to 9 mm); found 8."}},
        ValidateCase{"CapacityOffBySixPercent",
                     kTenMm,
                     {},
                     std::nullopt,
                     3192.0,
                     {"WARNING: Highest chart volume (3000 L) differs from the stated capacity "
                      "(3192 L) by 6.0 %."}},
        ValidateCase{"CapacityLarge",
                     {{0, 0}, {10, 94000}},
                     {},
                     std::nullopt,
                     100000.0,
                     {"WARNING: Highest chart volume (94000 L) differs from the stated capacity "
                      "(100000 L) by 6.0 %."}},
        ValidateCase{
            "CapacityWithinFourPercent", {{0, 0}, {10, 96000}}, {}, std::nullopt, 100000.0, {}},
        ValidateCase{
            "CapacityExactlyFivePercent", {{0, 0}, {10, 105000}}, {}, std::nullopt, 100000.0, {}},
        // r × 100 is exactly 6.25 here: the tie goes up (printf would print 6.2).
        ValidateCase{"CapacityTieRoundsUp",
                     {{0, 0}, {10, 425}},
                     {},
                     std::nullopt,
                     400.0,
                     {"WARNING: Highest chart volume (425 L) differs from the stated capacity "
                      "(400 L) by 6.3 %."}},
        ValidateCase{"CapacityZeroIsIgnored", {{0, 0}, {10, 425}}, {}, std::nullopt, 0.0, {}},
        // The share would be infinite: no figure rather than "by Infinity %".
        ValidateCase{"CapacityNearZeroHasNoShare",
                     {{0, 0}, {10, 425}},
                     {},
                     std::nullopt,
                     1e-320,
                     {"WARNING: Highest chart volume (425 L) differs from the stated capacity "
                      "(1e-320 L)."}},
        ValidateCase{"AllKindsInOrder",
                     {{0, 0}, {10, 10}, {20, 5}, {30, 30}, {80, 80.5}},
                     {1, 2, 3},
                     std::nullopt,
                     100.0,
                     {"ERROR: Row 3: volume 5 L is smaller than at 10 mm (10 L). Volume must not "
                      "decrease.",
                      "WARNING: Gap of 50 mm between 30 and 80 mm (usual step 10 mm). Values in "
                      "the gap will be interpolated.",
                      "ERROR: The fractional table must have 9 rows (1 to 9 mm); found 3.",
                      "WARNING: Highest chart volume (80.5 L) differs from the stated capacity "
                      "(100 L) by 19.5 %."}}),
    [](const testing::TestParamInfo<ValidateCase>& param) {
        // Names the test after its case instead of its index.
        return std::string(param.param.what);
    });

} // namespace
} // namespace korvane
