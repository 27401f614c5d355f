/*
 * Lays out a receipt or a transfer on a single portrait A4 page. buildReceiptPdf gathers the
 * blocks that the helpers return (parties, before and after readings, quantity, comparison,
 * remarks) into one stretched column and hands that to the document. The helpers read the same
 * ReceiptReportData and take their wording from it, so one layout serves both kinds of movement. A
 * reading without a quantity stops the build with an exception from the parameter table, before
 * any PDF is returned.
 */
#include "reports/receipt_pdf.h"

#include "data/format.h"
#include "engine/number_text.h"
#include "engine/text.h"
#include "reports/pdf_flow.h"
#include "reports/qt_text.h"
#include "reports/report_styles.h"

#include <QString>
#include <array>
#include <string>
#include <vector>

namespace korvane {

using namespace pdf;

namespace {

// Text that trims to nothing counts as missing, but text that is kept is returned as it was typed,
// not trimmed.
std::string orDash(const std::string& text) {
    return trimText(text).empty() ? std::string(kNoValue) : text;
}

// Goes through QString because upper-casing has to work on characters: in UTF-8 a letter such as é
// is two bytes, which a byte-by-byte conversion would not handle.
std::string upper(const std::string& text) {
    return qs(text).toUpper().toStdString();
}

std::string fixedOrDash(std::optional<double> value, int decimals) {
    return value ? fixedDecimals(*value, decimals) : std::string(kNoValue);
}

// One parameter row: label, before, after, quantity.
TableRow line(const Pdf& pdf, const std::array<std::string, 4>& texts, int index, bool total) {
    TableRow row;
    // The total's background wins over the stripe: the quantity row is passed index 9, which would
    // otherwise be zebra.
    row.background = total ? colors::soft : index % 2 == 1 ? colors::zebra : colors::white;
    row.bottom = total ? EdgeRule{colors::navy, 1.2} : EdgeRule{colors::line, 0.4};
    auto cell = [&](const std::string& text, bool right, const TextStyle& style) {
        return pdf.cell(text, right, style, 6.5, 8);
    };
    const TextStyle label = pdf.sans(9.2, colors::navy, total ? 700 : 500);
    // Index 0 is the date and time row, whose values are words rather than figures, so it is set
    // in sans. This ties the styling to the order of the rows in parameterTable: another row put
    // first would lose its figure style.
    const TextStyle reading = index == 0 ? pdf.sans(8.6) : pdf.mono(9.2, total);
    const TextStyle quantity = index == 0 ? pdf.sans(8.6) : pdf.mono(9.2, true);
    row.cells = {cell(texts[0], false, label), cell(texts[1], true, reading),
                 cell(texts[2], true, reading), cell(texts[3], true, quantity)};
    return row;
}

// Shows both readings side by side, with the movement between them in the last column. The two
// quantities are fetched first, and receiptQuantity throws if either is absent, so the code below
// can use them without checking.
NodePtr parameterTable(const Pdf& pdf, const ReceiptReportData& data) {
    const ReceiptResult& r = data.result;
    const QuantityResult& qb = receiptQuantity(r.beforeResult, "before");
    const QuantityResult& qa = receiptQuantity(r.afterResult, "after");
    const std::string unit = densityUnitLabel(data.unit);
    const auto dens15 = [&](const ReadingResult& e) {
        return fmtDensity(data.unit, e.density.density15);
    };

    // The last heading is "Received" or "Transferred", depending on the kind of movement.
    TableRow heading;
    heading.background = colors::navy;
    const TextStyle head = pdf.sans(9.2, colors::white, 600);
    for (const auto& [text, right] : std::vector<std::pair<std::string, bool>>{
             {"Parameter", false}, {"Before", true}, {"After", true}, {data.quantityWord(), true}})
        heading.cells.push_back(pdf.cell(text, right, head, 7, 8));

    // The date row has to stay first, since line() styles index 0 differently. The last column is
    // filled only for the two volumes, because a difference between dips, temperatures or
    // densities is not a quantity moved.
    const std::vector<std::array<std::string, 4>> rows = {
        {"Date & time", fmtDateTime(r.before.at), fmtDateTime(r.after.at), ""},
        {"Dip (mm)", fmtInt(static_cast<double>(r.before.dip)),
         fmtInt(static_cast<double>(r.after.dip)), ""},
        {"Temperature (\u00B0C)", fixedDecimals(r.before.temp, 2), fixedDecimals(r.after.temp, 2),
         ""},
        {"Obs. density (" + unit + ")", fmtDensity(data.unit, r.before.dens),
         fmtDensity(data.unit, r.after.dens), ""},
        {"Density @15 \u00B0C (" + unit + ")", dens15(r.beforeResult), dens15(r.afterResult), ""},
        {"VCF (Table 54B)", fixedOrDash(r.beforeResult.density.vcf, 4),
         fixedOrDash(r.afterResult.density.vcf, 4), ""},
        {"Obs. volume (L)", fmtInt(r.before.vol), fmtInt(r.after.vol),
         fmtInt(r.quantityObservedL())},
        {"Net volume @15 \u00B0C (L)", fmtInt(qb.netVolume), fmtInt(qa.netVolume),
         fmtInt(r.quantityNetL().value_or(0))},
        {"WCF", fixedDecimals(qb.wcf, 4), fixedDecimals(qa.wcf, 4), ""}};
    std::vector<TableRow> body;
    for (std::size_t i = 0; i < rows.size(); ++i)
        body.push_back(line(pdf, rows[i], static_cast<int>(i), false));
    // The nine rows above have the indexes 0 to 8, so this one continues with 9; the true flag,
    // not the index, gives it the look of a total.
    body.push_back(line(pdf,
                        {"Quantity (MT)", fmtNum(qb.metricTons, 3), fmtNum(qa.metricTons, 3),
                         fmtNum(r.quantityMt(), 3)},
                        9, true));
    // The proportions add up to 515: on a width of 515 points each of them is also the column's
    // width in points.
    return std::make_shared<Table>(std::vector<double>{170, 113, 113, 119},
                                   std::vector<TableRow>{std::move(heading)}, std::move(body));
}

// Two equal columns; the items are dealt into them in turn.
NodePtr infoBlock(const Pdf& pdf, const ReceiptReportData& data) {
    const Receipt& receipt = data.receipt;
    const std::vector<std::pair<std::string, std::string>> items = {
        {data.tankLabel(), data.tankName},
        {data.partyLabel(), orDash(receipt.supplier)},
        {"Carrier", orDash(receipt.carrier)},
        {"Reference / challan", orDash(receipt.reference)}};
    std::array<std::vector<NodePtr>, 2> columns;
    // Even items go left and odd ones right: the tank stands beside the party, and the carrier
    // beside the reference. Each column is laid out by itself, so a long name that wraps moves
    // down just the items below it on its own side.
    for (std::size_t i = 0; i < items.size(); ++i) {
        auto& column = columns[i % 2];
        column.push_back(Pdf::text(upper(items[i].first), pdf.sans(7.8, colors::muted)));
        column.push_back(std::make_shared<Gap>(0, 1));
        column.push_back(Pdf::text(items[i].second, pdf.sans(10.5, colors::navy, 600)));
        column.push_back(std::make_shared<Gap>(0, 8));
    }
    return std::make_shared<Row>(
        std::vector<NodePtr>{std::make_shared<Expanded>(std::make_shared<Column>(columns[0])),
                             std::make_shared<Expanded>(std::make_shared<Column>(columns[1]))});
}

// "+" before a figure above zero; fmtNum gives a negative one its own minus sign.
std::string signedNum(double value, int decimals) {
    // Zero gets no sign at all.
    return (value > 0 ? "+" : "") + fmtNum(value, decimals);
}

// The Spacer takes the width the two texts leave, which puts the tonnes at the left edge and the
// litres at the right. Align::end works vertically in a row, so the small litres text sits at the
// bottom of the large figure. A missing net volume is printed as 0.
NodePtr quantityPanel(const Pdf& pdf, const ReceiptReportData& data) {
    const ReceiptResult& r = data.result;
    BoxStyle box;
    box.background = colors::navy;
    box.radius = 6;
    box.padding = {14, 10, 14, 12};
    box.fillWidth = true;
    return std::make_shared<Box>(
        std::make_shared<Column>(std::vector<NodePtr>{
            Pdf::text("QUANTITY " + upper(data.quantityWord()),
                      pdf.sans(8.6, colors::goldLight, 600)),
            std::make_shared<Gap>(0, 4),
            std::make_shared<Row>(
                std::vector<NodePtr>{
                    Pdf::text(fmtNum(r.quantityMt(), 3) + " MT", pdf.mono(22, true, colors::white)),
                    std::make_shared<Spacer>(),
                    Pdf::text(fmtInt(r.quantityNetL().value_or(0)) + " L @15 \u00B0C",
                              pdf.sans(8.4, colors::headSub))},
                Align::end)}),
        box);
}

// Sets the document's own figure against the measured quantity. In both rows the expanded label
// takes the free width and so pushes the value to the right edge.
NodePtr comparisonPanel(const Pdf& pdf, const ReceiptReportData& data) {
    const ReceiptResult& r = data.result;
    const std::string party = data.partyLabel();
    const auto& supplier = data.receipt.supplierMt;
    NodePtr figure = supplier ? Pdf::text(fmtNum(*supplier, 3) + " MT", pdf.mono(9))
                              : Pdf::text("Not given", pdf.sans(8.8, colors::muted));

    // Against a document figure of zero the difference in MT still holds, but a percentage
    // of it does not: the dash stands in its place.
    const auto difference = r.differenceMt();
    // The dash and the muted colour remain when there is no difference to show.
    std::string text(kNoValue);
    QColor color = colors::muted;
    if (difference) {
        const auto percent = r.differencePct();
        // A difference of 1.5 with a percentage of 2 reads "+1.500 MT (+2.00%)".
        text = signedNum(*difference, 3) + " MT (" +
               (percent ? signedNum(*percent, 2) + "%" : std::string(kNoValue)) + ")";
        // Red means less than the document states, green more, and navy exactly equal.
        color = *difference < 0 ? colors::red : *difference > 0 ? colors::green : colors::navy;
    }
    BoxStyle box;
    box.border = colors::line;
    box.borderWidth = 0.8;
    box.radius = 6;
    box.padding = Insets::all(10);
    // Widens the sides to 12 while top and bottom stay at 10.
    box.padding.left = box.padding.right = 12;
    box.fillWidth = true;
    return std::make_shared<Box>(
        std::make_shared<Column>(std::vector<NodePtr>{
            Pdf::text(upper(party) + " COMPARISON", pdf.sans(8.6, colors::muted, 600)),
            std::make_shared<Gap>(0, 6),
            std::make_shared<Row>(std::vector<NodePtr>{
                std::make_shared<Expanded>(Pdf::text(party + " figure", pdf.sans(8.8))), figure}),
            std::make_shared<Gap>(0, 4),
            std::make_shared<Row>(std::vector<NodePtr>{
                std::make_shared<Expanded>(Pdf::text("Difference", pdf.sans(8.8))),
                Pdf::text(text, pdf.mono(9, true, color))})}),
        box);
}

// A note of blanks alone counts as no note and gets the lines for handwriting.
NodePtr remarks(const Pdf& pdf, const ReceiptReportData& data) {
    std::vector<NodePtr> parts{Pdf::text("REMARKS", pdf.sans(8, colors::muted))};
    const std::string note(trimText(data.receipt.note));
    if (!note.empty()) {
        parts.push_back(std::make_shared<Gap>(0, 4));
        parts.push_back(Pdf::text(note, pdf.sans(9)));
    } else {
        // Two ruled lines to write on by hand.
        for (int i = 0; i < 2; ++i) {
            // The gap comes before its rule, so there is room to write above each line.
            parts.push_back(std::make_shared<Gap>(0, 18));
            parts.push_back(std::make_shared<Rule>(0.6, colors::line));
        }
    }
    return std::make_shared<Column>(std::move(parts), Align::stretch);
}

} // namespace

std::string buildReceiptPdf(const ReceiptReportData& data, const ReportFonts& fonts) {
    const Pdf pdf(fonts);
    // The report is dated by the After reading, when the movement was complete; the title and the
    // header use the same date.
    const std::string date = fmtDate(data.result.after.at);
    Document document({qs(data.title + (data.transfer() ? " transfer " : " receipt ") + date),
                       qs(data.header.company), QStringLiteral("Korvane Pro")});

    std::vector<std::pair<std::string, std::string>> pairs;
    // Without a form number the header leaves the pair out instead of showing an empty one.
    const std::string formNo(trimText(data.receipt.formNo));
    if (!formNo.empty())
        pairs.emplace_back("Form No.", formNo);
    pairs.emplace_back("Date", date);

    // The Spacer takes the height that is left and so holds the signatures and the footer at the
    // foot of the page, which needs a column laid out to a finite height. The two panels share the
    // width 56 to 44 after the gap of 12: of 515 points, 503 remain, giving about 282 and 221. The
    // footer can state page 1 of 1 outright because this column is never split.
    auto column = std::make_shared<Column>(
        std::vector<NodePtr>{
            pdf.header(data.header, data.title, data.subtitle(), pairs), infoBlock(pdf, data),
            std::make_shared<Gap>(0, 8), parameterTable(pdf, data), std::make_shared<Gap>(0, 14),
            std::make_shared<Row>(
                std::vector<NodePtr>{std::make_shared<Expanded>(quantityPanel(pdf, data), 56),
                                     std::make_shared<Gap>(12, 0),
                                     std::make_shared<Expanded>(comparisonPanel(pdf, data), 44)},
                Align::start),
            std::make_shared<Gap>(0, 16), remarks(pdf, data), std::make_shared<Gap>(0, 14),
            pdf.note(methodNote(data.wcfOffset)), std::make_shared<Spacer>(),
            pdf.signatures(data.signatures()), pdf.footer(1, 1, data.generatedAt)},
        Align::stretch);

    PageSetup page;
    page.size = QPageSize(QPageSize::A4);
    page.orientation = QPageLayout::Portrait;
    page.margins = {40, 32, 40, 22};
    document.single(page, column);
    return document.finish().toStdString();
}

} // namespace korvane
