// `korvane calc`: one sample on the command line, in the decimals the calculator screen shows.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "engine/calculator.h"
#include "engine/number_text.h"
#include "engine/quantity.h"

#include <array>
#include <optional>
#include <string>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane calc DENSITY TEMPERATURE [VOLUME] [--wcf-offset X]\n"
    "       korvane calc --csv [--wcf-offset X] < SAMPLES > RESULTS\n"
    "\n"
    "Density @15 \u00b0C (ASTM D1250-80 Table 53B) and VCF (Table 54B) of one sample; with an\n"
    "observed volume also the net volume @15 \u00b0C, the WCF and the mass in metric tons.\n"
    "\n"
    "  DENSITY          observed density in kg/m\u00b3, or in g/cm\u00b3 when below 2\n"
    "  TEMPERATURE      observed temperature in \u00b0C\n"
    "  VOLUME           observed volume in litres\n"
    "  --wcf-offset X   the WCF offset (default 0.0011)\n"
    "  --csv            many samples: reads lines\n"
    "                     density,temperature[,volume[,wcfOffset]]\n"
    "                   from standard input and writes one line for each:\n"
    "                     observedDensity,temperatureRow,density15,vcf,netVolume,wcf,"
    "metricTons,warnings\n"
    "                   Absent values are empty fields; warnings are joined with \" | \". A line\n"
    "                   that cannot be read gives an empty line and a message on standard error.\n"
    "\n"
    "Exit status: 0 done; 1 some CSV lines could not be read; 2 bad arguments.\n";

// The flag says whether a value follows the option: --wcf-offset takes a number, --csv stands
// alone.
constexpr std::array kOptions = {
    OptionSpec{"--wcf-offset", true},
    OptionSpec{"--csv", false},
};

// Wide enough for the longest label, "Observed density used", and two spaces.
constexpr std::size_t kLabelWidth = 23;

// Turns one figure into its cell: 850 with one decimal and "kg/m³" gives "850.0 kg/m³". An empty
// unit adds no trailing space, as for the VCF, and a figure that shownFigure withholds becomes a
// dash without its unit.
std::string withUnit(std::optional<double> value, int decimals, std::string_view unit) {
    const std::optional<double> shown = shownFigure(value);
    if (!shown)
        return "\u2014";
    std::string text = fixedDecimals(*shown, decimals);
    if (!unit.empty()) {
        text += ' ';
        text += unit;
    }
    return text;
}

// Works out the density first, because the quantity calculation takes its result. The rows are
// gathered in the output's buffer and flushed together at the end, after the warnings.
void printSample(double density, double temperature, std::optional<double> volume,
                 double wcfOffset) {
    DensityResult result = DensityCalculator::calculate(density, temperature);
    const std::optional<QuantityResult> quantity = Quantity::of(result, volume, wcfOffset);

    Output out;
    std::string& text = out.buffer();
    appendLabelled(text, "Observed density used", withUnit(result.observedDensity, 1, "kg/m\u00b3"),
                   kLabelWidth);
    appendLabelled(text, "Temperature row", withUnit(result.temperatureRow, 2, "\u00b0C"),
                   kLabelWidth);
    appendLabelled(text, "Density @15 \u00b0C", withUnit(result.density15, 1, "kg/m\u00b3"),
                   kLabelWidth);
    appendLabelled(text, "VCF", withUnit(result.vcf, 4, ""), kLabelWidth);
    // These rows depend on whether a volume was given, not on whether a quantity came out. With a
    // volume but no quantity the three values stay empty and show as dashes, so the user sees that
    // they could not be worked out; without a volume the rows are left out.
    if (volume) {
        std::optional<double> netVolume, wcf, metricTons;
        if (quantity) {
            netVolume = quantity->netVolume;
            wcf = quantity->wcf;
            metricTons = quantity->metricTons;
        }
        appendLabelled(text, "Net volume @15 \u00b0C", withUnit(netVolume, 0, "L"), kLabelWidth);
        appendLabelled(text, "WCF", withUnit(wcf, 4, ""), kLabelWidth);
        appendLabelled(text, "Mass", withUnit(metricTons, 3, "MT"), kLabelWidth);
    }
    for (const auto& warning : result.warnings)
        text += "Warning: " + warning + "\n";
    out.flush();
}

} // namespace

// Chooses between one sample and the CSV mode. The offset is read before that choice because both
// use it: for one sample it is the offset itself, for CSV the default that a line's fourth field
// can override.
int runCalc(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    const ParsedArgs parsed = parseArgs(args, kOptions);
    double wcfOffset = kDefaultWcfOffset;
    if (const auto text = parsed.last("--wcf-offset"))
        wcfOffset = numberArgument(*text, "--wcf-offset");

    if (parsed.has("--csv")) {
        // Refused because the CSV mode reads its samples from standard input, so a sample given
        // here would be dropped without a word.
        if (!parsed.positional.empty())
            throw UsageError("--csv reads the samples from standard input and takes no "
                             "DENSITY, TEMPERATURE or VOLUME");
        // The status is passed on, as it tells the caller whether some lines could not be read.
        return runCalcCsv(wcfOffset);
    }
    const auto& positional = parsed.positional;
    // Two or three arguments get past these checks, so the first two can be read below without
    // another test. The message for a surplus names the fourth, the first one that has no meaning.
    if (positional.size() < 2)
        throw UsageError("expected DENSITY and TEMPERATURE");
    if (positional.size() > 3)
        throw UsageError("unexpected argument \"" + std::string(positional[3]) + "\"");
    const double density = numberArgument(positional[0], "DENSITY");
    const double temperature = numberArgument(positional[1], "TEMPERATURE");
    // Stays empty, not zero, when no volume is given: a volume of 0 is still a given volume and
    // gets its rows in printSample.
    std::optional<double> volume;
    if (positional.size() == 3)
        volume = numberArgument(positional[2], "VOLUME");
    printSample(density, temperature, volume, wcfOffset);
    return kExitOk;
}

} // namespace korvane::cli
