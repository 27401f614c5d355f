// Speed of the screens as the user feels it (with ui_bench_charts.cpp, which has the tank
// editor's large charts, ui_bench_backup.cpp, a large site's backup, restore and undo, and
// ui_bench_reports.cpp, the reports page, the daily report and its PDF export): one
// keystroke in a calculator field or a dip field until the window has recomputed and painted
// again, Save & next in a dip round, and the stock screen of a 40-tank site built, rebuilt and
// painted. The bar is one frame (16 ms). The dip and stock figures run on the large demo site
// (`korvane demo --tanks 40 --years 10 --per-day 2`, about 292,000 readings), made in memory. Runs
// on the offscreen platform with the real theme and fonts; painting is forced with repaint() so
// that the time holds the whole frame, not just the scheduling of one.
#include "cli/demo_site.h"
#include "data/store.h"
#include "data/trends.h"
#include "ui/screens/calculator_screen.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/stock_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"
#include "ui/widgets/trend_plot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

// The layouts that a change asked for, settled as the event loop would before it paints: a page
// painted before would show its new parts on top of one another, at less cost. (ui_bench_trends.cpp
// uses it too.)
void settleLayouts() {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

namespace {

using namespace korvane;

void CalculatorKeystrokeToRepaint(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier(*store);
    CalculatorScreen screen(notifier);
    screen.resize(1080, 760);
    screen.show();
    QCoreApplication::processEvents();
    auto* temperature = screen.findChild<QLineEdit*>(QStringLiteral("temperatureField"));
    auto* density = screen.findChild<QLineEdit*>(QStringLiteral("densityField"));
    auto* volume = screen.findChild<QLineEdit*>(QStringLiteral("volumeField"));
    QTest::keyClicks(temperature, QStringLiteral("48.5"));
    QTest::keyClicks(volume, QStringLiteral("452000"));
    QTest::keyClicks(density, QStringLiteral("991."));
    density->setFocus();
    // One keystroke and its frame per iteration: the density's last digit typed, then taken
    // back, so every keystroke changes the results.
    int keystroke = 0;
    for (auto _ : state) {
        if (keystroke % 2 == 0)
            QTest::keyClick(density, static_cast<char>('1' + keystroke / 2 % 9));
        else
            QTest::keyClick(density, Qt::Key_Backspace);
        screen.repaint();
        ++keystroke;
    }
}
BENCHMARK(CalculatorKeystrokeToRepaint)->Unit(benchmark::kMillisecond);

} // namespace

// The large demo site in a store in memory, made on first use (ui_bench_history.cpp uses it too).
korvane::AppStore& largeSite() {
    using namespace korvane;
    static const std::unique_ptr<AppStore> store = [] {
        auto made = AppStore::open(std::make_unique<MemoryBackend>());
        made->restoreBackup(BackupInfo::parse(
            cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
        return made;
    }();
    return *store;
}

namespace {

using namespace korvane;

// A keystroke in the dip field of the busiest tank's round: the fields read again, compared with
// the tank's latest of some 7,300 readings, the result card evaluated, the page painted.
void DipKeystrokeToRepaint(benchmark::State& state) {
    AppStore& store = largeSite();
    StoreNotifier notifier(store);
    std::vector<std::string> ids;
    for (const Tank* tank : store.activeTanks())
        ids.push_back(tank->id);
    PageStack stack;
    stack.resize(1080, 760);
    auto* round = new DipRoundScreen(notifier, ids);
    stack.push(round);
    stack.show();
    QCoreApplication::processEvents();
    auto* dip = round->findChild<QLineEdit*>(QStringLiteral("dipField"));
    dip->setFocus();
    dip->end(false);
    int keystroke = 0;
    for (auto _ : state) {
        if (keystroke % 2 == 0)
            QTest::keyClick(dip, static_cast<char>('1' + keystroke / 2 % 9));
        else
            QTest::keyClick(dip, Qt::Key_Backspace);
        stack.repaint();
        ++keystroke;
    }
    state.counters["readings"] = static_cast<double>(store.readingsOf(ids.front()).size());
}
BENCHMARK(DipKeystrokeToRepaint)->Unit(benchmark::kMillisecond);

// The stock screen of 40 tanks (the table) read from the store afresh and painted, as after
// every store change, on the day of the site's last dips.
void StockRefresh40Tanks(benchmark::State& state) {
    AppStore& store = largeSite();
    StoreNotifier notifier(store);
    PageStack stack;
    stack.resize(1080, 760);
    auto* screen = new StockScreen(notifier);
    stack.push(screen);
    const Reading* last = store.latestReading(store.activeTanks().front()->id);
    screen->setDay(last->at);
    stack.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        screen->refresh();
        settleLayouts();
        stack.repaint();
    }
    state.counters["tanks"] = static_cast<double>(store.activeTanks().size());
}
BENCHMARK(StockRefresh40Tanks)->Unit(benchmark::kMillisecond);

// A dip saved for one tank after another of the 40, in a store in memory, and the stock screen
// (the table) brought up to date and painted, as the store's announcement makes it; `trend_ms`
// is the time after that until the trend shows the new dip. The save itself is not timed.
void StockRefreshAfterDip40Tanks(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(
        BackupInfo::parse(cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
    StoreNotifier notifier(*store);
    PageStack stack;
    stack.resize(1080, 760);
    auto* screen = new StockScreen(notifier);
    stack.push(screen);
    const std::vector<const Tank*> tanks = store->activeTanks();
    screen->setDay(store->latestReading(tanks.front()->id)->at);
    stack.show();
    QCoreApplication::processEvents();
    const auto trendReady = [&] { return !screen->trendPlot()->series().points.empty(); };
    while (!trendReady())
        QCoreApplication::processEvents();
    std::size_t next = 0;
    std::int64_t saved = 0;
    double trend = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Reading dip = *store->latestReading(tanks[next++ % tanks.size()]->id);
        dip.id = "bench-dip-" + std::to_string(++saved);
        dip.at = dip.at.addMicros(60'000'000);
        dip.vol -= 1000; // a change that the trend's last day shows
        notifier.blockSignals(true);
        store->addReading(dip);
        notifier.blockSignals(false);
        const TrendSeries before = screen->trendPlot()->series();
        state.ResumeTiming();
        emit notifier.changed();
        settleLayouts();
        stack.repaint();
        state.PauseTiming();
        QElapsedTimer clock;
        clock.start();
        const auto followed = [&] {
            const TrendSeries& now = screen->trendPlot()->series();
            return now.points.size() != before.points.size() ||
                   now.points.back().mass != before.points.back().mass;
        };
        while (!followed() && clock.elapsed() < 10'000)
            QCoreApplication::processEvents();
        stack.repaint();
        trend += static_cast<double>(clock.nsecsElapsed()) / 1e6;
        if (!followed())
            state.SkipWithError("the trend did not follow the dip");
        state.ResumeTiming();
    }
    state.counters["trend_ms"] = benchmark::Counter(trend, benchmark::Counter::kAvgIterations);
}
BENCHMARK(StockRefreshAfterDip40Tanks)->Unit(benchmark::kMillisecond);

// The stock screen of 40 tanks built from nothing and painted, as when the home first shows it.
void StockFirstBuild40Tanks(benchmark::State& state) {
    AppStore& store = largeSite();
    StoreNotifier notifier(store);
    const DateTime day = store.latestReading(store.activeTanks().front()->id)->at;
    for (auto _ : state) {
        PageStack stack;
        stack.resize(1080, 760);
        auto* screen = new StockScreen(notifier);
        screen->setDay(day);
        stack.push(screen);
        stack.show();
        settleLayouts();
        stack.repaint();
    }
}
BENCHMARK(StockFirstBuild40Tanks)->Unit(benchmark::kMillisecond);

// Save & next on the large site, from the press until the next tank's fields are painted. The
// store keeps its data in memory here, so this is the screen's share; the durable write of one
// reading is store_bench's BM_addReadingDurable. A round that reaches its last tank starts again
// (outside the timing), so every press moves to a next tank.
void SaveAndNext(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(
        BackupInfo::parse(cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
    StoreNotifier notifier(*store);
    std::vector<std::string> ids;
    for (const Tank* tank : store->activeTanks())
        ids.push_back(tank->id);
    ids.pop_back(); // the last tank's button would finish the round instead
    PageStack stack;
    stack.resize(1080, 760);
    DipRoundScreen* round = nullptr;
    const auto startRound = [&] {
        if (round)
            stack.pop();
        round = new DipRoundScreen(notifier, ids);
        stack.push(round);
        stack.show();
        QCoreApplication::processEvents();
    };
    startRound();
    const auto readingCount = [&] {
        std::size_t count = 0;
        for (const std::string& id : ids)
            count += store->readingsOf(id).size();
        return count;
    };
    const std::size_t before = readingCount();
    for (auto _ : state) {
        state.PauseTiming();
        if (round->index() + 1 >= static_cast<int>(ids.size()))
            startRound();
        const auto field = [&](const char* name) {
            return round->findChild<QLineEdit*>(QString::fromLatin1(name));
        };
        for (QLineEdit* input :
             {field("dipField"), field("temperatureField"), field("densityField")})
            input->clear();
        QTest::keyClicks(field("dipField"), QStringLiteral("1500"));
        QTest::keyClicks(field("temperatureField"), QStringLiteral("41.5"));
        QTest::keyClicks(field("densityField"), QStringLiteral("955.5"));
        auto* save = round->findChild<QAbstractButton*>(QStringLiteral("saveButton"));
        state.ResumeTiming();
        save->click();
        QCoreApplication::processEvents();
        stack.repaint();
    }
    // Every press must have saved a reading, or the figure would time something else.
    state.counters["saved"] = static_cast<double>(readingCount() - before);
}
BENCHMARK(SaveAndNext)->Unit(benchmark::kMillisecond)->Iterations(60);

} // namespace

void dropBackupSite();  // ui_bench_backup.cpp
void dropReportSites(); // ui_bench_reports.cpp

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app, Brightness::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropBackupSite();
    dropReportSites();
    return 0;
}
