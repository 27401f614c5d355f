#include "runner/window_geometry.h"

#include <QRect>
#include <QScreen>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

constexpr int kMaxWidth = 1180;
constexpr int kMaxHeight = 820;
constexpr int kWidthPercent = 76;
constexpr int kHeightPercent = 94;

int toLogical(int physical, double scale) {
    return static_cast<int>(std::trunc(static_cast<double>(physical) / scale));
}

// The share is taken in integers: in floating point some heights come out one unit short
// (2150 × 0.94 gives 2020.999…).
int percentOf(int value, int percent) {
    return static_cast<int>(static_cast<long long>(value) * percent / 100);
}

int toPhysical(int logical, double scale) {
    return static_cast<int>(std::lround(static_cast<double>(logical) * scale));
}

} // namespace

PixelRect firstWindowGeometry(const PixelRect& physicalWorkArea, double scale) {
    if (!(scale > 0.0)) {
        scale = 1.0;
    }
    const int workWidth = toLogical(physicalWorkArea.width, scale);
    const int workHeight = toLogical(physicalWorkArea.height, scale);
    const int width = std::min(kMaxWidth, percentOf(workWidth, kWidthPercent));
    const int height = std::min(kMaxHeight, percentOf(workHeight, kHeightPercent));
    return PixelRect{
        .x = (workWidth - width) / 2 + toLogical(physicalWorkArea.x, scale),
        .y = (workHeight - height) / 2 + toLogical(physicalWorkArea.y, scale),
        .width = width,
        .height = height,
    };
}

QRect firstWindowGeometry(const QScreen& screen) {
    // Qt reports the available area in logical units already; going back to physical pixels
    // keeps the truncation steps identical on every scale.
    const double scale = screen.devicePixelRatio();
    const QRect area = screen.availableGeometry();
    const PixelRect physical{
        .x = toPhysical(area.x(), scale),
        .y = toPhysical(area.y(), scale),
        .width = toPhysical(area.width(), scale),
        .height = toPhysical(area.height(), scale),
    };
    const PixelRect g = firstWindowGeometry(physical, scale);
    return QRect(g.x, g.y, g.width, g.height);
}

} // namespace korvane
