// Speed of the screens as the user feels it (with ui_bench_charts.cpp, which has the tank
// editor's large charts): one keystroke in a calculator field or a dip field until the window has
// recomputed and painted again, and the stock screen of a 40-tank site rebuilt and painted. The
// bar is one frame (16 ms). The dip and stock figures run on the large demo site (`korvane demo
// --tanks 40 --years 10 --per-day 2`, about 292,000 readings), made in memory once. Runs on the
// offscreen platform with the real theme and fonts; painting is forced with repaint() so that the
// time holds the whole frame, not just the scheduling of one.
#include "cli/demo_site.h"
#include "data/store.h"
#include "ui/screens/calculator_screen.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/stock_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <benchmark/benchmark.h>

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

// The large demo site in a store in memory, made on first use.
AppStore& largeSite() {
    static const std::unique_ptr<AppStore> store = [] {
        auto made = AppStore::open(std::make_unique<MemoryBackend>());
        made->restoreBackup(BackupInfo::parse(
            cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
        return made;
    }();
    return *store;
}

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
        stack.repaint();
    }
    state.counters["tanks"] = static_cast<double>(store.activeTanks().size());
}
BENCHMARK(StockRefresh40Tanks)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app, Brightness::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
