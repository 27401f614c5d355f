#pragma once

#include <QWidget>

class QApplication;

namespace korvane {

class AppStore;
class DesktopFrame;
class PageStack;
class RootGate;
class StoreNotifier;

// The main window: the themed frame around the root page stack, whose first page is the
// RootGate. It follows the stored theme mode, cross-fading when the brightness changes.
class KorvaneApp : public QWidget {
    Q_OBJECT
public:
    KorvaneApp(QApplication& app, AppStore& store, QWidget* parent = nullptr);
    ~KorvaneApp() override;

    StoreNotifier& notifier() const { return *notifier_; }
    DesktopFrame* frame() const { return frame_; }
    PageStack* rootStack() const { return rootStack_; }
    RootGate* gate() const { return gate_; }

private:
    void followThemeMode();

    QApplication& app_;
    AppStore& store_;
    StoreNotifier* notifier_;
    PageStack* rootStack_ = nullptr;
    RootGate* gate_ = nullptr;
    DesktopFrame* frame_ = nullptr;
};

} // namespace korvane
