#pragma once

#include <QSize>

class QWidget;

namespace korvane {

// The smallest window the screens are laid out for.
inline constexpr int kMinWindowWidth = 880;
inline constexpr int kMinWindowHeight = 600;

// The minimum window size on a work area of that size: 880 × 600, but never more than the work
// area (an invalid size stands for an unknown one).
QSize minimumWindowSize(const QSize& workArea);

// True once initDesktopWindow has made `window` frameless. Without it the title bar shows no
// drag area and no window buttons, and the platform's own frame does their work.
bool windowControlsAvailable();
void setWindowControlsAvailable(bool available);

// Hides the platform's title bar and buttons and sets the minimum size. Sets the window-control
// flag when that worked; returns the flag.
bool initDesktopWindow(QWidget* window);

// Maximizes or restores the window; nothing without window control.
void toggleMaximize(QWidget* window);

// True when the window is wide enough for the sidebar.
inline constexpr int kDesktopLayoutWidth = 760;
inline bool useDesktopLayout(int windowWidth) {
    return windowWidth >= kDesktopLayoutWidth;
}

} // namespace korvane
