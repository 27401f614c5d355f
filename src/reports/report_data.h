#pragma once

#include "data/date_time.h"
#include "data/evaluation.h"
#include "data/models.h"

#include <optional>
#include <string>
#include <vector>

namespace korvane {

class AppStore;

// The figures of one report, taken from the store once: the PDF, the workbook and the report
// screen all read the same snapshot, so they always agree. A snapshot holds copies of the
// records and results it shows; it stays valid whatever happens to the store afterwards.

// The block at the top of every report.
struct ReportHeader {
    std::string company; // the plant's name, or "Korvane Pro" when that is blank
    std::string site;
    std::string address;

    // Without a plant: "Korvane Pro" and empty site and address.
    static ReportHeader of(const Plant* plant);

    // Site and address, the blank ones left out, joined by "  ·  "; "" when both are blank.
    std::string subLine() const;
};

// One tank of the daily report.
struct DailyRow {
    std::string tankName;
    std::optional<Reading> reading;      // the reading in force on the day
    std::optional<ReadingResult> result; // that reading evaluated against the tank
    double deadMt = 0;                   // the tank's dead stock
    bool carried = false;                // the reading is from an earlier day

    // A reading with a known mass; only such rows enter the totals.
    bool hasReading() const;
};

// The daily stock report of the active plant for one day.
struct DailyStockReportData {
    ReportHeader header;
    DateTime date;              // local midnight of the report day
    std::vector<DailyRow> rows; // one per active tank, in the store's order
    DensityUnit unit = DensityUnit::kgM3;
    double wcfOffset = kDefaultWcfOffset;
    DateTime generatedAt;
    std::vector<std::string> signatures; // "Prepared by", "Checked by", "Approved by"

    static DailyStockReportData fromStore(const AppStore& store, const DateTime& date);

    // The rows with a reading, in row order (copies).
    std::vector<DailyRow> counted() const;
    bool anyCarried() const;
    // Sums over the counted rows, in row order. Volumes are not rounded; masses are rounded
    // half-up to 3 decimals once, after summing.
    double totalObsL() const;
    double totalNetL() const;
    double totalMt() const;
    double totalDeadMt() const;
    double totalUsableMt() const;
    // "Daily_Stock_Report_05-Mar-24"; the caller adds the extension.
    std::string fileStem() const;
};

// The report of one receipt or transfer.
struct ReceiptReportData {
    ReportHeader header;
    std::string title; // the plant's receipt title, "RECEIPT REPORT" without a plant
    Receipt receipt;
    std::string tankName;
    ReceiptResult result;
    DensityUnit unit = DensityUnit::kgM3;
    double wcfOffset = kDefaultWcfOffset; // the one stored on the after reading
    DateTime generatedAt;

    // Nothing when the tank or a reading of the receipt is gone; callers report that as "the
    // readings of this record are incomplete". Raises ReportError with the reason when the mass
    // moved the wrong way or not at all.
    static std::optional<ReceiptReportData> fromStore(const AppStore& store,
                                                      const Receipt& receipt);

    bool transfer() const;
    std::string partyLabel() const;   // "Supplier" / "Receiver"
    std::string quantityWord() const; // "Received" / "Transferred"
    std::string tankLabel() const;    // "Receiving tank" / "Issuing tank"
    std::string subtitle() const;     // "Fuel oil receipt report" / "Fuel oil transfer report"
    // "Prepared by", "Checked by", "Approved by", then the party label + " representative".
    std::vector<std::string> signatures() const;
    // "Receipt_report_FD-1042", or with a plant's own title "Form-R-7_Transfer_05-Mar-24_Tank-2";
    // the caller adds the extension.
    std::string fileStem() const;
};

// The quantity of the Before or After reading of a receipt's report (`which` is "before" or
// "after"). Without one, its density is outside the tables: both receipt reports fail with
// ReportError "the reading after has no quantity (its density is outside the tables)".
const QuantityResult& receiptQuantity(const ReadingResult& result, const char* which);

// The two-line method text printed on every report, with the WCF offset written to 4 decimals.
std::string methodNote(double wcfOffset);

// "g/cm³" or "kg/m³".
std::string densityUnitLabel(DensityUnit unit);

// A density held in kg/m³ shown in `unit`: g/cm³ with exactly 4 decimals and no grouping
// (985.6 → "0.9856"), kg/m³ as fmtNum with 1 decimal ("985.6"); "—" when absent.
std::string fmtDensity(DensityUnit unit, double density);
std::string fmtDensity(DensityUnit unit, std::optional<double> density);

// Every run of characters outside A–Z, a–z, 0–9, ".", "_" and "-" replaced by one "-"; for
// file names.
std::string sanitiseFileName(std::string_view text);

} // namespace korvane
