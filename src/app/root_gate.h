#pragma once

#include <QWidget>

namespace korvane {

class HomeShell;
class SetupPlantScreen;
class StoreNotifier;

// Chooses what the window shows first: the first step of the setup until the settings say the
// setup is done, then the home. It follows the store, so a restore that brings back a store
// without a finished setup shows the setup again.
class RootGate : public QWidget {
    Q_OBJECT
public:
    explicit RootGate(StoreNotifier& notifier, QWidget* parent = nullptr);

    // What shows now: one of the two is null.
    HomeShell* home() const;
    SetupPlantScreen* setup() const;

private:
    void refresh();

    StoreNotifier& notifier_;
    QWidget* current_ = nullptr;
    bool showingHome_ = false;
};

} // namespace korvane
