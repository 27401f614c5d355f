// `korvane history`: every reading of one tank with what it held before each correction, and the
// readings that were deleted, so that an auditor can take the whole trail without the program.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/store_source.h"
#include "data/evaluation.h"
#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace korvane::cli {
namespace {

// Prints the whole trail of one tank's readings as a table or as CSV. runHistory opens the store,
// finds the tank, puts readings in use and deleted ones into one list sorted by dip time, and
// expands each reading into its states. The two writers then turn the same flat list of entries
// into text, one row per entry, and work out each mass as they go. Entries only point at readings,
// so the store and the list of deleted readings have to live until the text is built.
constexpr std::string_view kHelp =
    "Usage: korvane history --tank NAME|ID (--backup FILE | --data-dir DIR) [--csv]\n"
    "\n"
    "Every reading of one tank, newest first, each followed by what it held before each of its\n"
    "corrections (newest first, with when it was replaced and the reason given), and the\n"
    "readings that were deleted, with when and why. Masses are worked out from each state's\n"
    "own figures against the tank as it is now.\n"
    "\n"
    "  --tank NAME|ID   the tank, by its id or its name\n"
    "  --backup FILE    the data of a Korvane Pro backup file (.kvbak)\n"
    "  --data-dir DIR   the data in Korvane Pro's data folder, which is only read; the program\n"
    "                   must not be running with it\n"
    "  --csv            comma-separated values: a header row, then one row per state of a\n"
    "                   reading; state is \"current\" (a reading in use), \"earlier\" (what a\n"
    "                   correction replaced) or \"deleted\" (a reading as it was deleted); times\n"
    "                   in ISO 8601 local time, figures as stored\n"
    "\n"
    "Exit status: 0 done; 1 FILE is not a backup this version can restore (the reason is\n"
    "shown); 2 bad arguments, an unknown tank, an unreadable file or a data folder that cannot\n"
    "be used.\n";

// The flag is true for the options that kHelp shows with a value. The names must stay the same as
// in kHelp and in the lookups of runHistory.
constexpr std::array kOptions = {
    OptionSpec{"--tank", true},
    OptionSpec{"--backup", true},
    OptionSpec{"--data-dir", true},
    OptionSpec{"--csv", false},
};

// The tank with this id or, failing that, the one tank with this name.
const Tank& findTank(const AppStore& store, std::string_view wanted) {
    // Ids are tried over all tanks before any name, so a tank whose name equals another tank's id
    // cannot hide that other tank.
    for (const Tank& tank : store.tanks())
        if (tank.id == wanted)
            return tank;
    const Tank* found = nullptr;
    for (const Tank& tank : store.tanks()) {
        if (tank.name != wanted)
            continue;
        // A second match is refused rather than the first one taken, since the output would not
        // show that another tank was meant. The message gives the first two ids found.
        if (found)
            throw UsageError("more than one tank is named \"" + std::string(wanted) +
                             "\"; give its id (" + found->id + ", " + tank.id + ", ...)");
        found = &tank;
    }
    if (!found)
        throw UsageError("there is no tank \"" + std::string(wanted) + "\"");
    return *found;
}

enum class State { current, earlier, deleted };

// One state of a reading: as it is in use, as a correction found it, or as it was deleted.
struct Entry {
    // Borrowed: the reading in the store or the deleted list for a current state, the copy held in
    // a version for the others. It must outlive the entry.
    const Reading* reading;
    // Set apart from version because a non-null version alone does not tell a correction from a
    // deletion.
    State state;
    const ReadingVersion* version; // for earlier and deleted states
};

// Each reading's states, newest first: a reading in use, then what its corrections replaced; a
// deleted reading, then what its corrections had replaced before.
void addStates(std::vector<Entry>& entries, const Reading& reading) {
    // A reading in use that was corrected twice gives current, earlier, earlier. One corrected
    // once and then deleted gives deleted, earlier, with no current entry.
    const auto versions = reading.versions.all();
    if (!reading.deleted())
        entries.push_back({&reading, State::current, nullptr});
    // Walked from the back, as the versions are kept oldest first and the output is newest first.
    for (auto it = versions.rbegin(); it != versions.rend(); ++it)
        entries.push_back({&it->reading, it->deleted ? State::deleted : State::earlier, &*it});
}

// Evaluates one state's own volume, density, temperature and offset, but with the tank's present
// dead stock, so changing that also changes the masses shown for old states. Empty when the
// evaluation gives no quantity.
std::optional<double> massOf(const Reading& reading, const Tank& tank) {
    const ReadingResult result = ReadingResult::evaluate(
        reading.vol, tank.deadStockMt, reading.dens, reading.temp, reading.wcfOff);
    if (!result.quantity)
        return std::nullopt;
    return result.quantity->metricTons;
}

// These words are the values of the CSV's state column that kHelp promises; the table uses words
// of its own.
std::string_view stateName(State state) {
    switch (state) {
    case State::current:
        return "current";
    case State::earlier:
        return "earlier";
    case State::deleted:
        break;
    }
    return "deleted";
}

void appendCsv(std::string& out, const std::vector<Entry>& entries, const Tank& tank) {
    // The header has 15 columns, so every row below must write 14 commas, whichever values are
    // absent.
    out += "reading_id,state,at,dip_mm,temp_c,density_kg_m3,volume_l,wcf_offset,mass_mt,tag,"
           "created,edited,edit_reason,replaced,replace_reason\n";
    for (const Entry& entry : entries) {
        const Reading& r = *entry.reading;
        appendCsvField(out, r.id);
        out += ',';
        out += stateName(entry.state);
        out += ',' + r.at.toIso() + ',' + std::to_string(r.dip) + ',' + shortestText(r.temp) + ',' +
               shortestText(r.dens) + ',' + shortestText(r.vol) + ',' + shortestText(r.wcfOff) +
               ',';
        // Without a mass the field stays empty rather than 0, which would read as an empty tank.
        if (const auto mass = massOf(r, tank))
            out += fixedDecimals(*mass, 3);
        out += ',';
        appendCsvField(out, r.tag);
        out += ',' + r.createdAt.toIso() + ',';
        if (r.editedAt)
            out += r.editedAt->toIso();
        out += ',';
        appendCsvField(out, r.editReason);
        out += ',';
        // The edited columns come from the state itself, the replaced ones from the version that
        // holds it.
        if (entry.version) {
            out += entry.version->replacedAt.toIso();
            out += ',';
            appendCsvField(out, entry.version->reason);
        } else {
            // A current state has neither a replacement time nor a reason; this one comma keeps
            // both columns in place, empty.
            out += ',';
        }
        out += '\n';
    }
}

// A table with every column as wide as its widest cell; figures to the right. What a correction
// replaced is indented under the reading it belongs to.
void appendTable(std::string& out, const std::vector<Entry>& entries, const Tank& tank) {
    using Row = std::array<std::string, 9>;
    std::vector<Row> rows;
    // The headings are an ordinary first row, so they count towards the column widths too.
    rows.push_back({"Time", "Dip mm", "Temp \u00B0C", "Density kg/m\u00B3", "Volume L", "Mass MT",
                    "State", "Changed", "Reason"});
    for (const Entry& entry : entries) {
        const Reading& r = *entry.reading;
        Row row;
        row[0] = (entry.state == State::earlier ? "  " : "") + fmtDateTime(r.at);
        row[1] = fmtInt(static_cast<double>(r.dip));
        row[2] = fixedDecimals(r.temp, 2);
        row[3] = fixedDecimals(r.dens, 1);
        row[4] = fmtInt(r.vol);
        row[5] = fmtNum(massOf(r, tank), 3);
        // The last three columns serve two cases: when and why a state was replaced or deleted,
        // or, for a current reading, its latest edit. They stay blank for a reading never
        // corrected.
        if (entry.version) {
            row[6] = entry.state == State::deleted ? "deleted" : "replaced";
            row[7] = fmtDateTime(entry.version->replacedAt);
            row[8] = entry.version->reason;
        } else if (r.editedAt) {
            row[6] = "corrected";
            row[7] = fmtDateTime(*r.editedAt);
            row[8] = r.editReason;
        }
        for (std::string& cell : row)
            cell = printable(cell); // a line break in a reason must not break the table
        rows.push_back(std::move(row));
    }

    // Measured in displayed columns, not bytes: "Temp °C" takes 8 bytes in UTF-8 but 7 columns.
    // The cells must be final by now, or the padding below could go below zero and wrap.
    std::array<std::size_t, 9> widths{};
    for (const Row& row : rows)
        for (std::size_t c = 0; c < row.size(); ++c)
            widths[c] = std::max(widths[c], displayWidth(row[c]));
    for (const Row& row : rows) {
        std::string text;
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0)
                text += "  ";
            const std::string pad(widths[c] - displayWidth(row[c]), ' ');
            // Time and the three text columns (6 to 8) go left, the figures in columns 1 to 5
            // right.
            const bool left = c == 0 || c >= 6;
            text += left ? row[c] + pad : pad + row[c];
        }
        // Drops the padding after the last filled cell. For a line of spaces alone, npos + 1 wraps
        // to 0 and the whole line is cleared.
        text.erase(text.find_last_not_of(' ') + 1);
        out += text;
        out += '\n';
    }
}

// Gives a line such as: tank "T1": 1 reading, 0 corrected, 2 deleted readings. The plant and its
// site go in front if the tank's plant is found; otherwise the line starts at "tank".
std::string title(const AppStore& store, const Tank& tank, std::size_t readings,
                  std::size_t corrected, std::size_t deleted) {
    std::string text;
    for (const Plant& plant : store.plants()) {
        if (plant.id != tank.plantId)
            continue;
        text = trimText(plant.name).empty() ? std::string("Korvane Pro") : plant.name;
        if (!trimText(plant.site).empty())
            text += "  \u00B7  " + plant.site;
        text += " \u2014 ";
        break;
    }
    const auto count = [](std::size_t n, std::string_view one, std::string_view many) {
        return groupedCount(n) + " " + std::string(n == 1 ? one : many);
    };
    return text + "tank \"" + tank.name + "\": " + count(readings, "reading", "readings") + ", " +
           count(corrected, "corrected", "corrected") + ", " +
           count(deleted, "deleted reading", "deleted readings") + "\n\n";
}

} // namespace

int runHistory(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    const ParsedArgs parsed = parseArgs(args, kOptions);
    parsed.refusePositionalBeyond(0);
    const auto wanted = parsed.last("--tank");
    if (!wanted || wanted->empty())
        throw UsageError("expected --tank NAME|ID");
    const std::unique_ptr<AppStore> store = openStoreSource(parsed);
    const Tank& tank = findTank(*store, *wanted);

    // Readings in use and deleted ones together, newest first by the time of the dip.
    std::vector<const Reading*> readings = store->readingsOf(tank.id);
    // Taken before the deleted readings join the list, as the title counts them separately.
    const std::size_t inUse = readings.size();
    std::size_t corrected = 0;
    // Counts readings with at least one correction, not the corrections themselves.
    for (const Reading* reading : readings)
        corrected += reading->corrections() > 0 ? 1 : 0;
    // Kept in a named variable because the list below holds pointers to its elements.
    const auto deleted = store->deletedReadingsOf(tank.id);
    for (const Reading& reading : deleted)
        readings.push_back(&reading);
    // Sorted before the states are added, so a correction that changed the dip time does not part
    // an earlier state from its reading. At equal times, readings in use stay ahead of deleted
    // ones.
    std::stable_sort(readings.begin(), readings.end(),
                     [](const Reading* a, const Reading* b) { return a->at > b->at; });
    std::vector<Entry> entries;
    entries.reserve(readings.size());
    for (const Reading* reading : readings)
        addStates(entries, *reading);

    Output out;
    // The CSV goes out without the title, so that its first line is the header row.
    if (parsed.has("--csv")) {
        appendCsv(out.buffer(), entries, tank);
    } else {
        out.append(title(*store, tank, inUse, corrected, deleted.size()));
        appendTable(out.buffer(), entries, tank);
    }
    out.flush();
    return kExitOk;
}

} // namespace korvane::cli
