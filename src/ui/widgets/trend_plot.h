#pragma once

#include "data/trends.h"

#include <QWidget>
#include <functional>
#include <optional>

namespace korvane {

class KvLabel;
class SegmentedChoice;
class TrendCanvas;

// A small plot of mass (MT @15 °C) over time: the total as a solid line in the accent, the usable
// mass as a thinner line beside it, receipts and transfers as steps with an IN or OUT tick, axis
// labels in the shared number and date formats, and a cursor (the mouse, or Left and Right when
// the plot has the focus) that reads off the point under it, above the plot. Above it, the span
// shown: 30 days, 90 days, 1 year or all.
//
// It paints from the series it is given and never reads the store; the screen that owns it
// computes the series once per change of the data. No more points than device pixels are
// painted: each few pixels' column keeps its first, lowest, highest and last point.
class TrendPlot : public QWidget {
public:
    enum class Range { days30, days90, year, all };

    explicit TrendPlot(QWidget* parent = nullptr);

    // `daily`: the points are days (the cursor shows the date alone); else readings.
    void setSeries(TrendSeries series, bool daily);
    const TrendSeries& series() const;
    // Shows nothing but a quiet empty plot, without a series, until the next setSeries: for a
    // series still being worked out.
    void setPending();
    bool pending() const;
    // The right end of the span shown (the day shown, say); absent: the last point.
    void setEnd(std::optional<std::int64_t> endMicros);

    Range range() const;
    void setRange(Range range);
    SegmentedChoice* rangeChoice() const { return rangeChoice_; }
    TrendCanvas* canvas() const { return canvas_; }

    // The point under the cursor, as its text ("05-Mar-24 07:05 · 1,234.567 MT"); empty without
    // a cursor.
    QString cursorText() const;
    std::optional<std::size_t> cursorIndex() const;
    // How many points of the total line the last paint drew.
    std::size_t paintedPoints() const;

private:
    SegmentedChoice* rangeChoice_;
    KvLabel* reading_;
    TrendCanvas* canvas_;
};

// The drawing area of a TrendPlot; takes the focus for the keyboard cursor.
class TrendCanvas : public QWidget {
public:
    explicit TrendCanvas(QWidget* parent = nullptr);

    void setSeries(TrendSeries series, bool daily);
    const TrendSeries& series() const { return series_; }
    void setPending();
    bool pending() const { return pending_; }
    void setEnd(std::optional<std::int64_t> endMicros);
    void setRange(TrendPlot::Range range);
    TrendPlot::Range range() const { return range_; }

    QString cursorText() const;
    // What a screen reader hears of the plot: the span shown, its latest figure and the point
    // under the cursor.
    QString spokenSummary() const;
    std::optional<std::size_t> cursorIndex() const { return cursor_; }
    // Runs whenever the cursor moves, appears or goes.
    void setOnCursor(std::function<void()> onCursor) { onCursor_ = std::move(onCursor); }
    std::size_t paintedPoints() const { return painted_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct Frame; // where the plot lies and what it shows, for one size and range
    Frame frame() const;
    // The points from the first to the last inside the span shown, as indices; empty when none.
    std::pair<std::size_t, std::size_t> visible(std::int64_t x0, std::int64_t x1) const;
    void moveCursor(int step);
    void cursorMoved();

    TrendSeries series_;
    bool pending_ = false;
    std::vector<std::int64_t> xs_;
    std::vector<double> masses_;
    std::vector<double> usables_;
    bool daily_ = false;
    std::optional<std::int64_t> end_;
    TrendPlot::Range range_ = TrendPlot::Range::days90;
    std::optional<std::size_t> cursor_;
    std::size_t painted_ = 0;
    std::function<void()> onCursor_;
};

} // namespace korvane
