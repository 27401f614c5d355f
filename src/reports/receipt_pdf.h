#pragma once

#include "reports/report_data.h"
#include "reports/report_fonts.h"

#include <string>

namespace korvane {

// The bytes of the receipt (or transfer) report as PDF: one A4 portrait page with the header, the
// receipt's parties, the readings before and after side by side, the quantity and its comparison
// with the document's figure, remarks, the method, and the signatures and footer at the foot of the
// page. Raises ReportError when a reading has no quantity (its density at 15 °C is out of the
// tables' range). Needs a QGuiApplication.
std::string buildReceiptPdf(const ReceiptReportData& data, const ReportFonts& fonts);

} // namespace korvane
