// A large calibration chart brought into the tank editor: 20,001 rows (20 m at 1 mm), as a
// chart file's bytes decoded and parsed, and as the whole step the user waits for, from the
// pasted text to the repainted page with its summary, checks and spot check. The bar is 100 ms.
// Runs on the offscreen platform with the real theme and fonts (main() is in ui_bench.cpp).
#include "data/store.h"
#include "engine/chart_import.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"
#include "ui/widgets/file_open.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

namespace {

using namespace korvane;

// 20 m at 1 mm; `descending` writes the rows backwards, so that every row is an error.
QString largeChart(bool descending = false) {
    QString text = QStringLiteral("Tank name,HFO Tank 01\nDip (mm),Volume (L)\n");
    for (int i = 0; i <= 20000; ++i) {
        const int dip = descending ? 20000 - i : i;
        text += QStringLiteral("%1,%2\n").arg(dip).arg(dip * 189.5, 0, 'f', 1);
    }
    return text;
}

// range(0) in both: 0 for a good chart, 1 for one whose every row is wrong.
void DecodeAndParseChartFile(benchmark::State& state) {
    const QByteArray bytes = "\xEF\xBB\xBF" + largeChart(state.range(0) == 1).toUtf8();
    for (auto _ : state) {
        const QByteArray utf8 = decodeText(bytes).toUtf8();
        ParsedChart chart =
            parseChartCsv(std::string_view(utf8.constData(), std::size_t(utf8.size())));
        benchmark::DoNotOptimize(chart);
    }
}
BENCHMARK(DecodeAndParseChartFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void PasteIntoEditorToRepaint(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier(*store);
    AddTankScreen screen(notifier, std::nullopt, false);
    screen.resize(1000, 800);
    screen.show();
    QCoreApplication::processEvents();
    const QString text = largeChart(state.range(0) == 1);
    for (auto _ : state) {
        screen.useText(text, QStringLiteral("Pasted text"));
        QCoreApplication::processEvents();
        screen.repaint();
    }
}
BENCHMARK(PasteIntoEditorToRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
