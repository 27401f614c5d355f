// `korvane stock`: the stock of every tank of the site on a day, as text or CSV, for the
// scheduled jobs that watch it. The figures are the store's own stock of the day, so they are the
// ones the stock screen and the daily report show; nothing here needs a display or Qt.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/store_source.h"
#include "data/format.h"
#include "data/storage.h"
#include "data/store.h"
#include "data/trends.h"
#include "engine/number_text.h"
#include "engine/rounding.h"
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane stock (--backup FILE | --data-dir DIR) [--date YYYY-MM-DD] [--csv]\n"
    "\n"
    "The stock of every active tank of the site on a day, as the program counts it: for each\n"
    "tank the reading in force on the day (its latest of the day, or its last earlier one, then\n"
    "marked carried), and the site's totals over the tanks whose mass is known.\n"
    "\n"
    "Each tank's consumption is its average fall in mass per day over its last 14 days with\n"
    "readings up to the day, leaving out the falls that a receipt or transfer lies between. Days\n"
    "left are counted as of the day: the whole days its usable mass lasts at that rate from the\n"
    "day of the reading, less the days since, never below 0 (none at a rate of 0). The site\n"
    "counts the tanks whose usable mass is known: its rate is the sum of their rates, its days\n"
    "left their usable masses, each less its rate times the days since its reading (never below\n"
    "0), over that rate; none when no tank's usable mass is known.\n"
    "\n"
    "  --backup FILE    the data of a Korvane Pro backup file (.kvbak)\n"
    "  --data-dir DIR   the data in Korvane Pro's data folder, which is only read, also while\n"
    "                   the program runs with it\n"
    "  --date DAY       the day (default: today)\n"
    "  --csv            comma-separated values: a header row, one row per tank and a last row\n"
    "                   \"Site total\"; plain numbers, empty fields for values not known\n"
    "\n"
    "Exit status: 0 done; 1 FILE is not a backup this version can restore (the reason is\n"
    "shown); 2 bad arguments, an unreadable file or a data folder that cannot be used.\n";

constexpr std::array kOptions = {
    OptionSpec{"--backup", true},
    OptionSpec{"--data-dir", true},
    OptionSpec{"--date", true},
    OptionSpec{"--csv", false},
};

// One line of the table: a tank, or the totals (which have only a name and the sums).
struct Line {
    std::string name;
    std::optional<std::int64_t> dip;
    std::optional<DateTime> at;
    bool carried = false;
    std::optional<double> volume, density15, vcf, netVolume, wcf, mass, usable;
    std::optional<double> rate;     // MT per day
    std::optional<double> daysLeft; // whole days
};

void setConsumption(Line& line, const Consumption& consumption) {
    line.rate = consumption.mtPerDay;
    if (consumption.daysLeft)
        line.daysLeft = static_cast<double>(wholeDaysLeft(*consumption.daysLeft));
}

Line tankLine(const TankStock& stock) {
    Line line;
    line.name = printable(stock.tank.name);
    if (!stock.reading)
        return line;
    line.dip = stock.reading->dip;
    line.at = stock.reading->at;
    line.carried = stock.carriedForward;
    line.volume = stock.reading->vol;
    if (!stock.result)
        return line;
    line.density15 = stock.result->density.density15;
    line.vcf = stock.result->density.vcf;
    if (const auto& quantity = stock.result->quantity) {
        line.netVolume = quantity->netVolume;
        line.wcf = quantity->wcf;
        line.mass = quantity->metricTons;
        line.usable = stock.result->usableMt();
    }
    return line;
}

// The sums of the daily report: only tanks whose mass is known count, and the masses are
// rounded once, after summing.
Line totalLine(const PlantStock& stock) {
    double volume = 0, netVolume = 0;
    std::size_t counted = 0;
    for (const auto& entry : stock.stocks) {
        if (!entry.reading || !entry.result || !entry.result->quantity)
            continue;
        volume += entry.reading->vol;
        netVolume += entry.result->quantity->netVolume;
        ++counted;
    }
    Line line;
    line.name =
        "Site total  \u00B7  " + std::to_string(counted) + (counted == 1 ? " tank" : " tanks");
    line.volume = volume;
    line.netVolume = netVolume;
    line.mass = roundHalfUp(stock.totalMt(), 3);
    line.usable = roundHalfUp(stock.usableMt(), 3);
    return line;
}

// The figures of a line with their decimals, in column order after name, dip, time and flag.
struct Figure {
    std::string_view heading;
    std::string_view csvHeading;
    int decimals;
    std::optional<double> Line::*value;
};

constexpr std::array kFigures = {
    Figure{"Volume L", "volume_l", 0, &Line::volume},
    Figure{"d15 kg/m\u00B3", "density15_kg_m3", 1, &Line::density15},
    Figure{"VCF", "vcf", 4, &Line::vcf},
    Figure{"Net L", "net_volume_l", 0, &Line::netVolume},
    Figure{"WCF", "wcf", 4, &Line::wcf},
    Figure{"Mass MT", "mass_mt", 3, &Line::mass},
    Figure{"Usable MT", "usable_mt", 3, &Line::usable},
    Figure{"MT/day", "mt_per_day", 3, &Line::rate},
    Figure{"Days left", "days_left", 0, &Line::daysLeft},
};

std::string title(const AppStore& store, const DateTime& day) {
    const Plant* plant = store.activePlant();
    std::string text = plant && !trimText(plant->name).empty() ? printable(plant->name)
                                                               : std::string("Korvane Pro");
    if (plant && !trimText(plant->site).empty())
        text += "  \u00B7  " + printable(plant->site);
    return text + " \u2014 stock on " + fmtDate(day) + "\n";
}

// The table with every column as wide as its widest cell: names, times and the flag to the
// left, figures to the right.
void appendTable(std::string& out, const std::vector<Line>& lines) {
    using Row = std::vector<std::string>;
    std::vector<Row> rows;
    Row heading{"Tank", "Dip mm", "Time", ""};
    for (const auto& figure : kFigures)
        heading.emplace_back(figure.heading);
    rows.push_back(heading);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        // A value a tank lacks is a dash; the totals line leaves out what it does not sum.
        const std::string missing(i + 1 < lines.size() ? kNoValue : "");
        Row row{line.name, line.dip ? fmtNum(static_cast<double>(*line.dip), 0) : missing, missing,
                line.carried ? "carried" : ""};
        // A reading from an earlier day shows that day too.
        if (line.at)
            row[2] = line.carried ? fmtDateTime(*line.at) : fmtTime(*line.at);
        for (const auto& figure : kFigures) {
            const auto value = line.*figure.value;
            row.push_back(value ? fmtNum(*value, figure.decimals) : missing);
        }
        rows.push_back(std::move(row));
    }

    std::vector<std::size_t> widths(heading.size(), 0);
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const Row& row = rows[r];
        std::string text;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c == 3 && widths[c] == 0)
                continue; // no tank is carried: no empty column for the flag
            if (c > 0)
                text += "  ";
            const std::string pad(widths[c] - displayWidth(row[c]), ' ');
            const bool left = c == 0 || c == 2 || c == 3;
            text += left ? row[c] + pad : pad + row[c];
        }
        text.erase(text.find_last_not_of(' ') + 1);
        out += text;
        out += '\n';
    }
}

void appendCsv(std::string& out, const std::vector<Line>& lines) {
    out += "tank,dip_mm,time,carried";
    for (const auto& figure : kFigures) {
        out += ',';
        out += figure.csvHeading;
    }
    out += '\n';
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        const bool total = i + 1 == lines.size();
        appendCsvField(out, total ? std::string("Site total") : line.name);
        out += ',';
        if (line.dip)
            out += std::to_string(*line.dip);
        out += ',';
        if (line.at)
            out += line.at->toIso().substr(0, 16); // local time to the minute, as entered
        out += ',';
        if (line.at)
            out += line.carried ? "yes" : "no";
        for (const auto& figure : kFigures) {
            out += ',';
            if (const auto value = shownFigure(line.*figure.value))
                out += fixedDecimals(*value, figure.decimals);
        }
        out += '\n';
    }
}

} // namespace

int runStock(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    const ParsedArgs parsed = parseArgs(args, kOptions);
    parsed.refusePositionalBeyond(0);
    // The day first: a bad date must not wait for a large backup to be read.
    const DateTime day = parsed.last("--date") ? dayArgument(*parsed.last("--date")) : Clock::now();
    const std::unique_ptr<AppStore> store = openStoreSource(parsed);

    const PlantStock stock = store->stockOn(day);
    const SiteConsumption consumption = siteConsumption(*store, day);
    std::vector<Line> lines;
    for (std::size_t i = 0; i < stock.stocks.size(); ++i) {
        lines.push_back(tankLine(stock.stocks[i]));
        setConsumption(lines.back(), consumption.tanks[i]);
    }
    lines.push_back(totalLine(stock));
    setConsumption(lines.back(), consumption.site);

    Output out;
    if (parsed.has("--csv")) {
        appendCsv(out.buffer(), lines);
    } else {
        out.append(title(*store, day));
        appendTable(out.buffer(), lines);
    }
    out.flush();
    return kExitOk;
}

} // namespace korvane::cli
