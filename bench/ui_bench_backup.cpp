// The data actions of the settings page on a large site (`korvane demo --tanks 40 --years 10
// --per-day 2`: about 300,000 readings, a backup of some 68 MB), pressed as the user presses them
// and answered through the dialogs' seams, over a real database in a temporary folder, so every
// durable write is in the time. Each measures from the press to the notice that ends it: backup
// until "Saved: …" (bar 400 ms), restore until "Backup restored: …" and undo until "Restore
// undone." (bar 2 s each).
//
// None of the three may freeze the window: while they run, a 16 ms timer asks the window
// to repaint, as the progress ring does, and the counter "gap_ms" is the longest time between two
// paints of the window (bar 100 ms). Runs on the offscreen platform (main() is in ui_bench.cpp).
#include "app/save_hooks.h"
#include "cli/demo_site.h"
#include "data/backup.h"
#include "data/store.h"
#include "ui/screens/backup_actions.h"
#include "ui/screens/settings_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <memory>
#include <stdexcept>

namespace {

using namespace korvane;

// The longest time between two paints of a window, while it is watched.
class PaintGaps : public QObject {
public:
    explicit PaintGaps(QWidget* window) : window_(window) {
        window->installEventFilter(this);
        repaint_.setInterval(16);
        QObject::connect(&repaint_, &QTimer::timeout, window, [window] { window->update(); });
    }
    void start() {
        longest_ = 0;
        clock_.start();
        last_ = 0;
        repaint_.start();
    }
    // The longest gap, the time since the last paint included.
    qint64 stop() {
        repaint_.stop();
        return std::max(longest_, clock_.elapsed() - last_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Paint && clock_.isValid()) {
            const qint64 now = clock_.elapsed();
            longest_ = std::max(longest_, now - last_);
            last_ = now;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* window_;
    QTimer repaint_;
    QElapsedTimer clock_;
    qint64 last_ = 0;
    qint64 longest_ = 0;
};

// The settings page over a database that holds the large site, and the site's backup file.
struct Site {
    QTemporaryDir folder;
    QString backupPath;
    std::unique_ptr<AppStore> store;
    std::unique_ptr<StoreNotifier> notifier;
    std::unique_ptr<PageStack> window;
    SettingsScreen* screen = nullptr;
    SeamScope saveHooks;

    Site() {
        const std::string backup =
            cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 1});
        backupPath = folder.filePath(QStringLiteral("big.kvbak"));
        QFile out(backupPath);
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(backup.data(), static_cast<qint64>(backup.size())) !=
                static_cast<qint64>(backup.size()))
            throw std::runtime_error("could not write the backup");
        out.close();
        store = AppStore::open(
            PrefsBackend::open(folder.filePath(QStringLiteral("data")).toStdString()));
        store->restoreBackup(BackupInfo::parse(backup));
        notifier = std::make_unique<StoreNotifier>(*store);
        window = std::make_unique<PageStack>();
        window->resize(1000, 900);
        screen = new SettingsScreen(*notifier);
        window->push(screen);
        window->show();
        QCoreApplication::processEvents();
        saveHooks = installSaveHooks(screen);
    }

    void press(const char* row) {
        auto* found = screen->findChild<QWidget*>(QLatin1String(row));
        if (!found)
            throw std::runtime_error(std::string("no row ") + row);
        QTest::mouseClick(found, Qt::LeftButton);
    }
    QString notice() const {
        FloatingNotice* shown = currentNotice(screen);
        return shown ? shown->text() : QString();
    }
};

std::unique_ptr<Site>& madeSite() {
    static std::unique_ptr<Site> made;
    return made;
}

Site& site() {
    if (!madeSite())
        madeSite() = std::make_unique<Site>();
    return *madeSite();
}

// Runs one press as an iteration, timed by hand after the untimed `before`, and checks that it
// ended with the notice `expected`.
template <typename Before, typename Press>
void timePress(benchmark::State& state, const QString& expected, Before&& before, Press&& press) {
    Site& s = site();
    PaintGaps gaps(s.window.get());
    qint64 longestGap = 0;
    for (auto _ : state) {
        state.PauseTiming();
        before(s);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        QElapsedTimer clock;
        gaps.start();
        clock.start();
        press(s);
        const double seconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        longestGap = std::max(longestGap, gaps.stop());
        state.SetIterationTime(seconds);
        if (!s.notice().startsWith(expected)) {
            state.SkipWithError(("ended with: " + s.notice().toStdString()).c_str());
            break;
        }
    }
    state.counters["gap_ms"] = static_cast<double>(longestGap);
    state.counters["readings"] = static_cast<double>(s.store->readingCount());
}

void nothing(Site&) {}

void restore(Site& s) {
    const SeamScope path = FileDialog::answers().answer(s.backupPath);
    const SeamScope yes = RestoreConfirmDialog::answers().answer(true);
    s.press("restoreRow");
}

void BackupToFile(benchmark::State& state) {
    timePress(state, QStringLiteral("Saved: "), nothing, [](Site& s) {
        const SeamScope path =
            FileDialog::answers().answer(s.folder.filePath(QStringLiteral("saved.kvbak")));
        s.press("backupRow");
    });
}
BENCHMARK(BackupToFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The site restored over itself, and that restore undone: the safety copy is as large as the
// backup.
void RestoreFromFile(benchmark::State& state) {
    timePress(state, QStringLiteral("Backup restored: "), nothing, restore);
}
BENCHMARK(RestoreFromFile)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void UndoLastRestore(benchmark::State& state) {
    timePress(state, QStringLiteral("Restore undone."), restore, [](Site& s) {
        const SeamScope yes = ConfirmDialog::answers().answer(true);
        s.press("undoRow");
    });
}
BENCHMARK(UndoLastRestore)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

// Its widgets go while the application still exists, its folder with them.
void dropBackupSite() {
    madeSite().reset();
}
