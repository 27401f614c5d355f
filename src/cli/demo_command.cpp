// `korvane demo`: writes the backup file of a made-up site to try the program with.

#include "cli/backup_file.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/demo_site.h"
#include "data/file_io.h"

#include <array>
#include <limits>
#include <string>

namespace korvane::cli {
namespace {

// Turns the command line into DemoOptions, has makeDemoSite build the whole backup in memory,
// writes it to the file and then reports the counts and size. The options are read before the
// simulation starts, and the text is complete before the file is written, so a rejected argument
// ends the command without touching an existing file.
constexpr std::string_view kHelp =
    "Usage: korvane demo --out FILE [--tanks N] [--years Y] [--per-day K] [--seed S]\n"
    "\n"
    "Writes the backup file of a made-up but realistic site, to restore in Korvane Pro (or\n"
    "with 'korvane data import') and try it with: tanks with calibration charts, daily dip\n"
    "rounds up to 30 November 2026, deliveries and transfers with their dips before and after,\n"
    "and a few corrected readings. The same options always give the same file.\n"
    "\n"
    "  --out FILE     the backup file to write (.kvbak); replaced if it exists\n"
    "  --tanks N      number of tanks, 1 to 100 (default 6)\n"
    "  --years Y      years of readings, 1 to 30 (default 1)\n"
    "  --per-day K    dip rounds a day, 1 to 4 (default 1)\n"
    "  --seed S       a whole number that picks the site (default 1)\n"
    "\n"
    "Exit status: 0 written; 2 bad arguments or the file cannot be written.\n";

constexpr std::array kOptions = {
    OptionSpec{"--out", true},     OptionSpec{"--tanks", true}, OptionSpec{"--years", true},
    OptionSpec{"--per-day", true}, OptionSpec{"--seed", true},
};

// The lower bound is fixed at 1, and the fallback is returned unchecked. As the upper bound is
// itself an int, the narrowing cast loses nothing.
int option(const ParsedArgs& parsed, std::string_view name, int fallback, int high) {
    const auto text = parsed.last(name);
    if (!text)
        return fallback;
    return static_cast<int>(wholeNumberArgument(*text, name, 1, static_cast<std::uint64_t>(high)));
}

// "1.6 MB", "812 kB": the size of what was written.
std::string sizeText(std::size_t bytes) {
    if (bytes < 1000)
        return std::to_string(bytes) + " bytes";
    if (bytes < 1'000'000)
        return std::to_string((bytes + 500) / 1000) + " kB";
    // Whole tenths of a megabyte, rounded half up without floating point: 1,649,999 bytes give 16,
    // shown as "1.6 MB", and 1,650,000 give 17, "1.7 MB".
    const std::size_t tenths = (bytes + 50'000) / 100'000;
    return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MB";
}

} // namespace

int runDemo(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    const ParsedArgs parsed = parseArgs(args, kOptions);
    parsed.refusePositionalBeyond(0);
    const auto out = parsed.last("--out");
    if (!out || out->empty())
        throw UsageError("expected --out FILE");

    DemoOptions options;
    // These limits are the ones makeDemoSite clamps to, so a number accepted here is not changed
    // there.
    options.tanks = option(parsed, "--tanks", options.tanks, kDemoMaxTanks);
    options.years = option(parsed, "--years", options.years, kDemoMaxYears);
    options.perDay = option(parsed, "--per-day", options.perDay, kDemoMaxPerDay);
    // Read apart from the others because a seed may be 0 and may use all 64 bits, which an int
    // cannot hold.
    if (const auto seed = parsed.last("--seed"))
        options.seed =
            wholeNumberArgument(*seed, "--seed", 0, std::numeric_limits<std::uint64_t>::max());

    const DemoSite site = makeDemoSite(options);
    const std::string path(*out);
    writeFileAtomically(path, site.backup);

    // Built only after the write has returned, so an exception from it leaves no "Wrote" line.
    Output report;
    report.append("Wrote " + describeCounts(site.tanks, site.readings, site.receipts) + " (" +
                  sizeText(site.backup.size()) + ") to \"" + printable(path) + "\".\n");
    report.flush();
    return kExitOk;
}

} // namespace korvane::cli
