#pragma once

#include "engine/tank_chart.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

// A calibration chart read from text: comma-, semicolon- or tab-separated, with header lines, a
// "Dip" table and an optional "Fraction" table.
struct ParsedChart {
    std::vector<ChartPoint> points;
    std::vector<double> fraction;
    std::optional<double> fractionThresholdMm;
    std::string tankName;
    // Parse problems in line order, then the chart's own validation issues.
    std::vector<ChartIssue> issues;
    // No "Dip" line in the whole text, yet lines of two numbers: rows that were there but, with no
    // table begun, were taken for header lines and not read. Nothing is wrong with a header line,
    // so no finding above says so; this lets a reader point to the layout.
    bool rowsWithoutDipHeader = false;
};

// No calibration chart comes near this size (20,001 rows take under 300 kB): a larger file is
// refused before it is read, and a larger text is not read either, since it could only cost
// time and memory. kChartTooLarge says why, after "the file is" or "the text is".
inline constexpr std::size_t kChartSizeLimit = std::size_t{20} << 20;
inline constexpr std::string_view kChartTooLarge =
    "larger than 20 MB, more than any tank calibration chart";

// Never fails: every problem becomes an issue with its line number. A capacity given here is
// used for validation instead of the text's own capacity line (which is then still checked).
ParsedChart parseChartCsv(std::string_view text,
                          std::optional<double> capacityOverride = std::nullopt);

// The trimmed fields of one line, at most `maxFields` of them (the rest of the line is not
// read); always at least one.
std::vector<std::string> splitCsv(std::string_view line,
                                  std::size_t maxFields = static_cast<std::size_t>(-1));

} // namespace korvane
