#pragma once

#include "data/date_time.h"
#include "data/evaluation.h"
#include "data/models.h"
#include "ui/screens/dip_fields.h"
#include "ui/widgets/page.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class DateTimeButtons;
class ErrorBox;
class KvButton;
class KvCard;
class KvLabel;
class LabeledTextField;
class NumberField;
class ReceiptResultCard;
class SectionLabel;
class SegmentedChoice;
class StoreNotifier;

// One dip of a receipt, Before or After: its title and time, then a card with a line that says
// where the entry started, the dip fields compared with the previous reading, the warnings of
// the tables and the evaluated line.
class ReceiptDipSection : public QWidget {
public:
    ReceiptDipSection(const QString& name, DipFields& fields, const DateTime& at,
                      std::function<void(const DateTime&)> onTime, std::function<void()> onChanged,
                      QWidget* parent = nullptr);

    void update(const QString& title, const DateTime& at, const Reading* previous,
                const DipInput& input, const QString& text);

    DipFieldsView* fieldsView() const { return view_; }
    DateTimeButtons* time() const { return time_; }

private:
    SectionLabel* title_;
    DateTimeButtons* time_;
    KvLabel* text_;
    DipFieldsView* view_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    KvLabel* figures_;
};

// A new receipt (oil into a tank) or transfer (oil out of it) on one page: the particulars,
// the Before and After dips with their own times, the quantity stated on the documents, and the
// quantity measured with its difference from that. Saved with its two readings; the detail page
// then takes its place.
class NewReceiptScreen : public Page {
public:
    explicit NewReceiptScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    void selectTank(const Tank& tank, bool init);
    void setKind(ReceiptKind kind);
    // The Before reading to store: the tank's last reading itself while the Before entry still
    // equals it, else a new one.
    Reading beforeReading(const DipInput& input);
    void save(const DipInput& beforeInput, const DipInput& afterInput);

    ReceiptKind kind() const { return kind_; }
    const Tank& tank() const { return tank_; }
    DateTime beforeAt() const { return beforeAt_; }
    DateTime afterAt() const { return afterAt_; }
    ReceiptDipSection* beforeSection() const { return beforeSection_; }
    ReceiptDipSection* afterSection() const { return afterSection_; }
    KvButton* saveButton() const { return save_; }

private:
    struct Inputs {
        DipInput before;
        DipInput after;
    };
    Inputs readInputs() const;
    double wcfOffset() const;
    // The active tanks that have a chart, in their order.
    std::vector<Tank> selectableTanks() const;
    std::optional<ReceiptResult> provisional(const Inputs& inputs) const;
    QWidget* buildCard();
    // One dip section: its fields, and the time that a new date or time replaces.
    ReceiptDipSection* dipSection(const QString& name, DipFields& fields, DateTime& at);
    void fillTankBox(const std::vector<Tank>& tanks);

    StoreNotifier& notifier_;
    Tank tank_;
    std::optional<Reading> last_; // the tank's last reading when it was selected
    DipFields beforeFields_;
    DipFields afterFields_;
    DateTime afterAt_;
    DateTime beforeAt_;
    ReceiptKind kind_ = ReceiptKind::receipt;
    bool formEdited_ = false;
    bool saving_ = false;
    // The ids of a save whose write failed: the next try writes the same records again.
    std::string receiptId_;
    std::string afterId_;
    std::string beforeId_;

    SegmentedChoice* kindChoice_;
    KvLabel* explanation_;
    KvLabel* tankLabel_;
    QComboBox* tankBox_;
    LabeledTextField* party_;
    LabeledTextField* carrier_;
    LabeledTextField* reference_;
    LabeledTextField* formNo_;
    ReceiptDipSection* beforeSection_;
    ReceiptDipSection* afterSection_;
    ErrorBox* timeError_;
    QWidget* mismatch_;
    ErrorBox* mismatchError_;
    KvButton* mismatchButton_;
    SectionLabel* statedSection_;
    NumberField* stated_;
    ReceiptResultCard* card_;
    KvButton* save_;
};

} // namespace korvane
