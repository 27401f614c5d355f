// A tank's history on the large demo site (`korvane demo --tanks 40 --years 10 --per-day 2`),
// on its tank of the most readings (some 7,500): opened until its first painted frame (bar
// 50 ms); a reading corrected elsewhere until the history has followed and painted again (bar
// 16 ms), both a figure (the rows stay) and a time moved to another day (the rows are made
// anew); one page scrolled and painted (bar 8 ms per frame); and the memory an open history
// adds (bar 10 MB), as the counter "peak_added_MB": the most heap it holds, from opening the
// history until it has been scrolled from its newest reading to its oldest. Runs on the offscreen
// platform (main() is in ui_bench.cpp).
#include "data/store.h"
#include "ui/screens/history_screen.h"
#include "ui/screens/reading_list.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <fstream>
#include <malloc.h>
#include <string>

korvane::AppStore& largeSite(); // ui_bench.cpp

namespace {

using namespace korvane;

// The tank with the most readings.
std::string biggestTank(const AppStore& store) {
    std::string best;
    std::size_t most = 0;
    for (const Tank* tank : store.activeTanks()) {
        const std::size_t count = store.readingsOf(tank->id).size();
        if (count > most) {
            most = count;
            best = tank->id;
        }
    }
    return best;
}

// A field of /proc/self/status in kibibytes ("VmRSS", "VmHWM"), or -1.
long statusKiB(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(field + ":"))
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

// The bytes the heap has handed out and not had back.
std::size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Starts the process's peak resident memory afresh from what it holds now.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The window of the benchmarks: a first page and the history pushed over it.
struct Window {
    StoreNotifier notifier{largeSite()};
    PageStack stack;
    HistoryScreen* history = nullptr;

    Window() {
        stack.push(new QWidget);
        stack.resize(1080, 760);
        stack.show();
        QCoreApplication::processEvents();
    }
    void open(const std::string& tankId) {
        history = new HistoryScreen(notifier, tankId);
        stack.push(history);
        QCoreApplication::processEvents();
        stack.repaint();
    }
    void close() {
        stack.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        history = nullptr;
    }
};

void HistoryOpenToFirstFrame(benchmark::State& state) {
    const std::string tankId = biggestTank(largeSite());
    Window window;
    for (auto _ : state) {
        window.open(tankId);
        state.PauseTiming();
        window.close();
        state.ResumeTiming();
    }
    state.counters["readings"] = static_cast<double>(largeSite().readingsOf(tankId).size());
}
BENCHMARK(HistoryOpenToFirstFrame)->Unit(benchmark::kMillisecond);

// A reading on screen, in the middle of the history, corrected as the reading editor would
// correct it; the history follows through the store's announcement and paints. `moved`: its time
// goes to the day before and back, so that the rows are made anew; else its density changes.
void CorrectionToRepaint(benchmark::State& state, bool moved) {
    AppStore& store = largeSite();
    const std::string tankId = biggestTank(store);
    Window window;
    window.open(tankId);
    ReadingListView* list = window.history->list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    window.stack.repaint();
    const std::string id = list->anchor()->readingId;
    const Reading original = *store.readingById(tankId, id);
    int step = 0;
    for (auto _ : state) {
        Reading changed = original;
        if (moved)
            changed.at = step % 2 == 0 ? original.at.addMicros(-86'400'000'000) : original.at;
        else
            changed.dens = step % 2 == 0 ? original.dens + 1 : original.dens;
        changed.editedAt = Clock::now();
        store.updateReading(changed);
        window.stack.repaint();
        ++step;
    }
    store.updateReading(original);
    state.counters["kept_place"] = list->anchor()->readingId == id ? 1 : 0;
}
BENCHMARK_CAPTURE(CorrectionToRepaint, figure, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CorrectionToRepaint, moved_to_another_day, true)->Unit(benchmark::kMillisecond);

// The same correction with no history open: the store's own share of the time above (it keeps
// the tank's readings as one stored text, written anew at every change, here into memory).
void CorrectionInTheStoreAlone(benchmark::State& state) {
    AppStore& store = largeSite();
    const std::string tankId = biggestTank(store);
    const std::vector<const Reading*> readings = store.readingsOf(tankId);
    const Reading original = *readings[readings.size() / 2];
    int step = 0;
    for (auto _ : state) {
        Reading changed = original;
        changed.dens = step % 2 == 0 ? original.dens + 1 : original.dens;
        changed.editedAt = Clock::now();
        store.updateReading(changed);
        ++step;
    }
    store.updateReading(original);
}
BENCHMARK(CorrectionInTheStoreAlone)->Unit(benchmark::kMillisecond);

// One page down per frame, from the newest reading to the oldest and then from the top again.
void ScrollOnePage(benchmark::State& state) {
    const std::string tankId = biggestTank(largeSite());
    Window window;
    window.open(tankId);
    QScrollBar* bar = window.history->list()->verticalScrollBar();
    for (auto _ : state) {
        bar->setValue(bar->value() >= bar->maximum() ? 0 : bar->value() + bar->pageStep());
        window.stack.repaint();
    }
}
BENCHMARK(ScrollOnePage)->Unit(benchmark::kMillisecond);

// What an open history adds to the process's memory at its peak: opened, painted, and scrolled
// page by page through every reading (so every tile has been evaluated and painted once). Two
// measures: the heap in use (malloc's own count, sampled after every frame), which sees the
// history's share whatever the heap held before; and the resident memory, after the free heap
// left by making the demo site has been given back, so that the history's pages are new ones.
void HistoryMemory(benchmark::State& state) {
    const std::string tankId = biggestTank(largeSite());
    Window window;
    for (auto _ : state) {
        malloc_trim(0);
        resetPeak();
        const long rssBefore = statusKiB("VmRSS");
        const std::size_t heapBefore = heapInUse();
        std::size_t heapPeak = heapBefore;
        window.open(tankId);
        heapPeak = std::max(heapPeak, heapInUse());
        QScrollBar* bar = window.history->list()->verticalScrollBar();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + bar->pageStep());
            window.stack.repaint();
            heapPeak = std::max(heapPeak, heapInUse());
        }
        const long rssPeak = statusKiB("VmHWM");
        window.close();
        constexpr double kMiB = 1024.0 * 1024.0;
        state.counters["peak_added_MB"] = static_cast<double>(heapPeak - heapBefore) / kMiB;
        state.counters["rss_peak_added_MB"] = static_cast<double>(rssPeak - rssBefore) / 1024.0;
    }
}
BENCHMARK(HistoryMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
