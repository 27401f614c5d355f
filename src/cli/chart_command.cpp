// `korvane chart check`: reads a calibration chart file the way the tank editor imports one and
// says what it holds, what is wrong with it and what it gives at some dips.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "data/file_io.h"
#include "engine/chart_import.h"
#include "engine/number_text.h"
#include "engine/tank_chart.h"
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane chart check FILE [--capacity LITRES] [--dip MM]...\n"
    "\n"
    "Reads a tank calibration chart (comma-, semicolon- or tab-separated text in UTF-8, or\n"
    "UTF-16 with a byte-order mark as Excel saves \"Unicode text\"), prints a summary and every\n"
    "error and warning, and the volume at each dip asked for.\n"
    "\n"
    "  FILE                the chart file\n"
    "  --capacity LITRES   the tank capacity to compare the highest volume with; replaces a\n"
    "                      capacity line of the file\n"
    "  --dip MM            a dip in mm to convert to litres; may be given several times\n"
    "\n"
    "Exit status: 0 the chart has no errors; 1 it has errors; 2 bad arguments or unreadable "
    "file.\n";

// Both options take a value, so parseArgs stores each occurrence as a name and value pair.
// checkChart then treats repeats differently: the last --capacity wins, while each --dip adds a
// conversion.
constexpr std::array kOptions = {
    OptionSpec{"--capacity", true},
    OptionSpec{"--dip", true},
};

// Wide enough for the longest label, "Fraction threshold", and two spaces.
constexpr std::size_t kLabelWidth = 20;

// Field is a pointer to a member of ChartPoint, so one function serves both the dips and the
// volumes. It searches for the lowest and highest value rather than taking the first and last row,
// so the result does not depend on the rows being in order.
template <typename Field>
std::string range(const std::vector<ChartPoint>& points, Field field, std::string_view unit) {
    // With no points minmax_element returns the end iterator twice, and dereferencing it below
    // would be undefined.
    if (points.empty())
        return "\u2014";
    const auto [low, high] = std::minmax_element(
        points.begin(), points.end(),
        [field](const ChartPoint& a, const ChartPoint& b) { return a.*field < b.*field; });
    return TankChart::messageNumber((*low).*field) + "\u2013" +
           TankChart::messageNumber((*high).*field) + " " + std::string(unit);
}

void appendSummary(std::string& out, const ParsedChart& chart, std::optional<double> capacity) {
    if (!chart.tankName.empty())
        appendLabelled(out, "Tank", printable(chart.tankName), kLabelWidth);
    appendLabelled(out, "Rows", std::to_string(chart.points.size()), kLabelWidth);
    const auto step = TankChart::usualStep(chart.points);
    appendLabelled(out, "Usual step", step ? TankChart::messageNumber(*step) + " mm" : "\u2014",
                   kLabelWidth);
    appendLabelled(out, "Dips", range(chart.points, &ChartPoint::dip, "mm"), kLabelWidth);
    appendLabelled(out, "Volumes", range(chart.points, &ChartPoint::volume, "L"), kLabelWidth);

    const std::size_t entries = chart.fraction.size();
    std::string fraction = "no";
    // Exactly 9 entries count as a table; any other number above zero is reported with its count.
    // For example 1 gives "no, 1 entry (9 needed)" and 12 gives "no, 12 entries (9 needed)", while
    // 0 leaves the plain "no".
    if (entries == 9)
        fraction = "yes, 9 entries";
    else if (entries > 0)
        fraction = "no, " + std::to_string(entries) + (entries == 1 ? " entry" : " entries") +
                   " (9 needed)";
    appendLabelled(out, "Fraction table", fraction, kLabelWidth);
    const auto threshold = chart.fractionThresholdMm;
    appendLabelled(out, "Fraction threshold",
                   threshold ? TankChart::messageNumber(*threshold) + " mm" : "\u2014",
                   kLabelWidth);
    if (capacity)
        appendLabelled(out, "Capacity", TankChart::messageNumber(*capacity) + " L", kLabelWidth);
}

// Arguments are checked completely before the file is read, so a mistyped --dip ends the run as a
// usage error whatever the file holds. After that the file goes from bytes to UTF-8 to a
// ParsedChart, and the summary, the issues and the dip volumes are all taken from that one parse.
int checkChart(Args args) {
    const ParsedArgs parsed = parseArgs(args, kOptions);
    if (parsed.positional.empty())
        throw UsageError("expected a chart FILE");
    parsed.refusePositionalBeyond(1);

    std::optional<double> capacity;
    if (const auto text = parsed.last("--capacity")) {
        capacity = numberArgument(*text, "--capacity");
        // Written as a negated comparison so that NaN, which compares false with everything, would
        // be refused along with zero and negative numbers.
        if (!(*capacity > 0))
            throw UsageError("--capacity must be above 0 litres");
    }
    std::vector<double> dips;
    // Walks all the options instead of calling last, which would give a single value. The dips
    // keep the order they were typed in, duplicates included.
    for (const auto& option : parsed.options) {
        if (option.name == "--dip")
            dips.push_back(numberArgument(option.value, "--dip"));
    }

    const std::string path(parsed.positional[0]);
    const std::string bytes = readWholeFile(path, SizeLimit{kChartSizeLimit, kChartTooLarge});
    const auto text = textFileToUtf8(bytes, Malformed::refuse);
    if (!text) {
        // The fallback keeps the message complete if wideEncodingOf names no encoding.
        const std::string encoding(wideEncodingOf(bytes).value_or("UTF-16"));
        throw IoError("\"" + path + "\" begins like " + encoding + " text but is not valid " +
                      encoding);
    }
    const ParsedChart chart = parseChartCsv(*text, capacity);
    const std::vector<ChartIssue>& issues = chart.issues;

    Output out;
    // A reference to Output's own buffer: everything below appends to it, and nothing reaches
    // standard output before the flush. An exception on the way therefore leaves no half-written
    // report.
    std::string& report = out.buffer();
    appendSummary(report, chart, capacity);
    report += '\n';
    if (issues.empty())
        report += "No errors or warnings.\n";
    // The line feed is added after printable has run, because printable would turn it into the
    // visible text \x0a.
    for (const auto& issue : issues)
        report += printable(issue.text()) + '\n';

    if (!dips.empty()) {
        report += '\n';
        // Built even when the issues include errors, so the dips asked for get an answer either
        // way.
        const TankChart tankChart(chart.points, chart.fraction, chart.fractionThresholdMm);
        for (const double dip : dips) {
            const DipVolume result = tankChart.volumeAt(dip);
            // A volume past the largest double (rows of absurd volumes) is unknown: a dash.
            std::string volume = result.volume ? "\u2014" : result.error;
            // shownFigure gives nothing both for a missing volume and for one that is not finite,
            // so the text chosen above stays in those cases: the error in the first, the dash in
            // the second.
            if (const std::optional<double> shown = shownFigure(result.volume))
                volume = shortestText(*shown) + " L";
            appendLabelled(report, "Dip " + shortestText(dip) + " mm", volume, kLabelWidth);
        }
    }
    out.flush();

    // Warnings are printed but leave the status at 0; a single issue of level error makes it 1.
    const bool hasErrors = std::any_of(issues.begin(), issues.end(), [](const ChartIssue& issue) {
        return issue.level == IssueLevel::error;
    });
    return hasErrors ? kExitFindings : kExitOk;
}

} // namespace

// Help is looked for first, so "check --dip -h" prints the help instead of failing on the dip. The
// empty check has to come before args[0] is read.
int runChart(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    if (args.empty())
        throw UsageError("expected a chart command: check");
    if (args[0] != "check")
        throw UsageError("unknown chart command \"" + std::string(args[0]) + "\"");
    return checkChart(args.subspan(1));
}

} // namespace korvane::cli
