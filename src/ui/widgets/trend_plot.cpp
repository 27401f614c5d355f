/*
 * Draws the stock trend and lets the mouse, the keys and a screen reader pick a point on it.
 * TrendPlot lays out legend, reading, span choice and canvas, and passes its calls on to the
 * canvas, which holds all the state. Painting, mouse, keys and spoken text each compute a fresh
 * frame() from the series, end, span and size, so they agree on what is visible. Changes of
 * series, end, span or cursor end in cursorMoved(), which also refreshes the reading through a
 * callback. Times are microseconds, and points and events must be in ascending order, since they
 * are found by binary search.
 */
#include "ui/widgets/trend_plot.h"

#include "data/format.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/labels.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <QVBoxLayout>
#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <tuple>

namespace korvane {

namespace {

constexpr std::int64_t kMicrosPerDay = 86'400'000'000LL;
// Room above the plot for the IN and OUT ticks, and below it for the dates.
constexpr int kTopBand = 18;
constexpr int kBottomBand = 22;
constexpr int kRightPad = 12;
// Each column of the decimation is this many device pixels wide and keeps at most four points,
// so no more points than pixels are painted.
constexpr int kColumnPixels = 4;

QPen totalPen() {
    return QPen(kv().accent, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// Thinner than the total and a shade toward the card, so that the total stays in front. Opaque:
// the line is painted as separate segments, whose ends would darken where they overlap.
QPen usablePen() {
    const QColor ink = kv().accentInk;
    const QColor card = kv().surface;
    // Three parts ink to two parts card: a channel of 0 over a card of 255 gives 510 / 5 = 102.
    const auto mix = [](int a, int b) { return (a * 3 + b * 2) / 5; };
    const QColor colour(mix(ink.red(), card.red()), mix(ink.green(), card.green()),
                        mix(ink.blue(), card.blue()));
    return QPen(colour, 1.25, Qt::SolidLine, Qt::FlatCap, Qt::BevelJoin);
}

// A line of many points, painted quickly: as separate segments with a pen of the same width in
// device pixels. Stroked as one polyline, ten years of a tank's fills and draws (a zigzag of
// hundreds of full-height strokes) take Qt's stroker a hundred times as long.
void drawSegments(QPainter& painter, const QPolygonF& points, QPen pen, double dpr) {
    if (points.size() < 2)
        return;
    // A cosmetic pen ignores the painter's scale, so the width is scaled by hand: 2 at a dpr of
    // 1.5 becomes 3 device pixels.
    pen.setWidthF(pen.widthF() * dpr);
    pen.setCosmetic(true);
    // Separate segments have no joins; the square ends reach past each point and fill the notch at
    // a bend. This replaces the cap the pen came with.
    pen.setCapStyle(Qt::SquareCap);
    painter.setPen(pen);
    QVector<QLineF> lines;
    lines.reserve(points.size() - 1);
    for (qsizetype i = 1; i < points.size(); ++i)
        lines.append(QLineF(points[i - 1], points[i]));
    painter.drawLines(lines);
}

// The key of the two lines, painted from the palette like the lines themselves. On a narrow
// page it gives way to the span choice: it shows the entries that fit whole, or none.
class TrendLegend : public QWidget {
public:
    TrendLegend() {
        setObjectName(QStringLiteral("trendLegend"));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    // A minimum width of zero lets the layout squeeze the legend below its hint; paintEvent() then
    // leaves out what does not fit.
    QSize minimumSizeHint() const override { return {0, sizeHint().height()}; }
    QSize sizeHint() const override {
        const QFontMetrics metrics(sansFont(12));
        // Each entry takes a 14 pixel line, a gap of 4, its text and 14 of space behind it.
        // paintEvent() uses the same numbers, so both must change together.
        return {2 * (18 + 14) + metrics.horizontalAdvance(kTotal) +
                    metrics.horizontalAdvance(kUsable),
                metrics.height() + 4};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(sansFont(12));
        const QFontMetricsF metrics(painter.font());
        const double y = height() / 2.0;
        double x = 0;
        for (const auto& [pen, text] :
             {std::pair(totalPen(), kTotal), std::pair(usablePen(), kUsable)}) {
            const double w = metrics.horizontalAdvance(text);
            // Stops at the first entry that does not fit, so the second never appears without the
            // first.
            if (x + 18 + w > width())
                break;
            painter.setPen(pen);
            painter.drawLine(QPointF(x, y), QPointF(x + 14, y));
            painter.setPen(kv().muted);
            painter.drawText(QRectF(x + 18, 0, w + 1, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             text);
            x += 18 + w + 14;
        }
    }

private:
    const QString kTotal = QStringLiteral("Total MT");
    const QString kUsable = QStringLiteral("Usable MT");
};

std::int64_t spanOf(TrendPlot::Range range) {
    switch (range) {
    case TrendPlot::Range::days30:
        return 30 * kMicrosPerDay;
    case TrendPlot::Range::days90:
        return 90 * kMicrosPerDay;
    case TrendPlot::Range::year:
        return 365 * kMicrosPerDay;
    case TrendPlot::Range::all:
        break;
    }
    // Zero means no fixed length; frame() then starts the span from the first point.
    return 0;
}

// A step of 1, 2 or 5 times a power of ten that cuts `extent` into about `parts` parts.
double niceStep(double extent, int parts) {
    // An extent of 100 in 4 parts gives 25, which is 2.5 times 10; 2.5 falls in the band for 2, so
    // the step is 20. An extent of 300 gives 75, and 7.5 rounds up to 10 times 10, a step of 100.
    const double raw = extent / parts;
    if (!(raw > 0))
        return 1;
    // The logarithm needs a positive number; the test above has turned away zero, negative values
    // and NaN.
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    const double norm = raw / magnitude;
    const double factor = norm < 1.5 ? 1 : norm < 3 ? 2 : norm < 7 ? 5 : 10;
    return factor * magnitude;
}

// A date tick: every `count` days, months or years from a start aligned to that unit.
struct DateStep {
    enum Unit { day, month, year } unit;
    int count;
    std::int64_t approx; // its length, for choosing
};

// Kept from short to long, because dateTicks() takes the first step that is wide enough. The month
// counts all divide 12 and so fall on the same months every year.
constexpr DateStep kDateSteps[] = {
    {DateStep::day, 1, kMicrosPerDay},          {DateStep::day, 2, 2 * kMicrosPerDay},
    {DateStep::day, 7, 7 * kMicrosPerDay},      {DateStep::day, 14, 14 * kMicrosPerDay},
    {DateStep::month, 1, 30 * kMicrosPerDay},   {DateStep::month, 2, 61 * kMicrosPerDay},
    {DateStep::month, 3, 91 * kMicrosPerDay},   {DateStep::month, 6, 182 * kMicrosPerDay},
    {DateStep::year, 1, 365 * kMicrosPerDay},   {DateStep::year, 2, 730 * kMicrosPerDay},
    {DateStep::year, 5, 1826 * kMicrosPerDay},  {DateStep::year, 10, 3652 * kMicrosPerDay},
    {DateStep::year, 25, 9131 * kMicrosPerDay}, {DateStep::year, 100, 36524 * kMicrosPerDay},
};

std::vector<DateTime> dateTicks(std::int64_t x0, std::int64_t x1, double pxPerMicro,
                                double minGapPx) {
    // The longest step stands in when none reaches the gap.
    const DateStep* step = &kDateSteps[std::size(kDateSteps) - 1];
    for (const DateStep& s : kDateSteps) {
        // With 90 days over 600 pixels a day is 6.7 pixels wide. For a gap of 90 pixels, 7 days
        // give only 47, while 14 days give 93 and are chosen.
        if (static_cast<double>(s.approx) * pxPerMicro >= minGapPx) {
            step = &s;
            break;
        }
    }
    // Counting starts from the local calendar date of x0 and goes by calendar fields, not by
    // adding microseconds, so ticks stay on midnights and firsts of the month when a day or month
    // differs in length.
    const LocalFields f = DateTime::fromMicros(x0).localFields();
    std::vector<DateTime> ticks;
    for (int k = 0; k < 1000; ++k) {
        DateTime at;
        switch (step->unit) {
        case DateStep::day:
            // The day runs past the end of the month as k grows, and the month below past 12; both
            // rely on DateTime::local carrying the excess over.
            at = DateTime::local(f.year, f.month, f.day + k * step->count);
            break;
        case DateStep::month: {
            // Goes back to the start of the group of months: for August and a count of 3, 8 - 7 %
            // 3 = 7, so the ticks fall on July, October, January and April.
            const int first = f.month - (f.month - 1) % step->count;
            at = DateTime::local(f.year, first + k * step->count, 1);
            break;
        }
        case DateStep::year:
            // Aligned to multiples of the count: 2024 with a count of 5 starts at 2020.
            at = DateTime::local(f.year - f.year % step->count + k * step->count, 1, 1);
            break;
        }
        if (at.micros() > x1)
            break;
        // The aligned start can lie before the span, so early ticks are passed over rather than
        // ending the loop.
        if (at.micros() >= x0)
            ticks.push_back(at);
    }
    return ticks;
}

// A hairline along a device pixel's centre, so that it is one sharp pixel at any scale.
double snap(double v, double dpr) {
    // At a dpr of 2, 10.3 is 20.6 device pixels; floored and moved to the centre that is 20.5, or
    // 10.25 in widget units.
    return (std::floor(v * dpr) + 0.5) / dpr;
}

} // namespace

// Maps times and masses to widget coordinates for one state of the canvas. Both mappings divide by
// the span, so x1 must stay above x0 and y1 above y0; the defaults and frame() see to that. With
// no points the plot is an empty rectangle and lo equals hi, which callers check before using an
// index.
struct TrendCanvas::Frame {
    QRectF plot;
    std::int64_t x0 = 0, x1 = 1;
    double y0 = 0, y1 = 1, yStep = 1;
    int decimals = 0;
    std::size_t lo = 0, hi = 0; // visible points [lo, hi); empty when lo == hi

    double x(std::int64_t at) const {
        return plot.left() +
               static_cast<double>(at - x0) / static_cast<double>(x1 - x0) * plot.width();
    }
    // Widget y grows downward, so larger values are subtracted from the bottom edge.
    double y(double v) const { return plot.bottom() - (v - y0) / (y1 - y0) * plot.height(); }
};

TrendPlot::TrendPlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendPlot"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    row->addWidget(new TrendLegend, 0, Qt::AlignVCenter);
    reading_ = new KvLabel({}, &KvPalette::ink);
    reading_->setObjectName(QStringLiteral("trendReading"));
    reading_->setFont(monoFont(12, 600));
    reading_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    reading_->setElide(true);
    reading_->setMinimumWidth(0);
    // The reading's own width is ignored and it takes whatever is left in the row. Its text can
    // change with every cursor move without shifting the legend or the span choice, and is elided
    // when too long.
    reading_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(reading_, 1);
    // The segments must stand in the order of TrendPlot::Range: an index is cast straight to the
    // enum here, and back again in setRange().
    rangeChoice_ = new SegmentedChoice({QStringLiteral("30 days"), QStringLiteral("90 days"),
                                        QStringLiteral("1 year"), QStringLiteral("All")});
    rangeChoice_->setObjectName(QStringLiteral("trendRange"));
    const QString names[] = {QStringLiteral("range30"), QStringLiteral("range90"),
                             QStringLiteral("rangeYear"), QStringLiteral("rangeAll")};
    for (int i = 0; i < 4; ++i)
        rangeChoice_->segment(i)->setObjectName(names[i]);
    row->addWidget(rangeChoice_);
    column->addLayout(row);
    canvas_ = new TrendCanvas;
    column->addWidget(canvas_, 1);
    // The choice takes its first value from the canvas, so the default span is kept in one place.
    rangeChoice_->setCurrent(static_cast<int>(canvas_->range()));
    rangeChoice_->setOnChanged([this](int index) { canvas_->setRange(static_cast<Range>(index)); });
    canvas_->setOnCursor([this] { reading_->setText(canvas_->cursorText()); });
}

void TrendPlot::setSeries(TrendSeries series, bool daily) {
    canvas_->setSeries(std::move(series), daily);
}

const TrendSeries& TrendPlot::series() const {
    return canvas_->series();
}

void TrendPlot::setPending() {
    canvas_->setPending();
}

bool TrendPlot::pending() const {
    return canvas_->pending();
}

void TrendPlot::setEnd(std::optional<std::int64_t> endMicros) {
    canvas_->setEnd(endMicros);
}

TrendPlot::Range TrendPlot::range() const {
    return canvas_->range();
}

void TrendPlot::setRange(Range range) {
    // Both are told, the choice for its look and the canvas for the plot. The canvas returns early
    // for a span it already has, so being told twice does no harm.
    rangeChoice_->setCurrent(static_cast<int>(range));
    canvas_->setRange(range);
}

QString TrendPlot::cursorText() const {
    return canvas_->cursorText();
}

std::optional<std::size_t> TrendPlot::cursorIndex() const {
    return canvas_->cursorIndex();
}

std::size_t TrendPlot::paintedPoints() const {
    return canvas_->paintedPoints();
}

TrendCanvas::TrendCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("trendCanvas"));
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and the cursor would
    // not follow a hovering mouse.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Stock trend"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize TrendCanvas::sizeHint() const {
    return {480, 200};
}

QSize TrendCanvas::minimumSizeHint() const {
    return {200, 200};
}

void TrendCanvas::setSeries(TrendSeries series, bool daily) {
    series_ = std::move(series);
    pending_ = false;
    daily_ = daily;
    // Parallel arrays with the same indices as series_.points: the times alone for binary search,
    // and each line's values alone for decimation. They must be refilled whenever the series
    // changes.
    xs_.resize(series_.points.size());
    masses_.resize(series_.points.size());
    usables_.resize(series_.points.size());
    for (std::size_t i = 0; i < series_.points.size(); ++i) {
        xs_[i] = series_.points[i].at;
        masses_[i] = series_.points[i].mass;
        usables_[i] = series_.points[i].usable;
    }
    // The cursor is an index into the old points and means nothing in the new ones.
    cursor_.reset();
    cursorMoved();
}

void TrendCanvas::setPending() {
    setSeries({}, daily_);
    // Set after setSeries(), which clears the flag. cursorMoved() then runs a second time so that
    // the spoken description says the series is being worked out, not that there are no readings.
    pending_ = true;
    cursorMoved();
}

void TrendCanvas::setEnd(std::optional<std::int64_t> endMicros) {
    // Setting the same end again returns here, so it does not cost the user the cursor.
    if (end_ == endMicros)
        return;
    end_ = endMicros;
    cursor_.reset();
    cursorMoved();
}

void TrendCanvas::setRange(TrendPlot::Range range) {
    if (range_ == range)
        return;
    range_ = range;
    // The point may lie outside the new span, so the cursor goes rather than being moved.
    cursor_.reset();
    cursorMoved();
}

std::pair<std::size_t, std::size_t> TrendCanvas::visible(std::int64_t x0, std::int64_t x1) const {
    // Both ends of the span count as inside. With points at 10, 20 and 30, a span from 20 to 30
    // gives the indices [1, 3).
    const auto lo = std::lower_bound(xs_.begin(), xs_.end(), x0);
    const auto hi = std::upper_bound(xs_.begin(), xs_.end(), x1);
    return {static_cast<std::size_t>(lo - xs_.begin()), static_cast<std::size_t>(hi - xs_.begin())};
}

TrendCanvas::Frame TrendCanvas::frame() const {
    Frame f;
    if (xs_.empty())
        return f;
    // A given end may lie after the last point; the line then stops short of the right edge.
    f.x1 = end_.value_or(xs_.back());
    const std::int64_t span = spanOf(range_);
    // When everything is shown, the span is still at least a day long. A single reading, or an end
    // before the first point, would otherwise give a width of zero or less to divide by.
    f.x0 = span > 0 ? f.x1 - span : std::min(xs_.front(), f.x1 - kMicrosPerDay);
    std::tie(f.lo, f.hi) = visible(f.x0, f.x1);

    // The values shown: the visible points, and the ones just outside that the line runs to.
    double low = INFINITY, high = -INFINITY;
    const std::size_t from = f.lo > 0 ? f.lo - 1 : f.lo;
    const std::size_t to = std::min(f.hi + 1, xs_.size());
    for (std::size_t i = from; i < to; ++i) {
        // The low comes from the usable mass alone and the high from the total alone, which covers
        // both lines as long as usable does not exceed total.
        low = std::min(low, usables_[i]);
        high = std::max(high, masses_[i]);
    }
    // The comparison fails when no figure could be used: a NaN leaves low and high at their
    // infinite starting values. The axis then runs from 0 to 1.
    if (!(low <= high)) {
        low = 0;
        high = 1;
    }
    // From zero when the figures lie near it anyway; a narrow band otherwise shows the change.
    if (low >= 0 && low < 0.35 * high)
        low = 0;
    // The floor of 2 % of the high plus a little keeps the step sensible for a flat series. At a
    // constant 500 the extent is 10.001 and the step 2.
    f.yStep = niceStep(std::max(high - low, std::fabs(high) * 0.02 + 1e-3), 4);
    // Both ends are rounded outward to whole steps: figures from 900 to 1200 get a step of 100 and
    // an axis of exactly 900 to 1200. A flat 500 rounds to 500 at both ends, so the top is then
    // raised one step, to 502.
    f.y0 = std::floor(low / f.yStep) * f.yStep;
    f.y1 = std::ceil(high / f.yStep) * f.yStep;
    if (f.y1 <= f.y0)
        f.y1 = f.y0 + f.yStep;
    // As many decimals as the step needs: 0.5 gives 1, 0.05 gives 2, and 20 gives 0. The small
    // addend keeps a power of ten such as 0.1 from falling to the next decimal through rounding in
    // the logarithm.
    f.decimals = std::clamp(static_cast<int>(-std::floor(std::log10(f.yStep) + 1e-9)), 0, 3);

    const QFontMetricsF metrics(monoFont(10));
    double labelWidth = 0;
    // Half a step of tolerance keeps the top label when repeated addition ends slightly above y1.
    // paintEvent() walks the same values, so the column measured here fits the labels drawn there.
    for (double v = f.y0; v <= f.y1 + f.yStep / 2; v += f.yStep)
        labelWidth = std::max(labelWidth, metrics.horizontalAdvance(qs(fmtNum(v, f.decimals))));
    // In a very small widget the width or height can come out negative; paintEvent() and
    // mouseMoveEvent() test for it.
    f.plot = QRectF(labelWidth + 10, kTopBand, width() - labelWidth - 10 - kRightPad,
                    height() - kTopBand - kBottomBand);
    return f;
}

void TrendCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const KvPalette& c = kv();
    // The scale of the device painted on (a screen, or an image made at another scale).
    const double dpr = std::max(1e-3, painter.deviceTransform().m11());
    const QFont labelFont = monoFont(10);
    painter.setFont(labelFont);
    // Reset first, so a paint that stops early reports no points.
    painted_ = 0;

    // Tested before the empty series: a pending plot has no points either, and would otherwise
    // claim that there are no readings.
    if (pending_)
        return;
    if (xs_.empty()) {
        painter.setPen(c.muted);
        painter.setFont(sansFont(13));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("No readings yet"));
        return;
    }
    const Frame f = frame();
    if (f.plot.width() < 10 || f.plot.height() < 10)
        return;

    // Value grid and labels.
    QPen hair(c.divider, 0);
    painter.setPen(hair);
    for (double v = f.y0; v <= f.y1 + f.yStep / 2; v += f.yStep) {
        const double y = snap(f.y(v), dpr);
        // Set again for each line, because drawing the label switches the pen to the text colour.
        painter.setPen(hair);
        painter.drawLine(QPointF(f.plot.left(), y), QPointF(f.plot.right(), y));
        painter.setPen(c.muted);
        painter.drawText(QRectF(0, y - 8, f.plot.left() - 8, 16), Qt::AlignRight | Qt::AlignVCenter,
                         qs(fmtNum(v, f.decimals)));
    }
    // Date ticks and labels.
    const double pxPerMicro = f.plot.width() / static_cast<double>(f.x1 - f.x0);
    const QFontMetricsF metrics(labelFont);
    const double labelWidth = metrics.horizontalAdvance(QStringLiteral("05-Mar-24"));
    double lastLabelRight = -1e9;
    for (const DateTime& tick : dateTicks(f.x0, f.x1, pxPerMicro, labelWidth + 24)) {
        const double x = snap(f.x(tick.micros()), dpr);
        painter.setPen(hair);
        painter.drawLine(QPointF(x, f.plot.bottom()), QPointF(x, f.plot.bottom() + 4));
        const QRectF box(x - labelWidth / 2, f.plot.bottom() + 5, labelWidth, kBottomBand - 5);
        // Only the label is left out when it would crowd the one before or pass the right edge;
        // its tick is already drawn.
        if (box.left() < lastLabelRight + 8 || box.right() > width())
            continue;
        painter.setPen(c.muted);
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, qs(fmtDate(tick)));
        lastLabelRight = box.right();
    }

    // Receipts and transfers: a tick with IN or OUT at the top of the plot. Over a long span
    // they crowd: then a tick only every few pixels, and the words only while they all fit.
    const auto firstEvent =
        std::lower_bound(series_.events.begin(), series_.events.end(), f.x0,
                         [](const TrendEvent& e, std::int64_t at) { return e.at < at; });
    const auto endEvent =
        std::upper_bound(firstEvent, series_.events.end(), f.x1,
                         [](std::int64_t at, const TrendEvent& e) { return at < e.at; });
    const QFont tickFont = monoFont(9, 600);
    const QFontMetricsF tickMetrics(tickFont);
    // The words need 5 pixels per event on average: a plot 600 wide shows them for up to 120
    // events.
    const bool words = static_cast<double>(endEvent - firstEvent) * 5 <= f.plot.width();
    painter.setFont(tickFont);
    double lastTick = -1e9;
    double lastWordRight = -1e9;
    for (auto e = firstEvent; e != endEvent; ++e) {
        const double x = snap(f.x(e->at), dpr);
        // Leaves out only the tick; the event still makes its step in the lines below.
        if (x - lastTick < 3)
            continue;
        lastTick = x;
        painter.setPen(QPen(e->in ? c.good : c.noticeInk, 0));
        painter.drawLine(QPointF(x, f.plot.top() - 5), QPointF(x, f.plot.top() + 2));
        const QString word = e->in ? QStringLiteral("IN") : QStringLiteral("OUT");
        const double w = tickMetrics.horizontalAdvance(word);
        if (words && x - w / 2 > lastWordRight + 4 && x + w / 2 < width()) {
            painter.drawText(QRectF(x - w / 2, f.plot.top() - 17, w, 11), Qt::AlignCenter, word);
            lastWordRight = x + w / 2;
        }
    }

    // The two lines, each from its decimated points, stepping at receipts and transfers.
    const int columns = std::max(1, static_cast<int>(f.plot.width() * dpr) / kColumnPixels);
    // Each line is decimated by its own values, so the two can keep different points. The search
    // for events resumes where the last one stopped, which works because the kept points come in
    // ascending time.
    const auto line = [&](const std::vector<double>& ys) {
        const std::vector<std::size_t> kept = decimateColumns(xs_, ys, f.x0, f.x1, columns);
        QPolygonF polygon;
        polygon.reserve(static_cast<qsizetype>(kept.size() * 2));
        auto event = series_.events.begin();
        for (std::size_t k = 0; k < kept.size(); ++k) {
            const std::size_t i = kept[k];
            if (k > 0) {
                const std::size_t prev = kept[k - 1];
                event = std::upper_bound(
                    event, series_.events.end(), xs_[prev],
                    [](std::int64_t at, const TrendEvent& e) { return at < e.at; });
                // An event after the previous point and up to this one turns the slope into a
                // step. With 500 at time 10, an event at 14 and 800 at time 16, the line runs flat
                // to 14, rises there, and runs flat to 16. With several events between the two
                // points, the whole change is drawn at the first.
                if (event != series_.events.end() && event->at <= xs_[i]) {
                    const double ex = f.x(event->at);
                    polygon << QPointF(ex, f.y(ys[prev])) << QPointF(ex, f.y(ys[i]));
                }
            }
            polygon << QPointF(f.x(xs_[i]), f.y(ys[i]));
        }
        return std::pair(polygon, kept.size());
    };
    painter.save();
    // The line can run to points outside the span and is cut at the sides. The 2 extra pixels
    // above and below keep a line on the edge of the axis at its full thickness.
    painter.setClipRect(f.plot.adjusted(0, -2, 0, 2));
    painter.setRenderHint(QPainter::Antialiasing);
    // Usable goes first, so the total lies on top where they meet.
    drawSegments(painter, line(usables_).first, usablePen(), dpr);
    const auto [massLine, massCount] = line(masses_);
    drawSegments(painter, massLine, totalPen(), dpr);
    // Counts the points kept from the series, without the corners added for steps.
    painted_ = massCount;
    // Lifts the clip, so the cursor's dot is whole even at the edge of the plot.
    painter.restore();

    // The cursor: a rule through the point and a dot on the total line.
    if (cursor_ && *cursor_ < xs_.size()) {
        const std::size_t i = *cursor_;
        const double x = f.x(xs_[i]);
        QColor rule = c.ink;
        rule.setAlpha(110);
        // Smoothing is off for the rule, which sits on a pixel centre, and on again for the dot,
        // which keeps its exact position on the line.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(QPen(rule, 0));
        const double sx = snap(x, dpr);
        painter.drawLine(QPointF(sx, f.plot.top()), QPointF(sx, f.plot.bottom()));
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(c.surface, 2));
        painter.setBrush(c.accent);
        painter.drawEllipse(QPointF(x, f.y(masses_[i])), 4.5, 4.5);
        painter.setBrush(Qt::NoBrush);
    }
}

QString TrendCanvas::cursorText() const {
    if (!cursor_ || *cursor_ >= series_.points.size())
        return {};
    const TrendPoint& point = series_.points[*cursor_];
    const DateTime at = DateTime::fromMicros(point.at);
    return qs(daily_ ? fmtDate(at) : fmtDateTime(at)) + QStringLiteral(" · ") +
           qs(fmtNum(point.mass, 3)) + QStringLiteral(" MT");
}

QString TrendCanvas::spokenSummary() const {
    // Indexed by TrendPlot::Range, so the order must match the enum.
    static const std::array<const char*, 4> kSpans{"Last 30 days", "Last 90 days", "Last year",
                                                   "All readings"};
    QString text = QString::fromLatin1(kSpans[static_cast<std::size_t>(range_)]);
    if (pending_)
        return text + QStringLiteral(", being worked out");
    const Frame f = frame();
    if (f.lo == f.hi)
        return text + QStringLiteral(", no readings");
    // The last point inside the span, which is not the last of the series when an earlier end is
    // set.
    const TrendPoint& latest = series_.points[f.hi - 1];
    const DateTime at = DateTime::fromMicros(latest.at);
    text += QStringLiteral(", latest ") + spokenDateTime(at) + QStringLiteral(", ") +
            qs(fmtNum(latest.mass, 3)) + QStringLiteral(" tonnes");
    if (const QString cursor = cursorText(); !cursor.isEmpty())
        text += QStringLiteral("; at the cursor ") + cursor;
    return text;
}

void TrendCanvas::mouseMoveEvent(QMouseEvent* event) {
    const Frame f = frame();
    if (xs_.empty() || f.lo == f.hi || f.plot.width() <= 0)
        return;
    // The inverse of Frame::x(): from a pixel back to a time.
    const double at = static_cast<double>(f.x0) + (event->position().x() - f.plot.left()) /
                                                      f.plot.width() *
                                                      static_cast<double>(f.x1 - f.x0);
    const auto target = static_cast<std::int64_t>(at);
    auto it = std::lower_bound(xs_.begin() + static_cast<std::ptrdiff_t>(f.lo),
                               xs_.begin() + static_cast<std::ptrdiff_t>(f.hi), target);
    std::size_t i = static_cast<std::size_t>(it - xs_.begin());
    // The search gives the first point at or after the mouse; the one before it wins when it is
    // strictly nearer. Between points at 10 and 20, a target of 14 picks 10 and 15 picks 20.
    // Beyond either side of the plot the first or last visible point is taken.
    if (i >= f.hi || (i > f.lo && target - xs_[i - 1] < xs_[i] - target))
        i = i > f.lo ? i - 1 : i;
    // Most mouse moves stay on the same point; they cause no repaint and no new description.
    if (cursor_ != i) {
        cursor_ = i;
        cursorMoved();
    }
}

void TrendCanvas::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // With the focus here the cursor belongs to the keyboard too, and stays when the mouse goes.
    if (!hasFocus() && cursor_) {
        cursor_.reset();
        cursorMoved();
    }
}

// Moves by `step` points within the visible ones. INT_MIN and INT_MAX stand for the first and the
// last, and are handled before the addition, which they never enter. Without a cursor in view,
// whichever key was pressed, Home included, starts at the latest visible point.
void TrendCanvas::moveCursor(int step) {
    const Frame f = frame();
    if (f.lo == f.hi)
        return;
    std::size_t i;
    if (!cursor_ || *cursor_ < f.lo || *cursor_ >= f.hi) {
        i = f.hi - 1;
    } else if (step == INT_MIN) {
        i = f.lo;
    } else if (step == INT_MAX) {
        i = f.hi - 1;
    } else {
        // Signed, so that a step left from index 0 gives -1 and is clamped, instead of wrapping to
        // a huge index.
        const auto target = static_cast<std::ptrdiff_t>(*cursor_) + step;
        i = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(
            target, static_cast<std::ptrdiff_t>(f.lo), static_cast<std::ptrdiff_t>(f.hi) - 1));
    }
    cursor_ = i;
    cursorMoved();
}

// The common end of every change to what is shown, not only of the cursor. Callers must have
// updated their state first, since the description and the callback read it at once.
void TrendCanvas::cursorMoved() {
    setAccessibleDescription(spokenSummary());
    update();
    if (onCursor_)
        onCursor_();
}

void TrendCanvas::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Left:
        moveCursor(-1);
        return;
    case Qt::Key_Right:
        moveCursor(1);
        return;
    case Qt::Key_Home:
        moveCursor(INT_MIN);
        return;
    case Qt::Key_End:
        moveCursor(INT_MAX);
        return;
    default:
        // The base class ignores the key, which lets it travel on to the parent; the four keys
        // above stop here.
        QWidget::keyPressEvent(event);
    }
}

void TrendCanvas::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TrendCanvas::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

} // namespace korvane
