#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/calculator_screen.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/method_screens.h"
#include "ui/screens/settings_screen.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/stock_screen.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/number_field.h"

#include <QApplication>
#include <QCheckBox>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// A page opened over a first page of the window's stack, as the pages are opened from a home
// page, in the active window (Tab moves the focus only there).
struct Keyboard : ::testing::Test {
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    StoreNotifier notifier{*store};
    PageStack stack;

    Keyboard() {
        store->savePlant(records::plant("p1", "Harbour Fuels"));
        stack.push(new QWidget);
        stack.resize(1000, 800);
    }

    QWidget* open(QWidget* page) {
        stack.push(page);
        stack.show();
        stack.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&stack));
        return page;
    }

    // Presses Tab from the top of `page` until the focus comes round again or leaves the page,
    // and gives the objectNames of the parts it stopped at.
    static QStringList tabOrder(QWidget* page) {
        page->setFocus();
        QStringList names;
        const QWidget* firstStop = nullptr;
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            const QWidget* now = QApplication::focusWidget();
            if (!now || now == firstStop || !page->isAncestorOf(now))
                break;
            if (!firstStop)
                firstStop = now;
            names << now->objectName();
        }
        return names;
    }

    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
};

const QString kSampleChart = QStringLiteral("Dip (mm),Volume (L)\n0,0\n10,1890\n20,3790\n");

// The header's controls first, then the page in the order it is read, top to bottom and left to
// right: parts built late (the density field, the tank rows, header controls set after the
// page) must not fall to the end.
TEST_F(Keyboard, TabFollowsTheReadingOrderOfEveryPage) {
    const Tank tank = records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100));
    const struct {
        const char* name;
        std::function<QWidget*(Keyboard&)> make;
        QStringList order;
    } cases[] = {
        {"calculator",
         [](Keyboard& k) {
             auto* screen = new CalculatorScreen(k.notifier);
             screen->setOnShowMethod([] {});
             return screen;
         },
         {"methodButton", "pageScroll", "clearButton", "temperatureField", "densityField",
          "volumeField", "detailsCard"}},
        {"calculator in g/cm³",
         [](Keyboard& k) {
             auto* screen = new CalculatorScreen(k.notifier);
             // The unit changes after the page is built, which replaces the density field.
             k.store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::gCm3; });
             return screen;
         },
         {"pageScroll", "clearButton", "temperatureField", "densityField", "volumeField",
          "detailsCard"}},
        {"method", [](Keyboard&) { return new MethodScreen; }, {"backButton", "pageScroll"}},
        {"legal",
         [](Keyboard&) { return new LegalScreen(termsOfUse()); },
         {"backButton", "pageScroll"}},
        {"setup step 1",
         [](Keyboard& k) { return new SetupPlantScreen(k.notifier); },
         {"pageScroll", "backButton", "companyField", "siteField", "addressField", "unitKgM3",
          "wcfOffsetField", "nextButton", "skipButton"}},
        {"setup step 3",
         [tank](Keyboard& k) { return new SetupReadyScreen(k.notifier, tank); },
         {"pageScroll", "firstDipButton", "laterButton"}},
        {"settings",
         [](Keyboard& k) { return new SettingsScreen(k.notifier); },
         {"pageScroll", "tanksRow", "companyRow", "siteRow", "addressRow", "wcfRow", "unitKgM3",
          "modeLight", "receiptTitleRow", "backupRow", "restoreRow", "methodRow", "privacyRow",
          "termsRow"}},
        {"tanks",
         [tank](Keyboard& k) {
             auto* screen = new TanksScreen(k.notifier);
             // Saved after the page is built: the rows are made anew.
             k.store->saveTank(tank);
             k.store->saveTank(records::tank("t2", "p1", "T2"));
             return screen;
         },
         {"backButton", "addButton", "pageScroll", "tankRow", "tankRow", "templateCard"}},
        {"new tank",
         [](Keyboard& k) { return new AddTankScreen(k.notifier, std::nullopt, false); },
         {"backButton", "pageScroll", "nameField", "capacityField", "deadField", "pickFileButton",
          "pasteButton", "templateButton"}},
        {"tank with a chart read and confirmed",
         [tank](Keyboard& k) {
             auto* screen = new AddTankScreen(k.notifier, tank, false);
             screen->_useText(kSampleChart, QStringLiteral("Pasted text"));
             part<QCheckBox>(screen, "confirmBox")->setChecked(true);
             return screen;
         },
         {"backButton", "deleteButton", "pageScroll", "nameField", "capacityField", "deadField",
          "spotDipField", "pickFileButton", "pasteButton", "templateButton", "confirmBox",
          "saveButton"}},
        {"dip round",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             k.store->saveTank(records::tank("t2", "p1", "T2", records::straightChart(3, 10, 100)));
             // Started from a last reading, the entry can be saved at once.
             Reading last = records::reading("r1", "t1", DateTime::local(2024, 1, 2, 8, 0), 100);
             last.dip = 10;
             k.store->addReading(last);
             return new DipRoundScreen(k.notifier, {"t1", "t2"});
         },
         {"backButton", "pageScroll", "pick-date", "pick-time", "dipField", "temperatureField",
          "densityField", "skipButton", "saveButton"}},
        {"stock",
         [tank](Keyboard& k) {
             auto* screen = new StockScreen(k.notifier);
             // Saved after the page is built: the cards are made anew.
             k.store->saveTank(tank);
             k.store->saveTank(records::tank("t2", "p1", "T2"));
             return screen;
         },
         {"dayChip", "pageScroll", "manageTanksButton", "tankCard", "tankCard", "newDipButton"}},
        {"stock of seven tanks",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             for (int i = 2; i <= 7; ++i)
                 k.store->saveTank(records::tank("t" + std::to_string(i), "p1", "T"));
             auto* screen = new StockScreen(k.notifier);
             // A reading refreshes the page; the table's rows are kept, the rest made anew.
             k.store->addReading(records::reading("r1", "t1", DateTime::local(2024, 1, 2)));
             return screen;
         },
         {"dayChip", "pageScroll", "manageTanksButton", "tableRowCarried", "tableRow", "tableRow",
          "tableRow", "tableRow", "tableRow", "tableRow", "newDipButton"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* page = open(c.make(*this));
        EXPECT_EQ(tabOrder(page), c.order);
        stack.pop();
        settle();
        for (const char* id : {"t1", "t2", "t3", "t4", "t5", "t6", "t7"}) {
            if (store->tankById(id))
                store->deleteTank(id);
        }
        store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::kgM3; });
    }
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

} // namespace
} // namespace korvane
