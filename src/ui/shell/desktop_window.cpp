/*
 * Turns a top-level window frameless, sets its minimum size and remembers whether the app must
 * provide its own window controls. That one flag, shared by all callers, decides what the title
 * bar contains and whether toggleMaximize() acts.
 */
#include "ui/shell/desktop_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace korvane {
namespace {
bool controlsAvailable = false;
}

bool windowControlsAvailable() {
    return controlsAvailable;
}
void setWindowControlsAvailable(bool available) {
    controlsAvailable = available;
}

QSize minimumWindowSize(const QSize& workArea) {
    // On a screen smaller than the usual minimum the window must still fit, with its buttons in
    // reach; it then takes the narrow layout.
    if (!workArea.isValid())
        return {kMinWindowWidth, kMinWindowHeight};
    // Width and height are limited separately: a 700 × 1000 work area gives 700 × 600.
    return {std::min(kMinWindowWidth, workArea.width()),
            std::min(kMinWindowHeight, workArea.height())};
}

bool initDesktopWindow(QWidget* window) {
    // Cleared first, so a null or non-top-level widget leaves the controls off even after an
    // earlier success.
    controlsAvailable = false;
    if (!window || !window->isWindow())
        return false;
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setMinimumSize(minimumWindowSize(QGuiApplication::primaryScreen()
                                                 ? QGuiApplication::primaryScreen()->availableSize()
                                                 : QSize()));
    // Read back from the window instead of assumed.
    controlsAvailable = window->windowFlags().testFlag(Qt::FramelessWindowHint);
    return controlsAvailable;
}

void toggleMaximize(QWidget* window) {
    if (!controlsAvailable || !window)
        return;
    if (window->isMaximized())
        window->showNormal();
    else
        window->showMaximized();
}

} // namespace korvane
