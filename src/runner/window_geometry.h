#pragma once

class QScreen;
class QRect;

namespace korvane {

// A rectangle of whole pixels: left and top edge, width and height.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The first placement of the main window, in logical units, from the work area of the primary
// screen (the screen without the task bar) in physical pixels and the screen's scale (1.0 at
// 96 DPI, 1.5 at 144 DPI). The window takes 76 % of the work area's width and 94 % of its
// height, at most 1180 × 820 logical units, and is centred in the work area. Every step
// truncates to whole units, so the result does not depend on how a platform rounds.
PixelRect firstWindowGeometry(const PixelRect& physicalWorkArea, double scale);

// The same for a Qt screen: its available geometry (logical) and device pixel ratio.
QRect firstWindowGeometry(const QScreen& screen);

} // namespace korvane
