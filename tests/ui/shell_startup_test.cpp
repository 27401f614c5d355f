/*
 * Starts the program against a real folder on disk and checks what the user gets to see: the first
 * page, the messages, and the notice for a saved file. The fixture tests put data into the folder,
 * open it as a store and compare what the store reports with the messages collected in told. The
 * cases run from a folder that does not exist yet through damaged data and a folder held by
 * someone else to one that cannot be written. Where a window is built it works on the store by
 * reference, so the store is declared first and outlives it.
 */
#include "app/korvane_app.h"
#include "app/root_gate.h"
#include "app/save_hooks.h"
#include "app/saved_notice.h"
#include "app/startup.h"
#include "data/keys.h"
#include "data/store.h"
#include "reports/deliver.h"
#include "support/unwritable_places.h"
#include "ui/screens/setup_screens.h"
#include "ui/shell/home.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <unistd.h>
#include <vector>

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A fresh data folder per test, and the messages the user would have been shown.
struct Startup : ::testing::Test {
    // The process id keeps parallel runs apart and the test name keeps the tests of one run apart,
    // so neither meets the other's files.
    fs::path folder = fs::temp_directory_path() /
                      ("korvane-shell-" + std::to_string(getpid()) + "-" +
                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    QStringList told;
    // The replacement writes to told through this, so told has to be declared first: members are
    // destroyed in reverse order, and the list must outlive the scope that fills it.
    const SeamScope tell = tellUserSeam().replace([this](const QString& text) { told << text; });

    // A crashed run may have left files under the same name. A missing folder is no error for
    // remove_all, and the folder is not created again here.
    Startup() { fs::remove_all(folder); }
    // The locals of the test body, store and window among them, are already gone when this runs,
    // so nothing has the folder open any more.
    ~Startup() override { fs::remove_all(folder); }

    // Every file in the folder with its size and time of last change.
    std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> snapshot() const {
        // The map is sorted by path, so two snapshots compare equal whatever order the directory
        // iterator delivers. A file rewritten with the same content still differs by its time.
        std::map<fs::path, std::pair<std::uintmax_t, fs::file_time_type>> files;
        // The iterator throws if the folder is missing, so a snapshot can be taken only after
        // something has created it.
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                files[entry.path()] = {entry.file_size(), entry.last_write_time()};
        return files;
    }
};

TEST_F(Startup, EmptyFolderGivesAPersistentStoreAndShowsTheSetup) {
    // The constructor removed the folder, so this opens a path that does not exist. That counts as
    // a first start and not as damage: no message and no load problem.
    auto store = openStore(folder);
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(told.isEmpty());
    EXPECT_TRUE(store->persistent());
    EXPECT_FALSE(store->loadProblem());
    EXPECT_FALSE(store->settings().setupDone);

    KorvaneApp window(*qApp, *store);
    EXPECT_EQ(window.windowTitle(), "Korvane Pro");
    // The gate is the root stack's first page and picks its content by setupDone. With the flag
    // false it holds the setup and has no home.
    EXPECT_EQ(window.rootStack()->top(), window.gate());
    EXPECT_NE(window.gate()->setup(), nullptr);
    EXPECT_EQ(window.gate()->home(), nullptr);
}

TEST_F(Startup, TheRootChangesItsPageAfterTheAnnouncement) {
    auto store = openStore(folder);
    KorvaneApp window(*qApp, *store);
    // The pointer becomes null when the page is deleted, which is how the end of the test knows
    // that the old page is really gone.
    QPointer<SetupPlantScreen> setup = window.gate()->setup();
    ASSERT_NE(setup, nullptr);
    // A listener of the same announcement still finds the page it knew.
    std::vector<bool> pageKept;
    QObject::connect(&window.notifier(), &StoreNotifier::changed, &window,
                     [&] { pageKept.push_back(window.gate()->setup() == setup); });
    const auto setupDone = [&store](bool done) {
        store->updateSettings([done](AppSettings& s) { s.setupDone = done; });
    };
    // processEvents alone does not carry out deleteLater, so deferred deletions are sent by hand.
    // Without that step the replaced setup page would still exist at the last check.
    const auto settle = [] {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    // Done and undone before the event loop runs: nothing to change.
    setupDone(true);
    setupDone(false);
    settle();
    EXPECT_EQ(window.gate()->setup(), setup);

    setupDone(true);
    // Three updates have been made (done, undone, done), and each one was announced during its own
    // call. Even at the third the old page was still in place, because the gate changes its page
    // only in a later turn of the event loop.
    EXPECT_EQ(pageKept, (std::vector<bool>{true, true, true}));
    EXPECT_EQ(window.gate()->home(), nullptr);
    settle();
    EXPECT_NE(window.gate()->home(), nullptr);
    EXPECT_TRUE(setup.isNull());
}

TEST_F(Startup, DamagedStoreIsToldOnceWithWhereTheCopyIs) {
    {
        // The block closes the backend before the store is opened. A backend still open would hold
        // the folder, and openStore would return null as it does for a second copy.
        auto backend = PrefsBackend::open(folder);
        backend->write(std::string(keys::kSettings), "{not json");
    }
    // Damage does not stop the start: a usable store comes back, and its load problem names the
    // place of the copy. The message has to contain that same path, and the path has to exist.
    auto store = openStore(folder);
    ASSERT_NE(store, nullptr);
    ASSERT_TRUE(store->loadProblem());
    const std::string copy = store->loadProblem()->copyLocation;
    ASSERT_FALSE(copy.empty());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QString::fromStdString(copy)));
    EXPECT_TRUE(fs::exists(copy));

    // Building the window tells nothing more.
    KorvaneApp window(*qApp, *store);
    EXPECT_EQ(told.size(), 1);
}

// The desktop program's start: damage found among the readings read in the background is told
// once, when they are in, with where the copy is; the window is built and shown meanwhile.
TEST_F(Startup, DamageFoundInTheBackgroundIsToldOnceItIsRead) {
    {
        // Settings, plant and tank are sound and only the reading is damaged, with a word as its
        // dip. The fault therefore lies in the part that is read in the background.
        auto backend = PrefsBackend::open(folder);
        backend->write(std::string(keys::kSettings), R"({"setupDone":true})");
        backend->write(std::string(keys::kPlants), R"([{"id":"p1","name":"Acme"}])");
        backend->write(std::string(keys::kTanks), R"([{"id":"t1","plantId":"p1","name":"T1"}])");
        backend->write(keys::readings("t1"), R"([{"id":"r1","dip":"deep"}])");
    }
    auto store = openStore(folder, StoreLoad::inBackground);
    ASSERT_NE(store, nullptr);
    KorvaneApp window(*qApp, *store);
    EXPECT_TRUE(told.isEmpty());

    finishLoadingWhenRead(*store, window);
    // This runs the event loop until the message arrives and gives up after five seconds, so the
    // long limit costs time only when the test fails.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !told.isEmpty(); }, 5000));
    ASSERT_TRUE(store->loadProblem());
    // Readings are kept under one key per tank, and the error names the key that failed.
    EXPECT_NE(store->loadProblem()->error.find("kv1.readings.t1"), std::string::npos);
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QString::fromStdString(store->loadProblem()->copyLocation)));
    // The loop runs a little longer so that a second message, if one were on its way, would be
    // counted.
    QTest::qWait(50);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(Startup, SecondCopyIsRefusedAndWritesNothing) {
    // This backend stays open to the end of the test and holds the folder as a running program
    // would.
    auto running = PrefsBackend::open(folder);
    running->write(std::string(keys::kSettings), R"({"setupDone":true})");
    const auto before = snapshot();

    auto store = openStore(folder);
    EXPECT_EQ(store, nullptr);
    EXPECT_EQ(told, QStringList{QString::fromLatin1(kAlreadyRunning)});
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(running->read(std::string(keys::kSettings)), R"({"setupDone":true})");
}

TEST_F(Startup, AFolderHeldByAnotherProgramIsNotCalledASecondCopy) {
    // The third argument is the name under which the folder is held. openStore repeats it in the
    // message, where an unnamed holder, as in the test above, is reported as the program already
    // running.
    auto importing = PrefsBackend::open(folder, nullptr, "korvane data import");
    EXPECT_EQ(openStore(folder), nullptr);
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(told[0], heldByAnotherMessage("korvane data import", folder));
    // The line above compares with the function that words the message, so the literal beginning
    // is checked here as well.
    EXPECT_TRUE(told[0].startsWith("Another program (korvane data import) holds the data folder"))
        << told[0].toStdString();
}

#ifndef _WIN32
// An immutable folder (which root cannot write either) stands for a read-only medium.
TEST_F(Startup, SavedDataThatCannotBeWrittenIsShownAndEveryChangeIsRefused) {
    {
        // The site is saved while the folder can still be written. setupDone differs from the
        // default, so later it shows whether the saved data were read.
        auto store = AppStore::open(PrefsBackend::open(folder));
        store->updateSettings([](AppSettings& settings) { settings.setupDone = true; });
    }
    const test::Immutable readOnly(folder);
    // Without the flag the folder stays writable and the checks below would fail for the wrong
    // reason, so the test is skipped.
    if (!readOnly.made())
        GTEST_SKIP() << "this file system keeps no immutable flag";
    const auto before = snapshot();

    auto store = openStore(folder);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(told, QStringList{readOnlyMessage("The data folder is read-only", folder)});
    EXPECT_TRUE(told[0].contains(QString::fromStdString(folder.string())));
    EXPECT_EQ(store->readOnlyReason(), "The data folder is read-only");
    EXPECT_TRUE(store->settings().setupDone);
    KorvaneApp window(*qApp, *store);
    EXPECT_NE(window.gate()->home(), nullptr) << "the saved site must show, not the setup";

    // A refused change must leave no trace in memory or on disk, hence the check of the setting
    // and then of the snapshot.
    EXPECT_THROW(store->updateSettings([](AppSettings& settings) { settings.themeMode = "dark"; }),
                 StorageError);
    EXPECT_NE(store->settings().themeMode, "dark");
    EXPECT_EQ(snapshot(), before);
}
#endif

TEST(SavedNotice, NamesTheFileWhateverTheSeparators) {
    // Backslashes have to count as separators on every platform; std::filesystem on Linux would
    // take this whole path for one file name.
    EXPECT_EQ(fileNameOfPath("C:\\Users\\ana\\Stock report.pdf"), "Stock report.pdf");
    EXPECT_EQ(fileNameOfPath("C:/Users/ana/Stock report.pdf"), "Stock report.pdf");
    EXPECT_EQ(fileNameOfPath("report.xlsx"), "report.xlsx");

    QWidget host;
    host.resize(900, 600);
    showSavedNotice(&host, "C:\\Reports\\Stock report.pdf");
    FloatingNotice* notice = currentNotice(&host);
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), "Saved: Stock report.pdf");
    EXPECT_EQ(notice->actionButton()->text(), "Open");
    // It stays until the user closes it.
    auto* close = notice->findChild<QPushButton*>("noticeClose");
    ASSERT_NE(close, nullptr);
    close->click();
    EXPECT_EQ(currentNotice(&host), nullptr);
    // A notice is put up again so that one is already showing when the delivery below announces
    // its file. The later check of the text then proves that the new one took its place.
    showSavedNotice(&host, "C:\\Reports\\Stock report.pdf");

    // A delivered file announces itself over the window through the installed hook, after the
    // program's save dialog offered the file's name and type.
    const fs::path target =
        fs::temp_directory_path() / ("korvane-shell-" + std::to_string(getpid()) + "-stock.xlsx");
    const QString path = QString::fromStdString(target.string());
    {
        // The hooks tie deliverFile to this host, and the prepared answer takes the place of a
        // real dialog. Both end with the block.
        const SeamScope hooks = installSaveHooks(&host);
        const SeamScope dialog = FileDialog::answers().answer(path);
        EXPECT_TRUE(deliverFile("bytes", "stock.xlsx", "application/octet-stream"));
        const FileDialogRequest& asked = *FileDialog::answers().lastRequest();
        EXPECT_EQ(asked.mode, FileDialogRequest::Mode::save);
        EXPECT_TRUE(asked.start.endsWith("/stock.xlsx")) << asked.start.toStdString();
        // The type passed in is the general application/octet-stream, so the filter has to come
        // from the name's ending.
        EXPECT_EQ(asked.filter, "Excel workbook (*.xlsx)");
    }
    // The file is not needed for "Open" below, because the launcher is replaced and only records
    // the address.
    fs::remove(target);
    ASSERT_NE(currentNotice(&host), nullptr);
    // The notice names the file as chosen in the dialog, not the suggested stock.xlsx.
    EXPECT_EQ(currentNotice(&host)->text(),
              "Saved: korvane-shell-" + QString::number(getpid()) + "-stock.xlsx");

    // "Open" hands the saved file to the system's launcher.
    std::vector<QUrl> launched;
    const SeamScope launcher =
        launcherSeam().replace([&](const QUrl& url) { launched.push_back(url); });
    currentNotice(&host)->actionButton()->click();
    EXPECT_EQ(launched, std::vector<QUrl>{QUrl::fromLocalFile(path)});
    EXPECT_EQ(currentNotice(&host), nullptr);
}

} // namespace
} // namespace korvane
