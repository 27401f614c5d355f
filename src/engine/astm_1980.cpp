#include "engine/astm_1980.h"

#include "engine/number_text.h"
#include "engine/rounding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <unordered_map>

namespace korvane {

namespace {

constexpr std::array<ExceptionCell, 81> kTable53BExceptions = {{
    {811.0, 59.75, 842.1},   {819.0, 50.50, 843.7},   {821.0, 41.00, 839.1},
    {821.0, 43.75, 841.0},   {823.0, 41.75, 841.6},   {827.0, 49.75, 851.1},
    {833.0, 46.50, 854.8},   {833.0, 48.25, 856.0},   {833.0, 51.00, 857.9},
    {837.0, 45.25, 857.9},   {843.0, 51.00, 867.8},   {847.0, 49.75, 870.9},
    {849.0, 50.50, 873.4},   {853.0, 43.25, 872.4},   {853.0, 52.75, 878.9},
    {857.0, 35.25, 870.9},   {871.0, 21.25, 875.2},   {873.0, 31.25, 884.0},
    {875.0, 52.50, 900.5},   {877.0, 44.25, 896.9},   {877.0, 54.00, 903.5},
    {881.0, 48.00, 903.4},   {883.0, 49.50, 906.4},   {883.0, 53.50, 909.1},
    {883.0, 57.50, 911.8},   {885.0, 51.75, 909.9},   {887.0, 45.25, 907.5},
    {889.0, 47.50, 911.0},   {891.0, 50.50, 915.0},   {893.0, 52.75, 918.5},
    {897.0, 22.50, 902.0},   {899.0, 52.25, 924.1},   {901.0, 49.00, 923.9},
    {905.0, 46.50, 926.2},   {907.0, 54.75, 933.7},   {909.0, 37.75, 924.3},
    {909.0, 45.50, 929.5},   {913.0, 32.25, 924.5},   {913.0, 45.25, 933.3},
    {913.0, 46.00, 933.8},   {917.0, 39.75, 933.6},   {921.0, 53.75, 946.9},
    {929.0, 31.00, 939.8},   {931.0, 45.00, 951.0},   {941.0, 45.25, 961.1},
    {943.0, 42.25, 961.1},   {945.0, 51.50, 969.2},   {949.0, 51.25, 973.0},
    {951.0, 54.00, 976.8},   {953.0, 47.50, 974.5},   {955.0, 49.50, 977.8},
    {959.0, 57.00, 986.7},   {961.0, 51.25, 984.9},   {965.0, 23.75, 970.7},
    {965.0, 51.75, 989.2},   {965.0, 54.50, 991.0},   {965.0, 58.00, 993.3},
    {967.0, 47.50, 988.4},   {971.0, 56.25, 998.1},   {973.0, 41.00, 990.1},
    {977.0, 54.50, 1002.9},  {979.0, 55.75, 1005.7},  {981.0, 47.50, 1002.3},
    {983.0, 55.50, 1009.5},  {983.0, 58.25, 1011.3},  {987.0, 33.00, 998.8},
    {987.0, 51.25, 1010.7},  {987.0, 53.25, 1012.0},  {989.0, 56.50, 1016.1},
    {991.0, 51.75, 1015.0},  {991.0, 57.75, 1018.9},  {993.0, 44.25, 1012.1},
    {995.0, 24.75, 1001.4},  {995.0, 53.50, 1020.1},  {997.0, 54.75, 1022.9},
    {999.0, 57.25, 1026.5},  {1001.0, 56.50, 1028.0}, {1005.0, 45.75, 1025.0},
    {1007.0, 37.75, 1021.8}, {1011.0, 52.00, 1035.0}, {1013.0, 59.75, 1042.0},
}};

// An exception map keyed by cell key. The tables are read on every keystroke and for every
// stored reading, so the usual case (a whole-number column and a row on the 0.25 °C grid, whose
// key texts are exact) is looked up by integers; other arguments build the key text.
class ExceptionMap {
public:
    explicit ExceptionMap(std::span<const ExceptionCell> cells) {
        for (const auto& cell : cells) {
            byGrid_.emplace(gridKey(cell.column, cell.row).value(), cell.value);
            byText_.emplace(Astm1980::cellKey(cell.column, cell.row), cell.value);
        }
    }

    std::optional<double> find(double column, double row) const {
        if (byText_.empty())
            return std::nullopt;
        if (const auto key = gridKey(column, row)) {
            const auto it = byGrid_.find(*key);
            return it == byGrid_.end() ? std::nullopt : std::optional<double>(it->second);
        }
        const auto it = byText_.find(Astm1980::cellKey(column, row));
        return it == byText_.end() ? std::nullopt : std::optional<double>(it->second);
    }

private:
    // For a whole column and a row on the quarter-degree grid, the key text is exact, so
    // equal keys mean equal (column, row) integers.
    static std::optional<std::int64_t> gridKey(double column, double row) {
        const double quarters = row * 4.0;
        if (!(std::fabs(column) < 1e6 && std::fabs(quarters) < 1e9) ||
            column != std::trunc(column) || quarters != std::trunc(quarters))
            return std::nullopt;
        return static_cast<std::int64_t>(column) * 100'000'000'000LL +
               static_cast<std::int64_t>(quarters);
    }

    std::unordered_map<std::int64_t, double> byGrid_;
    std::unordered_map<std::string, double> byText_;
};

const ExceptionMap& table53BMap() {
    static const ExceptionMap map(kTable53BExceptions);
    return map;
}

const ExceptionMap& table54BMap() {
    static const ExceptionMap map({});
    return map;
}

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The thermal expansion coefficient K of generalized products for a density, 7 decimals.
double expansionCoefficient(double density) {
    return roundHalfUp(186.9696 / (density * density) + 0.4862 / density, 7);
}

double correctionFactor(double k, double deltaT) {
    return std::exp(-k * deltaT * (1.0 + 0.8 * k * deltaT));
}

// The Table 53B procedure for several columns of one row at once. Each column's steps are
// exactly those of a lone evaluation; running the columns in lock-step lets the processor overlap
// their long chains of divisions and exponentials (a density at 15 °C needs two columns).
template <std::size_t N>
std::array<double, N> procedure53B(std::array<double, N> columns, double row) {
    const double deltaT = row - 15.0;
    // The hydrometer glass correction.
    const double glass = 1.0 - 2.3e-5 * deltaT - 2e-8 * deltaT * deltaT;
    std::array<double, N> corrected{};
    for (std::size_t i = 0; i < N; ++i)
        corrected[i] = roundHalfUp(columns[i] * glass, 2);
    std::array<double, N> density = corrected;
    // The published procedure iterates exactly eight times, without a convergence test.
    for (int step = 0; step < 8; ++step) {
        for (std::size_t i = 0; i < N; ++i) {
            const double k = expansionCoefficient(density[i]);
            const double vcf = roundHalfUp(correctionFactor(k, deltaT), 6);
            density[i] = corrected[i] / vcf;
        }
    }
    for (auto& d : density)
        d = roundHalfUp(d, 1);
    return density;
}

std::int64_t tenths(double value) {
    return std::llround(10.0 * roundHalfUp(value, 1));
}

} // namespace

double Astm1980::temperatureRow(double temperature) {
    return roundHalfUp(temperature * 4.0, 0) / 4.0;
}

std::int64_t Astm1980::lowerOddColumnTenths(std::int64_t densityTenths) {
    std::int64_t whole = densityTenths / 10;
    if (whole % 2 == 0)
        whole -= 1;
    return whole * 10;
}

std::string Astm1980::cellKey(double column, double row) {
    return fixedDecimals(column, 1) + "|" + fixedDecimals(row, 2);
}

double Astm1980::table53BProcedure(double column, double row) {
    return procedure53B<1>({column}, row)[0];
}

double Astm1980::table53BCell(double column, double row) {
    if (const auto fixed = table53BMap().find(column, row))
        return *fixed;
    return table53BProcedure(column, row);
}

double Astm1980::density15(double observedDensity, double observedTemperature) {
    const std::int64_t c = tenths(observedDensity);
    const double row = temperatureRow(observedTemperature);
    const std::int64_t d = lowerOddColumnTenths(c);
    const double lowerColumn = static_cast<double>(d) / 10.0;
    const double upperColumn = lowerColumn + 2.0;
    const auto lowerFixed = table53BMap().find(lowerColumn, row);
    const auto upperFixed = table53BMap().find(upperColumn, row);
    double lower = 0, upper = 0;
    if (lowerFixed || upperFixed) {
        lower = lowerFixed ? *lowerFixed : table53BProcedure(lowerColumn, row);
        upper = upperFixed ? *upperFixed : table53BProcedure(upperColumn, row);
    } else {
        const auto both = procedure53B<2>({lowerColumn, upperColumn}, row);
        lower = both[0];
        upper = both[1];
    }
    const std::int64_t q = std::llround(10.0 * lower);
    const std::int64_t r = std::llround(10.0 * upper);
    // Linear interpolation over the 20 tenths between the columns, rounded half up to a tenth.
    const std::int64_t e = 20 * q + (r - q) * (c - d) + 10;
    return static_cast<double>(floorDiv(e, 20)) / 10.0;
}

double Astm1980::table54BColumn(double density15) {
    const std::int64_t t = tenths(density15);
    return static_cast<double>(2 * ceilDiv(t - 10, 20));
}

std::int64_t Astm1980::ceilDiv(std::int64_t numerator, std::int64_t divisor) {
    return -floorDiv(-numerator, divisor);
}

double Astm1980::table54BProcedure(double column, double row) {
    const double deltaT = row - 15.0;
    return roundHalfUp(correctionFactor(expansionCoefficient(column), deltaT), 4);
}

double Astm1980::table54BCell(double column, double row) {
    if (const auto fixed = table54BMap().find(column, row))
        return *fixed;
    return table54BProcedure(column, row);
}

double Astm1980::vcf(double density15, double observedTemperature) {
    return table54BCell(table54BColumn(density15), temperatureRow(observedTemperature));
}

std::span<const ExceptionCell> Astm1980::table53BExceptions() {
    return kTable53BExceptions;
}

std::span<const ExceptionCell> Astm1980::table54BExceptions() {
    return {};
}

} // namespace korvane
