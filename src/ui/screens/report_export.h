#pragma once

#include "data/date_time.h"
#include "data/models.h"

#include <QWidget>
#include <functional>

namespace korvane {

class AppStore;
class KvButton;

// The pair of export buttons under a report on screen: a filled "Save PDF" and a tonal
// "Save Excel", side by side and equally wide. While exports are disabled both show so and do
// nothing.
class ReportExportButtons : public QWidget {
public:
    ReportExportButtons(std::function<void()> onPdf, std::function<void()> onExcel,
                        QWidget* parent = nullptr);

    void setExportEnabled(bool enabled);
    KvButton* pdfButton() const { return pdf_; }
    KvButton* excelButton() const { return excel_; }

private:
    KvButton* pdf_;
    KvButton* excel_;
};

// The report jobs behind the export buttons. Each reads its figures from the store at once, then
// covers the window of `context` with the progress veil, which takes every click and key until
// the job has ended: the report is laid out off the UI thread, the save dialog asks where it
// goes, the file is written, and the veil goes. A saved file is announced through fileSavedSeam
// (the "Saved: " notice); a cancelled dialog ends the job quietly; any failure is told over
// `context` as "Could not create the report: " and its reason. Nothing happens when `context` is
// null or not shown.

// The daily stock report of the calendar day of `date`, as a PDF or a workbook.
void exportDailyStock(QWidget* context, const AppStore& store, const DateTime& date, bool pdf);
// The report of one receipt or transfer. One whose tank or a reading is gone fails with "the
// readings of this record are incomplete".
void exportReceiptReport(QWidget* context, const AppStore& store, const Receipt& receipt, bool pdf);

} // namespace korvane
