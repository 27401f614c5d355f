#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct DensityResult {
    double observedDensity = 0;      // kg/m³, 1 decimal: the density actually used
    double temperatureRow = 0;       // °C, a multiple of 0.25
    std::optional<double> density15; // kg/m³, 1 decimal; absent when an input is out of range
    std::optional<double> vcf;       // 4 decimals; absent exactly when density15 is
    std::vector<std::string> warnings;
};

// Observed density and temperature to density at 15 °C and VCF, with every warning the user must
// see. A density below 2 is taken as g/cm³. Out-of-range input gives no result and says why in
// the warnings; a density or temperature that is not a finite number counts as out of range.
struct DensityCalculator {
    static DensityResult calculate(double density, double temperature);
};

} // namespace korvane
