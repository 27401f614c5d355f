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

// The Reports destination: the way to the daily stock report, then the receipts and transfers
// with their own reports.
class ReportsScreen : public Page {
public:
    explicit ReportsScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;
    ReceiptList* receiptList() const { return receipts_; }

private:
    void _openDaily();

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
    struct Row {
        QWidget* widget;
        KvLabel* name;
        KvLabel* status;
        KvLabel* mass;
    };

    // One row of the report; `index` above 0 draws a divider above it.
    Row _row(int index);
    void setRowCount(std::size_t count);

    StoreNotifier& notifier_;
    DateTime date_;
    DateChip* chip_;
    KvCard* rowsCard_;
    KvLabel* noTanks_;
    std::vector<Row> rows_;
    LabeledValue* total_;
    LabeledValue* usable_;
    NoticeBox* carried_;
    ReportExportButtons* export_;
};

} // namespace korvane
