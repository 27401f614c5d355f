#include "reports/report_jobs.h"

#include "data/format.h"
#include "data/store.h"
#include "reports/deliver.h"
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
    return pdf ? makeDailyStockPdf(data, loadReportFonts()) : makeDailyStockXlsx(data);
}

ReportFile makeReceiptReport(const AppStore& store, const Receipt& receipt, bool pdf) {
    const auto data = ReceiptReportData::fromStore(store, receipt);
    if (!data)
        throw ReportError("the readings of this record are incomplete");
    return pdf ? makeReceiptPdf(*data, loadReportFonts()) : makeReceiptXlsx(*data);
}

bool shareDailyStock(const AppStore& store, const DateTime& date, bool pdf) {
    const ReportFile file = makeDailyStockReport(store, date, pdf);
    return deliverFile(file.bytes, file.fileName, file.mimeType);
}

bool shareReceiptReport(const AppStore& store, const Receipt& receipt, bool pdf) {
    const ReportFile file = makeReceiptReport(store, receipt, pdf);
    return deliverFile(file.bytes, file.fileName, file.mimeType);
}

} // namespace korvane
