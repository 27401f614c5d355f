#pragma once

#include "reports/report_data.h"
#include "reports/xlsx_writer.h"

#include <string>

namespace korvane {

// The two reports as workbooks. Numbers go in as numbers, unrounded as the report
// data holds them; the cell formats decide how many decimals the spreadsheet program shows.

// The site's stock on the day: one row per tank, the totals, the notes and the signatures.
// Landscape.
XlsxSheet dailyStockSheet(const DailyStockReportData& data);
// The corrections of the readings that the daily stock sheet uses: per correction when it was
// made, why, and the figures it replaced. Landscape.
XlsxSheet correctionsSheet(const DailyStockReportData& data);
// Both sheets, the daily stock first.
std::string buildDailyStockXlsx(const DailyStockReportData& data);

// One receipt or transfer: the readings before and after side by side, the quantity, the
// comparison with the document and the signatures. Portrait. Throws ReportError when a reading
// lacks its density at 15 °C or its quantity.
XlsxSheet receiptSheet(const ReceiptReportData& data);
std::string buildReceiptXlsx(const ReceiptReportData& data);

} // namespace korvane
