/*
 * Drives the daily report, its PDF and Excel export and the receipt list through real widgets, and
 * compares what they show with readings put into an in-memory store. The fixture holds the clock
 * at one moment, so dates, suggested file names and carried readings come out the same on each
 * run. Data goes in through the store, the notifier carries the change to the open screen, and the
 * tests read the widgets back by object name. Dialogs are answered through seams, whose scope
 * objects have to live until the click that opens the dialog has settled. Pages change from the
 * event loop, so a settle() stands between an action and the look at the new page.
 */
#include "app/save_hooks.h"
#include "data/store.h"
#include "reports/deliver.h"
#include "reports/report_fonts.h"
#include "screen_test.h"
#include "support/build_machine_tools.h"
#include "support/records.h"
#include "ui/screens/new_receipt_screen.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/screens/receipt_list.h"
#include "ui/screens/report_export.h"
#include "ui/screens/report_screens.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/progress_overlay.h"

#include <QApplication>
#include <QFile>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// The moment the fixture's clock is held at. kToday lies earlier on the same day and is in force
// on the report, while kTomorrow lies after it and must not be counted yet.
const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);
const DateTime kToday = DateTime::local(2024, 3, 5, 7, 10);
const DateTime kYesterday = DateTime::local(2024, 3, 4, 8, 15);
const DateTime kTomorrow = DateTime::local(2024, 3, 6, 8, 0);
// A day in the microseconds that addMicros() takes. The value, 86,400,000,000, does not fit in 32
// bits, so the LL on the first factor makes the whole product 64-bit.
constexpr std::int64_t kDay = 24LL * 3600 * 1'000'000;

// 10,000 L at 15 °C and 850 kg/m³ is 8.489 MT.
Reading dip(const std::string& id, const std::string& tankId, DateTime at, double litres = 10000,
            std::int64_t mm = 1500) {
    // The mass follows from the litres alone in these tests: 10 m³ times 0.8489 (0.850 less the
    // WCF offset of 0.0011) gives the 8.489. The dip in millimetres only shows in the row's text,
    // so the two need not agree with a chart.
    Reading reading = records::reading(id, tankId, at, litres);
    reading.dip = mm;
    return reading;
}

// Runs a shell command and gives back all it printed, with its error output mixed in, so that a
// failing check can show why. The exit status is not passed on: callers judge by the text. The
// text is empty when the command could not be started.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    // Reads until fread() gives 0, at the end of the output. The count is passed to append(), as
    // the buffer holds no closing zero.
    while (const std::size_t n = fread(buffer, 1, sizeof buffer, pipe))
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// The order of the members matters, since they are destroyed from the last to the first. The stack
// with its screens goes before the notifier they were given, the notifier before the store it
// refers to, and the clock is released last.
struct ReportsTest : ::testing::Test {
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    PageStack stack;
    QTemporaryDir folder;

    ReportsTest() {
        // A plain page at the bottom, so that the screens under test are always opened over
        // another one and popToFirst() has a page to go back to.
        stack.push(new QWidget);
        stack.resize(1000, 800);
    }
    // The notice is deleted while the stack it belongs to still exists. The folder kept by the
    // file dialog is not part of the fixture and would outlive it, so it is dropped before the
    // temporary folder goes.
    ~ReportsTest() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
        FileDialog::forgetFolder();
    }

    template <typename Screen>
    Screen* open() {
        // The page belongs to the stack once it is pushed, so a test must not delete it. The
        // pointer given back is good until the page is popped and the event loop has run.
        auto* screen = new Screen(notifier);
        stack.push(screen);
        stack.show();
        settle();
        return screen;
    }
    void savePlant() { store->savePlant(records::plant("p1", "Harbour Fuels")); }
    // Saves a tank of the plant "p1". Without a chart the tank still has its row in the daily
    // report, but it does not make a new receipt possible.
    void saveTank(const std::string& id, bool chart = true) {
        Tank tank = records::tank(id, "p1", "Tank " + id);
        if (chart)
            tank.chart = records::straightChart(301, 10, 1000);
        // The number of tanks already stored becomes the place of the new one: 0 for the first, 1
        // for the second. The rows therefore come in the order in which a test saves its tanks.
        tank.sortOrder = static_cast<std::int64_t>(store->tanks().size());
        store->saveTank(tank);
    }
    // The text of the notice now showing, or an empty string when there is none, so one comparison
    // covers both cases.
    QString notice() {
        FloatingNotice* shown = currentNotice(&stack);
        return shown ? shown->text() : QString();
    }
};

// ---- The daily report -------------------------------------------------------------------------

struct ShownRow {
    QString name;
    QString status;
    QString mass;
    bool accent; // the status in the accent colour (a carried reading)
};

// Reads the rows as the page holds them, in order. A part named as a row but of another type fails
// the test and is left out, so the list also comes out shorter than expected.
std::vector<ShownRow> shownRows(const QWidget* screen) {
    std::vector<ShownRow> rows;
    for (const QWidget* found : screen->findChildren<QWidget*>(QStringLiteral("dailyRow"))) {
        const auto* row = dynamic_cast<const DailyReportRow*>(found);
        EXPECT_NE(row, nullptr);
        if (row)
            rows.push_back({row->name(), row->status(), row->mass(), row->carried()});
    }
    return rows;
}

// Lets EXPECT_EQ compare whole lists of rows. A field added to ShownRow has to be added here too,
// or a difference in it goes unnoticed.
bool operator==(const ShownRow& a, const ShownRow& b) {
    return a.name == b.name && a.status == b.status && a.mass == b.mass && a.accent == b.accent;
}

// GoogleTest finds this by its name and argument type, and prints a row as readable text instead
// of raw bytes when a comparison fails.
void PrintTo(const ShownRow& row, std::ostream* out) {
    *out << row.name.toStdString() << " | " << row.status.toStdString() << " | "
         << row.mass.toStdString() << (row.accent ? " | accent" : "");
}

// Each row as the report prints it: the reading in force on the chosen day, carried from an
// earlier day with a star and the accent, or none at all; the totals, the notice and whether
// there is anything to export follow the rows.
TEST_F(ReportsTest, DailyReportShowsEachTankAsTheReportPrintsIt) {
    const QString none = QStringLiteral("No reading on or before this date");
    // One line per state of the store. The total counts the whole stock in force and the usable
    // figure leaves out the dead stock; the two flags tell whether the notice about carried
    // readings shows and whether the export buttons are enabled.
    const struct {
        const char* name;
        std::function<void(ReportsTest&)> setUp;
        std::optional<QDate> picked; // a day chosen with the chip; today without
        std::vector<ShownRow> rows;
        const char* total;
        const char* usable;
        bool notice;
        bool exports;
    } cases[] = {
        {"no readings",
         [](ReportsTest& t) {
             t.saveTank("t1");
             t.saveTank("t2", false);
         },
         std::nullopt,
         {{"Tank t1", none, "\u2014", false}, {"Tank t2", none, "\u2014", false}},
         "0.000 MT",
         "0.000 MT",
         false,
         false},
        {"readings of the day",
         [](ReportsTest& t) {
             t.saveTank("t1");
             t.store->addReading(dip("r1", "t1", kToday, 10000, 12345));
         },
         std::nullopt,
         {{"Tank t1", "07:10 \u00B7 dip 12,345 mm", "8.489", false}},
         "8.489 MT",
         "8.489 MT",
         false,
         true},
        {"an earlier reading carried, a later one not yet in force",
         [](ReportsTest& t) {
             t.saveTank("t1");
             t.saveTank("t2");
             // tankById() is read into a copy, so the dead stock takes effect only with the
             // saveTank() below. It lowers the usable figure alone: 8.489 less 1.5 is 6.989.
             Tank dead = *t.store->tankById("t1");
             dead.deadStockMt = 1.5;
             t.store->saveTank(dead);
             t.store->addReading(dip("r1", "t1", kYesterday));
             // Dated a day after the clock, so Tank t2 has to look as if it had no reading at all
             // and add nothing to the totals.
             t.store->addReading(dip("r2", "t2", kTomorrow));
         },
         std::nullopt,
         {{"Tank t1 *", "Carried forward \u00B7 04-Mar-24 08:15", "8.489", true},
          {"Tank t2", none, "\u2014", false}},
         "8.489 MT",
         "6.989 MT",
         true,
         true},
        {"an earlier day chosen",
         [](ReportsTest& t) {
             t.saveTank("t1");
             t.store->addReading(dip("r1", "t1", DateTime::local(2024, 3, 1, 6, 5)));
             // Later than the chosen 4 March. Its 20,000 L are twice those of r1, so a total of
             // 8.489 shows that the earlier reading was taken and not this one.
             t.store->addReading(dip("r2", "t1", kToday, 20000));
         },
         QDate(2024, 3, 4),
         {{"Tank t1 *", "Carried forward \u00B7 01-Mar-24 06:05", "8.489", true}},
         "8.489 MT",
         "8.489 MT",
         true,
         true},
    };
    // The cases share one store and differ by their tanks, which are removed at the end of each
    // round. The plant is simply saved again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        savePlant();
        c.setUp(*this);
        auto* screen = open<DailyReportScreen>();
        if (c.picked) {
            // The answer has to be in place before the click, because the date chip asks for the
            // day while the click is being handled.
            const SeamScope day = DatePicker::answers().answer(*c.picked);
            click(screen, "dateChip");
        }
        EXPECT_EQ(screen->header()->title(), QStringLiteral("Daily Stock Report"));
        EXPECT_EQ(screen->header()->eyebrow(), QStringLiteral("HARBOUR FUELS"));
        EXPECT_FALSE(shown(screen, "noTanksText"));
        EXPECT_EQ(shownRows(screen), c.rows);
        EXPECT_EQ(part<LabeledValue>(screen, "siteTotal")->valueLabel()->text(), c.total);
        EXPECT_EQ(part<LabeledValue>(screen, "usableTotal")->valueLabel()->text(), c.usable);
        EXPECT_EQ(shown(screen, "carriedNotice"), c.notice);
        if (c.notice) {
            // The last case alone chooses a day, 4 March; the other case with carried readings
            // looks at the clock's own day.
            const QString day =
                c.picked ? QStringLiteral("04-Mar-24") : QStringLiteral("05-Mar-24");
            EXPECT_EQ(part<NoticeBox>(screen, "carriedNotice")->text(),
                      QStringLiteral("* No dip on ") + day +
                          QStringLiteral(" for some tanks: their last earlier reading is used and "
                                         "marked in the report."));
        }
        // A tank is not enough for an export: with no reading in force on the day, both buttons
        // stay disabled.
        EXPECT_EQ(part(screen, "pdfButton")->isEnabled(), c.exports);
        EXPECT_EQ(part(screen, "excelButton")->isEnabled(), c.exports);

        // The page is closed and deleted before its tanks go, so it does not have to follow the
        // clean-up. From here on, screen must not be used.
        stack.popToFirst();
        settle();
        // Goes through a copy of the list, since deleteTank() changes the store's own list and
        // would upset a loop running over it.
        for (const Tank& tank : std::vector<Tank>(store->tanks()))
            store->deleteTank(tank.id);
    }
}

TEST_F(ReportsTest, DailyReportWithoutTanksHasNothingToExport) {
    savePlant();
    auto* screen = open<DailyReportScreen>();
    EXPECT_TRUE(shown(screen, "noTanksText"));
    EXPECT_EQ(text(screen, "noTanksText"), QStringLiteral("No tanks yet."));
    EXPECT_TRUE(shownRows(screen).empty());
    EXPECT_FALSE(part(screen, "pdfButton")->isEnabled());
    EXPECT_FALSE(part(screen, "excelButton")->isEnabled());

    // A tank and its reading saved elsewhere show at once.
    saveTank("t1");
    // No settle() follows, so the page must already have taken in the new tank and reading when
    // this call returns.
    store->addReading(dip("r1", "t1", kToday));
    EXPECT_FALSE(shown(screen, "noTanksText"));
    EXPECT_EQ(shownRows(screen).size(), 1u);
    EXPECT_TRUE(part(screen, "pdfButton")->isEnabled());
}

// ---- The export -------------------------------------------------------------------------------

// Whether a progress veil showed over any window while it was watched.
class VeilWatch : public QObject {
public:
    // A filter on the application sees the events of widgets that do not exist yet, so the watch
    // can start before the export makes its veil.
    VeilWatch() { qApp->installEventFilter(this); }
    ~VeilWatch() override { qApp->removeEventFilter(this); }
    bool seen = false;

protected:
    // Only takes note of the event. It hands back the base class's answer, which is false, so the
    // event still reaches its widget and watching changes nothing.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<ProgressOverlay*>(watched))
            seen = true;
        return QObject::eventFilter(watched, event);
    }
};

// Starts each export test with a plant, one tank and a reading of the day. That is the least with
// which the export buttons are enabled, and click() fails on a disabled button. The hooks are
// declared in this struct, so they are released before the stack and its screen go.
struct ExportTest : ReportsTest {
    DailyReportScreen* screen = nullptr;
    SeamScope hooks;

    void SetUp() override {
        savePlant();
        saveTank("t1");
        store->addReading(dip("r1", "t1", kToday));
        screen = open<DailyReportScreen>();
        hooks = installSaveHooks(screen);
    }
    // The font source is shared by the whole process. Putting it back here covers a test that
    // stops at a failed ASSERT before it could do so itself.
    void TearDown() override { setReportFontSource({}); }
};

// A report goes to the file the user names, with the type's extension added, under the veil;
// whatever happens, the veil goes, and only a failure or a saved file is told.
TEST_F(ExportTest, TheVeilAlwaysGoesAndOnlyAFailureOrASavedFileIsTold) {
    // The answer is a name without its extension, while written holds the full name expected on
    // disk: "stock" becomes "stock.pdf" or "stock.xlsx" by the button. The folder "gone" is never
    // made, so writing into it fails. In the last case the fonts fail first, and the dialog is not
    // asked at all.
    const struct {
        const char* name;
        const char* button;
        std::optional<QString> answer; // the save dialog's; nothing: cancelled
        bool fontsFail;
        const char* filter; // what the dialog offered; null: not asked
        const char* notice; // how it begins; "" for none
        const char* written;
        const char* magic;
    } cases[] = {
        {"cancelled", "pdfButton", std::nullopt, false, "PDF document (*.pdf)", "", nullptr,
         nullptr},
        {"PDF saved", "pdfButton", QStringLiteral("stock"), false, "PDF document (*.pdf)",
         "Saved: stock.pdf", "stock.pdf", "%PDF-"},
        {"workbook saved", "excelButton", QStringLiteral("stock"), false, "Excel workbook (*.xlsx)",
         "Saved: stock.xlsx", "stock.xlsx", "PK"},
        {"unwritable", "excelButton", QStringLiteral("gone/stock"), false,
         "Excel workbook (*.xlsx)", "Could not create the report: Could not write ", nullptr,
         nullptr},
        {"fonts missing", "pdfButton", QStringLiteral("never"), true, nullptr,
         "Could not create the report: could not load the font "
         "assets/fonts/IBMPlexSans-Regular.ttf",
         nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes what the case before has told, so that the notice read further down can only
        // come from this export.
        if (FloatingNotice* old = currentNotice(&stack))
            delete old;
        // Drops the fonts kept from earlier exports, so that the next one has to ask the font
        // source again and meets the failing one where it is set.
        forgetReportFonts();
        if (c.fontsFail)
            setReportFontSource([](std::string_view) { return std::optional<QByteArray>(); });
        {
            const SeamScope answer = FileDialog::answers().answer(
                c.answer ? std::optional(folder.filePath(*c.answer)) : std::nullopt);
            // Watches from before the click, because the veil has come and gone by the time
            // click() returns. Looking for it afterwards could not tell that it was ever there.
            const VeilWatch veil;
            click(screen, c.button);
            // Holds for the cancelled case too: in this export the veil is up before the save
            // dialog is asked.
            EXPECT_TRUE(veil.seen);
            const auto& asked = FileDialog::answers().lastRequest();
            EXPECT_EQ(asked.has_value(), c.filter != nullptr);
            if (asked && c.filter) {
                EXPECT_EQ(asked->filter, QString::fromLatin1(c.filter));
                // The suggested name carries the report's day, here the clock's 5 March, and the
                // extension that belongs to the button.
                EXPECT_TRUE(
                    asked->start.endsWith(QStringLiteral("Daily_Stock_Report_05-Mar-24.") +
                                          (QLatin1String(c.button) == QLatin1String("pdfButton")
                                               ? QStringLiteral("pdf")
                                               : QStringLiteral("xlsx"))))
                    << asked->start.toStdString();
            }
        }
        // Put back inside the loop, as TearDown() runs only after the last case.
        setReportFontSource({});
        // The overlay must be gone from the stack and not just hidden, since findChild() would
        // find a hidden one as well.
        EXPECT_EQ(stack.findChild<ProgressOverlay*>(), nullptr);
        // An empty string stands for no notice. The others are compared by their beginning, as the
        // failure to write goes on with details that differ from run to run.
        if (*c.notice)
            EXPECT_TRUE(notice().startsWith(QString::fromUtf8(c.notice))) << notice().toStdString();
        else
            EXPECT_EQ(notice(), QString());
        if (c.written) {
            QFile file(folder.filePath(QString::fromLatin1(c.written)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            // The first bytes tell the kind of file: a PDF begins with "%PDF-", and a workbook is
            // a ZIP archive, which begins with "PK".
            EXPECT_TRUE(file.readAll().startsWith(c.magic));
        }
    }
    // The name that was ready for the export without fonts. No such file may exist, as that export
    // ended before it had a place to write to.
    EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("never.pdf"))));
}

// The PDF is laid out off the UI thread: its text and its embedded fonts are those of a PDF made
// on the UI thread.
TEST_F(ExportTest, APdfLaidOutOffTheUiThreadHasItsTextAndFonts) {
    // The checks below read the finished file with the pdftotext and pdffonts commands, so the
    // test is skipped where they are not to be had.
    KORVANE_SKIP_WITHOUT_BUILD_MACHINE_READERS();
    const SeamScope answer = FileDialog::answers().answer(folder.filePath(QStringLiteral("day")));
    click(screen, "pdfButton");
    const std::string path = folder.filePath(QStringLiteral("day.pdf")).toStdString();
    // The lone dash sends the text to the standard output, where run() collects it. The quotes
    // keep a path with spaces in one piece.
    const std::string shownText = run("pdftotext -layout '" + path + "' -");
    EXPECT_NE(shownText.find("Tank t1"), std::string::npos) << shownText;
    EXPECT_NE(shownText.find("8.489"), std::string::npos) << shownText;
    const std::string fonts = run("pdffonts '" + path + "'");
    // Looks for the family name anywhere in the listing, since an embedded font can be listed with
    // a prefix before its name and a style after it.
    EXPECT_NE(fonts.find("IBMPlexSans"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("IBMPlexMono"), std::string::npos) << fonts;
}

// While the job runs (here: while the save dialog asks), the veil covers the window and takes
// the clicks and keys that would start another export.
TEST_F(ExportTest, TheVeilTakesEveryClickAndKeyWhileTheJobRuns) {
    int asked = 0;
    bool covered = false;
    // Stands in for the save dialog and runs in the middle of the export, which is the moment to
    // try the page under the veil. It answers with no path, as a cancelled dialog does, so nothing
    // is written.
    const SeamScope dialog = saveDialogSeam().replace([&](const SaveRequest&) {
        // Without this early return a second export would click again from within its own dialog,
        // and so on without end. The count of 2 is enough to fail the test.
        if (++asked > 1)
            return std::optional<std::string>(); // a second export got through
        auto* overlay = stack.findChild<ProgressOverlay*>();
        QWidget* excel = part(screen, "excelButton");
        // The centre of the button in the coordinates of the stack, which both childAt() and the
        // click on the window expect.
        const QPoint centre = excel->mapTo(&stack, excel->rect().center());
        covered = overlay && stack.childAt(centre) == overlay;
        // Sent to the window and not to the button, so Qt picks the receiver by position, as with
        // a real click. A click sent straight to the button would pass the veil by.
        QTest::mouseClick(stack.windowHandle(), Qt::LeftButton, {}, centre);
        // Return would press an export button that still had the focus, so the key goes to
        // whichever widget has it now.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        return std::optional<std::string>();
    });
    click(screen, "pdfButton");
    // Also fails when the dialog was never asked, as covered then keeps its first value.
    EXPECT_TRUE(covered);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(stack.findChild<ProgressOverlay*>(), nullptr);
}

TEST_F(ExportTest, NothingHappensWithoutAShownContextAndAnIncompleteReceiptIsTold) {
    int asked = 0;
    const SeamScope dialog = saveDialogSeam().replace([&](const SaveRequest&) {
        ++asked;
        return std::optional<std::string>();
    });
    // Never shown, so an export started from it has no window to put a veil or a dialog over. It
    // must end quietly, just as with a null pointer.
    QWidget hidden;
    exportDailyStock(&hidden, *store, kNow, true);
    exportDailyStock(nullptr, *store, kNow, false);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(notice(), QString());

    // The Before reading "r1" was stored by SetUp(), but no reading has the id "missing", so half
    // of the record cannot be found. That is told before any file name is asked for.
    const Receipt gone = records::receipt("x1", "p1", "t1", "r1", "missing");
    exportReceiptReport(screen, *store, gone, true);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(notice(),
              QStringLiteral("Could not create the report: the readings of this record are "
                             "incomplete"));
    EXPECT_EQ(stack.findChild<ProgressOverlay*>(), nullptr);
}

// ---- The receipt list -------------------------------------------------------------------------

TEST_F(ReportsTest, ReportsPageLeadsToTheDailyReport) {
    // No plant is saved here, so the line above the title shows the program's name and not a
    // company's.
    auto* screen = open<ReportsScreen>();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Reports"));
    EXPECT_EQ(screen->header()->eyebrow(), QStringLiteral("KORVANE PRO"));
    EXPECT_EQ(screen->header()->back(), nullptr);
    // Clicked as a plain widget, since click() accepts buttons only. The settle() that click()
    // would have done has to follow by hand.
    QTest::mouseClick(part(screen, "dailyReportCard"), Qt::LeftButton);
    settle();
    EXPECT_NE(dynamic_cast<DailyReportScreen*>(stack.top()), nullptr);
}

TEST_F(ReportsTest, ReceiptListSaysWhatToDoFirst) {
    const QString noChart = QStringLiteral("Add a tank with its calibration chart first.");
    const QString nothing =
        QStringLiteral("Nothing yet. Choose New to enter the Before and After dips of oil "
                       "received into a tank or transferred out of it.");
    // These are steps and not separate cases: each builds on the store that the ones before have
    // left, so their order cannot be changed.
    const struct {
        const char* name;
        std::function<void(ReportsTest&)> setUp;
        const char* section;
        QString empty; // "" when the tiles show
        bool canAdd;
    } cases[] = {
        {"no site", [](ReportsTest&) {}, "RECEIPTS & TRANSFERS \u00B7 RECEIPT REPORT", noChart,
         false},
        {"a tank without a chart",
         [](ReportsTest& t) {
             // Saved again under the same id with a title of its own, which the section heading
             // then shows in capitals: "Form R-7" becomes "FORM R-7".
             Plant plant = records::plant("p1", "Harbour Fuels");
             plant.receiptTitle = "Form R-7";
             t.store->savePlant(plant);
             t.saveTank("t1", false);
         },
         "RECEIPTS & TRANSFERS \u00B7 FORM R-7", noChart, false},
        {"a charted tank", [](ReportsTest& t) { t.saveTank("t2"); },
         "RECEIPTS & TRANSFERS \u00B7 FORM R-7", nothing, true},
        {"a receipt",
         [](ReportsTest& t) {
             // saveReceipt() takes the After reading first and the Before reading second, the
             // other way round from the ids given to records::receipt().
             t.store->saveReceipt(records::receipt("x1", "p1", "t2", "b1", "a1"),
                                  dip("a1", "t2", kToday, 20000), dip("b1", "t2", kYesterday));
         },
         "RECEIPTS & TRANSFERS \u00B7 FORM R-7",
         {},
         true},
        {"its tank's chart removed",
         [](ReportsTest& t) {
             // Takes the chart from the one tank that had it. The receipt is still in the store,
             // yet the page goes back to asking for a chart instead of showing the tiles.
             Tank tank = *t.store->tankById("t2");
             tank.chart.reset();
             t.store->saveTank(tank);
         },
         "RECEIPTS & TRANSFERS \u00B7 FORM R-7", noChart, false},
    };
    // Opened once, before the steps, so every change has to reach a page that is already showing.
    auto* screen = open<ReportsScreen>();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.setUp(*this);
        EXPECT_EQ(text(screen, "receiptSection"), QString::fromUtf8(c.section));
        EXPECT_EQ(part(screen, "newReceiptButton")->isEnabled(), c.canAdd);
        EXPECT_EQ(shown(screen, "receiptEmptyText"), !c.empty.isEmpty());
        // Either the text or the tiles show, never both and never neither.
        EXPECT_EQ(shown(screen, "receiptView"), c.empty.isEmpty());
        if (!c.empty.isEmpty()) {
            EXPECT_EQ(text(screen, "receiptEmptyText"), c.empty);
        }
    }
}

struct TileTexts {
    QString pill;
    QString title;
    QString line;
    QString quantity;
    int height;
};

bool operator==(const TileTexts& a, const TileTexts& b) {
    return a.pill == b.pill && a.title == b.title && a.line == b.line && a.quantity == b.quantity &&
           a.height == b.height;
}

void PrintTo(const TileTexts& t, std::ostream* out) {
    *out << t.pill.toStdString() << " | " << t.title.toStdString() << " | " << t.line.toStdString()
         << " | " << t.quantity.toStdString() << " | " << t.height;
}

// Reads the tiles from the model that the view draws from, as there is no widget per tile. The
// height is taken from the view, because it depends on whether a tile has a second line.
std::vector<TileTexts> tileTexts(const ReceiptList* list) {
    std::vector<TileTexts> out;
    const QAbstractItemModel* model = list->view()->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex i = model->index(row, 0);
        out.push_back({i.data(ReceiptTiles::PillRole).toString(), i.data().toString(),
                       i.data(ReceiptTiles::LineRole).toString(),
                       i.data(ReceiptTiles::QuantityRole).toString(),
                       list->view()->visualRect(i).height()});
    }
    return out;
}

// Newest first by the After reading, whatever order they were saved in; the second line only
// with something to show; no quantity when the mass went the wrong way.
TEST_F(ReportsTest, ReceiptTilesNewestFirstByTheirAfterReading) {
    savePlant();
    saveTank("t1");
    saveTank("t2");
    // The three are saved as 2, 4 and 3 March by their After readings and must come out as 4, 3
    // and 2. Neither the order of saving nor createdAt gives that order.
    Receipt older = records::receipt("x1", "p1", "t1", "b1", "a1");
    older.formNo = "RR/00012";
    older.supplier = "Baltic Fuels";
    older.reference = "DN 77";
    older.createdAt = kToday; // entered later than the newer one, for an earlier delivery
    store->saveReceipt(older, dip("a1", "t1", DateTime::local(2024, 3, 2, 10, 0), 20000),
                       dip("b1", "t1", DateTime::local(2024, 3, 2, 8, 0)));
    // A transfer lowers the stock, so its quantity is Before less After: 5,000 L, half of the
    // 8.489 MT, shown as 4.244.
    Receipt newer = records::receipt("x2", "p1", "t2", "b2", "a2", ReceiptKind::transfer);
    newer.reference = "TN 5";
    newer.createdAt = kYesterday;
    store->saveReceipt(newer, dip("a2", "t2", DateTime::local(2024, 3, 4, 12, 0), 5000),
                       dip("b2", "t2", DateTime::local(2024, 3, 4, 11, 0), 10000));
    // A "receipt" whose stock fell: no quantity, and nothing for the second line.
    store->saveReceipt(records::receipt("x3", "p1", "t1", "b3", "a3"),
                       dip("a3", "t1", DateTime::local(2024, 3, 3, 10, 0), 5000),
                       dip("b3", "t1", DateTime::local(2024, 3, 3, 9, 0), 10000));

    auto* screen = open<ReportsScreen>();
    EXPECT_EQ(tileTexts(screen->receiptList()),
              (std::vector<TileTexts>{
                  {"OUT", "04-Mar-24 \u00B7 Tank t2", "TN 5", "4.244", ReceiptTiles::kHeight},
                  {"IN", "03-Mar-24 \u00B7 Tank t1", "", "\u2014", ReceiptTiles::kShortHeight},
                  {"IN", "02-Mar-24 \u00B7 Tank t1", "RR/00012 \u00B7 Baltic Fuels \u00B7 DN 77",
                   "8.489", ReceiptTiles::kHeight},
              }));
}

// A site's years of receipts: the page shows at once, and only the tiles in sight are read from
// the store, with no widget per receipt.
TEST_F(ReportsTest, OnlyTheTilesInSightAreRead) {
    savePlant();
    saveTank("t1");
    constexpr int kReceipts = 300;
    for (int i = 0; i < kReceipts; ++i) {
        const std::string n = std::to_string(i);
        Receipt receipt = records::receipt("x" + n, "p1", "t1", "b" + n, "a" + n);
        receipt.formNo = "RR/" + n;
        // One receipt a day, with the After reading an hour later and 10,000 L more in the tank.
        const DateTime at = DateTime::local(2023, 1, 1, 8, 0).addMicros(i * kDay);
        store->saveReceipt(receipt, dip("a" + n, "t1", at.addMicros(3'600'000'000), 20000),
                           dip("b" + n, "t1", at));
    }
    auto* screen = open<ReportsScreen>();
    // Paints at once instead of waiting for the event loop, so that the tiles in sight have been
    // read before they are counted.
    stack.repaint();
    const ReceiptList* list = screen->receiptList();
    EXPECT_EQ(list->tiles()->rowCount(), kReceipts);
    // Without this lower bound, a list that had not painted at all would pass the next check.
    EXPECT_GT(list->tiles()->tilesRead(), 0);
    EXPECT_LT(list->tiles()->tilesRead(), 30);
    EXPECT_LT(list->view()->findChildren<QWidget*>().size(), 10);
    // The view is as tall as all its tiles together and the page around it scrolls. Each receipt
    // has a form number and so a second line, which makes every tile the full height.
    EXPECT_EQ(list->view()->height(), kReceipts * ReceiptTiles::kHeight);
}

// Tab stops on the list once; the arrows move from tile to tile and the page follows; Enter
// and a click open the tile.
TEST_F(ReportsTest, TilesOpenFromTheKeyboardAndTheMouse) {
    savePlant();
    saveTank("t1");
    for (int i = 0; i < 30; ++i) {
        const std::string n = std::to_string(i);
        const DateTime at = DateTime::local(2024, 1, 1, 8, 0).addMicros(i * kDay);
        store->saveReceipt(records::receipt("x" + n, "p1", "t1", "b" + n, "a" + n),
                           dip("a" + n, "t1", at.addMicros(3'600'000'000), 20000),
                           dip("b" + n, "t1", at));
    }
    auto* screen = open<ReportsScreen>();
    stack.activateWindow();
    // Focus and keys need an active window. Stopping here keeps a window that never became active
    // from looking like a fault of the list.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stack));
    ReceiptTileView* view = screen->receiptList()->view();
    std::vector<std::string> opened;
    // Takes the place of the page's own handler: the ids are collected and no detail page opens
    // over the list during the test.
    view->setOnOpen([&](const std::string& id) { opened.push_back(id); });

    view->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(view->currentIndex().row(), 0);
    // Row r holds the receipt "x" followed by 29 - r, as the newest of the 30 comes first.
    // Starting at row 0, 25 steps down lead to row 25, which is "x4".
    for (int i = 0; i < 25; ++i)
        QTest::keyClick(view, Qt::Key_Down);
    QTest::keyClick(view, Qt::Key_Return);
    // Newest first: the 26th tile is the receipt of the fifth day.
    EXPECT_EQ(opened, std::vector<std::string>{"x4"});
    const QRect tile = view->visualRect(view->currentIndex());
    // The tile's position as seen through the page's scroll area. The whole tile has to lie inside
    // it, so moving the selection without scrolling the page would fail.
    const QPoint top = view->viewport()->mapTo(screen->scrollArea()->viewport(), tile.topLeft());
    EXPECT_GE(top.y(), 0);
    EXPECT_LE(top.y() + tile.height(), screen->scrollArea()->viewport()->height());
    EXPECT_GT(screen->scrollArea()->verticalScrollBar()->value(), 0);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, tile.center());
    EXPECT_EQ(opened, (std::vector<std::string>{"x4", "x4"}));

    // Page Down moves by what the page shows, not to the end of the list.
    QTest::keyClick(view, Qt::Key_Home);
    EXPECT_EQ(view->currentIndex().row(), 0);
    QTest::keyClick(view, Qt::Key_PageDown);
    const int paged = view->currentIndex().row();
    // Loose bounds, since the number of tiles in sight depends on the layout. They still tell a
    // page from a single step and from a jump to row 29.
    EXPECT_GT(paged, 5);
    EXPECT_LT(paged, 20);
    QTest::keyClick(view, Qt::Key_PageUp);
    EXPECT_EQ(view->currentIndex().row(), 0);
}

// A tile opens its receipt's detail over the reports page, and New the new receipt.
TEST_F(ReportsTest, TilesOpenTheirDetailAndNewANewReceipt) {
    savePlant();
    saveTank("t1");
    store->saveReceipt(records::receipt("x1", "p1", "t1", "b1", "a1"),
                       dip("a1", "t1", kToday, 20000), dip("b1", "t1", kYesterday));
    auto* screen = open<ReportsScreen>();
    ReceiptTileView* view = screen->receiptList()->view();
    // Here the page's own handler is left in place, so the click has to open the real detail page.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(view->model()->index(0, 0)).center());
    settle();
    auto* detail = dynamic_cast<ReceiptDetailScreen*>(stack.top());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->receiptId(), "x1");
    // The detail has to be closed first, so that the reports page is on top again when its button
    // is clicked.
    stack.pop();
    settle();
    click(screen, "newReceiptButton");
    EXPECT_NE(dynamic_cast<NewReceiptScreen*>(stack.top()), nullptr);
}

} // namespace
} // namespace korvane
