#pragma once

#include <QWidget>

namespace korvane {

class HomeShell;
class StoreNotifier;

// Chooses what the window shows first. The first-run setup is not part of the program yet, so
// it shows the home whether or not setup is done.
class RootGate : public QWidget {
    Q_OBJECT
public:
    explicit RootGate(StoreNotifier& notifier, QWidget* parent = nullptr);

    HomeShell* home() const { return home_; }

private:
    HomeShell* home_;
};

} // namespace korvane
