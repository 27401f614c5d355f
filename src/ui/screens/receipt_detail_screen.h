#pragma once

#include "data/evaluation.h"
#include "data/models.h"
#include "ui/widgets/page.h"

#include <optional>
#include <string>

class QVBoxLayout;

namespace korvane {

class KvButton;
class KvLabel;
class SquareIconButton;
class StoreNotifier;

// One receipt or transfer: its particulars, the Before and After figures side by side with what
// moved, the result card with the difference from the document, the receipt report, and the
// ways to correct either reading or to delete the record. Follows every change of the store, so
// a corrected reading shows at once.
class ReceiptDetailScreen : public Page {
public:
    ReceiptDetailScreen(StoreNotifier& notifier, std::string receiptId, QWidget* parent = nullptr);

    void refresh() override;

    const std::string& receiptId() const { return receiptId_; }

    QWidget* infoRow(const QString& label, const QString& value);
    QWidget* resultTable(const ReceiptResult& result, ReceiptKind kind);
    void editReading(const Tank& tank, const Reading& reading);
    void deleteReceipt(const Receipt& receipt);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The receipt shown: the store's, or the one whose deletion could not be written (the store
    // has let it go, the saved data still holds it, and the page stays on it for another try).
    const Receipt* shownReceipt() const;
    QWidget* exportButtons(const Receipt& receipt, bool enabled);
    void clearContent();

    StoreNotifier& notifier_;
    std::string receiptId_;
    std::optional<Receipt> unwrittenDeletion_;
    // The objectName of the correction button that opened the reading editor, until the page
    // shows again.
    QString returnFocus_;
    SquareIconButton* delete_;
    KvLabel* notFound_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
};

} // namespace korvane
