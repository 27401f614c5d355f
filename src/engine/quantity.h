#pragma once

namespace korvane {

// The WCF offset wherever no other is stored.
inline constexpr double kDefaultWcfOffset = 0.0011;

struct QuantityResult {
    double netVolume = 0;  // litres at 15 °C, whole litres
    double wcf = 0;        // weight correction factor, 4 decimals
    double metricTons = 0; // 3 decimals
};

// Net volume, WCF and mass from a density at 15 °C (kg/m³), an observed volume (litres) and a VCF.
// The mass is computed from the already rounded net volume and WCF.
struct Quantity {
    static QuantityResult calculate(double density15, double observedVolume, double vcf,
                                    double wcfOffset);
    static double netVolume(double observedVolume, double vcf);
    static double wcf(double density15, double wcfOffset);
    static double metricTons(double netVolume, double wcf);
};

} // namespace korvane
