#pragma once

#include "data/trends.h"
#include "ui/widgets/page.h"

#include <string>

namespace korvane {

class KvButton;
class KvCard;
class KvCheckBox;
class TrendPlot;
class KvLabel;
class ReadingListView;
class StoreNotifier;

// Every reading of one tank, newest first under day headings, under the tank's trend; a reading
// opens the reading editor. From here also the tank's details and a single new dip for the tank. It
// holds nothing but the tank's id (and whether deleted readings are shown among the others) and
// follows every change the store announces, keeping its scroll position while the readings on
// screen stay.
class HistoryScreen : public Page {
public:
    HistoryScreen(StoreNotifier& notifier, std::string tankId, QWidget* parent = nullptr);

    void refresh() override;

    // Opens the reading editor for the tank's reading with this id.
    void openReading(const std::string& readingId);
    void openTankDetails();
    void newDip();

    ReadingListView* list() const { return list_; }
    TrendPlot* trendPlot() const { return trend_; }
    KvButton* newDipButton() const { return newDip_; }
    // "Show deleted readings": shown when the tank has any, off until the user turns it on.
    KvCheckBox* showDeletedBox() const { return showDeleted_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Puts the new-dip button in the bar at the bottom, or takes the bar away.
    void showNewDip(bool show);

    StoreNotifier& notifier_;
    std::string tankId_;
    KvCard* trendCard_;
    TrendPlot* trend_;
    // Kept across refreshes: a correction then evaluates only its own reading for the trend.
    DensityMemo densities_;
    KvCheckBox* showDeleted_;
    ReadingListView* list_;
    KvLabel* notFound_;
    KvButton* newDip_ = nullptr;
    bool shownOnce_ = false;
};

} // namespace korvane
