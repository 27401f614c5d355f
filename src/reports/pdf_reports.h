#pragma once

#include "reports/report_data.h"
#include "reports/report_fonts.h"

#include <string>

namespace korvane {

// The bytes of the daily stock report as PDF: A4 landscape, as many pages as the tanks need, each
// with the header block, the stock table (its heading row repeated on every page), then the notes,
// the method and three signatures, and the footer "Page N of M". Author is the company, creator
// "Korvane Pro", title "Daily Stock Report 05-Mar-24". Needs a QGuiApplication.
std::string buildDailyStockPdf(const DailyStockReportData& data, const ReportFonts& fonts);

} // namespace korvane
