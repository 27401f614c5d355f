#pragma once

#include <optional>
#include <string>
#include <vector>

namespace korvane {

struct ChartPoint {
    double dip = 0;    // mm
    double volume = 0; // litres

    bool operator==(const ChartPoint&) const = default;
};

enum class IssueLevel { error, warning };

struct ChartIssue {
    IssueLevel level = IssueLevel::error;
    std::string message;

    // "ERROR: …" or "WARNING: …".
    std::string text() const;
};

// The volume at a dip, or the reason the dip cannot be converted (shown under the dip field).
struct DipVolume {
    std::string error;            // empty when the volume is present
    std::optional<double> volume; // litres, not rounded
};

// A tank's calibration chart in the form used for calculation: dip in mm to observed volume in
// litres, exact at rows, linear between them, with an optional fraction table for 10 mm rows.
class TankChart {
public:
    TankChart() = default;
    TankChart(std::vector<ChartPoint> points, std::vector<double> fraction,
              std::optional<double> fractionThresholdMm);

    const std::vector<ChartPoint>& points() const { return points_; }
    const std::vector<double>& fraction() const { return fraction_; }
    std::optional<double> fractionThresholdMm() const { return fractionThresholdMm_; }

    // The chart is read at whole millimetres.
    DipVolume volumeAt(double dip) const;
    // Only for charts that have points.
    double minDip() const { return points_.front().dip; }
    double maxDip() const { return points_.back().dip; }
    // The fraction table is in use only with exactly 9 entries (1 to 9 mm).
    bool hasFraction() const { return fraction_.size() == 9; }

    // Every problem of a chart, in the order found; errors mean the chart must not be accepted.
    static std::vector<ChartIssue> validate(const std::vector<ChartPoint>& points,
                                            const std::vector<double>& fraction,
                                            std::optional<double> fractionThresholdMm,
                                            std::optional<double> capacityL);

    // The usual dip step: the median of the increases between neighbouring rows (the upper
    // middle one for an even count); absent when no row rises above the one before.
    static std::optional<double> usualStep(const std::vector<ChartPoint>& points);

    // A number for messages: whole numbers without decimals (1890), others shortest (12.5).
    static std::string messageNumber(double number);

private:
    std::vector<ChartPoint> points_;
    std::vector<double> fraction_;
    std::optional<double> fractionThresholdMm_;
};

} // namespace korvane
