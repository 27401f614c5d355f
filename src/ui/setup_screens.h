#pragma once

#include "data/models.h"
#include "ui/widgets/page.h"

namespace korvane {

class StoreNotifier;

// Step 1 of the first-run setup: the company and site, the density unit and the WCF offset.
// Opened from the settings or stock screens later, it edits the active site the same way.
class SetupPlantScreen : public Page {
public:
    explicit SetupPlantScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

private:
    StoreNotifier& notifier_;
};

// Step 3: what was set up, and the way into the home.
class SetupReadyScreen : public Page {
public:
    SetupReadyScreen(StoreNotifier& notifier, Tank tank, QWidget* parent = nullptr);

private:
    StoreNotifier& notifier_;
    Tank tank_;
};

} // namespace korvane
