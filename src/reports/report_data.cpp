/*
 * Collects what the two reports print and holds the rules they share. The fromStore functions take
 * a snapshot of the plant, settings, readings and results, after which the layouts ask the data
 * objects for labels, totals and file names without going back to the store. Whether a daily row
 * counts is decided in one place, hasReading(), and the totals, the carried mark and the layout
 * all rely on it. The free functions at the end keep units, number formats and the method text the
 * same in both reports.
 */
#include "reports/report_data.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "engine/rounding.h"
#include "engine/text.h"
#include "reports/report_error.h"

#include <algorithm>

namespace korvane {

namespace {

constexpr std::string_view kProductName = "Korvane Pro";
constexpr std::string_view kMiddleDotGap = "  \u00B7  ";

// Returns a new list on each call, so signatures() can append to its own.
std::vector<std::string> baseSignatures() {
    return {"Prepared by", "Checked by", "Approved by"};
}

// The title compared in upper case with the default one. Only letters that upper-case to the
// ASCII letters of "RECEIPT REPORT" matter; besides ASCII that is the dotless i (U+0131), which
// upper-cases to "I".
bool isDefaultTitle(std::string_view title) {
    std::string upper;
    for (std::size_t i = 0; i < title.size(); ++i) {
        const char c = title[i];
        // The dotless i is the two bytes C4 B1 in UTF-8. The length check keeps the look-ahead
        // inside the text, and the extra increment skips the second byte.
        if (c == '\xC4' && i + 1 < title.size() && title[i + 1] == '\xB1') {
            upper += 'I';
            ++i;
        } else if (c >= 'a' && c <= 'z') {
            upper += static_cast<char>(c - 'a' + 'A');
        } else {
            // Other bytes pass unchanged, so a title with any other non-ASCII letter cannot equal
            // the default.
            upper += c;
        }
    }
    return upper == kDefaultReceiptTitle;
}

} // namespace

// ---- ReportHeader ------------------------------------------------------------------------------

ReportHeader ReportHeader::of(const Plant* plant) {
    // Works without a plant too: the product name stands in for the company, and site and address
    // stay empty. A name of blanks alone is replaced in the same way.
    ReportHeader header;
    header.company =
        plant && !trimText(plant->name).empty() ? plant->name : std::string(kProductName);
    if (plant) {
        header.site = plant->site;
        header.address = plant->address;
    }
    return header;
}

// The separator goes in only once the line has text, so a blank site or address leaves no stray
// dot at either end.
std::string ReportHeader::subLine() const {
    std::string line;
    for (const std::string* part : {&site, &address}) {
        if (trimText(*part).empty())
            continue;
        if (!line.empty())
            line += kMiddleDotGap;
        line += *part;
    }
    return line;
}

// ---- Daily stock -------------------------------------------------------------------------------

bool DailyRow::hasReading() const {
    // A reading whose density gives no quantity is treated like no reading at all. Code that
    // dereferences the reading, the result or the quantity of a row depends on this check coming
    // first.
    return reading && result && result->quantity;
}

DailyStockReportData DailyStockReportData::fromStore(const AppStore& store, const DateTime& date) {
    const PlantStock stock = store.stockOn(date);
    const Plant* plant = store.activePlant();
    const LocalFields day = date.localFields();

    DailyStockReportData data;
    data.header = ReportHeader::of(plant);
    // Keeps the calendar day alone, dropping the time of day that the caller's date may carry.
    data.date = DateTime::local(day.year, day.month, day.day);
    data.rows.reserve(stock.stocks.size());
    for (const TankStock& entry : stock.stocks) {
        data.rows.push_back(DailyRow{entry.tank.name, entry.reading, entry.result,
                                     entry.tank.deadStockMt, entry.carriedForward});
    }
    data.unit = store.settings().densityUnit;
    // The printed method needs an offset even when no plant is active, hence the default.
    data.wcfOffset = plant ? plant->wcfOffset : kDefaultWcfOffset;
    data.generatedAt = Clock::now();
    data.signatures = baseSignatures();
    return data;
}

std::vector<DailyRow> DailyStockReportData::counted() const {
    std::vector<DailyRow> out;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            out.push_back(row);
    }
    return out;
}

// Tests hasReading() as well, because the table puts its star only on rows with figures; otherwise
// the note could explain a star that appears nowhere.
bool DailyStockReportData::anyCarried() const {
    for (const DailyRow& row : rows) {
        if (row.hasReading() && row.carried)
            return true;
    }
    return false;
}

// The totals walk the rows themselves rather than counted(): no copies, same order.
double DailyStockReportData::totalObsL() const {
    double sum = 0.0;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            sum += row.reading->vol;
    }
    return sum;
}

// The litre totals are returned unrounded, unlike the tonnes below, and come to 0 when no row
// counts.
double DailyStockReportData::totalNetL() const {
    double sum = 0.0;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            sum += row.result->quantity->netVolume;
    }
    return sum;
}

// Rounds once, after adding: two rows of 1.0004 make 2.0008 and give 2.001, while rounding each
// row first would give 2.000.
double DailyStockReportData::totalMt() const {
    double sum = 0.0;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            sum += row.result->quantity->metricTons;
    }
    return roundHalfUp(sum, 3);
}

// Dead stock is known for tanks without a reading too, but adding it would make this total cover
// more tanks than the other columns.
double DailyStockReportData::totalDeadMt() const {
    double sum = 0.0;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            sum += row.deadMt;
    }
    return roundHalfUp(sum, 3);
}

double DailyStockReportData::totalUsableMt() const {
    double sum = 0.0;
    for (const DailyRow& row : rows) {
        if (row.hasReading())
            sum += row.result->usableMt().value_or(0.0);
    }
    return roundHalfUp(sum, 3);
}

std::string DailyStockReportData::fileStem() const {
    return "Daily_Stock_Report_" + fmtDate(date);
}

// ---- Receipt -----------------------------------------------------------------------------------

std::optional<ReceiptReportData> ReceiptReportData::fromStore(const AppStore& store,
                                                              const Receipt& receipt) {
    // Failure takes two forms. Nothing is returned when the store gives no result or the tank is
    // not found, while stock that moved the wrong way throws, so that the user gets the real
    // reason. The empty case has to be tested first, since the direction is read from the result.
    std::optional<ReceiptResult> result = store.receiptResult(receipt);
    const Tank* tank = store.tankById(receipt.tankId);
    if (!result || !tank)
        return std::nullopt;
    // Its readings are all there: "incomplete" would send the user looking for a missing one.
    if (result->directionMismatch())
        throw ReportError(receipt.kind == ReceiptKind::transfer
                              ? "the stock does not fall from the Before to the After reading, "
                                "so this transfer has no quantity"
                              : "the stock does not rise from the Before to the After reading, "
                                "so this receipt has no quantity");

    const Plant* plant = store.activePlant();
    ReceiptReportData data;
    data.header = ReportHeader::of(plant);
    data.title = plant ? plant->receiptTitle : std::string(kDefaultReceiptTitle);
    data.receipt = receipt;
    data.tankName = tank->name;
    data.unit = store.settings().densityUnit;
    // The offset comes from the After reading rather than the plant's present setting. It has to
    // be read before the next line moves the result away.
    data.wcfOffset = result->after.wcfOff;
    data.result = std::move(*result);
    data.generatedAt = Clock::now();
    return data;
}

// The labels, the subtitle, the last signature and the file name all take their wording from this
// test.
bool ReceiptReportData::transfer() const {
    return receipt.kind == ReceiptKind::transfer;
}

std::string ReceiptReportData::partyLabel() const {
    return transfer() ? "Receiver" : "Supplier";
}

std::string ReceiptReportData::quantityWord() const {
    return transfer() ? "Transferred" : "Received";
}

std::string ReceiptReportData::tankLabel() const {
    return transfer() ? "Issuing tank" : "Receiving tank";
}

std::string ReceiptReportData::subtitle() const {
    return transfer() ? "Fuel oil transfer report" : "Fuel oil receipt report";
}

std::vector<std::string> ReceiptReportData::signatures() const {
    std::vector<std::string> out = baseSignatures();
    out.push_back(partyLabel() + " representative");
    return out;
}

namespace {

// Windows opens a device instead of a file for any name whose part before the first dot is
// one of these, whatever the case and the extension ("con.Ed_Receipt_9.pdf" is the console).
bool isWindowsDeviceName(std::string_view part) {
    std::string upper;
    for (const char c : part)
        upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == "CON" || upper == "PRN" || upper == "AUX" || upper == "NUL")
        return true;
    // Exactly one digit may follow: "COM1" is a device name, "COM10" is not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '0' && upper[3] <= '9';
}

// The stem with "_" after a leading device name, so that the file is a file on Windows too.
std::string avoidingDeviceNames(std::string stem) {
    // find() gives the largest possible value when there is no dot, so the minimum makes the whole
    // stem the leading part.
    const std::size_t dot = std::min(stem.find('.'), stem.size());
    // The underscore goes in before the dot: "con.Ed_Receipt_9" becomes "con_.Ed_Receipt_9".
    if (isWindowsDeviceName(std::string_view(stem).substr(0, dot)))
        stem.insert(dot, "_");
    return stem;
}

} // namespace

// The form number identifies the file if there is one, otherwise the After date and the tank name
// do. With the default title, a receipt with form number "12/A" becomes "Receipt_report_12-A";
// with the title "Site copy" it becomes "Site-copy_Receipt_12-A". Only a custom title comes first
// in the name, so only that branch has to look for device names.
std::string ReceiptReportData::fileStem() const {
    const std::string kindWord = transfer() ? "Transfer" : "Receipt";
    const std::string_view formNo = trimText(receipt.formNo);
    const std::string id =
        !formNo.empty() ? sanitiseFileName(formNo)
                        : fmtDate(result.after.at) + "_" + sanitiseFileName(trimText(tankName));
    const std::string_view ownTitle = trimText(title);
    if (isDefaultTitle(ownTitle))
        return kindWord + "_report_" + id;
    return avoidingDeviceNames(sanitiseFileName(ownTitle) + "_" + kindWord + "_" + id);
}

// ---- Shared texts ------------------------------------------------------------------------------

const QuantityResult& receiptQuantity(const ReadingResult& result, const char* which) {
    // The reference returned points into the result passed in, which must outlive its use. The
    // second argument only words the error, as "before" or "after".
    if (!result.quantity)
        throw ReportError(std::string("the reading ") + which +
                          " has no quantity (its density is outside the tables)");
    return *result.quantity;
}

std::string methodNote(double wcfOffset) {
    // The line feed splits the note into two lines when it is laid out. The offset is printed from
    // the report's data, so the formula matches the figures above it.
    return "Method: ASTM D1250-80 (API 2540 / IP 200) Table 53B \u2014 density @15 \u00B0C, "
           "Table 54B \u2014 VCF, fuel oils.\n"
           "Net volume = Obs. volume \u00D7 VCF.   WCF = Density @15 (g/cm\u00B3) \u2212 " +
           fixedDecimals(wcfOffset, 4) + ".   Quantity (MT) = Net volume \u00D7 WCF \u00F7 1000.";
}

std::string densityUnitLabel(DensityUnit unit) {
    return unit == DensityUnit::gCm3 ? "g/cm\u00B3" : "kg/m\u00B3";
}

// Densities are held in kg/m³ and converted only for display: 965.4 prints as "0.9654" in g/cm³
// and as "965.4" otherwise. densityUnitLabel must be given the same unit.
std::string fmtDensity(DensityUnit unit, double density) {
    return unit == DensityUnit::gCm3 ? fixedDecimals(density / 1000.0, 4) : fmtNum(density, 1);
}

std::string fmtDensity(DensityUnit unit, std::optional<double> density) {
    return density ? fmtDensity(unit, *density) : std::string(kNoValue);
}

// A run of other bytes becomes a single hyphen, so "A / B" gives "A-B", and a letter of several
// UTF-8 bytes leaves one hyphen, not several. Slashes, colons and spaces do not survive; an empty
// text stays empty.
std::string sanitiseFileName(std::string_view text) {
    std::string out;
    bool inRun = false;
    for (const char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
        if (keep) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            out += '-';
            inRun = true;
        }
    }
    return out;
}

} // namespace korvane
