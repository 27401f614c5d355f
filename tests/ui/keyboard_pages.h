#pragma once

// The pages of the keyboard tests: a window whose stack opens one page at a time, and every page
// that Tab is walked through, with the parts where it stops.

#include "data/store.h"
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
#include <vector>

namespace korvane::keyboard_pages {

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

    // Opens `page` over the stack's top; nullptr shows the stack as it is.
    QWidget* open(QWidget* page) {
        if (page)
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

inline const QString kSampleChart = QStringLiteral("Dip (mm),Volume (L)\n0,0\n10,1890\n20,3790\n");

// The pages that Tab walks, each made over the stack's first page, with the parts it stops at in
// order.
struct TabbedPage {
    const char* name;
    std::function<QWidget*(Keyboard&)> make;
    QStringList order;
};

inline std::vector<TabbedPage> tabbedPages() {
    const Tank tank = records::tank("t1", "p1", "T1", records::straightChart(3, 10, 100));
    return {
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
          "modeSystem", "receiptTitleRow", "backupRow", "restoreRow", "methodRow", "privacyRow",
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
             screen->useText(kSampleChart, QStringLiteral("Pasted text"));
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
        {"new receipt",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             return new NewReceiptScreen(k.notifier);
         },
         {"backButton", "pageScroll", "kindReceipt", "tankBox", "partyField", "carrierField",
          "referenceField", "formNoField", "pick-date", "pick-time", "dipField", "temperatureField",
          "densityField", "pick-date", "pick-time", "dipField", "temperatureField", "densityField",
          "statedField"}},
        {"receipt detail",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             Reading before = records::reading("b", "t1", DateTime::local(2024, 1, 2, 8, 0), 100);
             before.dip = 10;
             Reading after = records::reading("a", "t1", DateTime::local(2024, 1, 2, 9, 0), 200);
             after.dip = 20;
             k.store->saveReceipt(records::receipt("r", "p1", "t1", "b", "a"), after, before);
             return new ReceiptDetailScreen(k.notifier, "r");
         },
         {"backButton", "deleteButton", "pageScroll", "pdfButton", "excelButton",
          "correctBeforeButton", "correctAfterButton"}},
        {"history",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             k.store->addReading(records::reading("r1", "t1", DateTime::local(2024, 1, 2, 8, 0)));
             return new HistoryScreen(k.notifier, "t1");
         },
         {"backButton", "tankDetailsButton", "range90", "trendCanvas", "readingList",
          "newDipButton"}},
        {"reading editor",
         [tank](Keyboard& k) {
             return new EditReadingScreen(
                 k.notifier, tank, records::reading("r1", "t1", DateTime::local(2024, 1, 2, 8, 0)));
         },
         {"backButton", "pageScroll", "pick-date", "pick-time", "dipField", "temperatureField",
          "densityField", "reasonField", "deleteButton"}},
        {"stock",
         [tank](Keyboard& k) {
             auto* screen = new StockScreen(k.notifier);
             // Saved after the page is built: the cards are made anew.
             k.store->saveTank(tank);
             k.store->saveTank(records::tank("t2", "p1", "T2"));
             return screen;
         },
         {"dayChip", "pageScroll", "range90", "trendCanvas", "manageTanksButton", "tankCard",
          "tankCard", "newDipButton"}},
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
         {"dayChip", "pageScroll", "range90", "trendCanvas", "manageTanksButton", "tableRowCarried",
          "tableRow", "tableRow", "tableRow", "tableRow", "tableRow", "tableRow", "newDipButton"}},
        {"reports",
         [tank](Keyboard& k) {
             auto* screen = new ReportsScreen(k.notifier);
             // Saved after the page is built: the list is read anew.
             k.store->saveTank(tank);
             k.store->saveReceipt(
                 records::receipt("x1", "p1", "t1", "b1", "a1"),
                 records::reading("a1", "t1", DateTime::local(2024, 1, 2, 9, 0), 200),
                 records::reading("b1", "t1", DateTime::local(2024, 1, 2, 8, 0), 100));
             return screen;
         },
         {"pageScroll", "dailyReportCard", "newReceiptButton", "receiptView"}},
        {"daily report",
         [tank](Keyboard& k) {
             k.store->saveTank(tank);
             k.store->addReading(records::reading("r1", "t1", Clock::now()));
             return new DailyReportScreen(k.notifier);
         },
         {"backButton", "pageScroll", "dateChip", "pdfButton", "excelButton"}},
    };
}

// Closes the page that a TabbedPage opened and takes away what it saved.
inline void closeTabbedPage(Keyboard& k) {
    k.stack.pop();
    settle();
    for (const char* id : {"t1", "t2", "t3", "t4", "t5", "t6", "t7"}) {
        if (k.store->tankById(id))
            k.store->deleteTank(id);
    }
    k.store->updateSettings([](AppSettings& s) { s.densityUnit = DensityUnit::kgM3; });
}

} // namespace korvane::keyboard_pages
