#pragma once

#include <QWidget>

namespace korvane {

class HomeShell;
class SetupPlantScreen;
class StoreNotifier;

// Chooses what the window shows first: the first step of the setup until the settings say the
// setup is done, then the home. It follows the store, so a restore that brings back a store
// without a finished setup shows the setup again. The page changes from the event loop after
// the store's announcement, never within it.
class RootGate : public QWidget {
    Q_OBJECT
public:
    explicit RootGate(StoreNotifier& notifier, QWidget* parent = nullptr);

    // What shows now: one of the two is null.
    HomeShell* home() const;
    SetupPlantScreen* setup() const;

private:
    void queueRefresh();
    void refresh();

    StoreNotifier& notifier_;
    QWidget* current_ = nullptr;
    bool showingHome_ = false;
    bool refreshQueued_ = false;
};

} // namespace korvane
