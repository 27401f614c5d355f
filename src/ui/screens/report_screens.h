#pragma once

#include "data/date_time.h"
#include "ui/widgets/page.h"

#include <vector>

class QVBoxLayout;

namespace korvane {

class DateChip;
class KvCard;
class KvLabel;
class LabeledValue;
class NoticeBox;
class ReceiptList;
class ReportExportButtons;
class StoreNotifier;

// One tank's line of the daily report: its name (with a star when its reading is carried from an
// earlier day) over the reading's time and dip, and the tank's MT at the right. Painted as one
// widget: a report of many tanks is built anew on every change of the store or the date.
class DailyReportRow : public QWidget {
public:
    explicit DailyReportRow(bool ruled, QWidget* parent = nullptr);

    void setTexts(const QString& name, const QString& status, const QString& mass, bool carried);
    QString name() const { return name_; }
    QString status() const { return status_; }
    QString mass() const { return mass_; }
    bool carried() const { return carried_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool ruled_;
    QString name_;
    QString status_;
    QString mass_;
    bool carried_ = false;
};

// The Reports destination: the way to the daily stock report, then the receipts and transfers
// with their own reports.
class ReportsScreen : public Page {
public:
    explicit ReportsScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;
    ReceiptList* receiptList() const { return receipts_; }

private:
    void openDaily();

    StoreNotifier& notifier_;
    ReceiptList* receipts_;
};

// The stock of every tank on a chosen day as the daily stock report prints it, its totals, and
// the report's export as PDF or workbook. Enter saves the PDF.
class DailyReportScreen : public Page {
public:
    explicit DailyReportScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    DateTime date() const { return date_; }
    void setDate(const DateTime& date);
    ReportExportButtons* exportButtons() const { return export_; }

private:
    void setRowCount(std::size_t count);

    StoreNotifier& notifier_;
    DateTime date_;
    DateChip* chip_;
    KvCard* rowsCard_;
    KvLabel* noTanks_;
    std::vector<DailyReportRow*> rows_;
    LabeledValue* total_;
    LabeledValue* usable_;
    NoticeBox* carried_;
    ReportExportButtons* export_;
};

} // namespace korvane
