#include "data/format.h"
#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/history_screen.h"
#include "ui/screens/reading_list.h"
#include "ui/screens/reading_trail.h"
#include "ui/screens/tank_editor.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/trend_plot.h"

#include <QApplication>
#include <QPointer>
#include <QScrollBar>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);

// A tank with a chart of 100 L per mm, its history opened over a first page.
struct History : ::testing::Test {
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    PageStack stack;
    QPointer<HistoryScreen> history;

    History() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000)));
        stack.push(new QWidget);
        stack.resize(900, 800);
    }
    ~History() override {
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    void add(const std::string& id, DateTime at, std::int64_t dip = 1000) {
        Reading r = records::reading(id, "t1", at, static_cast<double>(dip) * 100);
        r.dip = dip;
        store->addReading(r);
    }
    HistoryScreen* open(const std::string& tankId = "t1") {
        history = new HistoryScreen(notifier, tankId);
        stack.push(history);
        stack.show();
        stack.activateWindow();
        settle();
        return history;
    }
    ReadingListModel* model() const { return history->list()->readingModel(); }
    // The list as the user reads it: the help line, the headings and one line per tile.
    QStringList rows() const {
        QStringList rows;
        for (int row = 0; row < model()->rowCount(); ++row) {
            const ReadingListModel::Item* item = model()->item(row);
            rows << (item ? QString::fromStdString(item->reading.id) + QStringLiteral(" ") +
                                ReadingTileDelegate::pills(*item).join(QStringLiteral(" | "))
                          : model()->text(row));
        }
        return rows;
    }
    QString tile(const std::string& id) const {
        return model()->data(model()->index(model()->rowOf(id))).toString();
    }
    QString currentId() const {
        const ReadingListModel::Item* item = model()->item(history->list()->currentIndex().row());
        return item ? QString::fromStdString(item->reading.id) : QString();
    }
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

const QString kHelp =
    QStringLiteral("Select a reading to correct or delete it. Values in MT @15 °C.");

// Newest first, one heading per day; a reading corrected to another day moves under that day's
// heading, and its tile says it was edited and keeps its figures.
TEST_F(History, ReadingsUnderTheirDaysAndACorrectionMovesOne) {
    add("a", DateTime::local(2024, 3, 2, 8, 0), 900);
    add("b", DateTime::local(2024, 3, 4, 8, 15));
    add("c", DateTime::local(2024, 3, 4, 17, 0));
    open();
    EXPECT_EQ(history->header()->eyebrow(), QStringLiteral("HISTORY"));
    EXPECT_EQ(history->header()->title(), QStringLiteral("T1"));
    EXPECT_EQ(rows(), QStringList({kHelp, QStringLiteral("04-MAR-24"), QStringLiteral("c "),
                                   QStringLiteral("b "), QStringLiteral("02-MAR-24"),
                                   QStringLiteral("a ")}));
    // Time, dip · temperature · density, mass (90,000 L at 850 kg/m³ and 15 °C).
    EXPECT_EQ(tile("a"),
              QStringLiteral("2 Mar 2024 08:00, dip 900 mm, 15.00 °C, 850.0, 76.401 tonnes"));

    // The oldest reading, moved to the 4th at 12:00 through its editor.
    history->list()->setFocus();
    for (int i = 0; i < 3; ++i)
        press(Qt::Key_Down);
    EXPECT_EQ(currentId(), QStringLiteral("a"));
    press(Qt::Key_Return);
    settle();
    auto* editor = dynamic_cast<EditReadingScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->original().id, "a");
    {
        const SeamScope day = DatePicker::answers().answer(QDate(2024, 3, 4));
        const SeamScope time = TimePicker::answers().answer(QTime(12, 0));
        click(editor, "pick-date");
        click(editor, "pick-time");
    }
    click(editor, "saveButton");
    ASSERT_EQ(stack.top(), history);
    EXPECT_EQ(rows(),
              QStringList({kHelp, QStringLiteral("04-MAR-24"), QStringLiteral("c "),
                           QStringLiteral("a EDITED 05-MAR-24 09:30"), QStringLiteral("b ")}));
    EXPECT_EQ(tile("a"),
              QStringLiteral("4 Mar 2024 12:00, dip 900 mm, 15.00 °C, 850.0, 76.401 tonnes, "
                             "edited 05-mar-24 09:30"));
    // The keyboard is back in the list, on the reading that was opened.
    EXPECT_EQ(QApplication::focusWidget(), history->list());
    EXPECT_EQ(currentId(), QStringLiteral("a"));
}

// The pills of the readings that receipts and transfers took, of one whose receipt is missing,
// and of an edited reading.
TEST_F(History, PillsOfReceiptsTransfersAndEdits) {
    const struct {
        const char* id;
        const char* tag;
        const char* receiptKind; // the receipt naming the reading: "receipt", "transfer" or none
        bool edited;
        const char* pills;
    } cases[] = {
        {"r1", "receipt-before", "receipt", false, "RECEIPT · BEFORE"},
        {"r2", "receipt-after", "receipt", false, "RECEIPT · AFTER"},
        {"t1", "receipt-before", "transfer", false, "TRANSFER · BEFORE"},
        {"t2", "receipt-after", "transfer", true, "TRANSFER · AFTER | EDITED 05-MAR-24 09:30"},
        {"m1", "receipt-after", nullptr, false, "RECEIPT · AFTER"},
        {"e1", "", nullptr, true, "EDITED 05-MAR-24 09:30"},
        {"p1", "", nullptr, false, ""},
    };
    int hour = 0;
    for (const auto& c : cases) {
        Reading r = records::reading(c.id, "t1", DateTime::local(2024, 3, 1, ++hour));
        r.tag = c.tag;
        if (c.edited)
            r.editedAt = kNow;
        store->addReading(r);
    }
    store->saveReceipt(records::receipt("c1", "p1", "t1", "r1", "r2"),
                       Reading(*store->readingById("t1", "r2")),
                       Reading(*store->readingById("t1", "r1")));
    store->saveReceipt(records::receipt("c2", "p1", "t1", "t1", "t2", ReceiptKind::transfer),
                       Reading(*store->readingById("t1", "t2")),
                       Reading(*store->readingById("t1", "t1")));
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const ReadingListModel::Item* item = model()->item(model()->rowOf(c.id));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(ReadingTileDelegate::pills(*item).join(QStringLiteral(" | ")),
                  QString::fromUtf8(c.pills));
    }
    // Where two pills do not fit beside the time they wrap, and that tile grows.
    const auto height = [&](const char* id) {
        return history->list()->visualRect(model()->index(model()->rowOf(id))).height();
    };
    EXPECT_EQ(height("t2"), height("p1"));
    stack.resize(480, 800);
    settle();
    EXPECT_GT(height("t2"), height("p1"));
    EXPECT_EQ(height("r1"), height("p1"));
    // A correction elsewhere that adds a pill grows that tile in place.
    Reading edited = *store->readingById("t1", "r1");
    edited.editedAt = kNow;
    store->updateReading(edited);
    settle();
    EXPECT_EQ(height("r1"), height("t2"));

    // With its only receipt gone a reading has no tag and no pill.
    store->deleteReceipt(*store->receiptById("c2"));
    EXPECT_EQ(ReadingTileDelegate::pills(*model()->item(model()->rowOf("t1"))), QStringList());
}

// A reading corrected more than once says how often. Deleted readings show, each with its pill,
// only when asked for, and open a page with what they held.
TEST_F(History, CorrectionCountsAndDeletedReadingsOnRequest) {
    add("a", DateTime::local(2024, 3, 2, 8, 0));
    add("b", DateTime::local(2024, 3, 3, 8, 0));
    add("c", DateTime::local(2024, 3, 4, 8, 0));
    for (std::int64_t dip : {1001, 1002, 1003}) {
        Reading r = *store->readingById("t1", "a");
        r.dip = dip;
        r.editedAt = kNow;
        store->updateReading(r);
    }
    open();
    KvCheckBox* box = history->showDeletedBox();
    EXPECT_FALSE(box->isVisibleTo(history)); // nothing deleted
    store->deleteReading(*store->readingById("t1", "b"), "Wrong tank");
    settle();
    EXPECT_TRUE(box->isVisibleTo(history));
    EXPECT_FALSE(box->isChecked());
    const QString help =
        QStringLiteral("Select a reading to correct or delete it. Values in MT @15 °C.");
    EXPECT_EQ(rows(), (QStringList{help, QStringLiteral("04-MAR-24"), QStringLiteral("c "),
                                   QStringLiteral("02-MAR-24"),
                                   QStringLiteral("a EDITED ×3 · 05-MAR-24 09:30")}));

    box->click();
    settle();
    EXPECT_EQ(rows(),
              (QStringList{help, QStringLiteral("04-MAR-24"), QStringLiteral("c "),
                           QStringLiteral("03-MAR-24"), QStringLiteral("b DELETED 05-MAR-24 09:30"),
                           QStringLiteral("02-MAR-24"),
                           QStringLiteral("a EDITED ×3 · 05-MAR-24 09:30")}));
    history->openReading("b");
    settle();
    auto* page = dynamic_cast<DeletedReadingScreen*>(stack.top());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(part<NoticeBox>(page, "deletedNotice")
                    ->text()
                    .startsWith(QStringLiteral("Deleted ") +
                                QString::fromStdString(fmtDateTime(kNow)) +
                                QStringLiteral(" · Wrong tank. ")));
    EXPECT_EQ(page->findChildren<QWidget*>(QStringLiteral("versionRow")).size(), 1);
}

// A tank that is not there, or goes while its history is open, shows only that; an empty tank
// invites the first dip, which needs a chart.
TEST_F(History, AMissingTankAndAnEmptyOne) {
    open("gone");
    EXPECT_TRUE(shown(history, "tankNotFound"));
    EXPECT_EQ(text(history, "tankNotFound"), QStringLiteral("Tank not found."));
    EXPECT_FALSE(history->list()->isVisibleTo(history));
    EXPECT_EQ(history->newDipButton(), nullptr);
    stack.pop();

    open();
    EXPECT_FALSE(shown(history, "tankNotFound"));
    EXPECT_EQ(rows(), QStringList({QStringLiteral("No readings yet. Take the first dip below.")}));
    EXPECT_TRUE(history->newDipButton()->isEnabled());
    EXPECT_EQ(history->newDipButton()->text(), QStringLiteral("New dip for this tank"));
    click(history, "newDipButton");
    auto* round = dynamic_cast<DipRoundScreen*>(stack.top());
    ASSERT_NE(round, nullptr);
    EXPECT_TRUE(round->single());
    stack.pop();
    settle();

    click(history, "tankDetailsButton");
    EXPECT_NE(dynamic_cast<AddTankScreen*>(stack.top()), nullptr);
    stack.pop();
    settle();

    Tank noChart = *store->tankById("t1");
    noChart.chart.reset();
    store->saveTank(noChart);
    EXPECT_FALSE(history->newDipButton()->isEnabled());

    store->deleteTank("t1");
    EXPECT_TRUE(shown(history, "tankNotFound"));
    EXPECT_FALSE(history->list()->isVisibleTo(history));
}

// The list keeps its place while the store changes around what is on screen: a figure changed,
// a reading added above or taken away below.
TEST_F(History, AStoreChangeKeepsTheScrollPosition) {
    for (int day = 0; day < 200; ++day)
        add("r" + std::to_string(day),
            DateTime::local(2023, 1, 1, 8)
                .addMicros(static_cast<std::int64_t>(day) * 86'400'000'000));
    open();
    ReadingListView* list = history->list();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    settle();
    const ReadingListView::Anchor before = *list->anchor();
    const int value = list->verticalScrollBar()->value();

    const std::function<void()> changes[] = {
        [&] { // a figure of the reading at the top of the view
            Reading r = *store->readingById("t1", before.readingId);
            r.dens = 900;
            store->updateReading(r);
        },
        [&] { add("new", kNow); }, // a newer reading, above everything
        [&] { store->deleteReading(*store->readingById("t1", "r0")); }, // the oldest, far below
    };
    for (const auto& change : changes) {
        change();
        settle();
        const ReadingListView::Anchor after = *list->anchor();
        EXPECT_EQ(after.readingId, before.readingId);
        EXPECT_EQ(after.top, before.top);
    }
    EXPECT_GT(list->verticalScrollBar()->value(), value); // moved by the rows added above

    // Read from its top, the list stays there and shows a new dip first.
    list->scrollToTop();
    settle();
    add("newer", kNow.addMicros(60'000'000));
    settle();
    EXPECT_EQ(list->verticalScrollBar()->value(), 0);
    EXPECT_EQ(list->anchor()->readingId, "newer");
}

// Up and Down go from reading to reading over the day headings, Page Down a screen further,
// Enter opens the current one.
TEST_F(History, TheKeyboardGoesThroughTheReadings) {
    for (int i = 0; i < 60; ++i)
        add("r" + std::to_string(i), DateTime::local(2024, 1, 1, 8)
                                         .addMicros(static_cast<std::int64_t>(i) * 43'200'000'000));
    stack.resize(900, 1100); // a list as tall as before the trend took its place above it
    open();
    EXPECT_EQ(QApplication::focusWidget(), history->list());
    EXPECT_EQ(currentId(), QStringLiteral("r59"));
    press(Qt::Key_Down);
    EXPECT_EQ(currentId(), QStringLiteral("r58"));
    press(Qt::Key_Down); // over the heading of the day before
    EXPECT_EQ(currentId(), QStringLiteral("r57"));
    press(Qt::Key_Up);
    press(Qt::Key_Up);
    press(Qt::Key_Up); // nothing above the newest
    EXPECT_EQ(currentId(), QStringLiteral("r59"));
    press(Qt::Key_PageDown);
    const int paged = currentId().mid(1).toInt();
    EXPECT_LT(paged, 55);
    EXPECT_TRUE(history->list()->viewport()->rect().intersects(
        history->list()->visualRect(history->list()->currentIndex())));
    press(Qt::Key_PageUp);
    EXPECT_GT(currentId().mid(1).toInt(), paged);
    press(Qt::Key_Home);
    EXPECT_EQ(currentId(), QStringLiteral("r59"));
    press(Qt::Key_End);
    EXPECT_EQ(currentId(), QStringLiteral("r0"));
    press(Qt::Key_Enter);
    settle();
    auto* editor = dynamic_cast<EditReadingScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->original().id, "r0");
}

// A click on a tile opens its reading; a click on a day heading opens nothing.
TEST_F(History, AClickOpensTheReadingUnderIt) {
    add("a", DateTime::local(2024, 3, 2, 8, 0));
    add("b", DateTime::local(2024, 3, 4, 8, 15));
    open();
    ReadingListView* list = history->list();
    const auto clickRow = [&](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(model()->index(row)).center());
        settle();
    };
    clickRow(model()->rowOf("a") - 1); // the heading of the 2nd
    EXPECT_EQ(stack.top(), history);
    clickRow(model()->rowOf("a"));
    auto* editor = dynamic_cast<EditReadingScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->original().id, "a");
    EXPECT_EQ(list->pressedRow(), -1);
}

// Above the list, the tank's trend: each reading's mass, oldest first, following a correction.
TEST_F(History, TheTrendPlotsTheTanksReadingsAndFollowsAChange) {
    add("a", DateTime::local(2024, 3, 2, 8, 0), 900);
    add("b", DateTime::local(2024, 3, 4, 8, 15));
    open();
    ASSERT_TRUE(shown(history, "tankTrend"));
    const auto masses = [&] {
        std::vector<double> got;
        for (const TrendPoint& p : history->trendPlot()->series().points)
            got.push_back(p.mass);
        return got;
    };
    // 90,000 L and 100,000 L at 850 kg/m³ and 15 °C.
    EXPECT_EQ(masses(), (std::vector<double>{76.401, 84.89}));
    Reading b = *store->readingById("t1", "b");
    b.vol = 80000;
    store->updateReading(b);
    settle();
    EXPECT_EQ(masses(), (std::vector<double>{76.401, 67.912}));
}

} // namespace
} // namespace korvane
