// `korvane table 53b|54b`: every cell of a table as CSV, to be held against the printed tables.

#include "cli/command_line.h"
#include "cli/commands.h"
#include "engine/astm_1980.h"
#include "engine/number_text.h"

#include <string>
#include <vector>

namespace korvane::cli {
namespace {

constexpr std::string_view kHelp =
    "Usage: korvane table 53b|54b\n"
    "\n"
    "Every cell of ASTM D1250-80 Table 53B or 54B as CSV lines 'column,row,value' after a header\n"
    "line, column by column, each column with the rows from -18.00 to 150.00 \u00b0C every "
    "0.25 \u00b0C.\n"
    "\n"
    "  53b   density @15 \u00b0C (kg/m\u00b3, 1 decimal) for the odd observed-density columns\n"
    "        799 to 1077 kg/m\u00b3\n"
    "  54b   VCF (4 decimals) for the even density @15 \u00b0C columns 776 to 1160 kg/m\u00b3\n";

struct TableLayout {
    int firstColumn;
    int lastColumn; // columns go up by 2
    int decimals;
    double (*cell)(double column, double row);
};

// Table 53B reaches 1077 so that an observed 1075.0 kg/m³ (column 1075, weight zero on 1077)
// has both its columns; Table 54B covers every density @15 °C the calculator can produce.
constexpr TableLayout kTable53B{799, 1077, 1, &Astm1980::table53BCell};
constexpr TableLayout kTable54B{776, 1160, 4, &Astm1980::table54BCell};

// Rows in quarter degrees, so that every row is an exact binary value.
constexpr int kFirstQuarter = -18 * 4;
constexpr int kLastQuarter = 150 * 4;

void writeTable(const TableLayout& table) {
    std::vector<std::string> rowTexts;
    for (int quarter = kFirstQuarter; quarter <= kLastQuarter; ++quarter)
        rowTexts.push_back(fixedDecimals(quarter / 4.0, 2));

    Output out;
    out.append("column,row,value\n");
    std::string& text = out.buffer();
    for (int column = table.firstColumn; column <= table.lastColumn; column += 2) {
        const std::string columnText = std::to_string(column) + ",";
        for (int quarter = kFirstQuarter; quarter <= kLastQuarter; ++quarter) {
            const double value = table.cell(column, quarter / 4.0);
            text += columnText;
            text += rowTexts[static_cast<std::size_t>(quarter - kFirstQuarter)];
            text += ',';
            text += fixedDecimals(value, table.decimals);
            text += '\n';
        }
        out.flushIfLarge();
    }
    out.flush();
}

} // namespace

int runTable(Args args) {
    if (asksForHelp(args))
        return printHelp(kHelp);
    if (args.empty())
        throw UsageError("expected the table: 53b or 54b");
    if (args.size() > 1)
        throw UsageError("unexpected argument \"" + std::string(args[1]) + "\"");
    if (args[0] == "53b" || args[0] == "53B")
        writeTable(kTable53B);
    else if (args[0] == "54b" || args[0] == "54B")
        writeTable(kTable54B);
    else
        throw UsageError("unknown table \"" + std::string(args[0]) + "\"; expected 53b or 54b");
    return kExitOk;
}

} // namespace korvane::cli
