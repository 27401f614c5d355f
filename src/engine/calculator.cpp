/*
 * Turns one observed density and temperature into a density at 15 °C and a VCF: inputs are
 * normalised and range-checked first, and the table lookups run only if both pass, the second
 * taking the first's result.
 */
#include "engine/calculator.h"

#include "engine/astm_1980.h"
#include "engine/number_text.h"
#include "engine/rounding.h"

#include <cmath>

namespace korvane {

DensityResult DensityCalculator::calculate(double density, double temperature) {
    if (density < 2)
        density *= 1000; // given in g/cm³

    DensityResult result;
    result.observedDensity = roundHalfUp(density, 1);
    result.temperatureRow = Astm1980::temperatureRow(temperature);

    bool usable = true;
    // The negated form also catches NaN, which fails both comparisons. The rounded density is
    // tested, so 799.95 becomes 800.0 and passes.
    if (!(result.observedDensity >= 800 && result.observedDensity <= 1075)) {
        result.warnings.emplace_back(
            "Observed density outside the calculator range (800\u20131075 kg/m\u00b3).");
        usable = false;
    }
    if (!(result.temperatureRow >= -18 && result.temperatureRow <= 150)) {
        result.warnings.emplace_back(
            "Temperature outside the table range (\u221218 to 150 \u00b0C).");
        usable = false;
    }
    if (std::fabs(temperature - result.temperatureRow) > 1e-9) {
        result.warnings.push_back("Temperature is not on a 0.25 \u00b0C step: row " +
                                  fixedDecimals(result.temperatureRow, 2) +
                                  " \u00b0C used. The Standard does not intend interpolation on "
                                  "temperature \u2013 please "
                                  "read the thermometer to 0.25 \u00b0C.");
    }
    // Returning only here lets one call report both range problems; density15 and vcf stay empty.
    if (!usable)
        return result;

    const double density15 = Astm1980::density15(result.observedDensity, temperature);
    result.density15 = density15;
    result.vcf = Astm1980::vcf(density15, temperature);
    // Unlike the range checks above, this only warns: density15 and vcf remain set.
    if (density15 < 839) {
        result.warnings.emplace_back(
            "Density @15 \u00b0C is below the fuel-oil range (839 kg/m\u00b3): result not valid.");
    }
    // The row decides, not the reading: 120.1 uses row 120.00 and gives no warning here, while
    // 120.2 uses 120.25 and does.
    if (result.temperatureRow > 120)
        result.warnings.emplace_back("Extrapolated region of Tables 53B/54B (above 120 \u00b0C).");
    return result;
}

} // namespace korvane
