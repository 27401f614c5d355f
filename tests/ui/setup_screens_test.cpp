/*
 * Drives first-run setup and the move to the home through a real window, then checks the store,
 * the page stacks, the page width and the current home tab. A test may save records or settings
 * first, then calls open(), which builds the window on that store, and works the screens by
 * finding widgets by object name. Pages land on the window's root stack during setup and in the
 * narrow home, but on the home's content stack in the wide home, so a test has to look at the
 * right one. The home tab and the pending page are singletons that outlive a test, which is why
 * the fixture puts them back.
 */
#include "app/korvane_app.h"
#include "app/root_gate.h"
#include "data/store.h"
#include "flaky_backend.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/chart_card.h"
#include "ui/screens/setup_screens.h"
#include "ui/screens/tank_editor.h"
#include "ui/screens/tanks_screen.h"
#include "ui/shell/desktop_frame.h"
#include "ui/shell/home.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/number_field.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using namespace screen_test;

// The whole window on a store in memory, as a new user first sees it.
struct Setup : ::testing::Test {
    // The store takes ownership on the next line. This raw pointer is kept so that a test can
    // switch failWrites later, and it is good only as long as the store lives. The member order
    // matters: backend is initialised before the store that wraps it, and the window is declared
    // after the store it refers to.
    FlakyBackend* backend = new FlakyBackend;
    std::unique_ptr<AppStore> store = AppStore::open(std::unique_ptr<StorageBackend>(backend));
    std::unique_ptr<KorvaneApp> window;

    Setup() { HomeTab::instance().setIndex(0); }
    ~Setup() override {
        // The window goes first, while the store is still there and before the shared tab and
        // pending page are changed under it. A page builder set by a test captures that test's
        // locals by reference, so none may stay behind for the next test.
        window.reset();
        HomeTab::instance().setIndex(0);
        DesktopPendingPage::instance().take();
    }

    // Below 880 units only without window control, whose minimum size would not allow it.
    KorvaneApp& open(int width = 1180) {
        window = std::make_unique<KorvaneApp>(*qApp, *store);
        window->setMinimumSize(0, 0);
        window->resize(width, 820);
        window->show();
        settle();
        return *window;
    }
    // Needs open() first, since window is null until then. It sees the root stack only; pages
    // inside the wide home are read from home->contentStack().
    QWidget* top() const { return window->rootStack()->top(); }

    // To find the form filled in, call this before open(). The offset 0.0012 differs from the
    // 0.0011 an empty form starts with, so a test can tell a kept value from the default.
    Plant savedPlant() {
        Plant plant = records::plant("p1", "ABC Energy Ltd");
        plant.site = "Main depot";
        plant.address = "Dhaka";
        plant.wcfOffset = 0.0012;
        store->savePlant(plant);
        return plant;
    }
    // The tank belongs to plant "p1", the one savedPlant() stores. An empty capacity means that
    // none was given, while dead stock is a plain number with 0 for none.
    Tank savedTank(std::optional<double> capacity, double dead) {
        Tank tank = records::tank("t1", "p1", "HFO Tank 01");
        tank.capacityMt = capacity;
        tank.deadStockMt = dead;
        store->saveTank(tank);
        return tank;
    }
};

TEST_F(Setup, NextNeedsACompanyAndSavesANewSite) {
    open();
    SetupPlantScreen* step1 = window->gate()->setup();
    ASSERT_NE(step1, nullptr);
    EXPECT_FALSE(step1->findChild<QWidget*>("backButton")->isVisible()); // nowhere to go back to
    EXPECT_EQ(step1->nextButton()->text(), "Next: add your first tank");
    EXPECT_FALSE(step1->nextButton()->isEnabled());
    // Blanks alone do not count as a company, so the button stays disabled. The next input has
    // blanks around real text, and these are trimmed before saving.
    type(step1, "companyField", "   ");
    EXPECT_FALSE(step1->nextButton()->isEnabled());
    type(step1, "companyField", "  ABC Energy Ltd ");
    EXPECT_TRUE(step1->nextButton()->isEnabled());
    type(step1, "siteField", " Unit-2 ");
    EXPECT_EQ(step1->findChild<QLineEdit*>("wcfOffsetField")->text(), "0.0011");
    type(step1, "wcfOffsetField", "x");
    // Segment 1 is the second choice. It ends up in the store's settings as gCm3, not in the plant
    // record.
    QTest::mouseClick(step1->findChild<SegmentedChoice*>("unitChoice")->segment(1), Qt::LeftButton);

    click(step1, "nextButton");
    const Plant* plant = store->activePlant();
    ASSERT_NE(plant, nullptr);
    EXPECT_EQ(plant->name, "ABC Energy Ltd");
    EXPECT_EQ(plant->site, "Unit-2");
    EXPECT_EQ(plant->address, "");
    EXPECT_EQ(plant->wcfOffset, 0.0011); // an offset that does not read as a number
    EXPECT_EQ(plant->receiptTitle, "RECEIPT REPORT");
    EXPECT_EQ(store->settings().densityUnit, DensityUnit::gCm3);
    // Saving the site does not finish setup. The flag turns true on leaving the summary or on
    // Skip, so the gate still holds step 1 beneath the editor.
    EXPECT_FALSE(store->settings().setupDone);
    // Step 2, the tank editor, covers step 1 on the window's stack.
    EXPECT_EQ(window->rootStack()->depth(), 2);
    EXPECT_NE(top()->objectName(), "setupPlantScreen");
}

// The way a new user takes: the site, a pasted chart confirmed and saved, the summary, the home;
// then the tank is in the tanks screen and in the store.
TEST_F(Setup, NewUserWalksFromAnEmptyStoreToTheHome) {
    open();
    SetupPlantScreen* step1 = window->gate()->setup();
    type(step1, "companyField", "ABC Energy Ltd");
    type(step1, "siteField", "Main depot");
    click(step1, "nextButton");

    auto* step2 = dynamic_cast<AddTankScreen*>(top());
    ASSERT_NE(step2, nullptr);
    EXPECT_EQ(step2->header()->eyebrow(), "STEP 2 OF 3");
    auto* save = step2->findChild<QPushButton*>("saveButton");
    // Qt shows a doubled ampersand as a single one, since one alone marks a shortcut key; text()
    // returns the raw string with both.
    EXPECT_EQ(save->text(), "Confirm && continue");
    EXPECT_FALSE(save->isEnabled());
    // The dialog's answer has to be in place before pasteButton is clicked. The first line fills
    // the tank's name, the second holds the column titles, and the other four become the chart's
    // points, hence "4 rows" and the 4 points checked below.
    const SeamScope pasted =
        PasteChartDialog::answers().answer(QStringLiteral("Tank name,HFO Tank 01\n"
                                                          "Dip (mm),Volume (L)\n"
                                                          "0,0\n10,1890\n20,3790\n30,5690\n"));
    click(step2, "pasteButton");
    EXPECT_EQ(step2->findChild<QLineEdit*>("nameField")->text(), "HFO Tank 01");
    EXPECT_FALSE(save->isEnabled()); // not confirmed yet
    type(step2, "capacityField", "1700");
    click(step2, "confirmBox");
    click(step2, "saveButton");

    auto* ready = dynamic_cast<SetupReadyScreen*>(top());
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(window->rootStack()->depth(), 2); // step 2 gave its place to the summary
    EXPECT_EQ(text(ready, "summaryTank"), "HFO Tank 01");
    EXPECT_EQ(text(ready, "summaryTankFigures"), "Cap 1,700 MT · Dead 0 MT");
    EXPECT_EQ(text(ready, "summaryChart"), "Chart checked · 4 rows");
    click(ready, "laterButton");

    ASSERT_NE(window->gate()->home(), nullptr);
    // The gate is the first page of the root stack and swaps its own content from setup to home,
    // so the depth falls back to 1 once the summary is gone.
    EXPECT_EQ(window->rootStack()->depth(), 1);
    EXPECT_EQ(HomeTab::instance().index(), 1);
    EXPECT_TRUE(store->settings().setupDone);
    const std::vector<const Tank*> tanks = store->activeTanks();
    ASSERT_EQ(tanks.size(), 1u);
    EXPECT_EQ(tanks[0]->name, "HFO Tank 01");
    EXPECT_EQ(tanks[0]->capacityMt, 1700.0);
    ASSERT_TRUE(tanks[0]->chart);
    EXPECT_EQ(tanks[0]->chart->sourceName, "Pasted text");
    EXPECT_EQ(tanks[0]->chart->points.size(), 4u);

    HomeShell* home = window->gate()->home();
    // The window is 1180 wide, so the page opens in the home's content stack and top() would still
    // give the gate.
    openPage(home->currentDestination(), new TanksScreen(window->notifier()));
    settle();
    QWidget* tanksScreen = home->contentStack()->top();
    EXPECT_EQ(tanksScreen->objectName(), "tanksScreen");
    EXPECT_EQ(text(tanksScreen, "tankCount"), "1 TANK");
    EXPECT_EQ(text(tanksScreen, "tankName"), "HFO Tank 01");
    EXPECT_EQ(text(tanksScreen, "tankFigures"), "Cap 1,700 MT · Dead 0 MT");
}

TEST_F(Setup, ASavedSiteOpensFilledInAndIsUpdatedInPlace) {
    savedPlant();
    const Tank tank = savedTank(std::nullopt, 0);
    open();
    SetupPlantScreen* step1 = window->gate()->setup();
    EXPECT_EQ(step1->companyField()->text(), "ABC Energy Ltd");
    EXPECT_EQ(step1->findChild<QLineEdit*>("siteField")->text(), "Main depot");
    EXPECT_EQ(step1->findChild<QLineEdit*>("wcfOffsetField")->text(), "0.0012");
    EXPECT_EQ(step1->nextButton()->text(), "Next");

    type(step1, "companyField", "ABC Power");
    click(step1, "nextButton");
    // Still one plant: Next rewrites the record it was filled from. The offset was not touched,
    // and 0.0012 comes through the form unchanged.
    ASSERT_EQ(store->plants().size(), 1u);
    EXPECT_EQ(store->activePlant()->name, "ABC Power");
    EXPECT_EQ(store->activePlant()->wcfOffset, 0.0012);

    // With a tank there already, Next goes straight to the summary; a tank with neither
    // capacity nor dead stock reads "Cap — · Dead 0 MT".
    auto* ready = dynamic_cast<SetupReadyScreen*>(top());
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(text(ready, "summaryCompany"), "ABC Power");
    EXPECT_EQ(text(ready, "summarySite"), "Main depot");
    EXPECT_EQ(text(ready, "summaryTank"), "HFO Tank 01");
    EXPECT_EQ(text(ready, "summaryTankFigures"), "Cap — · Dead 0 MT");
    // Without a chart the label is not there at all, rather than being present with an empty text.
    EXPECT_EQ(ready->findChild<QLabel*>("summaryChart"), nullptr);

    // "Take the first dip" for a tank without a chart lands on Stock and opens nothing.
    click(ready, "firstDipButton");
    EXPECT_TRUE(store->settings().setupDone);
    EXPECT_EQ(HomeTab::instance().index(), 1);
    EXPECT_EQ(window->rootStack()->depth(), 1);
    ASSERT_NE(window->gate()->home(), nullptr);
    EXPECT_FALSE(DesktopPendingPage::instance().pending());
}

TEST_F(Setup, SummaryFiguresOfATankWithCapacityAndChart) {
    savedPlant();
    Tank tank = savedTank(1700.25, 200);
    ChartData chart;
    chart.points = {{0, 0}, {10, 1890}, {20, 3790}};
    tank.chart = chart;
    store->saveTank(tank);
    // The summary is built here without a window. The notifier is declared before the screen that
    // uses it and so is destroyed after it.
    StoreNotifier notifier(*store);
    SetupReadyScreen ready(notifier, tank);
    // A whole figure is shown without decimals and any other with three: 200 gives "200", while
    // 1700.25 gives "1,700.250".
    EXPECT_EQ(text(&ready, "summaryTankFigures"), "Cap 1,700.250 MT · Dead 200 MT");
    EXPECT_EQ(text(&ready, "summaryChart"), "Chart checked · 3 rows");
}

TEST_F(Setup, SkipLandsOnTheCalculatorWithNothingSaved) {
    // Starts on another tab than the fixture's 0, so that finding 0 afterwards proves that Skip
    // moved it.
    HomeTab::instance().setIndex(2);
    open();
    type(window->gate()->setup(), "companyField", "Typed but dropped");
    click(window->gate()->setup(), "skipButton");
    EXPECT_TRUE(store->settings().setupDone);
    EXPECT_EQ(store->activePlant(), nullptr);
    EXPECT_EQ(HomeTab::instance().index(), 0);
    ASSERT_NE(window->gate()->home(), nullptr);
    EXPECT_EQ(window->rootStack()->top(), window->gate());
}

// Opened later from a home page, the site step edits the site on the content stack and its end
// brings the user back to the destination's first page.
TEST_F(Setup, SiteStepFromTheHomeReturnsToTheHome) {
    savedPlant();
    savedTank(1700, 200);
    // Set before open(), so the gate shows the home from the start. The saved tank makes Next lead
    // to the summary instead of the tank editor.
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    open();
    HomeShell* home = window->gate()->home();
    openPage(home->destination(3), new SetupPlantScreen(window->notifier()));
    auto* step1 = dynamic_cast<SetupPlantScreen*>(home->contentStack()->top());
    ASSERT_NE(step1, nullptr);
    EXPECT_EQ(window->frame()->page()->width(), 1180); // not narrowed once setup is done
    EXPECT_TRUE(step1->findChild<QWidget*>("backButton")->isVisible());
    type(step1, "companyField", "ABC Power");
    click(step1, "nextButton");
    auto* ready = dynamic_cast<SetupReadyScreen*>(home->contentStack()->top());
    ASSERT_NE(ready, nullptr);
    click(ready, "laterButton");
    EXPECT_EQ(home->contentStack()->depth(), 1);
    // The same home object is still in place: finishing the step here pops the content stack and
    // does not rebuild the home.
    EXPECT_EQ(window->gate()->home(), home);
    EXPECT_EQ(HomeTab::instance().index(), 1);
    EXPECT_EQ(store->activePlant()->name, "ABC Power");
    EXPECT_EQ(store->plants().size(), 1u);
}

TEST_F(Setup, RefusedSavesAreTold) {
    open();
    SetupPlantScreen* step1 = window->gate()->setup();
    type(step1, "companyField", "ABC Energy Ltd");
    backend->failWrites = true;
    click(step1, "nextButton");
    ASSERT_NE(currentNotice(window.get()), nullptr);
    EXPECT_EQ(currentNotice(window.get())->text(), "Could not save: the disk is full");
    // After a failed save step 1 stays on top with its typed text, so the user can try again
    // without retyping.
    EXPECT_EQ(window->rootStack()->depth(), 1);
    EXPECT_EQ(window->gate()->setup(), step1);
    EXPECT_EQ(step1->companyField()->text(), "ABC Energy Ltd");

    // A refused Skip says so and leaves the setup as it is on disk: not done.
    click(step1, "skipButton");
    EXPECT_EQ(currentNotice(window.get())->text(), "Could not save: the disk is full");
    // The gate swaps its page in response to the store, so pending events are run before checking
    // that setup is still there.
    settle();
    EXPECT_EQ(window->gate()->setup(), step1);
    EXPECT_FALSE(store->settings().setupDone);
    EXPECT_EQ(step1->companyField()->text(), "ABC Energy Ltd");

    backend->failWrites = false;
    click(step1, "skipButton");
    settle();
    EXPECT_NE(window->gate()->home(), nullptr);
}

TEST_F(Setup, RootFollowsSetupDoneBothWays) {
    open();
    // A QPointer turns null when its widget is deleted, which lets the test check that the old
    // setup page is really gone; a plain pointer would dangle.
    QPointer<SetupPlantScreen> step1 = window->gate()->setup();
    // The flag is changed in the store directly, with no button pressed, so the gate must be
    // following the setting itself.
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    settle();
    EXPECT_TRUE(step1.isNull());
    ASSERT_NE(window->gate()->home(), nullptr);
    // A restore of a store whose setup was never done brings the setup back.
    store->updateSettings([](AppSettings& s) { s.setupDone = false; });
    settle();
    EXPECT_NE(window->gate()->setup(), nullptr);
    EXPECT_EQ(window->gate()->home(), nullptr);
}

TEST_F(Setup, PagesAre720WideDuringSetupOnAWideWindow) {
    open(1180);
    QWidget* page = window->frame()->page();
    EXPECT_EQ(page->width(), DesktopFrame::kSetupMaxWidth);
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    settle();
    EXPECT_EQ(page->width(), 1180);
    store->updateSettings([](AppSettings& s) { s.setupDone = false; });
    // 759 is more than the 720 that setup pages get on a wide window, yet the page fills the
    // window: the limit is not applied in the narrow layout.
    window->resize(759, 700);
    settle();
    EXPECT_EQ(page->width(), 759);
}

TEST_F(Setup, PendingPageOpensInTheWideHomeOnly) {
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    QPointer<QWidget> pending;
    // The builder records the page it makes, so pending stays null until the builder has been
    // called.
    DesktopPendingPage::instance().set([&] { return pending = new QWidget; });
    // Narrow: it waits.
    open(700);
    HomeShell* home = window->gate()->home();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(DesktopPendingPage::instance().pending());
    EXPECT_EQ(HomeShell::desktopContentNav(), nullptr);
    // Widened: it opens in the content area, once.
    window->resize(1180, 820);
    settle();
    EXPECT_FALSE(DesktopPendingPage::instance().pending());
    ASSERT_NE(pending, nullptr);
    EXPECT_EQ(home->contentStack()->top(), pending);
    EXPECT_EQ(HomeShell::desktopContentNav(), home->contentStack());
    // Placed while the wide home shows, it opens at once.
    QPointer<QWidget> second;
    DesktopPendingPage::instance().set([&] { return second = new QWidget; });
    // No settle() comes before this check: with the wide home showing, set() itself opens the
    // page, on top of the first one.
    EXPECT_EQ(home->contentStack()->top(), second);
}

TEST_F(Setup, NarrowHomeOpensPagesOverTheWholeHome) {
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    open(700);
    HomeShell* home = window->gate()->home();
    auto* page = new QWidget;
    openPage(home->destination(0), page);
    EXPECT_EQ(window->rootStack()->top(), page);
    EXPECT_EQ(home->contentStack()->depth(), 1);
    // Clears the page opened while narrow, so the depth of 1 at the end shows that the second page
    // left the root stack alone.
    window->rootStack()->popToFirst();
    window->resize(1180, 820);
    settle();
    auto* wide = new QWidget;
    // The same call with the same destination now goes to the content stack, so the layout at the
    // time of the call decides where a page opens.
    openPage(home->destination(0), wide);
    EXPECT_EQ(home->contentStack()->top(), wide);
    EXPECT_EQ(window->rootStack()->depth(), 1);
}

} // namespace
} // namespace korvane
