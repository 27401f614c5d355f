#pragma once

#include "engine/calculator.h"

#include <optional>

namespace korvane {

// The WCF offset wherever no other is stored.
inline constexpr double kDefaultWcfOffset = 0.0011;

struct QuantityResult {
    double netVolume = 0;  // litres at 15 °C, whole litres
    double wcf = 0;        // weight correction factor, 4 decimals
    double metricTons = 0; // 3 decimals
};

// The warning for a quantity whose figures would not be finite numbers.
inline constexpr const char* kVolumeTooLarge =
    "Volume too large: net volume and mass cannot be computed.";

// Net volume, WCF and mass from a density at 15 °C (kg/m³), an observed volume (litres) and a VCF.
// The mass is computed from the already rounded net volume and WCF.
struct Quantity {
    static QuantityResult calculate(double density15, double observedVolume, double vcf,
                                    double wcfOffset);
    // The quantity of a sample from its density result, as every screen, report and command
    // takes it: nothing without a density at 15 °C, a VCF or a volume. Nothing either when a
    // figure would overflow to infinity (a volume near the largest double), which must never be
    // shown or saved as a result; kVolumeTooLarge is then added to the density result's
    // warnings.
    static std::optional<QuantityResult> of(DensityResult& density,
                                            std::optional<double> observedVolume, double wcfOffset);
    static double netVolume(double observedVolume, double vcf);
    static double wcf(double density15, double wcfOffset);
    static double metricTons(double netVolume, double wcf);
};

} // namespace korvane
