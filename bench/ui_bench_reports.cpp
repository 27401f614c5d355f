// The reports destination as the user feels it (main() is in ui_bench.cpp): the daily report
// screen of the large demo site's 40 tanks built and painted (bar 20 ms); the Reports page with
// the site's 3,489 receipts (`korvane demo --tanks 40 --years 10 --per-day 2 --seed 7`) built
// until its first painted frame (bar 50 ms; of the tiles only those in sight are read); the
// progress veil over the window after a press of Save PDF (bar one frame, 16 ms; the veil takes
// input at once and draws its ring only after ProgressOverlay::kShowAfterMs, so that a short job
// does not flash); and the daily PDF of a 200-tank site saved from the screen, from the press until
// the "Saved: " notice, the save dialog answered through its seam (bar 400 ms).
#include "app/save_hooks.h"
#include "cli/demo_site.h"
#include "data/backup.h"
#include "data/store.h"
#include "reports/report_fonts.h"
#include "support/records.h"
#include "ui/screens/receipt_list.h"
#include "ui/screens/report_screens.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/progress_overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

using namespace korvane;

// The large demo site, with the clock on the evening of its last day of dips.
struct DemoSite {
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    DateTime lastDay =
        DateTime::local(cli::kDemoLastYear, cli::kDemoLastMonth, cli::kDemoLastDay, 20, 0);

    DemoSite() {
        store->restoreBackup(BackupInfo::parse(
            cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7})));
    }
};

DemoSite& demoSite() {
    static DemoSite site;
    return site;
}

void DailyReportBuild40Tanks(benchmark::State& state) {
    DemoSite& site = demoSite();
    const SeamScope clock = Clock::seam().replace([&site] { return site.lastDay; });
    StoreNotifier notifier(*site.store);
    PageStack stack;
    stack.resize(1080, 760);
    stack.push(new QWidget);
    stack.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        stack.push(new DailyReportScreen(notifier));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        stack.repaint();
        state.PauseTiming();
        stack.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["tanks"] = static_cast<double>(site.store->activeTanks().size());
}
BENCHMARK(DailyReportBuild40Tanks)->Unit(benchmark::kMillisecond);

// The Reports destination made and shown in a window already on screen, until its first frame
// is painted.
void ReportsFirstFrame(benchmark::State& state) {
    DemoSite& site = demoSite();
    StoreNotifier notifier(*site.store);
    PageStack stack;
    stack.resize(1080, 760);
    stack.push(new QWidget);
    stack.show();
    QCoreApplication::processEvents();
    int tilesRead = 0;
    for (auto _ : state) {
        auto* screen = new ReportsScreen(notifier);
        stack.push(screen);
        // As the event loop's next pass does: the layouts the push asked for, then the paint.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        stack.repaint();
        state.PauseTiming();
        tilesRead = screen->receiptList()->tiles()->tilesRead();
        stack.pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    // The tiles in sight were read and painted, and no others.
    state.counters["receipts"] = static_cast<double>(site.store->activeReceipts().size());
    state.counters["tiles_read"] = tilesRead;
}
BENCHMARK(ReportsFirstFrame)->Unit(benchmark::kMillisecond);

// A site of 200 tanks, each with its chart and one dip of the day, and its daily report page.
struct WideSite {
    QTemporaryDir folder;
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    std::unique_ptr<StoreNotifier> notifier;
    std::unique_ptr<PageStack> window;
    DailyReportScreen* screen = nullptr;
    SeamScope clock;
    SeamScope hooks;

    ~WideSite() {
        if (FloatingNotice* notice = currentNotice(screen))
            delete notice;
        window.reset();
    }

    WideSite() {
        const DateTime day = DateTime::local(2024, 3, 5, 7, 0);
        clock = Clock::seam().replace([day] { return day.addMicros(3'600'000'000LL); });
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        for (int i = 0; i < 200; ++i) {
            const std::string id = "t" + std::to_string(i);
            Tank tank = records::tank(id, "p1", "Tank " + std::to_string(i + 1),
                                      records::straightChart(301, 10, 1000));
            tank.sortOrder = i;
            tank.capacityMt = 2500;
            store->saveTank(tank);
            Reading reading =
                records::reading("r" + std::to_string(i), id, day.addMicros(i * 60'000'000LL),
                                 100000 + 997.0 * i, 951.5, 38.25);
            reading.dip = 1000 + i;
            store->addReading(reading);
        }
        notifier = std::make_unique<StoreNotifier>(*store);
        window = std::make_unique<PageStack>();
        window->resize(1080, 860);
        window->push(new QWidget);
        screen = new DailyReportScreen(*notifier);
        window->push(screen);
        window->show();
        QCoreApplication::processEvents();
        hooks = installSaveHooks(screen);
    }

    QAbstractButton* button(const char* name) const {
        return screen->findChild<QAbstractButton*>(QLatin1String(name));
    }
    QString notice() const {
        FloatingNotice* shown = currentNotice(screen);
        return shown ? shown->text() : QString();
    }
};

std::unique_ptr<WideSite>& madeWideSite() {
    static std::unique_ptr<WideSite> made;
    return made;
}

WideSite& wideSite() {
    if (!madeWideSite())
        madeWideSite() = std::make_unique<WideSite>();
    return *madeWideSite();
}

// Tells the time from the start of a press until the progress veil shows over the window.
class VeilClock : public QObject {
public:
    VeilClock() { qApp->installEventFilter(this); }
    ~VeilClock() override { qApp->removeEventFilter(this); }
    QElapsedTimer clock;
    qint64 shownAfterNs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<ProgressOverlay*>(watched) &&
            shownAfterNs < 0)
            shownAfterNs = clock.nsecsElapsed();
        return QObject::eventFilter(watched, event);
    }
};

// From the press of Save PDF until the veil covers the window; the dialog is then cancelled.
void VeilAfterPress(benchmark::State& state) {
    WideSite& site = wideSite();
    for (auto _ : state) {
        const SeamScope cancel = FileDialog::answers().answer(std::nullopt);
        VeilClock veil;
        veil.clock.start();
        QTest::mouseClick(site.button("pdfButton"), Qt::LeftButton);
        if (veil.shownAfterNs < 0) {
            state.SkipWithError("no veil");
            break;
        }
        state.SetIterationTime(static_cast<double>(veil.shownAfterNs) / 1e9);
    }
}
BENCHMARK(VeilAfterPress)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

// Save PDF of the 200 tanks, from the press until the "Saved: " notice. The report fonts are
// loaded by the first export of a run and kept; the first iteration pays for them.
void DailyPdf200TanksSaved(benchmark::State& state) {
    WideSite& site = wideSite();
    int saved = 0;
    for (auto _ : state) {
        const SeamScope path =
            FileDialog::answers().answer(site.folder.filePath(QStringLiteral("day.pdf")));
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(site.button("pdfButton"), Qt::LeftButton);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        if (!site.notice().startsWith(QStringLiteral("Saved: "))) {
            state.SkipWithError(("ended with: " + site.notice().toStdString()).c_str());
            break;
        }
        state.SetIterationTime(seconds);
        ++saved;
        if (FloatingNotice* notice = currentNotice(site.screen))
            delete notice;
    }
    state.counters["tanks"] = static_cast<double>(site.store->activeTanks().size());
    state.counters["saved"] = saved;
}
BENCHMARK(DailyPdf200TanksSaved)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

} // namespace

// Its widgets go while the application still exists.
void dropReportSites() {
    madeWideSite().reset();
}
