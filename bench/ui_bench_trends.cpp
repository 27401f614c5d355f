// The trend plot painting ten years of one tank's readings (7,300 at two a day), whole and over
// the last year, on the offscreen platform with the real theme and fonts, at scale 1 and 2 (the
// bar is 4 ms a frame); and the stock page of the large site first shown until its trend is
// painted too. (main() is in ui_bench.cpp.)
#include "cli/demo_site.h"
#include "data/backup.h"
#include "data/storage.h"
#include "data/store.h"
#include "data/trends.h"
#include "ui/screens/stock_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/trend_plot.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <benchmark/benchmark.h>

void settleLayouts(); // ui_bench.cpp

namespace {

using namespace korvane;

const TrendSeries& tenYearsOfOneTank() {
    static const TrendSeries series = [] {
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        store->restoreBackup(BackupInfo::parse(
            cli::makeDemoBackup({.tanks = 1, .years = 10, .perDay = 2, .seed = 7})));
        return tankSeries(*store, store->activeTanks().front()->id);
    }();
    return series;
}

// range(0): the span (0 all, 1 the last year); range(1): the scale factor.
void PaintTankTrend(benchmark::State& state) {
    TrendPlot plot;
    plot.resize(700, 260);
    plot.setSeries(tenYearsOfOneTank(), false);
    plot.setRange(state.range(0) == 0 ? TrendPlot::Range::all : TrendPlot::Range::year);
    plot.show();
    QCoreApplication::processEvents();
    const double dpr = static_cast<double>(state.range(1));
    QImage frame(plot.canvas()->size() * dpr, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        plot.canvas()->render(&frame);
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.counters["readings"] = static_cast<double>(tenYearsOfOneTank().points.size());
    state.counters["painted"] = static_cast<double>(plot.paintedPoints());
}
BENCHMARK(PaintTankTrend)
    ->ArgsProduct({{0, 1}, {1, 2}})
    ->ArgNames({"year", "dpr"})
    ->Unit(benchmark::kMillisecond);

// The stock page of 40 tanks and ten years shown for the first time, until its trend is painted
// too. The time is the whole wait for the trend; `figures_ms` is the part until the page's
// figures are painted, and `longest_turn_ms` the longest turn of the event loop after that, until
// the trend is shown (how long the window may not answer).
void StockFirstShowWithTrend(benchmark::State& state) {
    static const std::unique_ptr<AppStore> store = [] {
        auto made = AppStore::open(std::make_unique<MemoryBackend>());
        made->restoreBackup(BackupInfo::parse(
            cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
        return made;
    }();
    StoreNotifier notifier(*store);
    double figures = 0;
    double longestTurn = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        PageStack stack;
        stack.resize(1080, 760);
        auto* screen = new StockScreen(notifier);
        stack.push(screen);
        stack.show();
        settleLayouts();
        stack.repaint();
        figures += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        double longest = 0;
        while (screen->trendPlot()->series().points.empty() && clock.elapsed() < 10'000) {
            QElapsedTimer turn;
            turn.start();
            QCoreApplication::processEvents();
            longest = std::max(longest, static_cast<double>(turn.nsecsElapsed()) / 1e6);
        }
        stack.repaint();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        longestTurn = std::max(longestTurn, longest);
        if (screen->trendPlot()->series().points.empty())
            state.SkipWithError("the trend was not worked out");
    }
    state.counters["figures_ms"] = benchmark::Counter(figures, benchmark::Counter::kAvgIterations);
    state.counters["longest_turn_ms"] = longestTurn;
}
BENCHMARK(StockFirstShowWithTrend)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
