#pragma once

#include <QWindow>

namespace korvane {

// Sets the title bar of a top-level window to the user's light or dark setting (Windows only;
// elsewhere nothing happens).
void applyTitleBarTheme(WId window);

// Applies the title bar setting to the window now and again whenever Windows announces a changed
// colourisation (WM_DWMCOLORIZATIONCOLORCHANGED); other setting changes leave the title bar as it
// is. The follower lives as long as the window. Elsewhere than on Windows nothing happens.
void installTitleBarThemeFollower(QWindow* window);

} // namespace korvane
