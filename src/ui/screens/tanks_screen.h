#pragma once

#include "ui/widgets/page.h"

class QVBoxLayout;

namespace korvane {

class KvButton;
class KvCard;
class SectionLabel;
class StoreNotifier;

// The tanks of the active site with their capacity, dead stock and chart, the way into the tank
// editor, and the layout of the chart file. Holds nothing of its own: every store change
// rebuilds the list.
class TanksScreen : public Page {
public:
    explicit TanksScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    // Opens the editor for a new tank over the page that holds `context`.
    void addTank(QWidget* context);

private:
    StoreNotifier& notifier_;
    KvButton* addButton_;
    SectionLabel* count_;
    KvCard* list_;
    KvCard* empty_;
    KvCard* templateCard_;
};

} // namespace korvane
