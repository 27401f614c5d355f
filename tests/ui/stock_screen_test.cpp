/*
 * Checks the stock page from its single figures up to a whole dip round. StockScreenTest puts the
 * page on a bare stack over a store in memory, with the clock held still, and reads texts from
 * widgets found by their object names. Many tests change the store while the page is open, since
 * the page has to follow the notifier without being opened again. Up to six tanks show as cards
 * and seven or more as table rows, so several tests save more tanks to check the same data in both
 * forms. StockWalk runs the page inside the real window, where the round, the summary and the home
 * work together.
 */
#include "app/korvane_app.h"
#include "app/root_gate.h"
#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/history_screen.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/stock_screen.h"
#include "ui/screens/stock_table.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/home.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/nav_button.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/trend_plot.h"

#include <QAccessible>
#include <QApplication>
#include <QHelpEvent>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// The page takes this moment as now, so its day is 5 March. Both reading times lie before it and
// are 22 h 55 min apart, not a full day, which matters wherever a pace is worked out from them.
const DateTime kNow = DateTime::local(2024, 3, 5, 9, 30, 20);
const DateTime kToday = DateTime::local(2024, 3, 5, 7, 10);
const DateTime kYesterday = DateTime::local(2024, 3, 4, 8, 15);

// isVisibleTo asks whether a widget would show if the page itself did, so hidden parts drop out
// even when the page is not on screen. Callers take the first hit as the first tank.
QList<QWidget*> visible(const QWidget* in, const char* name) {
    QList<QWidget*> found;
    for (QWidget* w : in->findChildren<QWidget*>(QString::fromLatin1(name)))
        if (w->isVisibleTo(in))
            found << w;
    return found;
}

// A cell of a row of the stock table, or "<not a table row>".
QString cell(const QWidget* row, StockTableRow::Column column) {
    // The cast gives null for a null pointer and for any other kind of widget, so a wrong widget
    // fails the comparison with a readable text instead of a crash.
    const auto* tableRow = dynamic_cast<const StockTableRow*>(row);
    return tableRow ? tableRow->cellText(column) : QStringLiteral("<not a table row>");
}

QString cellTip(const QWidget* row, StockTableRow::Column column) {
    const auto* tableRow = dynamic_cast<const StockTableRow*>(row);
    return tableRow ? tableRow->cellTip(column) : QStringLiteral("<not a table row>");
}

// Charts of 100 L per mm: at 15 °C and 850 kg/m³, 10,000 L is 8.489 MT.
struct StockScreenTest : ::testing::Test {
    // The clock is declared first, so it is replaced before the store and the page exist and put
    // back after they are gone.
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    // The stack comes after the store and the notifier, so it and its pages are destroyed before
    // the data they use.
    PageStack stack;
    // The stack holds the page; this is only a way to reach it, and it is null until open() or the
    // test sets it.
    StockScreen* screen = nullptr;

    StockScreenTest() { stack.resize(1000, 800); }
    ~StockScreenTest() override {
        // This runs before the members are destroyed, so a notice that a test left behind goes
        // while the stack under it is still whole.
        if (FloatingNotice* notice = currentNotice(&stack))
            delete notice;
    }

    // Records saved before this call are there when the page first shows; records saved afterwards
    // reach it through the notifier.
    void open() {
        screen = new StockScreen(notifier);
        stack.push(screen);
        stack.show();
        settle();
    }
    void savePlant() { store->savePlant(records::plant("p1", "Harbour Fuels")); }
    // The ids are the same at every call, so a second call with a larger count saves the first
    // tanks again, keeps their readings and adds the rest. That is how tests go from cards to the
    // table.
    void saveTanks(int count, bool charts = true) {
        for (int i = 1; i <= count; ++i) {
            Tank tank = records::tank("t" + std::to_string(i), "p1", "T" + std::to_string(i));
            if (charts)
                tank.chart = records::straightChart(301, 10, 1000);
            tank.sortOrder = i;
            // With a capacity of 100 MT the percentage on a card is the mass itself without its
            // decimals.
            tank.capacityMt = 100;
            store->saveTank(tank);
        }
    }
    // The member hides the free function of the same name, so the call has to name the namespace.
    QList<QWidget*> visible(const char* name) const { return korvane::visible(screen, name); }
    QWidget* totalRow() const { return part(screen, "tableTotal"); }
};

TEST_F(StockScreenTest, WithoutASiteOnlyTheSetupCard) {
    open();
    EXPECT_EQ(screen->header()->title(), QStringLiteral("Stock"));
    EXPECT_TRUE(shown(screen, "setupCard"));
    EXPECT_EQ(text(screen, "emptyTitle"), QStringLiteral("Set up your company and site"));
    // The button exists but is hidden, as there is nothing to measure yet. It appears once the
    // site has a tank, even one without a chart.
    EXPECT_FALSE(screen->newDipButton()->isVisibleTo(screen));
    EXPECT_FALSE(part(screen, "dayChip")->isVisibleTo(screen));
    // The same button name serves both empty cards, and its target depends on what is missing: the
    // company and site here, a tank in the next test.
    click(screen, "emptyButton");
    EXPECT_NE(dynamic_cast<SetupPlantScreen*>(stack.top()), nullptr);
}

TEST_F(StockScreenTest, ASiteWithoutTanks) {
    savePlant();
    open();
    EXPECT_TRUE(shown(screen, "noTanksCard"));
    EXPECT_EQ(text(screen, "emptyTitle"), QStringLiteral("No tanks yet"));
    EXPECT_FALSE(screen->newDipButton()->isVisibleTo(screen));
    // The card must not exist at all, which is stricter than being hidden.
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("totalCard")), nullptr);
    click(screen, "emptyButton");
    EXPECT_NE(dynamic_cast<AddTankScreen*>(stack.top()), nullptr);
}

TEST_F(StockScreenTest, TanksWithoutChartsCannotStartARound) {
    savePlant();
    saveTanks(2, false);
    open();
    EXPECT_TRUE(screen->newDipButton()->isVisibleTo(screen));
    click(screen, "newDipButton");
    // The press leaves the page where it is: a round needs at least one tank with a chart, and the
    // notice says so.
    EXPECT_EQ(stack.top(), screen);
    ASSERT_NE(currentNotice(screen), nullptr);
    EXPECT_EQ(currentNotice(screen)->text(),
              QStringLiteral("Add a tank with a calibration chart first."));
}

TEST_F(StockScreenTest, OneTankOneCardAndManageTanks) {
    savePlant();
    saveTanks(1);
    store->addReading(records::reading("r1", "t1", kToday, 10000));
    open();
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("1 TANK"));
    ASSERT_EQ(visible("tankCard").size(), 1);
    EXPECT_EQ(text(screen, "tankMass"), QStringLiteral("8.489"));
    // 8.489 MT of a capacity of 100 MT is 8.489 %, shown without decimals.
    EXPECT_EQ(text(screen, "tankUnit"), QStringLiteral("MT · 8%"));
    // The record is given a volume and no dip, so the card shows 0 mm beside a mass that comes
    // from the volume.
    EXPECT_EQ(text(screen, "tankDip"), QStringLiteral("0 mm · 07:10"));
    EXPECT_EQ(part<BigValue>(screen, "totalValue")->value(), QStringLiteral("8.489"));
    EXPECT_TRUE(visible("carriedNote").isEmpty());
    click(screen, "manageTanksButton");
    EXPECT_NE(dynamic_cast<TanksScreen*>(stack.top()), nullptr);
}

TEST_F(StockScreenTest, SixTanksAsCardsSevenAsATable) {
    savePlant();
    saveTanks(6);
    open();
    EXPECT_EQ(visible("tankCard").size(), 6);
    EXPECT_TRUE(visible("stockTable").isEmpty());
    Tank seventh = records::tank("t7", "p1", "T7", records::straightChart(301, 10, 1000));
    seventh.sortOrder = 7;
    // The seventh tank is saved while the page is open. The change from cards to table happens
    // within this call, with no wait before the checks.
    store->saveTank(seventh);
    EXPECT_TRUE(visible("tankCard").isEmpty());
    EXPECT_EQ(visible("stockTable").size(), 1);
    // A tank without any reading still gets its row.
    EXPECT_EQ(visible("tableRow").size(), 7);
    EXPECT_EQ(text(screen, "tankCount"), QStringLiteral("7 TANKS"));
}

// T1 fell 10,000 L (8.489 MT) a day over the last two days and holds 25.467 MT: three days at
// that pace. T2 has one reading and no pace; the site's 33.956 MT last four days at 8.489 a day.
TEST_F(StockScreenTest, ConsumptionAndDaysLeftPerTankAndSite) {
    savePlant();
    saveTanks(2);
    // T1's readings are exactly 24 hours apart, so the pace is a round 10,000 L a day. With
    // kYesterday's 08:15 as a start the gap would be shorter and the pace higher.
    store->addReading(records::reading("a", "t1", DateTime::local(2024, 3, 3, 7, 10), 50000));
    store->addReading(records::reading("b", "t1", DateTime::local(2024, 3, 4, 7, 10), 40000));
    store->addReading(records::reading("c", "t1", kToday, 30000));
    store->addReading(records::reading("d", "t2", kToday, 10000));
    open();
    EXPECT_EQ(text(screen, "siteRate"), QStringLiteral("8.489"));
    EXPECT_EQ(text(screen, "siteDaysLeft"), QStringLiteral("\u2248 4 days left"));
    const QList<QWidget*> cards = visible("tankCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(text(cards[0], "tankRate"), QStringLiteral("8.489 MT/day \u00b7 \u2248 3 days left"));
    // One reading gives no pace, and the card then shows no line for it instead of a dash.
    EXPECT_TRUE(korvane::visible(cards[1], "tankRate").isEmpty());

    // The same in the table of a larger site.
    saveTanks(7);
    // T1 and T2 were saved again under their old ids and kept their readings; T3 to T7 have none.
    // The figures for the site therefore stay the same.
    const QList<QWidget*> rows = visible("tableRow");
    ASSERT_EQ(rows.size(), 7);
    EXPECT_EQ(cell(rows[0], StockTableRow::rate), QStringLiteral("8.489"));
    EXPECT_EQ(cell(rows[0], StockTableRow::daysLeft), QStringLiteral("\u2248 3"));
    EXPECT_EQ(cell(rows[1], StockTableRow::rate), noValue());
    EXPECT_EQ(cell(rows[1], StockTableRow::daysLeft), noValue());
    EXPECT_EQ(cell(totalRow(), StockTableRow::rate), QStringLiteral("8.489"));
    EXPECT_EQ(cell(totalRow(), StockTableRow::daysLeft), QStringLiteral("\u2248 4"));
    // The tip names the day of the last dip because the days left count from there, not from the
    // day the page shows.
    EXPECT_EQ(cellTip(rows[0], StockTableRow::daysLeft),
              QStringLiteral("Counted from the last dip, on 05-Mar-24"));

    // Two days on, counted from the dips of the 5th (the rows stay, marked carried): T1 has
    // 3 − 2 = 1 day left; the site holds T1's 25.467 − 2 × 8.489 = 8.489 MT and T2's 8.489 MT
    // (no rate, nothing taken off), which last 2 days at 8.489 a day.
    screen->setDay(DateTime::local(2024, 3, 7, 12));
    // These are the same row widgets as before, marked in place and not built anew. T3 to T7 have
    // no reading to carry forward, so they are not among them.
    ASSERT_EQ(visible("tableRowCarried"), rows.mid(0, 2));
    EXPECT_EQ(cell(rows[0], StockTableRow::daysLeft), QStringLiteral("\u2248 1"));
    EXPECT_EQ(cellTip(rows[0], StockTableRow::daysLeft),
              QStringLiteral("Counted from the last dip, on 05-Mar-24"));
    EXPECT_EQ(cell(totalRow(), StockTableRow::daysLeft), QStringLiteral("\u2248 2"));
    EXPECT_EQ(text(screen, "siteDaysLeft"), QStringLiteral("\u2248 2 days left"));

    // Dips of the 7th whose density is outside the tables: no tank's usable mass is known, so
    // the site has no rate and no days left, though T1's own rate stands.
    store->addReading(records::reading("e", "t1", DateTime::local(2024, 3, 7, 8), 20000, 600));
    store->addReading(records::reading("f", "t2", DateTime::local(2024, 3, 7, 8), 5000, 600));
    // Both tanks now have a dip on the chosen day, so the carried marks are gone and all seven
    // rows, still the same widgets, are plain again.
    ASSERT_EQ(visible("tableRow"), rows);
    EXPECT_EQ(cell(rows[0], StockTableRow::rate), QStringLiteral("8.489"));
    EXPECT_EQ(cell(rows[0], StockTableRow::daysLeft), noValue());
    // The tip explains the days left, so it goes when there are none.
    EXPECT_TRUE(cellTip(rows[0], StockTableRow::daysLeft).isEmpty());
    EXPECT_EQ(cell(totalRow(), StockTableRow::rate), noValue());
    EXPECT_EQ(cell(totalRow(), StockTableRow::daysLeft), noValue());
    EXPECT_EQ(text(screen, "siteRate"), noValue());
    // The page drops the line for the days left, while the rate keeps its place and shows a dash.
    EXPECT_TRUE(visible("siteDaysLeft").isEmpty());
}

// The table's rows paint their cells: a screen reader hears each figure with its column's title,
// and a name too long for its cell is cut, with the whole name as its tooltip.
TEST_F(StockScreenTest, TableRowsReadOutTheirFiguresAndTipCutNames) {
    savePlant();
    saveTanks(7);
    // This is a copy, so the new name counts only once it is saved.
    Tank longName = *store->tankById("t2");
    longName.name = "Heavy fuel oil day tank of the north boiler house, east bund";
    store->saveTank(longName);
    store->addReading(records::reading("r1", "t1", kToday, 10000));
    open();
    const QList<QWidget*> rows = visible("tableRow");
    ASSERT_EQ(rows.size(), 7);
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(rows[0]);
    ASSERT_NE(first, nullptr);
    // The row opens a page when pressed, so it presents itself as a button, with the tank's name
    // as its own name.
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), QStringLiteral("T1"));
    // Dip and mass come from the single reading; pace and days left need more than one and are
    // read as dashes.
    EXPECT_EQ(first->text(QAccessible::Description),
              QStringLiteral("Dip mm 0, Total MT 8.489, Usable MT 8.489, MT/day —, "
                             "Days left —"));
    EXPECT_TRUE(cellTip(rows[0], StockTableRow::name).isEmpty());
    EXPECT_EQ(cellTip(rows[1], StockTableRow::name), QString::fromStdString(longName.name));
    // The cast is unchecked, but the tip compared just above came back only because this widget is
    // a table row.
    const auto* cut = static_cast<StockTableRow*>(rows[1]);
    const QPoint inName = cut->cellRect(StockTableRow::name).center();
    // The event is sent directly, so no pointer has to rest on the cell. The row finds the cell
    // from the local point, and the global point is where the tip appears.
    QHelpEvent pointed(QEvent::ToolTip, inName, cut->mapToGlobal(inName));
    QApplication::sendEvent(rows[1], &pointed);
    EXPECT_EQ(QToolTip::text(), QString::fromStdString(longName.name));
    // The tool tip is shared by the whole program and would otherwise still be showing in the next
    // test.
    QToolTip::hideText();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(part(screen, "tableHead"))
                  ->text(QAccessible::Description),
              QStringLiteral("DIP MM, TOTAL MT, USABLE MT, MT/DAY, DAYS LEFT"));
}

// A tank opens its history, from its card and from its table row alike; the site's trend has the
// day's stock and follows a new reading.
TEST_F(StockScreenTest, ATankOpensItsHistoryAndTheTrendFollowsTheData) {
    savePlant();
    saveTanks(1);
    store->addReading(records::reading("r1", "t1", kYesterday, 20000));
    open();
    ASSERT_EQ(screen->trendPlot()->series().points.size(), 2u); // yesterday and today
    store->addReading(records::reading("r2", "t1", kToday, 10000));
    // The trend is worked out in later turns of the event loop, so it is read only after they have
    // run.
    settle();
    ASSERT_EQ(screen->trendPlot()->series().points.size(), 2u);
    // There are still two points, because the new reading replaces the figure carried into today.
    // The comparison allows only rounding of the last bits, so the point holds a mass rounded to
    // three decimals.
    EXPECT_DOUBLE_EQ(screen->trendPlot()->series().points[1].mass, 8.489);

    QTest::mouseClick(visible("tankCard").front(), Qt::LeftButton);
    settle();
    auto* history = dynamic_cast<HistoryScreen*>(stack.top());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->header()->title(), QStringLiteral("T1"));
    // Popping the page may delete it, so history is not used again before it gets a new value.
    stack.pop();
    settle();

    saveTanks(7);
    QWidget* row = visible("tableRow").front();
    // With seven tanks the page now shows rows. Return on the focused row has to do what a click
    // does on a card.
    row->setFocus();
    QTest::keyClick(row, Qt::Key_Return);
    settle();
    history = dynamic_cast<HistoryScreen*>(stack.top());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(history->header()->title(), QStringLiteral("T1"));
}

// Built while hidden (the home makes every destination at start), the page reads nothing until
// it is shown; then the figures and the pace come at once, before the first frame, and the trend
// just after it. 8.489 MT fell in 22 h 55 min: 8.890 MT a day.
TEST_F(StockScreenTest, AHiddenPageWorksOutThePaceAndTheTrendWhenShown) {
    savePlant();
    saveTanks(1);
    store->addReading(records::reading("r1", "t1", kYesterday, 20000));
    store->addReading(records::reading("r2", "t1", kToday, 10000));
    screen = new StockScreen(notifier);
    // The page is not on the stack yet and has never been shown, so neither the plot nor the total
    // card has been built.
    EXPECT_EQ(screen->trendPlot(), nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("totalCard")), nullptr);
    stack.push(screen);
    stack.show();
    // Nothing waits between showing the page and this check, so the pace must be ready by then:
    // 8.489 × 1,440 / 1,375 minutes = 8.890.
    EXPECT_EQ(text(screen, "siteRate"), QStringLiteral("8.890"));
    ASSERT_NE(screen->trendPlot(), nullptr);
    EXPECT_TRUE(screen->trendPlot()->pending()); // its placeholder, not "No readings yet"
    EXPECT_TRUE(screen->trendPlot()->series().points.empty());
    settle();
    EXPECT_FALSE(screen->trendPlot()->pending());
    EXPECT_EQ(screen->trendPlot()->series().points.size(), 2u);
    EXPECT_EQ(text(screen, "siteRate"), QStringLiteral("8.890"));
}

// The trend is worked out in turns of the event loop after the page shows; a window closed
// before they ran leaves nothing that runs on, also when the store changes afterwards.
TEST_F(StockScreenTest, ClosingTheWindowWhileTheTrendIsWorkedOut) {
    savePlant();
    saveTanks(3);
    for (int i = 1; i <= 3; ++i)
        store->addReading(
            records::reading("r" + std::to_string(i), "t" + std::to_string(i), kYesterday, 20000));
    // The test uses a stack of its own instead of the fixture's, so that it can destroy it with
    // the work still under way.
    auto window = std::make_unique<PageStack>();
    window->resize(1000, 800);
    auto* shown = new StockScreen(notifier);
    window->push(shown);
    window->show();
    // If the trend were already finished here, closing the window would prove nothing.
    ASSERT_TRUE(shown->trendPlot()->pending());
    window->close();
    window.reset();
    // The fixture's notifier is still alive and announces this change, so anything left of the
    // page would be reached now, and by the waiting turns in settle().
    store->addReading(records::reading("r4", "t1", kToday, 10000));
    settle();
    // Getting here without a crash is the result.
    SUCCEED();
}

TEST_F(StockScreenTest, ADayBeforeAnyReading) {
    savePlant();
    saveTanks(2);
    open();
    // With no reading at all the total is unknown and shows a dash, while the usable and the dead
    // stock show a sum of zero.
    EXPECT_EQ(part<BigValue>(screen, "totalValue")->value(), QStringLiteral("—"));
    EXPECT_EQ(text(screen, "usableValue"), QStringLiteral("0.000"));
    EXPECT_EQ(text(screen, "deadValue"), QStringLiteral("0.000"));
    EXPECT_EQ(visible("noReading").size(), 2);
}

TEST_F(StockScreenTest, ACarriedReadingIsMarked) {
    savePlant();
    saveTanks(2);
    store->addReading(records::reading("r1", "t1", kToday, 10000));
    store->addReading(records::reading("r2", "t2", kYesterday, 20000));
    open();
    const QList<QWidget*> pills = visible("carriedPill");
    // Only T2 lacks a dip today, so only its card says from which day the figure comes.
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(static_cast<Pill*>(pills[0])->text(), QStringLiteral("Last dip 04-Mar-24"));
    EXPECT_EQ(text(screen, "carriedNote"),
              QStringLiteral("* Carried forward — no dip on 05-Mar-24; last reading shown."));
    // The carried figure counts in full: 8.489 MT of today and 16.978 MT of yesterday make 25.467
    // MT.
    EXPECT_EQ(part<BigValue>(screen, "totalValue")->value(), QStringLiteral("25.467"));

    // Five tanks with neither chart nor reading bring the site to seven and the page to its table,
    // without changing a total.
    for (int i = 3; i <= 7; ++i) {
        Tank tank = records::tank("t" + std::to_string(i), "p1", "T" + std::to_string(i));
        tank.sortOrder = i;
        store->saveTank(tank);
    }
    const QList<QWidget*> carried = visible("tableRowCarried");
    // T3 to T7 have never been measured, so they have nothing to carry and get no mark.
    ASSERT_EQ(carried.size(), 1);
    EXPECT_EQ(cell(carried[0], StockTableRow::name), QStringLiteral("T2 *"));
    EXPECT_EQ(cell(totalRow(), StockTableRow::mass), QStringLiteral("25.467"));
    EXPECT_EQ(visible("carriedNote").size(), 1);

    // Yesterday nothing is carried: the kept rows lose their marks.
    screen->setDay(kYesterday);
    EXPECT_TRUE(visible("carriedNote").isEmpty());
    EXPECT_TRUE(visible("tableRowCarried").isEmpty());
    EXPECT_EQ(visible("tableRow").size(), 7);
    EXPECT_EQ(cell(visible("tableRow")[1], StockTableRow::name), QStringLiteral("T2"));
    EXPECT_EQ(cell(visible("tableRow")[1], StockTableRow::mass), QStringLiteral("16.978"));
    // T1's only reading is from the 5th. It lies after the chosen day and must not show, so the
    // total is that of T2 alone.
    EXPECT_EQ(cell(visible("tableRow")[0], StockTableRow::mass), QStringLiteral("—"));
    EXPECT_EQ(cell(totalRow(), StockTableRow::mass), QStringLiteral("16.978"));
}

TEST_F(StockScreenTest, ATankWithoutCapacityHasAnEmptyGauge) {
    savePlant();
    Tank tank = records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000));
    store->saveTank(tank);
    store->addReading(records::reading("r1", "t1", kToday, 10000));
    open();
    // No capacity is set, so there is no percentage to show and only the unit remains.
    EXPECT_EQ(text(screen, "tankUnit"), QStringLiteral("MT"));
}

TEST_F(StockScreenTest, NewDipIconIsGoldInLightAndOnPrimaryInDark) {
    savePlant();
    saveTanks(1);
    open();
    setCurrentBrightness(Brightness::Light);
    EXPECT_FALSE(paletteIsDark());
    EXPECT_EQ(screen->newDipButton()->iconColor(), kvGold());
    setCurrentBrightness(Brightness::Dark);
    EXPECT_TRUE(paletteIsDark());
    // It is the same button as before: the colour follows the brightness without the page being
    // built again.
    EXPECT_EQ(screen->newDipButton()->iconColor(), kv().onPrimary);
    // The brightness belongs to the whole program, so later tests need it back at light.
    setCurrentBrightness(Brightness::Light);
}

// The whole way through the window: a site of three tanks, New dip, save, skip, save, the
// summary, Done, and the stock with the new figures and the carried tank.
struct StockWalk : ::testing::Test {
    SeamScope clock = Clock::seam().replace([] { return kNow; });
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    // The window is made in the test itself, after the data are saved, because the page it starts
    // with depends on them.
    std::unique_ptr<KorvaneApp> window;

    StockWalk() { HomeTab::instance().setIndex(0); }
    ~StockWalk() override {
        // The window goes first, so that no widget is left to react when the shared tab is put
        // back.
        window.reset();
        HomeTab::instance().setIndex(0);
        // A test that stops halfway may leave a page waiting, and the next window could then open
        // it.
        DesktopPendingPage::instance().take();
    }
};

TEST_F(StockWalk, ARoundOfThreeFromTheStockAndBack) {
    store->savePlant(records::plant("p1", "Harbour Fuels"));
    for (int i = 1; i <= 3; ++i) {
        Tank tank = records::tank("t" + std::to_string(i), "p1", "T" + std::to_string(i),
                                  records::straightChart(301, 10, 1000));
        tank.sortOrder = i;
        store->saveTank(tank);
        // Each tank starts with 8.489 MT from yesterday, so today all three are carried, which
        // explains the three marks below.
        store->addReading(records::reading("old" + std::to_string(i), tank.id, kYesterday, 10000));
    }
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    window = std::make_unique<KorvaneApp>(*qApp, *store);
    window->resize(1180, 820);
    window->show();
    settle();
    HomeShell* home = window->gate()->home();
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home->sideButton(1), Qt::LeftButton);
    settle();
    auto* stock = dynamic_cast<StockScreen*>(home->currentDestination());
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(visible(stock, "carriedPill").size(), 3);

    // The chosen day stays while another destination shows.
    const SeamScope dates = DatePicker::answers().answer(QDate(2024, 3, 4));
    QTest::mouseClick(part<QAbstractButton>(stock, "dayChip"), Qt::LeftButton);
    // The picker answers with a bare date, so only the day is compared and not the time.
    EXPECT_TRUE(stock->day().sameLocalDay(kYesterday));
    QTest::mouseClick(home->sideButton(0), Qt::LeftButton);
    QTest::mouseClick(home->sideButton(1), Qt::LeftButton);
    settle();
    // Switching away and back shows the same widget, which is why the chosen day is still there.
    EXPECT_EQ(home->currentDestination(), stock);
    EXPECT_TRUE(stock->day().sameLocalDay(kYesterday));
    // The page goes back to today, since the figures after the round are those of the 5th.
    stock->setDay(kNow);

    click(stock, "newDipButton");
    auto* round = dynamic_cast<DipRoundScreen*>(home->contentStack()->top());
    ASSERT_NE(round, nullptr);
    // A dip of 1000 mm at 100 L per mm is 100,000 L, which is 84.890 MT at 15 °C and 850 kg/m³.
    type(round, "dipField", "1000");
    type(round, "temperatureField", "15");
    type(round, "densityField", "850");
    click(round, "saveButton");
    // Skipping T2 saves nothing for it, so yesterday's reading stays its last one and is carried.
    click(round, "skipButton");
    // Only the dip is typed for T3. Its 169.780 MT in the final total still needs 15 °C and 850
    // kg/m³, so the round must have filled in both fields.
    type(round, "dipField", "2000");
    click(round, "saveButton");

    auto* summary = dynamic_cast<RoundSummaryScreen*>(home->contentStack()->top());
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(text(summary, "summaryCounts"), QStringLiteral("2 tanks saved · 1 skipped"));
    const QList<QWidget*> skipped =
        summary->findChildren<QWidget*>(QStringLiteral("summaryRowSkipped"));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_EQ(text(skipped[0], "summaryName"), QStringLiteral("T2"));
    EXPECT_EQ(text(skipped[0], "summaryNote"),
              QStringLiteral("Skipped · carried from 04-Mar-24 08:15"));
    click(summary, "doneButton");
    // Done closes the round and its summary together, down to the page with the destinations.
    EXPECT_EQ(home->contentStack()->depth(), 1);
    EXPECT_EQ(home->currentDestination(), stock);

    // 84.890 + 8.489 (carried) + 169.780.
    EXPECT_EQ(part<BigValue>(stock, "totalValue")->value(), QStringLiteral("263.159"));
    const QList<QWidget*> pills = visible(stock, "carriedPill");
    // T1 and T3 now have a dip of today, so the only mark left is that of the skipped T2.
    ASSERT_EQ(pills.size(), 1);
    EXPECT_EQ(static_cast<Pill*>(pills[0])->text(), QStringLiteral("Last dip 04-Mar-24"));
    EXPECT_EQ(visible(stock, "carriedNote").size(), 1);
}

// "Take the first dip" for a tank with a chart opens its round over Stock in the wide home.
TEST_F(StockWalk, TheFirstDipAfterSetupOpensTheRound) {
    store->savePlant(records::plant("p1", "Harbour Fuels"));
    const Tank tank = records::tank("t1", "p1", "T1", records::straightChart(301, 10, 1000));
    store->saveTank(tank);
    // setupDone is not set in this test, so the window starts without a home.
    window = std::make_unique<KorvaneApp>(*qApp, *store);
    window->resize(1180, 820);
    window->show();
    settle();
    // The last page of the setup is pushed by hand, so the test does not have to walk through the
    // earlier ones.
    window->rootStack()->push(new SetupReadyScreen(window->notifier(), tank));
    settle();
    click(window->rootStack()->top(), "firstDipButton");
    // The root changes its page in a later turn of the event loop, so the home can be asked for
    // only after this.
    settle();
    HomeShell* home = window->gate()->home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(HomeTab::instance().index(), 1);
    auto* round = dynamic_cast<DipRoundScreen*>(home->contentStack()->top());
    ASSERT_NE(round, nullptr);
    // The round covers this one tank and not the whole site, so it carries the tank's name as its
    // title.
    EXPECT_TRUE(round->single());
    EXPECT_EQ(round->header()->title(), QStringLiteral("T1"));
    // Once opened, the page must no longer be waiting in the object shared by the whole program.
    EXPECT_FALSE(DesktopPendingPage::instance().pending());
}

} // namespace
} // namespace korvane
