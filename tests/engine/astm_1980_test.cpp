#include "engine/astm_1980.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane {
namespace {

TEST(Astm1980Grid, RowsColumnsAndKeys) {
    const struct {
        double temperature, row;
    } rows[] = {{30.1, 30.0}, {30.125, 30.25}, {30.13, 30.25}, {-0.125, -0.25},
                {-0.1, 0.0},  {15.0, 15.0},    {149.9, 150.0}};
    for (const auto& r : rows)
        EXPECT_EQ(Astm1980::temperatureRow(r.temperature), r.row) << r.temperature;
    // The row of a temperature just below zero is +0, so its key and texts never say "-0.00".
    EXPECT_FALSE(std::signbit(Astm1980::temperatureRow(-0.1)));

    const struct {
        long long tenths, column;
    } columns[] = {{8500, 8490}, {8510, 8510}, {8519, 8510},
                   {8499, 8490}, {8000, 7990}, {10750, 10750}};
    for (const auto& c : columns)
        EXPECT_EQ(Astm1980::lowerOddColumnTenths(c.tenths), c.column) << c.tenths;

    const struct {
        double density15, column;
    } columns54[] = {{849.0, 848}, {849.1, 850},  {850.0, 850}, {851.0, 850},
                     {851.1, 852}, {849.04, 848}, {849.05, 850}};
    for (const auto& c : columns54)
        EXPECT_EQ(Astm1980::table54BColumn(c.density15), c.column) << c.density15;

    EXPECT_EQ(Astm1980::cellKey(1007, 37.75), "1007.0|37.75");
    EXPECT_EQ(Astm1980::cellKey(811, -0.0), "811.0|0.00");
    EXPECT_EQ(Astm1980::ceilDiv(41, 20), 3);
    EXPECT_EQ(Astm1980::ceilDiv(40, 20), 2);
    EXPECT_EQ(Astm1980::ceilDiv(-41, 20), -2);
}

// Every fixed cell of Table 53B corrects the procedure by exactly one tenth; this pins both the
// map and the procedure's order of operations.
TEST(Astm1980Table53B, EveryExceptionCellIsOneTenthOffTheProcedure) {
    ASSERT_EQ(Astm1980::table53BExceptions().size(), 81u);
    for (const auto& cell : Astm1980::table53BExceptions()) {
        const double procedure = Astm1980::table53BProcedure(cell.column, cell.row);
        EXPECT_NEAR(std::fabs(procedure - cell.value), 0.1, 1e-9)
            << Astm1980::cellKey(cell.column, cell.row);
        EXPECT_EQ(Astm1980::table53BCell(cell.column, cell.row), cell.value);
    }
    EXPECT_TRUE(Astm1980::table54BExceptions().empty());
    // A column off the whole-number grid still finds the cell through its key text.
    EXPECT_EQ(Astm1980::table53BCell(811.04, 59.75), 842.1);
    EXPECT_EQ(Astm1980::table53BCell(811.0, 59.75), 842.1);
    EXPECT_EQ(Astm1980::table53BProcedure(811.0, 59.75), 842.2);
}

TEST(Astm1980Table53B, Density15Interpolates) {
    const struct {
        double observed, temperature, expected;
    } cases[] = {
        {850.0, 30.0, 860.3},
        {850.0, 15.0, 850.0},
        {991.3, 50.0, 1014.1},
        {811.0, 59.75, 842.1}, // the exception cell itself
        {812.0, 59.75, 843.1}, // halfway between 842.1 (fixed) and 844.1 (computed)
        {1075.0, 20.0, Astm1980::table53BCell(1075, 20.0)}, // top column, weight zero on 1077
    };
    for (const auto& c : cases)
        EXPECT_EQ(Astm1980::density15(c.observed, c.temperature), c.expected)
            << c.observed << " at " << c.temperature;
    EXPECT_EQ(Astm1980::table53BCell(813.0, 59.75), 844.1);
}

TEST(Astm1980Table54B, VcfFromTheColumnOfTheDensity) {
    EXPECT_EQ(Astm1980::vcf(860.3, 30.0), 0.9877);
    EXPECT_EQ(Astm1980::vcf(860.3, 30.1), 0.9877); // same row
    for (const double density : {776.0, 860.3, 1160.0})
        EXPECT_EQ(Astm1980::vcf(density, 15.0), 1.0) << density;
    EXPECT_EQ(Astm1980::vcf(860.3, 30.0), Astm1980::table54BCell(860, 30.0));
}

} // namespace
} // namespace korvane
