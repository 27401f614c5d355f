#pragma once

#include "data/models.h"
#include "reports/report_error.h"

#include <string>
#include <string_view>

namespace korvane {

class AppStore;
struct DailyStockReportData;
struct ReceiptReportData;
struct ReportFonts;

inline constexpr std::string_view kPdfMimeType = "application/pdf";
inline constexpr std::string_view kXlsxMimeType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

// A finished report, ready to be handed to the user.
struct ReportFile {
    std::string bytes;
    std::string fileName; // the suggested name, with its extension
    std::string_view mimeType;
};

// The daily stock report of the calendar day of `date`, as a PDF or a workbook. PDFs need a
// QGuiApplication (for the fonts).
ReportFile makeDailyStockReport(const AppStore& store, const DateTime& date, bool pdf);

// The same files laid out from figures already taken from the store. They read nothing else, so
// they may run on a worker thread while the store goes on; the fonts come from loadReportFonts,
// which is called on the GUI thread.
ReportFile makeDailyStockPdf(const DailyStockReportData& data, const ReportFonts& fonts);
ReportFile makeDailyStockXlsx(const DailyStockReportData& data);
ReportFile makeReceiptPdf(const ReceiptReportData& data, const ReportFonts& fonts);
ReportFile makeReceiptXlsx(const ReceiptReportData& data);

// The report of one receipt or transfer. Raises ReportError "the readings of this record are
// incomplete" when its tank or a reading is gone, and one that says so when its quantity is zero
// or went the wrong way. Failures read well after kReportFailurePrefix.
ReportFile makeReceiptReport(const AppStore& store, const Receipt& receipt, bool pdf);

// The figures of one receipt's report. Raises ReportError "the readings of this record are
// incomplete" when its tank or a reading is gone.
ReceiptReportData receiptReportData(const AppStore& store, const Receipt& receipt);

inline constexpr std::string_view kReportFailurePrefix = "Could not create the report: ";

} // namespace korvane
