#include "engine/chart_import.h"
#include "engine/text.h"
#include "fuzz_targets.h"

#include <string_view>

namespace korvane::fuzz {

int chartImport(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto text = textFileToUtf8(bytes, Malformed::refuse);
    if (!text)
        return 0;
    const ParsedChart chart = parseChartCsv(*text);
    for (const auto& issue : chart.issues)
        (void)issue.text();
    (void)TankChart::usualStep(chart.points);
    // The chart check converts the dips the user asks for whatever the chart's errors: at rows,
    // between them and outside the table.
    const TankChart tankChart(chart.points, chart.fraction, chart.fractionThresholdMm);
    for (const auto& point : chart.points) {
        for (const double dip : {point.dip, point.dip + 0.5, point.dip + 7, -point.dip})
            (void)tankChart.volumeAt(dip);
    }
    return 0;
}

} // namespace korvane::fuzz

KORVANE_FUZZ_TARGET(chartImport)
