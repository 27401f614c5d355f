#include "data/store.h"
#include "keyboard_pages.h"
#include "reports/deliver.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/calculator_screen.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/history_screen.h"
#include "ui/screens/method_screens.h"
#include "ui/screens/new_receipt_screen.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/screens/report_screens.h"
#include "ui/screens/settings_screen.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/stock_screen.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/trend_plot.h"

#include <QApplication>
#include <QCheckBox>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;
using namespace keyboard_pages;

// The header's controls first, then the page in the order it is read, top to bottom and left to
// right: parts built late (the density field, the tank rows, header controls set after the
// page) must not fall to the end.
TEST_F(Keyboard, TabFollowsTheReadingOrderOfEveryPage) {
    for (const TabbedPage& c : tabbedPages()) {
        SCOPED_TRACE(c.name);
        QWidget* page = open(c.make(*this));
        EXPECT_EQ(tabOrder(page), c.order);
        closeTabbedPage(*this);
    }
}

// Enter presses the page's main action from its first field when the action is enabled, and
// only then; Escape leaves a page opened over another, and a page at the root stays.
TEST_F(Keyboard, EnterRunsTheMainActionAndEscapeClosesOnEveryPage) {
    const Tank tank = records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100));
    store->saveTank(tank);
    store->saveTank(records::tank("t2", "p1", "T2", records::straightChart(3, 10, 100)));
    const auto none = [](Page*) {};
    int exports = 0;
    const SeamScope saveDialog = saveDialogSeam().replace([&exports](const SaveRequest&) {
        ++exports;
        return std::optional<std::string>();
    });
    const struct {
        const char* name;
        std::function<Page*(Keyboard&)> make;
        bool root;         // opened as the first page of its stack, as a home destination is
        const char* field; // where Enter and Escape are pressed; nullptr: the page itself
        std::function<void(Page*)> blank; // leaves the main action disabled; nullptr: no such state
        std::function<void(Page*)> fill;  // enables it
        std::function<bool(Keyboard&)> ran; // whether the main action ran; nullptr: there is none
        bool escapeCloses;
    } cases[] = {
        {"setup step 1", [](Keyboard& k) { return new SetupPlantScreen(k.notifier); }, false,
         "companyField", [](Page* p) { type(p, "companyField", {}); },
         [](Page* p) { type(p, "companyField", QStringLiteral("Quay Oil")); },
         [](Keyboard& k) { return k.store->activePlant()->name == "Quay Oil"; }, true},
        {"setup step 1 at the root", [](Keyboard& k) { return new SetupPlantScreen(k.notifier); },
         true, "companyField", nullptr, none, nullptr, false},
        {"setup step 3", [tank](Keyboard& k) { return new SetupReadyScreen(k.notifier, tank); },
         false, nullptr, nullptr, none, [](Keyboard& k) { return k.store->settings().setupDone; },
         false},
        {"new tank", [](Keyboard& k) { return new AddTankScreen(k.notifier, std::nullopt, false); },
         false, "nameField", none,
         [](Page* p) {
             type(p, "nameField", QStringLiteral("T9"));
             dynamic_cast<AddTankScreen*>(p)->useText(kSampleChart, QStringLiteral("Pasted"));
             part<QCheckBox>(p, "confirmBox")->setChecked(true);
         },
         [](Keyboard& k) {
             const std::vector<const Tank*> tanks = k.store->activeTanks();
             return std::any_of(tanks.begin(), tanks.end(),
                                [](const Tank* t) { return t->name == "T9"; });
         },
         true},
        {"dip round",
         [](Keyboard& k) {
             return new DipRoundScreen(k.notifier, {"t1", "t2"});
         },
         false, "dipField", none,
         [](Page* p) {
             type(p, "dipField", QStringLiteral("20"));
             type(p, "temperatureField", QStringLiteral("15"));
             type(p, "densityField", QStringLiteral("850"));
         },
         [](Keyboard& k) { return k.store->readingsOf("t1").size() == 1; }, true},
        {"new receipt", [](Keyboard& k) { return new NewReceiptScreen(k.notifier); }, false,
         "statedField", none,
         [](Page* p) {
             auto* screen = dynamic_cast<NewReceiptScreen*>(p);
             // T2: the round above left T1 a reading of this minute, no time for a Before.
             QTest::keyClick(part(p, "tankBox"), Qt::Key_Down);
             for (auto [section, dip] : {std::pair{screen->beforeSection(), "10"},
                                         std::pair{screen->afterSection(), "20"}}) {
                 type(section, "dipField", QString::fromLatin1(dip));
                 type(section, "temperatureField", QStringLiteral("15"));
                 type(section, "densityField", QStringLiteral("850"));
             }
         },
         [](Keyboard& k) { return k.store->receipts().size() == 1; }, true},
        {"receipt detail",
         [](Keyboard& k) {
             return new ReceiptDetailScreen(k.notifier, k.store->receipts().front().id);
         },
         false, nullptr, nullptr, none, nullptr, true},
        {"round summary",
         [](Keyboard& k) {
             return new RoundSummaryScreen(k.notifier, {"t1"}, {{"t1", false}},
                                           DateTime::local(2024, 1, 2, 8, 0));
         },
         false, nullptr, nullptr, none, [](Keyboard& k) { return k.stack.depth() == 1; }, true},
        {"history",
         [](Keyboard& k) {
             k.store->addReading(records::reading("r1", "t1", DateTime::local(2024, 1, 2, 8, 0)));
             return new HistoryScreen(k.notifier, "t1");
         },
         false, "readingList", nullptr, none,
         [](Keyboard& k) { return dynamic_cast<EditReadingScreen*>(k.stack.top()) != nullptr; },
         true},
        {"reading editor",
         [](Keyboard& k) {
             Reading r = records::reading("r2", "t1", DateTime::local(2024, 1, 3, 8, 0), 100);
             r.dip = 10;
             k.store->addReading(r);
             return new EditReadingScreen(k.notifier, *k.store->tankById("t1"), r);
         },
         false, "dipField", none, [](Page* p) { type(p, "dipField", QStringLiteral("20")); },
         [](Keyboard& k) { return k.store->readingById("t1", "r2")->dip == 20; }, true},
        {"method", [](Keyboard&) { return new MethodScreen; }, false, nullptr, nullptr, none,
         nullptr, true},
        {"calculator", [](Keyboard& k) { return new CalculatorScreen(k.notifier); }, true,
         "temperatureField", nullptr, none, nullptr, false},
        {"stock", [](Keyboard& k) { return new StockScreen(k.notifier); }, true, nullptr, nullptr,
         none, nullptr, false},
        {"reports", [](Keyboard& k) { return new ReportsScreen(k.notifier); }, true, nullptr,
         nullptr, none, nullptr, false},
        // Without a reading there is nothing to export; with one, Enter saves the PDF.
        {"daily report", [](Keyboard& k) { return new DailyReportScreen(k.notifier); }, false,
         nullptr,
         [this](Page*) {
             for (const char* id : {"t1", "t2"}) {
                 std::vector<Reading> readings;
                 for (const Reading* r : store->readingsOf(id))
                     readings.push_back(*r);
                 for (const Reading& r : readings)
                     store->deleteReading(r);
             }
         },
         [this](Page*) { store->addReading(records::reading("r9", "t1", Clock::now())); },
         [&exports](Keyboard&) { return exports == 1; }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto show = [&] {
            Page* page = c.make(*this);
            if (c.root)
                stack.replace(page);
            open(c.root ? nullptr : page);
            settle();
            return page;
        };
        const auto pressIn = [](Page* page, const char* field, Qt::Key key) {
            QWidget* target = field ? part(page, field) : page;
            target->setFocus();
            press(key);
            settle();
        };
        const auto ran = [&] { return c.ran && c.ran(*this); };
        QPointer<Page> page = show();
        if (c.blank) {
            c.blank(page);
            pressIn(page, c.field, Qt::Key_Return);
            EXPECT_EQ(stack.top(), page.data());
            EXPECT_FALSE(ran());
        }
        c.fill(page);
        pressIn(page, c.field, Qt::Key_Return);
        EXPECT_EQ(ran(), c.ran != nullptr);
        stack.popToFirst();
        settle();

        if (!c.root)
            page = show();
        pressIn(page, c.field, Qt::Key_Escape);
        EXPECT_EQ(page.isNull() || stack.top() != page, c.escapeCloses);
        if (c.root)
            stack.replace(new QWidget);
        stack.popToFirst();
        settle();
        // The end of the setup leaves the first round for the home, which is not here.
        DesktopPendingPage::instance().take();
    }
}

// A focused button presses itself on Enter, not the main action behind it: Skip skips.
TEST_F(Keyboard, EnterOnAFocusedButtonPressesThatButton) {
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100)));
    store->saveTank(records::tank("t2", "p1", "T2", records::straightChart(3, 10, 100)));
    auto* round = dynamic_cast<DipRoundScreen*>(open(new DipRoundScreen(notifier, {"t1", "t2"})));
    type(round, "dipField", QStringLiteral("20"));
    type(round, "temperatureField", QStringLiteral("15"));
    type(round, "densityField", QStringLiteral("850"));
    round->skipButton()->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(round->index(), 1);
    EXPECT_TRUE(store->readingsOf("t1").empty());
}

// Typed without a look at the screen, the figures land in the fields in the order they are read.
TEST_F(Keyboard, CalculatorTakesTemperatureDensityVolumeInTurn) {
    auto* screen = dynamic_cast<CalculatorScreen*>(open(new CalculatorScreen(notifier)));
    screen->temperatureField()->input()->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("30"));
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("850"));
    press(Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("10000"));
    EXPECT_EQ(screen->temperatureField()->text(), QStringLiteral("30"));
    EXPECT_EQ(screen->densityField()->text(), QStringLiteral("850"));
    EXPECT_EQ(screen->volumeField()->text(), QStringLiteral("10,000"));
    EXPECT_EQ(text(screen, "netVolumeValue"), QStringLiteral("9,877 L"));

    // Enter on the details card opens it, as a click does.
    while (QApplication::focusWidget()->objectName() != QStringLiteral("detailsCard"))
        press(Qt::Key_Tab);
    press(Qt::Key_Return);
    EXPECT_TRUE(screen->detailsOpen());
}

TEST_F(Keyboard, EnterOnATankRowOpensTheTank) {
    store->saveTank(records::tank("t1", "p1", "T1"));
    QWidget* screen = open(new TanksScreen(notifier));
    part(screen, "tankRow")->setFocus();
    press(Qt::Key_Return);
    auto* editor = dynamic_cast<AddTankScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(part<QLineEdit>(editor, "nameField")->text(), QStringLiteral("T1"));
}

// The stock's trend from the keyboard: Tab stops at the span chosen and the arrows choose
// another; on the plot Left and Right walk the cursor over the days, from the last one shown.
TEST_F(Keyboard, TrendSpanAndCursorFollowTheArrows) {
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100)));
    for (int day = 1; day <= 3; ++day)
        store->addReading(records::reading("r" + std::to_string(day), "t1",
                                           DateTime::local(2024, 1, day, 8), 10000.0 * (5 - day)));
    auto* screen = dynamic_cast<StockScreen*>(open(new StockScreen(notifier)));
    screen->setDay(DateTime::local(2024, 1, 3, 12));
    settle();
    TrendPlot* plot = screen->trendPlot();
    part(screen, "range90")->setFocus();
    press(Qt::Key_Right);
    EXPECT_EQ(plot->range(), TrendPlot::Range::year);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), plot->canvas());
    const struct {
        Qt::Key key;
        const char* shows;
    } steps[] = {
        {Qt::Key_Left, "03-Jan-24 \u00b7 16.978 MT"}, // the first press: the last day shown
        {Qt::Key_Left, "02-Jan-24 \u00b7 25.467 MT"},
        {Qt::Key_Home, "01-Jan-24 \u00b7 33.956 MT"},
        {Qt::Key_Left, "01-Jan-24 \u00b7 33.956 MT"}, // stays at the first
        {Qt::Key_End, "03-Jan-24 \u00b7 16.978 MT"},
        {Qt::Key_Right, "03-Jan-24 \u00b7 16.978 MT"}, // and at the last
    };
    for (const auto& step : steps) {
        press(step.key);
        EXPECT_EQ(plot->cursorText(), QString::fromUtf8(step.shows));
    }
}

// A correction made from the receipt's page by keyboard comes back to the button it left from,
// though the page has been rebuilt with the corrected figures.
TEST_F(Keyboard, ACorrectionReturnsToItsButton) {
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100)));
    Reading before = records::reading("b", "t1", DateTime::local(2024, 1, 2, 8, 0), 100);
    before.dip = 10;
    Reading after = records::reading("a", "t1", DateTime::local(2024, 1, 2, 9, 0), 200);
    after.dip = 20;
    store->saveReceipt(records::receipt("r", "p1", "t1", "b", "a"), after, before);
    QWidget* detail = open(new ReceiptDetailScreen(notifier, "r"));
    part(detail, "correctAfterButton")->setFocus();
    press(Qt::Key_Return);
    settle();
    auto* editor = dynamic_cast<EditReadingScreen*>(stack.top());
    ASSERT_NE(editor, nullptr);
    type(editor, "dipField", QStringLiteral("15"));
    press(Qt::Key_Return);
    settle();
    ASSERT_EQ(stack.top(), detail);
    EXPECT_EQ(store->readingById("t1", "a")->dip, 15);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("correctAfterButton"));

    // Left without a change, the editor gives the focus back as well.
    press(Qt::Key_Return);
    settle();
    ASSERT_NE(dynamic_cast<EditReadingScreen*>(stack.top()), nullptr);
    press(Qt::Key_Escape);
    settle();
    ASSERT_EQ(stack.top(), detail);
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("correctAfterButton"));
}

} // namespace
} // namespace korvane
