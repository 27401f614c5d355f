#pragma once

// The Windows-only steps of the program entry. The header and its implementation use no Qt
// types, so that the Windows half can be syntax-checked with a cross compiler; on every other
// platform each function does nothing and the entry code needs no platform checks.

namespace korvane {

// Prepares the process for the main window and undoes it when it goes out of scope: connects
// standard output to a console when there is one to show it, and initialises COM for this
// thread as a single-threaded apartment (the file dialogs and the shell need it). Create one at
// the top of main, before the application object.
class WindowsProcess {
public:
    WindowsProcess();
    ~WindowsProcess();
    WindowsProcess(const WindowsProcess&) = delete;
    WindowsProcess& operator=(const WindowsProcess&) = delete;

private:
    bool comInitialised_ = false;
};

// Started from a console, the program attaches to it and opens none of its own; started under
// a debugger without a parent console, it opens a new console so that its output is visible;
// started by double-click, it stays without a console.
void attachConsole();

// Sets the title bar of a top-level window (an HWND) to dark or light after the user's
// "apps use light theme" setting. Returns false, changing nothing, when the setting cannot be
// read or the window is null.
bool applyTitleBarTheme(void* nativeWindow);

// The window that a native message (a MSG) asks to redraw its title bar for a changed
// colourisation setting, or null when the message is anything else.
void* titleBarThemeChangeTarget(const void* nativeMessage);

} // namespace korvane
