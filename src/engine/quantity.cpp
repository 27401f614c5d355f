#include "engine/quantity.h"

#include "engine/rounding.h"

#include <cmath>

namespace korvane {

QuantityResult Quantity::calculate(double density15, double observedVolume, double vcf,
                                   double wcfOffset) {
    QuantityResult result;
    result.netVolume = netVolume(observedVolume, vcf);
    result.wcf = wcf(density15, wcfOffset);
    result.metricTons = metricTons(result.netVolume, result.wcf);
    return result;
}

std::optional<QuantityResult> Quantity::of(DensityResult& density,
                                           std::optional<double> observedVolume, double wcfOffset) {
    if (!density.density15 || !density.vcf || !observedVolume)
        return std::nullopt;
    const QuantityResult result =
        calculate(*density.density15, *observedVolume, *density.vcf, wcfOffset);
    if (!std::isfinite(result.netVolume) || !std::isfinite(result.wcf) ||
        !std::isfinite(result.metricTons)) {
        density.warnings.emplace_back(kVolumeTooLarge);
        return std::nullopt;
    }
    return result;
}

double Quantity::netVolume(double observedVolume, double vcf) {
    return roundHalfUp(observedVolume * vcf, 0);
}

double Quantity::wcf(double density15, double wcfOffset) {
    return roundHalfUp(density15 / 1000 - wcfOffset, 4);
}

double Quantity::metricTons(double netVolume, double wcf) {
    // Left to right on purpose: (netVolume × wcf) / 1000. Grouping wcf / 1000 first gives a
    // different double in about one case in two thousand, and so sometimes another last digit.
    return roundHalfUp(netVolume * wcf / 1000, 3);
}

} // namespace korvane
