/*
 * Makes a top-level window frameless and keeps one process-wide flag for whether its controls
 * work; toggling maximize does nothing while that flag is false.
 */
#include "ui/desktop_window.h"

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

bool initDesktopWindow(QWidget* window) {
    // Cleared first, so that a null or child widget leaves the controls unavailable even after an
    // earlier success.
    controlsAvailable = false;
    if (!window || !window->isWindow())
        return false;
    window->setWindowFlag(Qt::FramelessWindowHint, true);
    window->setMinimumSize(kMinWindowWidth, kMinWindowHeight);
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
