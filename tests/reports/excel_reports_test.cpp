/*
 * Checks the Excel reports for daily stock, corrections and receipts at two levels. The sheet
 * tests build report data in memory, turn it into a sheet model and compare a text dump of its
 * cells, so position, style number and value are covered without writing a file. The openpyxl
 * tests build the finished workbook and let a Python reader print what it finds, which ties the
 * dumped style numbers to real number formats and page setup. Expected masses and densities come
 * from the same evaluated data as the sheet, so the subject here is layout and rounding, not the
 * quantity formulas.
 */
#include "data/format.h"
#include "engine/number_text.h"
#include "reports/excel_reports.h"
#include "reports/report_error.h"
#include "support/build_machine_tools.h"
#include "support/records.h"

#include <cmath>
#include <gtest/gtest.h>

namespace korvane::xlsx_testing {
// Defined in xlsx_writer_test.cpp: runs a script with openpyxl on the workbook.
std::string runOpenpyxl(const std::string& bytes, const std::string& script);
} // namespace korvane::xlsx_testing

namespace korvane {
namespace {

using xlsx_testing::runOpenpyxl;

// Keeps a decimal point for whole values, so 28 gives "28.0". In a dump this tells a double from a
// number stored as an integer, which prints without a point.
std::string num(double value) {
    return shortestText(value, true);
}

// Every cell of the sheet, one line each: "C7 s4 = 1850" for a number, "A1 s1 Acme" for a text
// (an empty text cell ends after its style).
std::string dump(const XlsxSheet& sheet) {
    // The sheet counts rows and columns from zero, the dump counts as Excel does: row 6, column 2
    // comes out as C7. A cell's text is looked at only when it has no value.
    std::string out;
    for (const auto& [row, cells] : sheet.cells) {
        for (const auto& [col, cell] : cells) {
            std::string line =
                colName(col) + std::to_string(row + 1) + " s" + std::to_string(cell.style);
            if (cell.value) {
                line += " = ";
                // The value is either a 64-bit integer or a double, and the two print differently:
                // a dip gives "= 1850", a volume of the same size "= 1850.0". A sheet that stored
                // the dip as a double would therefore fail the comparison.
                if (const auto* whole = std::get_if<std::int64_t>(&*cell.value))
                    line += std::to_string(*whole);
                else
                    line += num(std::get<double>(*cell.value));
            } else if (cell.text && !cell.text->empty()) {
                line += " " + *cell.text;
            }
            out += line + "\n";
        }
    }
    return out;
}

// Ends each item with a newline, the last one too, as dump() does. Pieces from lines() and
// joined() can so be added together and compared with a dump as a whole.
std::string lines(std::initializer_list<std::string> items) {
    std::string out;
    for (const auto& item : items)
        out += item + "\n";
    return out;
}

// The arguments follow the columns of the report: dip, temperature, density, volume. The helper
// called here wants volume, density, temperature; since all three are doubles, a mixed-up order
// would compile without a warning.
Reading reading(DateTime at, std::int64_t dip, double temp, double dens, double vol) {
    Reading r = records::reading("", "", at, vol, dens, temp);
    r.dip = dip;
    return r;
}

// Without a reading both the reading and the result stay empty, which is how a tank that was not
// dipped reaches the report. The result is worked out before the reading is moved into the row,
// because r must not be read after the move.
DailyRow dailyRow(std::string name, std::optional<Reading> r, double dead, bool carried) {
    DailyRow row;
    row.tankName = std::move(name);
    row.deadMt = dead;
    row.carried = carried;
    if (r) {
        row.result = ReadingResult::evaluate(r->vol, dead, r->dens, r->temp, r->wcfOff);
        row.reading = std::move(r);
    }
    return row;
}

// The header holds company, site and address. Its & and < > have a special meaning in XML, so they
// have to be escaped in the workbook for the openpyxl tests to open it, while the sheet model
// keeps them as written.
DailyStockReportData dailyData(std::vector<DailyRow> rows) {
    DailyStockReportData data;
    data.header = {"Acme Fuel & Co", "North <Yard>", "Dock 4"};
    data.date = DateTime::local(2024, 3, 5);
    data.rows = std::move(rows);
    data.generatedAt = DateTime::local(2024, 3, 5, 18, 30);
    data.signatures = {"Prepared by", "Checked by", "Approved by"};
    return data;
}

// Falls on the report's date, so a reading at this time is shown as "08:05" alone. A reading from
// another day gets its date as well, as Tank 2 does with "04-Mar-24 17:40".
const DateTime kMorning = DateTime::local(2024, 3, 5, 8, 5);

// One tank dipped on the day, one carried from the day before, one never dipped and one whose
// density is out of the tables' range (a reading without a quantity).
DailyStockReportData mixedDay() {
    // Only the first two tanks count in the totals. Their dead stock is 2.5 + 0 = 2.5 MT; if the 3
    // MT of Tank 3 and the 1 MT of Tank 4 slipped in, the total would read 6.5.
    return dailyData({
        dailyRow("Tank 1", reading(kMorning, 1850, 30.5, 950.3, 123456.7), 2.5, false),
        dailyRow("Tank 2", reading(DateTime::local(2024, 3, 4, 17, 40), 900, 25, 985.6, 50000), 0,
                 true),
        dailyRow("Tank 3", std::nullopt, 3, false),
        dailyRow("Tank 4", reading(kMorning, 400, 20, 1200, 9000), 1, false),
    });
}

// The cells of a counted tank row, C to M, from its reading and evaluation.
std::vector<std::string> tankCells(int row, const DailyRow& tank, int densStyle,
                                   double densDivisor) {
    // The row must have a reading, a result and a quantity, because all three are dereferenced
    // here. In mixedDay() that holds for the first two rows only. The row number is Excel's,
    // counted from one.
    const auto& r = *tank.reading;
    const auto& d = tank.result->density;
    const auto& q = *tank.result->quantity;
    const std::string n = std::to_string(row);
    // Both density columns change style together with their unit: style 5 with divisor 1 for
    // kg/m³, style 6 with divisor 1000 for g/cm³. An observed 950.3 is then expected as 0.9503.
    const std::string ds = " s" + std::to_string(densStyle) + " = ";
    return {"C" + n + " s4 = " + std::to_string(r.dip),
            "D" + n + " s8 = " + num(r.temp),
            "E" + n + ds + num(r.dens / densDivisor),
            "F" + n + ds + num(*d.density15 / densDivisor),
            "G" + n + " s6 = " + num(*d.vcf),
            "H" + n + " s4 = " + num(r.vol),
            "I" + n + " s4 = " + num(q.netVolume),
            "J" + n + " s6 = " + num(q.wcf),
            "K" + n + " s7 = " + num(q.metricTons),
            "L" + n + " s7 = " + num(tank.deadMt),
            "M" + n + " s7 = " + num(*tank.result->usableMt())};
}

std::string joined(const std::vector<std::string>& items) {
    std::string out;
    for (const auto& item : items)
        out += item + "\n";
    return out;
}

// Compares the complete sheet, so an unexpected extra cell fails as well as a missing one. The
// four tanks take rows 7 to 10 and the totals row 11; the notes, signatures and closing line
// follow, set apart by empty rows that have no cells in the model.
TEST(ExcelDailyStock, EveryRowColumnTextAndStyle) {
    const DailyStockReportData data = mixedDay();
    const XlsxSheet sheet = dailyStockSheet(data);

    EXPECT_EQ(sheet.name, "Daily Stock");
    EXPECT_TRUE(sheet.landscape);
    EXPECT_EQ(sheet.colWidths, (std::map<int, double>{{0, 18},
                                                      {1, 13},
                                                      {2, 9},
                                                      {3, 9},
                                                      {4, 13},
                                                      {5, 13},
                                                      {6, 8},
                                                      {7, 14},
                                                      {8, 14},
                                                      {9, 8},
                                                      {10, 12},
                                                      {11, 12},
                                                      {12, 12}}));
    // Keys are row indexes from zero: 0 is the company name in A1, 5 is the heading row, Excel's
    // row 6.
    EXPECT_EQ(sheet.rowHeights, (std::map<int, double>{{0, 22}, {5, 30}}));
    EXPECT_TRUE(sheet.merges.empty());

    // The method note is one text with a line break in it. The sheet gives each of its lines a row
    // of its own, so the expected cells split it at the first break.
    const std::string note = methodNote(data.wcfOffset);
    const std::string expected =
        lines({"A1 s1 Acme Fuel & Co",
               "A2 s9 North <Yard>  ·  Dock 4",
               "A3 s2 DAILY STOCK REPORT — Fuel oil stock by tank",
               "A4 s9 Date",
               "B4 s2 05-Mar-24",
               "A6 s13 Tank",
               "B6 s13 Time",
               "C6 s3 Dip (mm)",
               "D6 s3 Temp (°C)",
               "E6 s3 Obs. density (kg/m³)",
               "F6 s3 Density @15 (kg/m³)",
               "G6 s3 VCF",
               "H6 s3 Obs. volume (L)",
               "I6 s3 Net volume (L)",
               "J6 s3 WCF",
               "K6 s3 Total (MT)",
               "L6 s3 Dead stock (MT)",
               "M6 s3 Usable (MT)",
               "A7 s2 Tank 1",
               "B7 s0 08:05"}) +
        joined(tankCells(7, data.rows[0], 5, 1)) +
        lines({"A8 s2 Tank 2 *", "B8 s14 04-Mar-24 17:40"}) +
        joined(tankCells(8, data.rows[1], 5, 1)) +
        lines({"A9 s2 Tank 3",
               "B9 s9 No reading",
               "A10 s2 Tank 4",
               "B10 s9 No reading",
               "A11 s12 Site total · 2 tanks",
               "B11 s12",
               "C11 s12",
               "D11 s12",
               "E11 s12",
               "F11 s12",
               "G11 s12",
               "H11 s11 = " + num(123456.7 + 50000.0),
               "I11 s11 = " + num(data.totalNetL()),
               "J11 s12",
               "K11 s10 = " + num(data.totalMt()),
               "L11 s10 = 2.5",
               "M11 s10 = " + num(data.totalUsableMt()),
               "A13 s9 * Carried forward — no dip on 05-Mar-24; the last earlier reading is used.",
               "A14 s9 No reading — the tank has no reading on or before 05-Mar-24 and is not "
               "in the totals.",
               "A15 s9 " + note.substr(0, note.find('\n')),
               "A16 s9 " + note.substr(note.find('\n') + 1),
               "A19 s15 Prepared by",
               "B19 s15",
               "C19 s15",
               "D19 s15 Checked by",
               "E19 s15",
               "F19 s15",
               "G19 s15 Approved by",
               "H19 s15",
               "I19 s15",
               "A20 s9 Name / signature / date",
               "D20 s9 Name / signature / date",
               "G20 s9 Name / signature / date",
               "A22 s9 Generated by Korvane Pro · 05-Mar-24 18:30"});
    // The masses in row 11 are expected from the data's own total functions, which shows that the
    // sheet passes them on. The check below works the total out again from the two quantities, so
    // an error in the function itself is caught too.
    EXPECT_EQ(dump(sheet), expected);
    // The total of the two counted tanks' masses, and no dead stock of the uncounted ones.
    EXPECT_EQ(data.totalMt(), std::round((data.rows[0].result->quantity->metricTons +
                                          data.rows[1].result->quantity->metricTons) *
                                         1000) /
                                  1000);
}

TEST(ExcelDailyStock, TotalsLabelAndNotesFollowTheRows) {
    // The tanks differ in name alone. All are dipped on the day with a density inside the tables,
    // so none of them calls for a note about carried or missing readings.
    const auto dipped = [](const char* name) {
        return dailyRow(name, reading(kMorning, 1850, 30.5, 950.3, 1000), 0, false);
    };
    const struct {
        std::vector<DailyRow> rows;
        const char* label;
    } cases[] = {
        {{}, "Site total · 0 tanks"},
        {{dipped("T1")}, "Site total · 1 tank"},
        {{dipped("T1"), dipped("T2")}, "Site total · 2 tanks"},
    };
    for (const auto& c : cases) {
        DailyStockReportData data = dailyData(c.rows);
        data.header = {"Acme", "  ", ""}; // no site line: row 2 stays empty
        const XlsxSheet sheet = dailyStockSheet(data);
        // An index from zero: the heading row is 5 and the tanks begin at 6, so two tanks put the
        // totals at index 8, Excel's row 9. With no tanks the totals follow the heading row
        // directly.
        const int totals = 6 + static_cast<int>(c.rows.size());
        SCOPED_TRACE(c.label);
        // A site of blanks counts as no site. The row is left without cells but keeps its place,
        // so the heading row is still found at index 5 below.
        EXPECT_FALSE(sheet.cells.contains(1));
        EXPECT_EQ(sheet.cells.at(5).at(0).text, "Tank");
        EXPECT_EQ(sheet.cells.at(totals).at(0).text, c.label);
        // Without notes the method note stands right after the empty row.
        EXPECT_FALSE(sheet.cells.contains(totals + 1));
        EXPECT_EQ(sheet.cells.at(totals + 2).at(0).text->substr(0, 7), "Method:");
        // The note's two lines take totals + 2 and + 3, then two rows stay empty before the
        // signatures. The full report above has the same gap, with the note at rows 15 and 16 and
        // the signatures at 19.
        EXPECT_EQ(sheet.cells.at(totals + 6).at(0).text, "Prepared by");
    }
}

TEST(ExcelDailyStock, GramsPerCubicCentimetreDividesDensitiesAndShowsFourDecimals) {
    DailyStockReportData data = mixedDay();
    data.unit = DensityUnit::gCm3;
    const std::string text = dump(dailyStockSheet(data));
    // The needle spans two cells, which works because a dump lists the cells of a row from left to
    // right, one per line. Both headings must name the unit.
    EXPECT_NE(text.find("E6 s3 Obs. density (g/cm³)\nF6 s3 Density @15 (g/cm³)\n"),
              std::string::npos);
    // Style 6 is the one with four decimals; with the one decimal of style 5, 0.9503 would show as
    // 1.0. The other columns of the row are expected just as they are for kg/m³.
    for (const auto& line : tankCells(7, data.rows[0], 6, 1000))
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
}

TEST(ExcelDailyStock, OpenpyxlReadsNumbersFormatsAndPageSetup) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    // The script finds the opened workbook in wb. It prints rows 7 and 11, a counted tank and the
    // totals, and skips cells whose value is None, which is how the styled but empty cells of the
    // totals row are read.
    const std::string output = runOpenpyxl(buildDailyStockXlsx(mixedDay()), R"(
ws = wb['Daily Stock']
print(ws.page_setup.orientation, ws.page_setup.paperSize, ws.sheet_view.showGridLines)
print(' '.join('%g' % ws.column_dimensions[c].width for c in 'ABCDEFGHIJKLM'))
print(ws.row_dimensions[1].height, ws.row_dimensions[6].height)
for c in ws[7] + ws[11]:
    if c.value is not None:
        print(c.coordinate, type(c.value).__name__, c.number_format)
print(ws['E6'].alignment.wrap_text, ws['A6'].alignment.horizontal, ws['E6'].alignment.horizontal)
)");
    // C7 is the one int because the dip is stored as an integer. Next to the dump of the same row
    // this gives the formats behind the style numbers: 4 is #,##0, 5 is #,##0.0, 6 is 0.0000, 7 is
    // #,##0.000 and 8 is 0.00.
    EXPECT_EQ(output, "landscape 9 False\n"
                      "18 13 9 9 13 13 8 14 14 8 12 12 12\n"
                      "22.0 30.0\n"
                      "A7 str General\nB7 str General\nC7 int #,##0\nD7 float 0.00\n"
                      "E7 float #,##0.0\nF7 float #,##0.0\nG7 float 0.0000\nH7 float #,##0\n"
                      "I7 float #,##0\nJ7 float 0.0000\nK7 float #,##0.000\n"
                      "L7 float #,##0.000\nM7 float #,##0.000\n"
                      "A11 str General\nH11 float #,##0\nI11 float #,##0\nK11 float #,##0.000\n"
                      "L11 float #,##0.000\nM11 float #,##0.000\n"
                      "True left right\n");
}

// Every correction of a reading the report uses, oldest first, with the figures it replaced; a
// correction from before versions were kept has no figures; a reading the report does not use
// (no mass) is left out.
TEST(ExcelDailyStock, CorrectionsSheetListsTheCorrectionsOfTheReadingsUsed) {
    DailyStockReportData data = mixedDay();
    // Pairs the figures as they were with the moment and the reason of their replacement. One
    // version makes one row of the sheet, with "before" in its column headings.
    const auto version = [](Reading was, DateTime replaced, std::string reason) {
        ReadingVersion v;
        v.reading = std::move(was);
        v.replacedAt = replaced;
        v.reason = std::move(reason);
        return v;
    };
    const DateTime nine = DateTime::local(2024, 3, 5, 9);
    const DateTime ten = DateTime::local(2024, 3, 5, 10);
    Reading first = reading(kMorning, 1800, 30.5, 950.3, 120000);
    Reading second = reading(kMorning, 1850, 28.5, 950.3, 123456.7);
    // This reading is itself the outcome of the first correction, so it carries that correction's
    // time and reason. The second row must still show a dash, from the empty reason of its own
    // version, and not repeat "Dip misread".
    second.editedAt = nine;
    second.editReason = "Dip misread";
    // A reference into the report data, so the history is added in place. Only the history
    // changes; the figures of the reading stay, and the result evaluated in mixedDay() still fits
    // them.
    Reading& used = *data.rows[0].reading;
    used.versions.push_back(version(first, nine, "Dip misread"));
    used.versions.push_back(version(second, ten, ""));
    used.editedAt = ten;
    // Edited but without versions: the sheet can give the time and the reason of the correction,
    // and says "Not kept" where the earlier figures would stand.
    data.rows[1].reading->editedAt = DateTime::local(2024, 3, 4, 18);
    data.rows[1].reading->editReason = "Re-dipped";
    // Tank 4 has a reading but no quantity, so this version must not produce a row. The comparison
    // below would show it as a row after Tank 2.
    data.rows[3].reading->versions.push_back(version(first, nine, "not in the report"));

    const XlsxSheet sheet = correctionsSheet(data);
    EXPECT_EQ(sheet.name, "Corrections");
    EXPECT_TRUE(sheet.landscape);
    // Evaluates the replaced figures afresh with Tank 1's dead stock of 2.5 MT. The mass before a
    // correction is not part of the version and has to be derived from its volume, density and
    // temperature.
    const auto mass = [](const Reading& r) {
        return num(
            ReadingResult::evaluate(r.vol, 2.5, r.dens, r.temp, r.wcfOff).quantity->metricTons);
    };
    const std::string text = dump(sheet);
    const std::string expected =
        lines({"A1 s1 Acme Fuel & Co",
               "A2 s9 North <Yard>  ·  Dock 4",
               "A3 s2 DAILY STOCK REPORT — Corrections of the readings used",
               "A4 s9 Date",
               "B4 s2 05-Mar-24",
               "A6 s13 Tank",
               "B6 s13 Corrected",
               "C6 s13 Reason",
               "D6 s13 Time before",
               "E6 s3 Dip before (mm)",
               "F6 s3 Temp before (°C)",
               "G6 s3 Obs. density before (kg/m³)",
               "H6 s3 Obs. volume before (L)",
               "I6 s3 Total before (MT)",
               "A7 s2 Tank 1",
               "B7 s0 " + fmtDateTime(nine),
               "C7 s0 Dip misread",
               "D7 s0 " + fmtDateTime(kMorning),
               "E7 s4 = 1800",
               "F7 s8 = 30.5",
               "G7 s5 = 950.3",
               "H7 s4 = " + num(120000),
               "I7 s7 = " + mass(first),
               "A8 s2 Tank 1",
               "B8 s0 " + fmtDateTime(ten),
               "C8 s0 —",
               "D8 s0 " + fmtDateTime(kMorning),
               "E8 s4 = 1850",
               "F8 s8 = 28.5",
               "G8 s5 = 950.3",
               "H8 s4 = 123456.7",
               "I8 s7 = " + mass(second),
               "A9 s2 Tank 2",
               "B9 s0 " + fmtDateTime(DateTime::local(2024, 3, 4, 18)),
               "C9 s0 Re-dipped",
               "D9 s9 Not kept"});
    // Compares the start of the dump only. The explanation below the rows is checked by its first
    // 30 characters, so its wording may change further on without touching this test.
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(sheet.cells.at(10).at(0).text->substr(0, 30), "Each row is one correction of ");
    EXPECT_EQ(sheet.cells.at(12).at(0).text, "Generated by Korvane Pro · 05-Mar-24 18:30");

    const XlsxSheet none = correctionsSheet(mixedDay());
    // Without corrections a sentence takes the place of the first row, at index 6 right below the
    // headings.
    EXPECT_EQ(none.cells.at(6).at(0).text, "No reading that this report uses was corrected.");
}

TEST(ExcelDailyStock, TheWorkbookHasTheDailyStockThenTheCorrections) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    // The order of the sheets matters, not just their presence: the report itself comes first. The
    // corrections sheet is there even though no reading of mixedDay() was corrected.
    EXPECT_EQ(runOpenpyxl(buildDailyStockXlsx(mixedDay()), "print(wb.sheetnames)\n"),
              "['Daily Stock', 'Corrections']\n");
}

// ---- Receipt ------------------------------------------------------------------------------------

ReceiptReportData receiptData(ReceiptKind kind, Reading before, Reading after) {
    // The result is evaluated here, once, from the two readings. Whatever a test later changes in
    // data.receipt does not reach data.result by itself.
    Tank tank = records::tank("", "", "Tank 1");
    tank.deadStockMt = 1;
    ReceiptReportData data;
    data.header = {"Acme", "", ""};
    data.title = "RECEIPT REPORT";
    data.receipt.kind = kind;
    data.tankName = tank.name;
    data.result = ReceiptResult::of(data.receipt, tank, before, after);
    data.generatedAt = DateTime::local(2024, 3, 5, 18, 30);
    return data;
}

// The two readings serve both directions: low then high is a receipt, high then low a transfer.
// The observed volumes differ by 160000 − 80000 = 80000 L either way.
const Reading kLow = reading(DateTime::local(2024, 3, 5, 9, 0), 1200, 28, 950.3, 80000);
const Reading kHigh = reading(DateTime::local(2024, 3, 5, 13, 30), 2400, 31, 951, 160000);

ReceiptReportData fullReceipt() {
    ReceiptReportData data = receiptData(ReceiptKind::receipt, kLow, kHigh);
    // The blanks around the form number and the note are there on purpose: the sheet is expected
    // to trim both. The carrier is left empty and must show as a dash.
    data.receipt.formNo = "  FD/1042 ";
    data.receipt.supplier = "Gulf & Co";
    data.receipt.reference = "CH-77";
    data.receipt.note = "  Sealed \"OK\"  ";
    data.receipt.supplierMt = 75.0;
    // The result was made before the supplier figure was set, so the figure is copied over. The
    // difference and its percentage are asked of the result, not of the receipt.
    data.result.supplierMt = data.receipt.supplierMt;
    return data;
}

TEST(ExcelReceipt, EveryRowColumnTextAndStyle) {
    const ReceiptReportData data = fullReceipt();
    const XlsxSheet sheet = receiptSheet(data);
    const ReceiptResult& r = data.result;
    const auto& b = r.beforeResult;
    const auto& a = r.afterResult;
    // Kept with all its decimals; the sheet holds it rounded to two. The last check of this test
    // makes sure that the two differ for this data, since otherwise the expected B27 could not
    // tell a rounded value from an unrounded one.
    const double pct = *r.differencePct();

    EXPECT_EQ(sheet.name, "RECEIPT REPORT");
    EXPECT_FALSE(sheet.landscape);
    EXPECT_EQ(sheet.colWidths, (std::map<int, double>{{0, 26}, {1, 18}, {2, 18}, {3, 18}}));
    EXPECT_EQ(sheet.rowHeights, (std::map<int, double>{{0, 22}, {11, 20}}));

    const std::string note = methodNote(data.wcfOffset);
    // With no site, row 2 has no cells. Column D is filled for the volumes and the quantity alone:
    // a difference of dips, temperatures, densities or factors is not shown.
    const std::string expected = lines({
        "A1 s1 Acme",
        "A3 s2 RECEIPT REPORT — Fuel oil receipt report",
        "A4 s9 Form No.",
        "B4 s2 FD/1042",
        "A5 s9 Date",
        "B5 s2 05-Mar-24",
        "A7 s9 Receiving tank",
        "B7 s2 Tank 1",
        "A8 s9 Supplier",
        "B8 s2 Gulf & Co",
        "A9 s9 Carrier",
        "B9 s2 —",
        "A10 s9 Reference / challan",
        "B10 s2 CH-77",
        "A12 s13 Parameter",
        "B12 s3 Before",
        "C12 s3 After",
        "D12 s3 Received",
        "A13 s0 Date & time",
        "B13 s0 05-Mar-24 09:00",
        "C13 s0 05-Mar-24 13:30",
        "A14 s0 Dip (mm)",
        "B14 s4 = 1200",
        "C14 s4 = 2400",
        "A15 s0 Temperature (°C)",
        "B15 s8 = 28.0",
        "C15 s8 = 31.0",
        "A16 s0 Obs. density (kg/m³)",
        "B16 s5 = 950.3",
        "C16 s5 = 951.0",
        "A17 s0 Density @15 °C (kg/m³)",
        "B17 s5 = " + num(*b.density.density15),
        "C17 s5 = " + num(*a.density.density15),
        "A18 s0 VCF (Table 54B)",
        "B18 s6 = " + num(*b.density.vcf),
        "C18 s6 = " + num(*a.density.vcf),
        "A19 s0 Obs. volume (L)",
        "B19 s4 = 80000.0",
        "C19 s4 = 160000.0",
        "D19 s4 = 80000.0",
        "A20 s0 Net volume @15 °C (L)",
        "B20 s4 = " + num(b.quantity->netVolume),
        "C20 s4 = " + num(a.quantity->netVolume),
        "D20 s4 = " + num(a.quantity->netVolume - b.quantity->netVolume),
        "A21 s0 WCF",
        "B21 s6 = " + num(b.quantity->wcf),
        "C21 s6 = " + num(a.quantity->wcf),
        "A22 s12 Quantity (MT)",
        "B22 s10 = " + num(b.quantity->metricTons),
        "C22 s10 = " + num(a.quantity->metricTons),
        "D22 s10 = " + num(*r.quantityMt()),
        "A24 s2 Quantity received (MT)",
        "B24 s10 = " + num(*r.quantityMt()),
        "A25 s0 Supplier figure (MT)",
        "B25 s7 = 75.0",
        "A26 s0 Difference (MT)",
        "B26 s7 = " + num(*r.differenceMt()),
        "A27 s0 Difference (%)",
        "B27 s8 = " + num(std::round(pct * 100) / 100),
        "A29 s9 Remarks",
        "B29 s0 Sealed \"OK\"",
        "A31 s9 " + note.substr(0, note.find('\n')),
        "A32 s9 " + note.substr(note.find('\n') + 1),
        "A35 s15 Prepared by",
        "B35 s15 Checked by",
        "C35 s15 Approved by",
        "D35 s15 Supplier representative",
        "A36 s9 Name / signature / date",
        "B36 s9 Name / signature / date",
        "C36 s9 Name / signature / date",
        "D36 s9 Name / signature / date",
        "A38 s9 Generated by Korvane Pro · 05-Mar-24 18:30",
    });
    EXPECT_EQ(dump(sheet), expected);
    // The percentage is stored with two decimals, not as computed.
    EXPECT_NE(pct, std::round(pct * 100) / 100);
}

TEST(ExcelReceipt, TransferWithoutFormNumberPartiesOrDocumentFigure) {
    // The higher reading comes first, as the tank loses oil. The blank form number and note must
    // be treated as absent, not printed as spaces.
    ReceiptReportData data = receiptData(ReceiptKind::transfer, kHigh, kLow);
    data.unit = DensityUnit::gCm3;
    data.receipt.formNo = "  ";
    data.receipt.note = " ";
    // Compared with the full receipt, the missing form number moves the rows up by one and the two
    // missing difference rows move what follows them up by two more: the remarks go from row 29 to
    // 26, the signatures from 35 to 32.
    const std::string text = dump(receiptSheet(data));
    const auto& b = data.result.beforeResult;

    // One header pair only: everything below moves up by one row.
    for (const std::string& line : std::vector<std::string>{
             "A4 s9 Date", "A6 s9 Issuing tank", "A7 s9 Receiver", "B7 s2 —", "B8 s2 —", "B9 s2 —",
             "A11 s13 Parameter", "D11 s3 Transferred", "A15 s0 Obs. density (g/cm³)",
             "B15 s6 = " + num(951 / 1000.0), "C15 s6 = " + num(950.3 / 1000),
             "A16 s0 Density @15 °C (g/cm³)", "B16 s6 = " + num(*b.density.density15 / 1000),
             "A23 s2 Quantity transferred (MT)", "A24 s0 Receiver figure (MT)", "B24 s9 Not given",
             "A26 s9 Remarks", "D32 s15 Receiver representative"})
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    EXPECT_EQ(text.find("Form No."), std::string::npos);
    EXPECT_EQ(text.find("Difference"), std::string::npos);
    EXPECT_EQ(text.find("B26"), std::string::npos); // no remarks
    // Quantities count positive in the direction of the transfer.
    EXPECT_NE(text.find("D18 s4 = 80000.0\n"), std::string::npos) << text;
}

TEST(ExcelReceipt, ZeroDocumentFigureShowsTheDifferenceButADashForItsPercentage) {
    ReceiptReportData data = fullReceipt();
    // Zero is a figure that was given, unlike an empty one, so the difference is shown and equals
    // the whole quantity. A percentage of zero would need a division by zero, hence the dash,
    // which keeps the number style 8 of its cell.
    data.receipt.supplierMt = 0.0;
    data.result.supplierMt = 0.0;
    const std::string text = dump(receiptSheet(data));
    EXPECT_NE(text.find("B25 s7 = 0.0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("B26 s7 = " + num(*data.result.quantityMt()) + "\n"), std::string::npos);
    EXPECT_NE(text.find("A27 s0 Difference (%)\nB27 s8 —\n"), std::string::npos) << text;
}

// Both readings are there, so the reason is the density, in the PDF's words.
TEST(ExcelReceipt, FailsWhenAReadingHasNoQuantity) {
    Reading outOfRange = kHigh;
    outOfRange.dens = 1200; // beyond the tables: no density at 15 °C, no quantity
    const struct {
        ReceiptReportData data;
        const char* reason;
    } cases[] = {
        {receiptData(ReceiptKind::receipt, kLow, outOfRange),
         "the reading after has no quantity (its density is outside the tables)"},
        {receiptData(ReceiptKind::receipt, outOfRange, kHigh),
         "the reading before has no quantity (its density is outside the tables)"},
    };
    // Each case spoils one side, so the message has to name the right reading. An exception of
    // another type is not caught here and fails the test as well.
    for (const auto& c : cases) {
        try {
            buildReceiptXlsx(c.data);
            ADD_FAILURE() << "built a receipt workbook without a quantity";
        } catch (const ReportError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
}

TEST(ExcelReceipt, OpenpyxlReadsNumbersFormatsAndPageSetup) {
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    ReceiptReportData data = fullReceipt();
    // Excel does not allow a colon or a slash in a sheet name. Each becomes a space, which gives
    // "Form  R 7" with two spaces after "Form", while cell A3 keeps the title as it was written.
    data.title = "Form: R/7";
    const std::string output = runOpenpyxl(buildReceiptXlsx(data), R"(
ws = wb.worksheets[0]
print(wb.sheetnames, ws.page_setup.orientation)
print(' '.join('%g' % ws.column_dimensions[c].width for c in 'ABCD'), ws.row_dimensions[12].height)
for ref in ('B14', 'C15', 'D19', 'D22', 'B25', 'B27'):
    c = ws[ref]
    print(ref, type(c.value).__name__, c.number_format)
print(ws['A3'].value)
)");
    // C15 and D19 hold the whole numbers 31 and 80000 and must still be read as float. Only the
    // dip in B14 is an int.
    EXPECT_EQ(output, "['Form  R 7'] portrait\n"
                      "26 18 18 18 20.0\n"
                      "B14 int #,##0\nC15 float 0.00\nD19 float #,##0\nD22 float #,##0.000\n"
                      "B25 float #,##0.000\nB27 float 0.00\n"
                      "Form: R/7 — Fuel oil receipt report\n");
}

} // namespace
} // namespace korvane
