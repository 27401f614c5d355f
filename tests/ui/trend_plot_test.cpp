#include "screen_test.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/trend_plot.h"

#include <QImage>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

constexpr std::int64_t kDay = 86'400'000'000LL;
// Where the plot's top edge lies in the canvas: under the band of the IN and OUT ticks.
constexpr int kPlotTop = 18;

// Twenty years of one reading a day, falling and refilled every fortnight, with one reading
// far above the rest on day `spike` and a receipt on each refill.
TrendSeries longTank(std::size_t spike) {
    TrendSeries series;
    const std::int64_t start = DateTime::local(2005, 1, 1, 8).micros();
    for (std::size_t i = 0; i < 7300; ++i) {
        const double mass = 390 - static_cast<double>(i % 14) * 20;
        series.points.push_back({start + static_cast<std::int64_t>(i) * kDay,
                                 i == spike ? 2000 : mass, i == spike ? 1990 : mass - 10});
        if (i % 14 == 0 && i > 0)
            series.events.push_back({series.points.back().at, true});
    }
    return series;
}

// What a paint at `dpr` looks like: an image of the widget at that scale.
QImage paintAt(QWidget* widget, double dpr) {
    QImage image(widget->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::transparent);
    widget->render(&image);
    return image;
}

// Whether any pixel of the rows from `top` to `bottom` (logical, the bottom one left out) has
// `colour`.
bool hasColourIn(const QImage& image, const QColor& colour, int top, int bottom) {
    const double dpr = image.devicePixelRatio();
    for (int y = static_cast<int>(top * dpr); y < static_cast<int>(bottom * dpr); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (QColor(image.pixel(x, y)) == colour)
                return true;
    return false;
}

// A plot never paints more points than device pixels, at any scale, and a reading of one day
// far above the rest still shows over all twenty years.
TEST(TrendPlot, PaintsNoMorePointsThanPixelsAndKeepsAOneDayPeak) {
    TrendPlot plot;
    plot.resize(600, 260);
    plot.setSeries(longTank(5000), false);
    plot.setRange(TrendPlot::Range::all);
    plot.show();
    settle();
    for (const double dpr : {1.0, 1.5, 2.0}) {
        SCOPED_TRACE(dpr);
        const QImage image = paintAt(plot.canvas(), dpr);
        EXPECT_GT(plot.paintedPoints(), 100u);
        EXPECT_LE(plot.paintedPoints(), static_cast<std::size_t>(plot.canvas()->width() * dpr));
        // The peak sets the top of the value axis (2,000), and the line reaches it.
        EXPECT_TRUE(hasColourIn(image, kv().accent, kPlotTop - 2, kPlotTop + 3));
    }
    // Without the peak the top is 400 and the line stays below it, at 390.
    plot.setSeries(longTank(100000), false);
    EXPECT_FALSE(hasColourIn(paintAt(plot.canvas(), 1), kv().accent, kPlotTop - 2, kPlotTop + 3));
}

// The cursor follows the mouse to the nearest reading and reads it off; leaving clears it.
// The span chosen decides which readings it can reach.
TEST(TrendPlot, TheCursorReadsTheReadingUnderTheMouseWithinTheSpan) {
    TrendPlot plot;
    plot.resize(600, 260);
    TrendSeries series;
    for (int i = 0; i < 200; ++i)
        series.points.push_back(
            {DateTime::local(2024, 1, 1 + i, 7, 5).micros(), 1000.0 - i, 900.0 - i});
    plot.setSeries(series, false);
    plot.show();
    settle();
    TrendCanvas* canvas = plot.canvas();
    const struct {
        TrendPlot::Range range;
        double atFraction; // across the canvas
        const char* shows;
    } cases[] = {
        {TrendPlot::Range::days30, 0.999, "18-Jul-24 07:05 \u00b7 801.000 MT"},
        {TrendPlot::Range::days30, 0.0, "18-Jun-24 07:05 \u00b7 831.000 MT"}, // first of 30 days
        {TrendPlot::Range::all, 0.01, "01-Jan-24 07:05 \u00b7 1,000.000 MT"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shows);
        QTest::mouseClick(plot.rangeChoice()->segment(static_cast<int>(c.range)), Qt::LeftButton);
        EXPECT_EQ(plot.range(), c.range);
        QTest::mouseMove(canvas, QPoint(static_cast<int>(canvas->width() * c.atFraction), 120));
        EXPECT_EQ(plot.cursorText(), QString::fromUtf8(c.shows));
    }
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas, &leave);
    EXPECT_EQ(plot.cursorText(), QString());
    EXPECT_FALSE(plot.cursorIndex());
}

} // namespace
} // namespace korvane
