/*
 * Turns report figures into finished files, pairing the bytes from the PDF or workbook builders
 * with a suggested name and a MIME type. The store-based entry points take a snapshot first and
 * hand it to the layout functions, which never see the store.
 */
#include "reports/report_jobs.h"

#include "data/format.h"
#include "data/store.h"
#include "reports/excel_reports.h"
#include "reports/pdf_reports.h"
#include "reports/receipt_pdf.h"
#include "reports/report_data.h"
#include "reports/report_fonts.h"

namespace korvane {

ReportFile makeDailyStockPdf(const DailyStockReportData& data, const ReportFonts& fonts) {
    return {buildDailyStockPdf(data, fonts), "Daily_Stock_Report_" + fmtDate(data.date) + ".pdf",
            kPdfMimeType};
}

ReportFile makeDailyStockXlsx(const DailyStockReportData& data) {
    return {buildDailyStockXlsx(data), data.fileStem() + ".xlsx", kXlsxMimeType};
}

ReportFile makeReceiptPdf(const ReceiptReportData& data, const ReportFonts& fonts) {
    return {buildReceiptPdf(data, fonts), data.fileStem() + ".pdf", kPdfMimeType};
}

ReportFile makeReceiptXlsx(const ReceiptReportData& data) {
    return {buildReceiptXlsx(data), data.fileStem() + ".xlsx", kXlsxMimeType};
}

ReportFile makeDailyStockReport(const AppStore& store, const DateTime& date, bool pdf) {
    const auto data = DailyStockReportData::fromStore(store, date);
    // Only the chosen branch runs, so a workbook needs neither the fonts nor a QGuiApplication.
    return pdf ? makeDailyStockPdf(data, loadReportFonts()) : makeDailyStockXlsx(data);
}

ReceiptReportData receiptReportData(const AppStore& store, const Receipt& receipt) {
    std::optional<ReceiptReportData> data = ReceiptReportData::fromStore(store, receipt);
    // Only the empty result is translated here; a ReportError raised by fromStore itself, for a
    // mass that moved the wrong way, passes through unchanged.
    if (!data)
        throw ReportError("the readings of this record are incomplete");
    return std::move(*data);
}

ReportFile makeReceiptReport(const AppStore& store, const Receipt& receipt, bool pdf) {
    const ReceiptReportData data = receiptReportData(store, receipt);
    return pdf ? makeReceiptPdf(data, loadReportFonts()) : makeReceiptXlsx(data);
}

} // namespace korvane
