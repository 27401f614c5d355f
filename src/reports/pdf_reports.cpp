/*
 * Turns one day's stock figures into a landscape A4 PDF. Three row builders each return thirteen
 * cells in the order of kColumns, and buildDailyStockPdf stacks their rows into one table: the
 * heading, a row for each tank, then the totals. Notes explaining the marks used in the table
 * follow it, then the method and the signatures, and the document flows all of it over pages. A
 * column that is added or moved has to change in the proportions and in all three row builders
 * together.
 */
#include "reports/pdf_reports.h"

#include "data/format.h"
#include "engine/number_text.h"
#include "reports/pdf_flow.h"
#include "reports/qt_text.h"
#include "reports/report_styles.h"

#include <string>
#include <vector>

namespace korvane {

using namespace pdf;

namespace {

// Marks a tank whose reading was carried forward; the note under the table opens with the same
// asterisk, so the two change together.
constexpr std::string_view kStar = " *";

// Proportions of the thirteen stock columns.
const std::vector<double> kColumns = {96, 62, 44, 44, 62, 62, 46, 70, 70, 46, 64, 58, 64};

// The density unit stands in the heading alone, so tankRow must be given the same unit for its
// bare figures to be read correctly.
TableRow headingRow(const Pdf& pdf, DensityUnit unit) {
    const std::string density = densityUnitLabel(unit);
    TableRow row;
    row.background = colors::navy;
    row.cells = {pdf.headCell("Tank", "", false),
                 pdf.headCell("Time", "", false),
                 pdf.headCell("Dip", "mm", true),
                 pdf.headCell("Temp", "\u00B0C", true),
                 pdf.headCell("Obs. density", density, true),
                 pdf.headCell("Density @15", density, true),
                 pdf.headCell("VCF", "", true),
                 pdf.headCell("Obs. volume", "L", true),
                 pdf.headCell("Net volume", "L", true),
                 pdf.headCell("WCF", "", true),
                 pdf.headCell("Total", "MT", true),
                 pdf.headCell("Dead stock", "MT", true),
                 pdf.headCell("Usable", "MT", true)};
    return row;
}

// The stripe follows the tank's position in the report, so a tank without a reading takes its turn
// too: index 0 is white, 1 zebra, 2 white. For a carried reading the first six characters of a
// date such as 05-Mar-24 give "05-Mar", which goes before the time.
TableRow tankRow(const Pdf& pdf, const DailyRow& tank, DensityUnit unit, std::size_t index) {
    TableRow row;
    row.background = index % 2 == 0 ? colors::white : colors::zebra;
    row.bottom = {colors::line, 0.4};
    const TextStyle name = pdf.sans(8.8, colors::navy, 600);
    if (!tank.hasReading()) {
        row.cells = {pdf.cell(tank.tankName, false, name),
                     pdf.cell("No reading", false, pdf.sans(8.4, colors::muted))};
        // Two cells are in place already, so counting from 3 to 13 adds eleven dashes and brings
        // the row to thirteen.
        for (int c = 3; c <= 13; ++c)
            row.cells.push_back(
                pdf.cell(std::string(kNoValue), true, pdf.mono(8.4, false, colors::muted)));
        return row;
    }
    // hasReading() has checked the reading, the result and its quantity, which is what allows the
    // three dereferences here.
    const Reading& reading = *tank.reading;
    const ReadingResult& result = *tank.result;
    const QuantityResult& quantity = *result.quantity;
    // A carried reading shows its day too (without the year: the workbook has it).
    const std::string time = tank.carried
                                 ? fmtDate(reading.at).substr(0, 6) + " " + fmtTime(reading.at)
                                 : fmtTime(reading.at);
    const TextStyle figure = pdf.mono(8.4);
    const TextStyle bold = pdf.mono(8.4, true);
    // The VCF may be absent even when the quantity is there; that one cell then shows the dash.
    const auto vcf = result.density.vcf;
    row.cells = {pdf.cell(tank.tankName + (tank.carried ? std::string(kStar) : ""), false, name),
                 pdf.cell(time, false, pdf.sans(8.4, tank.carried ? colors::gold : colors::muted)),
                 pdf.cell(fmtNum(static_cast<double>(reading.dip), 0), true, figure),
                 pdf.cell(fixedDecimals(reading.temp, 2), true, figure),
                 pdf.cell(fmtDensity(unit, reading.dens), true, figure),
                 pdf.cell(fmtDensity(unit, result.density.density15), true, figure),
                 pdf.cell(vcf ? fixedDecimals(*vcf, 4) : std::string(kNoValue), true, figure),
                 pdf.cell(fmtNum(reading.vol, 0), true, figure),
                 pdf.cell(fmtNum(quantity.netVolume, 0), true, figure),
                 pdf.cell(fixedDecimals(quantity.wcf, 4), true, figure),
                 pdf.cell(fmtNum(quantity.metricTons, 3), true, bold),
                 pdf.cell(fmtNum(tank.deadMt, 3), true, figure),
                 pdf.cell(fmtNum(result.usableMt().value_or(0), 3), true, bold)};
    return row;
}

// The blank cells hold the places of columns that have no meaningful sum, such as dip or
// temperature, and keep each total under its own heading. The tank count covers just the rows with
// a reading, as the sums do, so it can be lower than the number of rows above.
TableRow totalsRow(const Pdf& pdf, const DailyStockReportData& data) {
    const std::size_t counted = data.counted().size();
    const TextStyle total = pdf.mono(8.8, true);
    auto figure = [&](const std::string& text) { return pdf.cell(text, true, total, 7); };
    TableRow row;
    row.background = colors::soft;
    row.top = {colors::navy, 1.2};
    row.bottom = {colors::navy, 1.2};
    row.cells = {pdf.cell("Site total  \u00B7  " + std::to_string(counted) +
                              (counted == 1 ? " tank" : " tanks"),
                          false, pdf.sans(9, colors::navy, 700), 7),
                 pdf.cell(""),
                 pdf.cell(""),
                 pdf.cell(""),
                 pdf.cell(""),
                 pdf.cell(""),
                 pdf.cell(""),
                 figure(fmtInt(data.totalObsL())),
                 figure(fmtInt(data.totalNetL())),
                 pdf.cell(""),
                 figure(fmtNum(data.totalMt(), 3)),
                 figure(fmtNum(data.totalDeadMt(), 3)),
                 figure(fmtNum(data.totalUsableMt(), 3))};
    return row;
}

} // namespace

std::string buildDailyStockPdf(const DailyStockReportData& data, const ReportFonts& fonts) {
    const Pdf pdf(fonts);
    const std::string date = fmtDate(data.date);
    Document document(
        {qs("Daily Stock Report " + date), qs(data.header.company), QStringLiteral("Korvane Pro")});

    std::vector<TableRow> body;
    body.reserve(data.rows.size() + 1);
    for (std::size_t i = 0; i < data.rows.size(); ++i)
        body.push_back(tankRow(pdf, data.rows[i], data.unit, i));
    // The totals are the last body row, not a heading row, so they appear once, at the end of the
    // table.
    body.push_back(totalsRow(pdf, data));

    // The proportions add up to 788, so the Tank column gets 96/788 of the table's width, about 12
    // percent.
    std::vector<NodePtr> content{
        std::make_shared<Table>(kColumns, std::vector<TableRow>{headingRow(pdf, data.unit)},
                                std::move(body)),
        std::make_shared<Gap>(0, 10)};
    if (data.anyCarried())
        content.push_back(pdf.note("* Carried forward \u2014 no dip on " + date +
                                       "; the last earlier reading is used (its date and time "
                                       "are shown).",
                                   colors::gold));
    // One tank without a reading is enough for the note, which tells the reader what the dashes
    // mean and why the totals leave that tank out.
    bool missing = false;
    for (const DailyRow& row : data.rows)
        missing = missing || !row.hasReading();
    if (missing)
        content.push_back(pdf.note("No reading \u2014 the tank has no reading on or before " +
                                   date + " and is not in the totals."));
    content.push_back(std::make_shared<Gap>(0, 6));
    content.push_back(pdf.note(methodNote(data.wcfOffset)));
    content.push_back(std::make_shared<Gap>(0, 46));
    content.push_back(pdf.signatures({"Prepared by", "Checked by", "Approved by"}));

    PageSetup page;
    page.size = QPageSize(QPageSize::A4);
    page.orientation = QPageLayout::Landscape;
    page.margins = {32, 28, 32, 22};
    // The footer callback needs the page count, known only after the pages are cut. It holds its
    // own copy of the time but refers to pdf, which therefore has to outlive the document's use of
    // the callback.
    const DateTime generatedAt = data.generatedAt;
    document.flow(
        page,
        pdf.header(data.header, "DAILY STOCK REPORT", "Fuel oil stock by tank", {{"Date", date}}),
        [&pdf, generatedAt](int n, int count) { return pdf.footer(n, count, generatedAt); },
        std::move(content));
    return document.finish().toStdString();
}

} // namespace korvane
