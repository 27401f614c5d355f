#pragma once

#include "data/date_time.h"
#include "data/evaluation.h"
#include "data/models.h"
#include "ui/screens/dip_fields.h"
#include "ui/widgets/page.h"

#include <optional>

class QVBoxLayout;

namespace korvane {

class DateTimeButtons;
class KvButton;
class KvCard;
class KvLabel;
class LabeledTextField;
class NoticeBox;
class StoreNotifier;

// Corrects or deletes one stored reading: its date and time, dip, temperature and density
// against what was stored, the old and the new evaluation side by side, an optional reason. A
// correction keeps the reading's identity (and its WCF offset) and marks it edited, so the stock,
// the reports and a receipt that uses the reading follow it. Nothing reaches the store before
// "Save changes" or a confirmed "Delete"; leaving by the back square drops the edits.
class EditReadingScreen : public Page {
public:
    EditReadingScreen(StoreNotifier& notifier, Tank tank, Reading reading,
                      QWidget* parent = nullptr);

    // The fields as they stand: what they read, its evaluation and the volume it stands for.
    struct Now {
        DipInput input;
        std::optional<ReadingResult> result;
        std::optional<double> volume;
    };
    Now current() const;
    // Nothing that is stored would change: dip, temperature, density (within 1e-6 kg/m³, so a
    // stored 851.2 shown as 0.8512 g/cm³ counts as the same) and time.
    bool unchanged(const DipInput& input) const;
    bool canSave() const;

    // One line of the comparison: the label, the figure as stored (WAS) and as it would be saved
    // (NOW). The head row names the columns; the total row is the quantity.
    static QWidget* compareRow(const QString& label, const QString& was, const QString& now,
                               bool head = false, bool total = false);

    void refresh() override;
    void save();
    void deleteReading();

    DateTime at() const { return at_; }
    void setAt(const DateTime& at);
    const Reading& original() const { return original_; }
    DipFieldsView* fieldsView() const { return view_; }
    KvButton* saveButton() const { return save_; }
    KvButton* deleteButton() const { return delete_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    class CompareRow;

    // Whether the page is still on its stack (a dialog answered late may find it gone).
    bool onStack() const;

    StoreNotifier& notifier_;
    Tank tank_;
    const Reading original_; // as the store held it when the editor opened
    DipFields fields_;
    DateTime at_;
    bool shownOnce_ = false;

    DateTimeButtons* time_;
    DipFieldsView* view_;
    LabeledTextField* reason_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    KvCard* compare_;
    NoticeBox* notice_;
    KvButton* delete_;
    KvButton* save_;
};

} // namespace korvane
