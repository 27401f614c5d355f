#include "ui/screens/report_export.h"

#include "reports/deliver.h"
#include "reports/report_data.h"
#include "reports/report_fonts.h"
#include "reports/report_jobs.h"
#include "ui/text.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/progress_overlay.h"

#include <QHBoxLayout>
#include <QPointer>
#include <exception>
#include <optional>
#include <string>

namespace korvane {

namespace {

// The figures of a report, taken from the store on this thread, laid out into the file's bytes
// by `build` on a worker; it holds copies and the fonts, never the store.
using LayOut = std::function<ReportFile()>;

// The steps of one export. `prepare` runs here under the veil (it reads the store and loads the
// fonts, which live in the GUI thread's font database); the layout and the writing run on a
// worker, so the window goes on painting; the save dialog runs here between them.
void runExport(QWidget* context, const std::function<LayOut()>& prepare) {
    if (!context || !context->isVisible())
        return;
    const QPointer<QWidget> shown(context);
    std::optional<std::string> saved;
    QString failure;
    {
        const ProgressVeil veil(context);
        try {
            const LayOut layOut = prepare();
            const ReportFile file = offUiThread(layOut);
            saved = askSaveLocation(file.fileName);
            if (saved)
                runOffUiThread([&] { writeDeliveredFile(*saved, file.bytes); });
        } catch (const std::exception& error) {
            saved.reset();
            failure = qs(kReportFailurePrefix) + QString::fromUtf8(error.what());
        }
    }
    if (saved)
        fileSavedSeam()(*saved);
    else if (!failure.isEmpty() && shown)
        showMessage(shown.data(), failure);
}

KvButton* exportButton(KvButton::Kind kind, const QString& text, const QString& icon,
                       const char* name, std::function<void()> action, QWidget* parent) {
    auto* button = new KvButton(kind, text, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setLeadingIcon(icon);
    button->setAutoDefault(false);
    // Both as tall as the page's main buttons, whatever their kinds' own heights.
    button->setProperty("kvSize", QStringLiteral("bar"));
    // Equally wide whatever their labels.
    button->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    QObject::connect(button, &QPushButton::clicked, button, [action = std::move(action)] {
        if (action)
            action();
    });
    return button;
}

} // namespace

ReportExportButtons::ReportExportButtons(std::function<void()> onPdf, std::function<void()> onExcel,
                                         QWidget* parent)
    : QWidget(parent),
      pdf_(exportButton(KvButton::Kind::Primary, QStringLiteral("Save PDF"),
                        QStringLiteral("picture_as_pdf"), "pdfButton", std::move(onPdf), this)),
      excel_(exportButton(KvButton::Kind::Tonal, QStringLiteral("Save Excel"),
                          QStringLiteral("table_chart"), "excelButton", std::move(onExcel), this)) {
    setObjectName(QStringLiteral("reportExportButtons"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(pdf_, 1);
    row->addWidget(excel_, 1);
}

void ReportExportButtons::setExportEnabled(bool enabled) {
    pdf_->setEnabled(enabled);
    excel_->setEnabled(enabled);
}

void exportDailyStock(QWidget* context, const AppStore& store, const DateTime& date, bool pdf) {
    runExport(context, [&store, &date, pdf]() -> LayOut {
        DailyStockReportData data = DailyStockReportData::fromStore(store, date);
        if (!pdf)
            return [data = std::move(data)] { return makeDailyStockXlsx(data); };
        return [data = std::move(data), fonts = loadReportFonts()] {
            return makeDailyStockPdf(data, fonts);
        };
    });
}

void exportReceiptReport(QWidget* context, const AppStore& store, const Receipt& receipt,
                         bool pdf) {
    runExport(context, [&store, &receipt, pdf]() -> LayOut {
        ReceiptReportData data = receiptReportData(store, receipt);
        if (!pdf)
            return [data = std::move(data)] { return makeReceiptXlsx(data); };
        return [data = std::move(data), fonts = loadReportFonts()] {
            return makeReceiptPdf(data, fonts);
        };
    });
}

} // namespace korvane
