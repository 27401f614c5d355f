// Speed of the screens as the user feels it (with ui_bench_charts.cpp, which has the tank
// editor's large charts, and ui_bench_backup.cpp, a large site's backup, restore and undo): one
// keystroke in a calculator field until the window has recomputed and painted again. The bar is one
// frame (16 ms). Runs on the offscreen platform with the real theme and fonts; painting is forced
// with repaint() so that the time holds the whole frame, not just the scheduling of one.
#include "data/store.h"
#include "ui/screens/calculator_screen.h"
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

} // namespace

void dropBackupSite(); // ui_bench_backup.cpp

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    applyTheme(app, Brightness::Light);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    dropBackupSite();
    return 0;
}
