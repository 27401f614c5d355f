#pragma once

#include "data/date_time.h"
#include "data/models.h"
#include "ui/screens/dip_fields.h"
#include "ui/screens/dip_result_card.h"
#include "ui/widgets/page.h"

#include <map>
#include <string>
#include <vector>

namespace korvane {

class AppStore;
class DateTimeButtons;
class KvButton;
class KvCard;
class KvLabel;
class StoreNotifier;

// The segments of a round: one per tank, done ones in ink, the current one in the accent, the
// ones to come in the line colour.
class RoundProgress : public QWidget {
public:
    RoundProgress(int count, QWidget* parent = nullptr);
    void setCurrent(int index);
    int current() const { return current_; }
    int count() const { return count_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int count_;
    int current_ = 0;
};

// The dip round: the tanks one after another, each with its dip, temperature and density,
// evaluated as typed and saved as a reading. Several tanks end on the round summary; one tank
// (a single round, "New dip") simply closes with a notice.
class DipRoundScreen : public Page {
public:
    enum class Outcome { saved, skipped };

    // `tankIds`: the round's tanks in order, at least one.
    DipRoundScreen(StoreNotifier& notifier, std::vector<std::string> tankIds,
                   QWidget* parent = nullptr);

    void refresh() override;

    void save();
    void skip();
    void advance();
    double wcfOffset() const;

    bool single() const { return tanks_.size() == 1; }
    int index() const { return index_; }
    DateTime at() const { return at_; }
    const std::map<std::string, Outcome>& outcomes() const { return outcomes_; }
    DipFieldsView* fieldsView() const { return view_; }
    KvButton* saveButton() const { return save_; }
    KvButton* skipButton() const { return skip_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    const Tank& current() const;
    void updateButtons(bool canSave);
    void focusDip();
    bool closed() const;

    StoreNotifier& notifier_;
    std::vector<Tank> tanks_; // as they were when the round opened; refreshed from the store
    int index_ = 0;
    DateTime at_;
    DipFields fields_;
    std::map<std::string, Outcome> outcomes_;
    bool saving_ = false;
    bool shownOnce_ = false;
    // The id of the current tank's reading whose write failed: a second save writes it under
    // the same id.
    std::string unwritten_;

    RoundProgress* progress_ = nullptr;
    KvLabel* tankName_;
    DateTimeButtons* time_;
    KvLabel* startLine_;
    DipFieldsView* view_;
    DipResultCard* result_;
    KvButton* skip_ = nullptr;
    KvButton* save_;
};

// The end of a round of several tanks: what was saved and skipped, each tank's figure on the
// round's day, the site total.
class RoundSummaryScreen : public Page {
public:
    RoundSummaryScreen(StoreNotifier& notifier, std::vector<std::string> tankIds,
                       std::map<std::string, bool> saved, DateTime at, QWidget* parent = nullptr);

    void refresh() override;

private:
    QWidget* summaryRow(const PlantStock& stock, const std::string& tankId);

    StoreNotifier& notifier_;
    std::vector<std::string> tankIds_;
    std::map<std::string, bool> saved_;
    DateTime at_;
    KvLabel* counts_;
    KvCard* rows_;
    BigValue* total_;
    KvLabel* usable_;
};

} // namespace korvane
