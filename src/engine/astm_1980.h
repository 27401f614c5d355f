#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace korvane {

// One fixed cell of a table: the value that replaces the procedure's result at that column and
// row.
struct ExceptionCell {
    double column;
    double row;
    double value;
};

// ASTM D1250-80 Table 53B (observed density to density at 15 °C, generalized products, fuel-oil
// range) and Table 54B (density at 15 °C to VCF), computed by the published procedure with
// rounding at each step and laid on the printed tables' grid: density columns 2 kg/m³ apart,
// temperature rows 0.25 °C apart. Densities in kg/m³, temperatures in °C. Pure functions.
struct Astm1980 {
    // The nearest table row, a multiple of 0.25 °C; ties go away from zero (30.125 → 30.25).
    static double temperatureRow(double temperature);

    // The odd Table 53B column at or below a density given in tenths of kg/m³, in tenths.
    static std::int64_t lowerOddColumnTenths(std::int64_t densityTenths);

    // "1007.0|37.75": the column with 1 decimal, a bar, the row with 2 decimals.
    static std::string cellKey(double column, double row);

    static double table53BProcedure(double column, double row);
    static double table53BCell(double column, double row);
    static double density15(double observedDensity, double observedTemperature);

    // The even column C with C − 1.0 < ρ15 ≤ C + 1.0.
    static double table54BColumn(double density15);
    static std::int64_t ceilDiv(std::int64_t numerator, std::int64_t divisor);
    static double table54BProcedure(double column, double row);
    static double table54BCell(double column, double row);
    static double vcf(double density15, double observedTemperature);

    // The printed tables' fixed cells. Table 53B has 81, each 0.1 kg/m³ off the procedure;
    // Table 54B has none, but keeps the lookup so that corrections can be added as data.
    static std::span<const ExceptionCell> table53BExceptions();
    static std::span<const ExceptionCell> table54BExceptions();
};

} // namespace korvane
