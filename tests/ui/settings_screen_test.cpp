/*
 * Drives the settings page as a user would and checks the store, the page and the messages after
 * each action, from editing the site to backup, restore and undo. All stores of one test share a
 * backend that outlives them, so a restart can be played through and writes can be made to fail on
 * demand. A tap on a row opens a dialog whose answer was queued beforehand; the result goes to the
 * store, and the notifier brings the page up to date. Queued answers are used in the order given
 * and hold only as long as their scope object, so they are set just before the tap.
 */
#include "app/save_hooks.h"
#include "data/backup.h"
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/backup_actions.h"
#include "ui/screens/settings_screen.h"
#include "ui/screens/setup_screens.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/progress_overlay.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace korvane {
namespace {

using namespace screen_test;

// The fixed time of the whole file. It returns in the suggested backup name, in the age of the
// last backup and in the time of a restore.
const DateTime kNow = DateTime::local(2024, 3, 15, 10, 0);

// Another store's view of a backend that outlives it: a restart of the program reads what the
// one before it wrote.
class SharedBackend : public StorageBackend {
public:
    // Keeps a reference and owns nothing. A store owns the backend it is opened with and takes it
    // down with itself, so this thin layer goes and the inner backend stays.
    explicit SharedBackend(StorageBackend& inner) : inner_(inner) {}
    std::optional<std::string> read(const std::string& key) override { return inner_.read(key); }
    void apply(const WriteBatch& batch) override { inner_.apply(batch); }
    std::vector<std::string> keys() override { return inner_.keys(); }
    std::string preserveCopy() override { return inner_.preserveCopy(); }
    bool persistent() const override { return inner_.persistent(); }

private:
    StorageBackend& inner_;
};

// The members depend on those above them: the store writes to the backend, the notifier refers to
// the store, and the page is given the notifier. They are destroyed in the opposite order, so this
// order has to be kept.
class SettingsTest : public ::testing::Test {
protected:
    const SeamScope clock = Clock::seam().replace([] { return kNow; });
    FlakyBackend backend;
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<SharedBackend>(backend));
    // Held by pointer, unlike a plain member, because restart() has to end it and make another one
    // for the new store.
    std::unique_ptr<StoreNotifier> notifier = std::make_unique<StoreNotifier>(*store);
    PageStack stack;
    SettingsScreen* screen = nullptr;
    QTemporaryDir folder;

    SettingsTest() { stack.resize(1000, 900); }
    ~SettingsTest() override { FileDialog::forgetFolder(); }

    // The settings page is the first page of the stack here, with nothing below it. The stack owns
    // it, and screen only points to it.
    void open() {
        screen = new SettingsScreen(*notifier);
        stack.push(screen);
        stack.show();
        settle();
    }
    // The program started again on what this one stored.
    void restart() {
        // Takes the old program down from the outside in: the pages over the settings page, that
        // page itself, then what they had posted. From here until open() screen points to a
        // deleted page.
        stack.popToFirst();
        delete stack.widget(0);
        settle();
        // Has to go before the next line, which destroys the store that it refers to.
        notifier.reset();
        store = AppStore::open(std::make_unique<SharedBackend>(backend));
        notifier = std::make_unique<StoreNotifier>(*store);
        open();
    }
    void savePlant(const std::string& site = "North Quay") {
        Plant plant = records::plant("p1", "Harbour Fuels");
        plant.site = site;
        store->savePlant(plant);
    }

    // Gives null when the page has no such row. Rows are looked up anew each time, because a
    // change can make the page anew and leave an older pointer dangling.
    QWidget* row(const char* name) const { return screen->findChild<QWidget*>(name); }
    // A missing row gives a text that names it, so the comparison in the test fails with the
    // reason instead of crashing.
    QString rowText(const char* name, const char* label) const {
        QWidget* found = row(name);
        return found ? text(found, label) : QStringLiteral("<no row %1>").arg(QLatin1String(name));
    }
    // Taps a row as the user would.
    void tap(const char* name) {
        QWidget* found = row(name);
        ASSERT_NE(found, nullptr) << name;
        QTest::mouseClick(found, Qt::LeftButton);
        settle();
    }
    QString notice() const {
        FloatingNotice* shown = currentNotice(screen);
        return shown ? shown->text() : QString();
    }
    // Puts a file into the temporary folder and gives its path. The file is closed when the
    // function returns, so its bytes are on disk before a test hands the path to the page.
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = folder.filePath(name);
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        return path;
    }
};

TEST_F(SettingsTest, WithoutASiteOnlySetupLeadsOn) {
    open();
    EXPECT_EQ(screen->header()->eyebrow(), "KORVANE PRO");
    EXPECT_NE(row("setupRow"), nullptr);
    // These rows change something that belongs to a site, so they must not exist at all while
    // there is none.
    for (const char* name : {"tanksRow", "companyRow", "siteRow", "addressRow", "wcfRow"})
        EXPECT_EQ(row(name), nullptr) << name;

    // The title row does show without a site, with its default, but tapping it must neither open a
    // page nor ask for a text.
    EXPECT_EQ(rowText("receiptTitleRow", "tileValue"), "RECEIPT REPORT");
    const int depth = stack.depth();
    tap("receiptTitleRow");
    EXPECT_EQ(stack.depth(), depth);
    EXPECT_FALSE(TextEditDialog::answers().lastRequest());

    tap("setupRow");
    EXPECT_NE(dynamic_cast<SetupPlantScreen*>(stack.top()), nullptr);
}

TEST_F(SettingsTest, TankCountSaysTankOnlyForOne) {
    savePlant();
    open();
    const struct {
        int tanks;
        const char* shown;
    } cases[] = {{0, "0 tanks"}, {1, "1 tank"}, {3, "3 tanks"}};
    // Carries on from case to case, as the tanks stay in the store: the last case adds two to the
    // one already there.
    int saved = 0;
    for (const auto& c : cases) {
        for (; saved < c.tanks; ++saved)
            store->saveTank(records::tank("t" + std::to_string(saved), "p1", "T"));
        EXPECT_EQ(rowText("tanksRow", "tileValue"), c.shown);
    }
}

TEST_F(SettingsTest, WcfOffsetIsSavedOnlyWithinItsRangeAndARefusalIsTold) {
    savePlant();
    open();
    const QString refused =
        QStringLiteral("WCF offset not changed: it must be at least 0 and below 0.1.");
    // The range takes in 0 and leaves out 0.1. Spaces around the number are dropped, an empty
    // field is refused and not read as 0, and the row shows four decimals whatever was typed.
    const struct {
        const char* typed;
        double stored;
        const char* shown;
        QString notice;
    } cases[] = {
        {"0.1", 0.0011, "0.0011", refused}, {"0.25", 0.0011, "0.0011", refused},
        {"", 0.0011, "0.0011", refused},    {"0.0009", 0.0009, "0.0009", {}},
        {" 0.0500 ", 0.05, "0.0500", {}},   {"0", 0, "0.0000", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Each case starts from 0.0011 again. A refusal then shows as that same value, and no case
        // can pass on what an earlier one has stored.
        store->savePlant([&] {
            Plant plant = *store->activePlant();
            plant.wcfOffset = 0.0011;
            return plant;
        }());
        // The refusal of the case before could still be showing and be taken for the answer to
        // this one.
        if (FloatingNotice* shown = currentNotice(screen))
            shown->dismiss();
        const SeamScope typed = TextEditDialog::answers().answer(QString::fromLatin1(c.typed));
        tap("wcfRow");
        // The dialog opens with the stored value as text, in the same four decimals as the row.
        EXPECT_EQ(TextEditDialog::answers().lastRequest()->value, "0.0011");
        EXPECT_TRUE(TextEditDialog::answers().lastRequest()->number);
        EXPECT_DOUBLE_EQ(store->activePlant()->wcfOffset, c.stored);
        EXPECT_EQ(rowText("wcfRow", "tileValue"), c.shown);
        EXPECT_EQ(notice(), c.notice);
    }
}

// The number dialog refuses a sign and a fifth decimal as they are typed.
TEST_F(SettingsTest, WcfOffsetFieldTakesFourDecimalsAndNoSign) {
    TextEditDialog dialog(nullptr,
                          {QStringLiteral("WCF offset"), QStringLiteral("0.0011"), {}, true});
    dialog.field()->clear();
    // Key by key: the minus is dropped, "0.0012" goes in, and the 3 would be a fifth decimal and
    // is dropped too.
    QTest::keyClicks(dialog.field(), QStringLiteral("-0.00123"));
    EXPECT_EQ(dialog.field()->text(), "0.0012");
}

TEST_F(SettingsTest, EditsOfTheSiteReachTheStoreAndTheHeader) {
    savePlant();
    open();
    // The site comes before the company, both in capitals. Without a site the company stands
    // alone, as checked further down.
    EXPECT_EQ(screen->header()->eyebrow(), "NORTH QUAY \u00B7 HARBOUR FUELS");
    {
        // Cancelled, and an emptied company: nothing changes.
        const SeamScope answers = TextEditDialog::answers().answer(std::nullopt, QString());
        tap("siteRow");
        tap("companyRow");
        EXPECT_EQ(store->activePlant()->site, "North Quay");
        EXPECT_EQ(store->activePlant()->name, "Harbour Fuels");
    }
    {
        // Spaces alone count as empty. For the site that is allowed and clears it, unlike for the
        // company above.
        const SeamScope answers = TextEditDialog::answers().answer(QStringLiteral("  "));
        tap("siteRow");
    }
    EXPECT_EQ(store->activePlant()->site, "");
    EXPECT_EQ(screen->header()->eyebrow(), "HARBOUR FUELS");
    EXPECT_EQ(rowText("siteRow", "tileSubtitle"), "Not set \u00B7 company name is shown");
    {
        // The address takes the first answer and the receipt title the second, so the two taps
        // below must stay in this order.
        const SeamScope answers = TextEditDialog::answers().answer(
            QStringLiteral("Dhaka, Bangladesh"), QStringLiteral("DELIVERY NOTE"));
        tap("addressRow");
        tap("receiptTitleRow");
    }
    EXPECT_EQ(store->activePlant()->address, "Dhaka, Bangladesh");
    EXPECT_EQ(rowText("addressRow", "tileSubtitle"), "Dhaka, Bangladesh");
    EXPECT_EQ(rowText("receiptTitleRow", "tileValue"), "DELIVERY NOTE");

    // Comes last, because from here on nothing can be stored in this test any more.
    backend.failWrites = true;
    const SeamScope answers = TextEditDialog::answers().answer(QStringLiteral("Acme Oil"));
    tap("companyRow");
    EXPECT_EQ(notice(), "Could not save: the disk is full");
}

TEST_F(SettingsTest, LastBackupSaysHowLongAgo) {
    savePlant();
    open();
    EXPECT_EQ(rowText("backupRow", "tileSubtitle"),
              "No backup yet \u00B7 save it to Drive or email");
    constexpr std::int64_t hour = 3'600'000'000;
    // The age is counted in full spans of 24 hours and not by the calendar: 23 hours back is 14
    // March and still "today", 24 hours is "yesterday", and 217 hours make 9 days. A time in the
    // future, as after the clock was set back, also counts as today.
    const struct {
        std::int64_t before;
        const char* shown;
    } cases[] = {
        {0, "Last backup 15-Mar-24 \u00B7 today"},
        {23 * hour, "Last backup 14-Mar-24 \u00B7 today"},
        {24 * hour, "Last backup 14-Mar-24 \u00B7 yesterday"},
        {9 * 24 * hour + hour, "Last backup 06-Mar-24 \u00B7 9 days ago"},
        {-hour, "Last backup 15-Mar-24 \u00B7 today"},
    };
    for (const auto& c : cases) {
        // The page is read straight after the change, with no settle(), so it has to follow within
        // this call.
        store->updateSettings([&](AppSettings& s) { s.lastBackupAt = kNow.addMicros(-c.before); });
        EXPECT_EQ(rowText("backupRow", "tileSubtitle"), c.shown);
    }
}

// Whether a progress veil showed over any window while it was watched.
class VeilWatch : public QObject {
public:
    // Set on the application, as the veil does not exist yet when the watch begins, and it is gone
    // again when the tap returns.
    VeilWatch() { qApp->installEventFilter(this); }
    ~VeilWatch() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The cast gives null for any other kind of object, so only a veil being shown counts. The
        // event itself is passed on.
        if (event->type() == QEvent::Show && qobject_cast<ProgressOverlay*>(watched))
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// The dialog is asked before the veil covers the window, so a cancelled one shows none; the
// document is written under the veil, and only a written file counts as a backup.
TEST_F(SettingsTest, BackupCountsOnlyWhenTheFileIsWritten) {
    savePlant();
    store->saveTank(records::tank("t1", "p1", "T1"));
    store->addReading(records::reading("r1", "t1", kNow));
    open();
    const SeamScope hooks = installSaveHooks(screen);
    // There is data and no backup yet, so the row has to carry its reminder at the start.
    // Otherwise the check in the loop that it goes would prove nothing.
    ASSERT_NE(row("backupRow")->findChild<QWidget*>("duePill"), nullptr);
    // The order matters: a backup that counted stays counted, so the case that writes the file
    // comes last. The folder "gone" does not exist, which makes the second one fail after the
    // dialog has been answered.
    const struct {
        const char* name;
        std::optional<QString> answer;
        bool veil;
        const char* notice; // how it begins; none shows when null
        bool counted;
    } cases[] = {
        {"cancelled", std::nullopt, false, nullptr, false},
        {"unwritable", folder.filePath(QStringLiteral("gone/backup")), true,
         "Backup failed: ", false},
        {"written", folder.filePath(QStringLiteral("backup")), true, "Saved: ", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            // The path is given without its extension; the file read after the loop has ".kvbak"
            // added.
            const SeamScope answer = FileDialog::answers().answer(c.answer);
            const VeilWatch veil;
            tap("backupRow");
            // Checked in all three cases, as the dialog is asked even when it is then cancelled.
            // The date in the name is that of the fixed clock.
            EXPECT_TRUE(FileDialog::answers().lastRequest()->start.endsWith(
                "Korvane_Backup_15-Mar-24.kvbak"));
            EXPECT_EQ(veil.seen, c.veil);
        }
        EXPECT_EQ(stack.findChild<ProgressOverlay*>(), nullptr);
        if (c.notice)
            EXPECT_TRUE(notice().startsWith(QLatin1String(c.notice))) << notice().toStdString();
        else
            EXPECT_EQ(notice(), QString());
        // A cancelled or failed backup must leave the time unset, or the user would take data for
        // saved that is not.
        EXPECT_EQ(store->settings().lastBackupAt, c.counted ? std::optional(kNow) : std::nullopt);
        EXPECT_EQ(row("backupRow")->findChild<QWidget*>("duePill") == nullptr, c.counted);
    }
    QFile written(folder.filePath(QStringLiteral("backup.kvbak")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Reading the file back proves that it holds the stored data: the one reading saved at the
    // top.
    EXPECT_EQ(BackupInfo::parse(written.readAll().toStdString()).readingCount(), 1u);
}

TEST_F(SettingsTest, FilesThatAreNoBackupAreRefusedWithTheReason) {
    savePlant();
    open();
    // Two ways to refuse. A file that can be read but is the wrong kind or too new gets a dialog;
    // one that cannot be read at all gets a notice. The lone byte E9 is not valid UTF-8, which
    // puts the third file in the second group.
    const struct {
        const char* name;
        std::optional<QByteArray> bytes; // none: no such file
        const char* dialog;              // the "Cannot restore" message, or
        const char* noticeStart;         // the start of the notice
    } cases[] = {
        {"other.json", QByteArray("{\"format\":\"other\"}"),
         "This is not a Korvane Pro backup file.", nullptr},
        {"newer.kvbak", QByteArray("{\"format\":\"korvane-backup\",\"version\":2}"),
         "This backup was made by a newer version of Korvane Pro. Update the app, then restore it.",
         nullptr},
        {"latin1.kvbak", QByteArray("{\"format\":\"korvane-backup\",\"app\":\"\xE9\"}"), nullptr,
         "Could not read the file: "},
        {"missing.kvbak", std::nullopt, nullptr, "Could not read the file: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.bytes ? file(QString::fromLatin1(c.name), *c.bytes)
                                     : folder.filePath(QString::fromLatin1(c.name));
        const SeamScope chosen = FileDialog::answers().answer(path);
        // Both dialogs have an answer ready in every case, so one that opens by mistake does not
        // hold up the test; the checks below then tell which were asked.
        const SeamScope ok = MessageDialog::answers().answer(true);
        const SeamScope never = RestoreConfirmDialog::answers().answer(true);
        tap("restoreRow");
        EXPECT_EQ(FileDialog::answers().lastRequest()->filter, "Korvane backup (*.kvbak *.json)");
        if (c.dialog) {
            ASSERT_TRUE(MessageDialog::answers().lastRequest());
            EXPECT_EQ(MessageDialog::answers().lastRequest()->title, "Cannot restore");
            EXPECT_EQ(MessageDialog::answers().lastRequest()->message, c.dialog);
        } else {
            EXPECT_FALSE(MessageDialog::answers().lastRequest());
            EXPECT_TRUE(notice().startsWith(c.noticeStart)) << notice().toStdString();
        }
        // The answer is still waiting, so the question whether to restore never came up. A file
        // that was refused must not get that far.
        EXPECT_EQ(RestoreConfirmDialog::answers().pending(), 1u);
    }
    // Here the file dialog itself fails, before there is a file to read, and the notice begins
    // differently.
    const SeamScope broken =
        FileDialog::answers().fail(FileError("open", "dialog", "no file dialog here"));
    tap("restoreRow");
    EXPECT_TRUE(notice().startsWith("Could not open the file: ")) << notice().toStdString();
}

TEST_F(SettingsTest, RestoreShowsWhatComesAndCanBeUndoneAfterARestart) {
    // The backup of another computer's site.
    std::string document;
    {
        // A separate store in memory, gone at the end of the block. Only the text of its backup is
        // left, as with a file carried over from another machine.
        auto other = AppStore::open(std::make_unique<MemoryBackend>());
        Plant plant = records::plant("p9", "Delta Power");
        other->savePlant(plant);
        other->saveTank(records::tank("t9", "p9", "T9"));
        other->addReading(records::reading("r1", "t9", kNow));
        other->addReading(records::reading("r2", "t9", kNow.addMicros(1)));
        document = other->exportBackup();
    }
    const QString path = file(QStringLiteral("site.kvbak"),
                              QByteArray(document.data(), static_cast<qsizetype>(document.size())));
    open();
    {
        // Two rounds with the same file: the first is declined at the question, the second
        // accepted.
        const SeamScope chosen = FileDialog::answers().answer(path, path);
        const SeamScope answers = RestoreConfirmDialog::answers().answer(false, true);
        tap("restoreRow");
        // Declining must leave no trace: no data, and no restore that could be undone.
        EXPECT_FALSE(store->hasData());
        EXPECT_EQ(row("undoRow"), nullptr);
        tap("restoreRow");
        // A reference to what the dialog was asked last, so it is read while the scope that holds
        // the answers is still there.
        const RestoreConfirmDialog::Request& asked = *RestoreConfirmDialog::answers().lastRequest();
        EXPECT_EQ(asked.notice, "The backup will be loaded into the app.");
        QStringList lines;
        for (const RestoreConfirmDialog::Line& line : asked.lines)
            lines << line.label + QStringLiteral(": ") + line.value;
        // The date is when the backup was made, which is the fixed time, and the counts are those
        // of the other store and not of this one.
        EXPECT_EQ(lines, QStringList({"Backup date: 15-Mar-24 10:00", "Company: Delta Power",
                                      "Tanks: 1", "Readings: 2", "Receipts & transfers: 0"}));
    }
    EXPECT_EQ(notice(), "Backup restored: 1 tanks, 2 readings.");
    EXPECT_EQ(screen->header()->eyebrow(), "DELTA POWER");
    EXPECT_NE(row("undoRow"), nullptr);

    // What an undo needs must have gone to the backend with the restore. Had it been kept only in
    // memory, the row would be missing after this.
    restart();
    ASSERT_NE(row("undoRow"), nullptr);
    {
        // With data in the program the question says what a restore replaces.
        const SeamScope chosen = FileDialog::answers().answer(path);
        // Declined, so that the undo below still belongs to the first restore.
        const SeamScope no = RestoreConfirmDialog::answers().answer(false);
        tap("restoreRow");
        EXPECT_EQ(RestoreConfirmDialog::answers().lastRequest()->notice,
                  "Everything now in the app is replaced by this backup. You can undo this once "
                  "from Settings.");
    }
    {
        const SeamScope yes = ConfirmDialog::answers().answer(true);
        tap("undoRow");
        EXPECT_EQ(ConfirmDialog::answers().lastRequest()->title, "Undo the last restore?");
        EXPECT_EQ(ConfirmDialog::answers().lastRequest()->message,
                  "The app goes back to the data it had before the restore (15-Mar-24 10:00).");
    }
    EXPECT_EQ(notice(), "Restore undone.");
    // There was no data before the restore, so undoing it leads back to an empty program, and the
    // row goes because there is nothing more to undo.
    EXPECT_FALSE(store->hasData());
    EXPECT_EQ(row("undoRow"), nullptr);
    EXPECT_EQ(screen->header()->eyebrow(), "KORVANE PRO");
}

// The writes of a restore or an undo run off the window's thread; when they fail, the program
// keeps showing and storing what it had, and says why.
TEST_F(SettingsTest, ARestoreOrUndoThatCannotBeSavedChangesNothing) {
    std::string document;
    {
        auto other = AppStore::open(std::make_unique<MemoryBackend>());
        other->savePlant(records::plant("p9", "Delta Power"));
        other->saveTank(records::tank("t9", "p9", "T9"));
        other->addReading(records::reading("r1", "t9", kNow));
        document = other->exportBackup();
    }
    const QString path = file(QStringLiteral("site.kvbak"),
                              QByteArray(document.data(), static_cast<qsizetype>(document.size())));
    savePlant();
    store->saveTank(records::tank("t1", "p1", "T1"));
    open();
    // All that the backend holds, key by key. Comparing the whole of it also catches a write that
    // got halfway, or one to a key that the page does not show.
    auto stored = [this] {
        std::map<std::string, std::string> texts;
        for (const std::string& key : backend.keys())
            texts[key] = *backend.read(key);
        return texts;
    };
    // Both rows go through the same steps. Undo needs a restore that worked, so the second case
    // makes one first, while writes still succeed.
    const struct {
        const char* name;
        const char* row;
        bool restoredBefore;
    } cases[] = {{"restore", "restoreRow", false}, {"undo", "undoRow", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.restoredBefore) {
            const SeamScope chosen = FileDialog::answers().answer(path);
            const SeamScope yes = RestoreConfirmDialog::answers().answer(true);
            tap("restoreRow");
            // Stops the test when the first restore did not take, as there would then be no undo
            // to try.
            ASSERT_EQ(store->plants().front().name, "Delta Power");
        }
        const auto before = stored();
        // The store's own view as one text, to set beside what the backend holds. With the clock
        // fixed, two exports of the same data are alike, so they can be compared directly.
        const std::string shown = store->exportBackup();
        const std::optional<DateTime> lastRestore = store->lastRestoreAt();
        const QString eyebrow = screen->header()->eyebrow();
        // On for the tap alone. The state before was taken earlier, and writing works again before
        // the results are looked at.
        backend.failWrites = true;
        {
            // Covers what either row may ask for; the answers that a case does not need are
            // dropped at the end of the block.
            const SeamScope chosen = FileDialog::answers().answer(path);
            const SeamScope yes = RestoreConfirmDialog::answers().answer(true);
            const SeamScope confirmed = ConfirmDialog::answers().answer(true);
            tap(c.row);
        }
        backend.failWrites = false;
        EXPECT_EQ(notice(), "Could not save: the disk is full");
        // Backend and store are checked separately: a change could be left in one of them while
        // the other was put back, and the page would then differ after a restart.
        EXPECT_EQ(stored(), before);
        EXPECT_EQ(store->exportBackup(), shown);
        EXPECT_EQ(store->lastRestoreAt(), lastRestore);
        EXPECT_EQ(screen->header()->eyebrow(), eyebrow);
    }
}

TEST_F(SettingsTest, DisplayChoicesFollowTheStoreWhoeverChangesIt) {
    open();
    // The choice that a new store starts with, before anyone has picked one.
    EXPECT_TRUE(part<QAbstractButton>(screen, "modeSystem")->isChecked());
    // As the title bar's theme menu does.
    store->updateSettings([](AppSettings& s) { s.themeMode = "dark"; });
    EXPECT_TRUE(part<QAbstractButton>(screen, "modeDark")->isChecked());

    // The other direction: pressing a button on the page has to reach the store.
    click(screen, "modeLight");
    EXPECT_EQ(store->settings().themeMode, "light");
    click(screen, "unitGCm3");
    EXPECT_EQ(store->settings().densityUnit, DensityUnit::gCm3);
    EXPECT_TRUE(part<QAbstractButton>(screen, "unitGCm3")->isChecked());
}

// The dialogs themselves, as the user answers them: what they give back is what was pressed.
TEST_F(SettingsTest, DialogsGiveWhatTheUserPressed) {
    open();
    // A dialog that waits for its answer blocks the test, so the key presses are queued first. The
    // timer fires inside the dialog's own event loop, when it is the active modal window. The
    // function is copied into the timer, as the parameter is gone by then.
    const auto answerNext = [this](std::function<void(QWidget*)> press) {
        QTimer::singleShot(0, screen, [press] {
            if (QWidget* dialog = QApplication::activeModalWidget())
                press(dialog);
        });
    };
    answerNext([](QWidget* dialog) {
        auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("editField"));
        ASSERT_NE(field, nullptr);
        // The field takes the keys when the dialog comes up.
        EXPECT_EQ(dialog->focusWidget(), field);
        field->selectAll();
        // Typed over the selected old text. The spaces at both ends are dropped from what the
        // dialog gives back.
        QTest::keyClicks(field, QStringLiteral(" Depot 2 "));
        QTest::keyClick(field, Qt::Key_Return);
    });
    EXPECT_EQ(screen->editText(QStringLiteral("Site"), QStringLiteral("North Quay")), "Depot 2");
    answerNext([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
    // Escape gives no value at all, which the callers can tell from a text that was emptied.
    EXPECT_EQ(screen->editText(QStringLiteral("Site"), QStringLiteral("North Quay")), std::nullopt);

    answerNext([](QWidget* dialog) {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("okButton")),
                          Qt::LeftButton);
    });
    // Comes back only once the queued press has closed the dialog, so getting past this line is
    // the check.
    messageDialog(screen, QStringLiteral("Cannot restore"), QStringLiteral("Damaged."));

    RestoreConfirmDialog restore(screen,
                                 {{{QStringLiteral("Tanks"), QStringLiteral("2")}},
                                  QStringLiteral("The backup will be loaded into the app.")});
    // open() does not wait, unlike the calls above, so the test can read the dialog and press its
    // button directly.
    restore.open();
    EXPECT_EQ(text(&restore, "restoreValue"), "2");
    EXPECT_EQ(part<NoticeBox>(&restore, "restoreNotice")->text(),
              "The backup will be loaded into the app.");
    QTest::mouseClick(part<QPushButton>(&restore, "restoreButton"), Qt::LeftButton);
    EXPECT_EQ(restore.result(), QDialog::Accepted);
}

// Made anew on a change, the page stays where the user had scrolled to.
TEST_F(SettingsTest, AChangeKeepsThePlaceOnThePage) {
    savePlant();
    // Low enough that the page does not fit and has something to scroll.
    stack.resize(700, 400);
    open();
    QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
    // Without a scroll range the place would be 0 before and after, and the test would pass for
    // nothing.
    ASSERT_GT(bar->maximum(), 0);
    bar->setValue(bar->maximum());
    const int place = bar->value();
    store->updateSettings([](AppSettings& s) { s.themeMode = "dark"; });
    // Gives the new content its layout. The same scroll bar is read before and after, so the
    // change has to replace what is inside the scroll area and keep the area itself.
    settle();
    EXPECT_EQ(bar->value(), place);
}

TEST_F(SettingsTest, StorageThatIsNotKeptIsSaid) {
    open();
    // The backend of these tests does not count as lasting storage, and the shared layer passes
    // that on, so the page has to warn of it.
    EXPECT_EQ(part<NoticeBox>(screen, "storageNotice")->text(),
              "Storage is not available here, so data is kept only until the app is closed.");
    EXPECT_EQ(text(screen, "closingLine"),
              "Quantities use default WCF offset 0.0011 unless changed for the site.");
}

} // namespace
} // namespace korvane
