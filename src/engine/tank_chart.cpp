#include "engine/tank_chart.h"

#include "engine/number_text.h"
#include "engine/rounding.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace korvane {

std::string ChartIssue::text() const {
    return (level == IssueLevel::error ? "ERROR: " : "WARNING: ") + message;
}

TankChart::TankChart(std::vector<ChartPoint> points, std::vector<double> fraction,
                     std::optional<double> fractionThresholdMm)
    : points_(std::move(points)), fraction_(std::move(fraction)),
      fractionThresholdMm_(fractionThresholdMm) {}

DipVolume TankChart::volumeAt(double dip) const {
    // roundHalfUp gives +0 for small negative dips, and fixedDecimals never writes "-0", so a
    // refusal never names a dip of "-0 mm".
    const double d = roundHalfUp(dip, 0);
    if (points_.empty())
        return {"Chart has no points.", std::nullopt};
    // Written so that a dip that is not a number is refused as well.
    if (!(d >= minDip() && d <= maxDip()))
        return {"Dip " + fixedDecimals(d, 0) + " mm is outside the chart (" +
                    fixedDecimals(minDip(), 0) + "\u2013" + fixedDecimals(maxDip(), 0) + " mm).",
                std::nullopt};

    // The last point whose dip is not above d. Whatever the order of the points, the search
    // ends with p0.dip <= d, and with p1.dip > d unless p0 is the last point (then p0.dip == d),
    // so the interpolation below never divides by zero.
    std::size_t low = 0;
    std::size_t high = points_.size() - 1;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (points_[mid].dip > d)
            high = mid - 1;
        else
            low = mid;
    }
    const ChartPoint& p0 = points_[low];
    if (p0.dip == d)
        return {"", p0.volume};
    const ChartPoint& p1 = points_[low + 1];

    if (hasFraction() && p1.dip - p0.dip == 10 && fractionThresholdMm_ &&
        d >= *fractionThresholdMm_) {
        // With chart dips in whole millimetres k is 1 to 9. Rows at fractional dips can put d
        // less than half a millimetre from either row (k = 0 or 10); the table has no entry for
        // those, and interpolating there stays within the 10 mm step.
        const double k = roundHalfUp(d - p0.dip, 0);
        if (k >= 1 && k <= 9)
            return {"", p0.volume + fraction_[static_cast<std::size_t>(k) - 1]};
    }
    return {"", p0.volume + (p1.volume - p0.volume) / (p1.dip - p0.dip) * (d - p0.dip)};
}

std::vector<ChartIssue> TankChart::validate(const std::vector<ChartPoint>& points,
                                            const std::vector<double>& fraction,
                                            std::optional<double> fractionThresholdMm,
                                            std::optional<double> capacityL) {
    std::vector<ChartIssue> issues;
    const auto error = [&issues](std::string message) {
        issues.push_back({IssueLevel::error, std::move(message)});
    };
    const auto warning = [&issues](std::string message) {
        issues.push_back({IssueLevel::warning, std::move(message)});
    };

    if (points.size() < 2) {
        error("The chart needs at least two dip/volume rows.");
        return issues;
    }

    // The rises between rows, for the fraction-table check below.
    std::vector<double> steps;
    for (std::size_t i = 0; i < points.size(); ++i) {
        const ChartPoint& p = points[i];
        const std::string row = "Row " + std::to_string(i + 1) + ": ";
        if (p.dip < 0 || p.volume < 0)
            error(row + "dip and volume must not be negative.");
        if (i == 0)
            continue;
        const ChartPoint& prev = points[i - 1];
        if (p.dip == prev.dip)
            error(row + "dip " + messageNumber(p.dip) + " mm appears twice.");
        else if (p.dip > prev.dip)
            steps.push_back(p.dip - prev.dip);
        else
            error(row + "dip " + messageNumber(p.dip) + " mm is smaller than the row before (" +
                  messageNumber(prev.dip) + " mm). Dips must increase.");
        if (p.volume < prev.volume)
            error(row + "volume " + messageNumber(p.volume) + " L is smaller than at " +
                  messageNumber(prev.dip) + " mm (" + messageNumber(prev.volume) +
                  " L). Volume must not decrease.");
    }

    if (const auto usual = usualStep(points)) {
        for (std::size_t i = 1; i < points.size(); ++i) {
            const double gap = points[i].dip - points[i - 1].dip;
            if (gap > 2 * *usual)
                warning("Gap of " + messageNumber(gap) + " mm between " +
                        messageNumber(points[i - 1].dip) + " and " + messageNumber(points[i].dip) +
                        " mm (usual step " + messageNumber(*usual) +
                        " mm). Values in the gap will be interpolated.");
        }
    }

    if (fraction.size() == 9) {
        for (std::size_t k = 2; k <= 9; ++k)
            if (!(fraction[k - 1] > fraction[k - 2]))
                error("Fractional table: volume for " + std::to_string(k) +
                      " mm must be larger than for " + std::to_string(k - 1) + " mm.");
        if (!(fraction[0] > 0))
            error("Fractional table: volume for 1 mm must be positive.");
        if (!fractionThresholdMm)
            error("Enter the dip (mm) from which the fractional table applies.");
        if (std::any_of(steps.begin(), steps.end(), [](double s) { return s != 10; }))
            warning("A fractional table is only used where the chart step is 10 mm.");
    } else if (!fraction.empty()) {
        error("The fractional table must have 9 rows (1 to 9 mm); found " +
              std::to_string(fraction.size()) + ".");
    }

    if (capacityL && *capacityL > 0) {
        const double last = points.back().volume;
        const double r = std::fabs(last - *capacityL) / *capacityL;
        // A capacity near zero makes the share overflow; it is then no figure to show.
        if (r > 0.05)
            warning("Highest chart volume (" + messageNumber(last) +
                    " L) differs from the stated capacity (" + messageNumber(*capacityL) + " L)" +
                    (std::isfinite(r * 100) ? " by " + fixedDecimals(r * 100, 1) + " %." : "."));
    }
    return issues;
}

std::optional<double> TankChart::usualStep(const std::vector<ChartPoint>& points) {
    // Only real increases count: a repeated or falling dip has its own error and must not pull
    // the usual step down.
    std::vector<double> steps;
    for (std::size_t i = 1; i < points.size(); ++i)
        if (points[i].dip > points[i - 1].dip)
            steps.push_back(points[i].dip - points[i - 1].dip);
    if (steps.empty())
        return std::nullopt;
    std::sort(steps.begin(), steps.end());
    return steps[steps.size() / 2];
}

std::string TankChart::messageNumber(double number) {
    if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 1e21)
        return fixedDecimals(number, 0);
    return shortestText(number);
}

} // namespace korvane
