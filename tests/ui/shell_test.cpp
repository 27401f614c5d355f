/*
 * Checks the shell around the screens: the navigation in its wide and narrow layouts, the title
 * bar with its theme menu, the shortcuts, the smallest window size and the page stack. The tests
 * press real widgets and read the result from the widgets, from the store or from HomeTab. The
 * chosen destination and the window controls flag are shared by the whole process, so the fixture
 * puts both back. Changes to the store reach the widgets through the notifier.
 */
#include "app/korvane_app.h"
#include "app/root_gate.h"
#include "data/store.h"
#include "screen_test.h"
#include "support/records.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/method_screens.h"
#include "ui/shell/desktop_frame.h"
#include "ui/shell/desktop_window.h"
#include "ui/shell/home.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/nav_button.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/store_notifier.h"
#include "ui/shell/theme_menu.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace korvane {
namespace {

using screen_test::settle;

// A store in memory with its notifier; the home tab starts at Calculator for every test.
struct Shell : ::testing::Test {
    std::unique_ptr<AppStore> store = AppStore::open(std::make_unique<MemoryBackend>());
    // The notifier refers to the store, so it is declared after it and destroyed before it.
    StoreNotifier notifier{*store};

    Shell() { HomeTab::instance().setIndex(0); }
    ~Shell() override {
        HomeTab::instance().setIndex(0);
        // Some tests switch the controls on, and the flag would otherwise carry over into the next
        // test.
        setWindowControlsAvailable(false);
    }
};

TEST_F(Shell, LayoutSwitchesAt760AndKeepsTheDestination) {
    HomeShell home(notifier);
    // 760 is the smallest width that gets the sidebar; at 759 the bottom bar takes over. Both bars
    // exist throughout and only their visibility changes, so the two pointers stay good.
    home.resize(760, 600);
    home.show();
    settle();
    QWidget* sidebar = home.findChild<QWidget*>("sidebar");
    QWidget* bottomBar = home.findChild<QWidget*>("bottomBar");
    EXPECT_TRUE(home.desktopLayout());
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_FALSE(bottomBar->isVisible());

    QTest::mouseClick(home.sideButton(2), Qt::LeftButton);
    QWidget* reports = home.currentDestination();
    EXPECT_EQ(reports, home.destination(2));
    EXPECT_TRUE(home.sideButton(2)->isSelected());

    home.resize(759, 600);
    settle();
    EXPECT_FALSE(home.desktopLayout());
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_TRUE(bottomBar->isVisible());
    // It is the same widget as before and not a new one, so whatever the page holds survives the
    // change of layout.
    EXPECT_EQ(home.currentDestination(), reports);
    EXPECT_TRUE(home.bottomButton(2)->isSelected());

    // The choice is made in the bottom bar while the sidebar is hidden. Both follow HomeTab, so
    // the sidebar must show it when it returns.
    QTest::mouseClick(home.bottomButton(1), Qt::LeftButton);
    EXPECT_EQ(HomeTab::instance().index(), 1);
    home.resize(1000, 600);
    settle();
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_EQ(home.currentDestination(), home.destination(1));
    EXPECT_TRUE(home.sideButton(1)->isSelected());
    // Destination 2 was chosen in the sidebar earlier and has to give up its mark although the
    // later choice was made elsewhere.
    EXPECT_FALSE(home.sideButton(2)->isSelected());
}

TEST_F(Shell, SidebarClosesOpenPagesBeforeSwitching) {
    HomeShell home(notifier);
    home.resize(1000, 700);
    home.show();
    auto* editor = new QWidget;
    home.contentStack()->push(editor);
    EXPECT_EQ(home.contentStack()->top(), editor);

    QTest::mouseClick(home.sideButton(3), Qt::LeftButton);
    // Depth 1 means that only the first page, which carries the destinations, is left. The editor
    // is not touched again, since closing a page may delete it.
    EXPECT_EQ(home.contentStack()->depth(), 1);
    EXPECT_EQ(HomeTab::instance().index(), 3);
    EXPECT_EQ(home.currentDestination(), home.destination(3));
}

TEST_F(Shell, SettingsDotFollowsBackupDue) {
    HomeShell home(notifier);
    EXPECT_FALSE(store->backupDue());
    EXPECT_FALSE(home.sideButton(3)->hasDot());

    // Each record refers to the one before it: the tank to plant p1, the reading to tank t1. With
    // all three saved a backup is due.
    store->savePlant(records::plant("p1", "Depot"));
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(2, 1000, 20000)));
    store->addReading(records::reading("r1", "t1", DateTime::local(2024, 3, 4, 8)));
    ASSERT_TRUE(store->backupDue());
    // There is no wait before this check: the dots have to follow within the call that changed the
    // store.
    EXPECT_TRUE(home.sideButton(3)->hasDot());
    EXPECT_TRUE(home.bottomButton(3)->hasDot());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(home.sideButton(i)->hasDot());

    store->markBackedUp();
    EXPECT_FALSE(home.sideButton(3)->hasDot());
    EXPECT_FALSE(home.bottomButton(3)->hasDot());
}

TEST_F(Shell, ThemeMenuChangesTheStoredMode) {
    // The flag is set before the frame is built, because the title bar gets its buttons according
    // to it.
    setWindowControlsAvailable(true);
    DesktopFrame frame(notifier, new QWidget);
    frame.resize(1000, 700);
    frame.show();
    auto* button = frame.findChild<QAbstractButton*>("themeButton");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), themeModeGlyph("system"));
    int announcements = 0;
    // The counter tells a stored change from a press that changes nothing, which the settings
    // alone could not show.
    QObject::connect(&notifier, &StoreNotifier::changed, &frame, [&] { ++announcements; });

    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(frame.themeMenu(), nullptr);
    // Clear of the window buttons.
    EXPECT_EQ(frame.themeMenu()->panel()->geometry().right() + 1, 1000 - 150);
    QTest::mouseClick(frame.themeMenu()->findChild<QAbstractButton*>("themeDark"), Qt::LeftButton);
    settle();
    EXPECT_EQ(frame.themeMenu(), nullptr);
    EXPECT_EQ(store->settings().themeMode, "dark");
    EXPECT_EQ(button->text(), themeModeGlyph("dark"));
    EXPECT_EQ(announcements, 1);

    // The current mode again closes the menu and changes nothing.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(frame.themeMenu()->findChild<QAbstractButton*>("themeDark"), Qt::LeftButton);
    settle();
    EXPECT_EQ(frame.themeMenu(), nullptr);
    EXPECT_EQ(announcements, 1);

    // A click beside the menu only closes it.
    QTest::mouseClick(button, Qt::LeftButton);
    // The menu widget reaches beyond its panel and takes the clicks beside it. The point (20, 400)
    // lies far left of the panel, which sits at the right.
    QTest::mouseClick(frame.themeMenu(), Qt::LeftButton, {}, QPoint(20, 400));
    settle();
    EXPECT_EQ(frame.themeMenu(), nullptr);
    EXPECT_EQ(store->settings().themeMode, "dark");

    QTest::mouseClick(button, Qt::LeftButton);
    QTest::keyClick(frame.themeMenu(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(frame.themeMenu(), nullptr);
    // The count is still 1: of all the presses, only the first choice of dark changed the store.
    EXPECT_EQ(announcements, 1);
}

TEST_F(Shell, TitleBarHasWindowControlsOnlyWithTheFlag) {
    setWindowControlsAvailable(false);
    {
        DesktopFrame frame(notifier, new QWidget);
        frame.resize(1000, 700);
        EXPECT_EQ(frame.findChild<QWidget*>("dragArea"), nullptr);
        EXPECT_EQ(frame.findChild<QWidget*>("closeButton"), nullptr);
        // The theme button belongs to the title bar with or without the flag.
        EXPECT_NE(frame.findChild<QWidget*>("themeButton"), nullptr);
        frame.openThemeMenu();
        EXPECT_EQ(frame.themeMenu()->panel()->geometry().right() + 1, 1000 - 8);
    }
    setWindowControlsAvailable(true);
    DesktopFrame frame(notifier, new QWidget);
    for (const char* name : {"dragArea", "minimizeButton", "maximizeButton", "closeButton"})
        EXPECT_NE(frame.findChild<QWidget*>(name), nullptr) << name;
    EXPECT_EQ(frame.findChild<QWidget*>("titleBar")->height(), DesktopFrame::kTitleBarHeight);
}

// Every row of the shortcut table pressed in the window, with a page open over the destination:
// a destination closes what covers it, as the sidebar does; New dip and the method open over
// whatever shows, and not twice; the closing keys close the window as its close square does.
TEST_F(Shell, EveryShortcutDoesWhatItSays) {
    // New dip needs a tank with a calibration chart; without one it would open no round.
    store->savePlant(records::plant("p1", "Depot"));
    store->saveTank(records::tank("t1", "p1", "T1", records::straightChart(2, 1000, 20000)));
    // Without this the gate would show the setup and home() would be null.
    store->updateSettings([](AppSettings& s) { s.setupDone = true; });
    for (const ShellShortcut& row : kShellShortcuts) {
        SCOPED_TRACE(row.keys);
        // Each row starts at Reports with a new window, since the closing keys end the old one.
        // For the Reports row the index proves nothing, so there the depth decides.
        HomeTab::instance().setIndex(2);
        KorvaneApp window(*qApp, *store);
        window.resize(1100, 760);
        window.show();
        window.activateWindow();
        // Shortcuts fire only in an active window, so the keys must not be sent before the window
        // system has activated it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
        settle();
        HomeShell* home = window.gate()->home();
        ASSERT_NE(home, nullptr);
        PageStack* content = home->contentStack();
        content->push(new QWidget);
        const QKeySequence keys(QString::fromLatin1(row.keys));
        QTest::keySequence(&window, keys);
        settle();
        switch (row.command) {
        case ShellCommand::Calculator:
        case ShellCommand::Stock:
        case ShellCommand::Reports:
        case ShellCommand::Settings:
            // The first four commands have the same values as the destination indices. Reordering
            // either one breaks this cast.
            EXPECT_EQ(HomeTab::instance().index(), static_cast<int>(row.command));
            EXPECT_EQ(content->depth(), 1);
            EXPECT_TRUE(window.isVisible());
            break;
        case ShellCommand::NewDip:
        case ShellCommand::Method: {
            QWidget* top = content->top();
            EXPECT_TRUE(row.command == ShellCommand::NewDip
                            ? dynamic_cast<DipRoundScreen*>(top) != nullptr
                            : dynamic_cast<MethodScreen*>(top) != nullptr);
            const int depth = content->depth();
            // The page is already on top, so the same keys a second time must not stack another
            // one over it.
            QTest::keySequence(&window, keys);
            settle();
            EXPECT_EQ(content->depth(), depth);
            break;
        }
        case ShellCommand::Close:
            // The window is a local variable: closing only hides it, and the end of the pass
            // destroys it.
            EXPECT_FALSE(window.isVisible());
            break;
        }
    }
}

// The controls that a shortcut presses say it in their tool tips.
TEST_F(Shell, ToolTipsShowTheShortcuts) {
    // The close button exists only with the flag, and the last entry of the table needs it.
    setWindowControlsAvailable(true);
    HomeShell* home = new HomeShell(notifier);
    DesktopFrame frame(notifier, home);
    const struct {
        QWidget* control;
        const char* tip;
    } cases[] = {
        {home->sideButton(0), "Calculator (Ctrl+1)"},
        {home->sideButton(1), "Stock (Ctrl+2)"},
        {home->bottomButton(2), "Reports (Ctrl+3)"},
        {home->sideButton(3), "Settings (Ctrl+4)"},
        {home->destination(1)->findChild<QWidget*>("newDipButton"), "New dip (Ctrl+N)"},
        {home->destination(0)->findChild<QWidget*>("methodButton"), "Calculation details (F1)"},
        {frame.findChild<QWidget*>("closeButton"), "Close (Ctrl+W)"},
    };
    for (const auto& c : cases) {
        // findChild gives null for a name it does not find, so this stops at the missing control
        // and prints its tip instead of crashing on the next line.
        ASSERT_NE(c.control, nullptr) << c.tip;
        EXPECT_EQ(c.control->toolTip(), QString::fromLatin1(c.tip));
    }
}

TEST(DesktopWindow, MinimumSizeNeverExceedsTheWorkArea) {
    // Width and height are limited separately: a work area of 1024 × 540 keeps the 880 and lowers
    // only the height to 540. The last case is an invalid QSize, as when no work area is known,
    // and leaves 880 × 600 as it is.
    const struct {
        QSize workArea, minimum;
    } cases[] = {
        {{1920, 1040}, {880, 600}}, {{880, 600}, {880, 600}}, {{800, 560}, {800, 560}},
        {{1024, 540}, {880, 540}},  {{}, {880, 600}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(minimumWindowSize(c.workArea), c.minimum) << c.workArea.width();
}

TEST(PageStack, PushPopReplace) {
    PageStack stack;
    auto* first = new QWidget;
    stack.push(first);
    // The first page can't be popped, so a stack that has once been filled doesn't run empty this
    // way.
    EXPECT_FALSE(stack.pop());
    // These two pages will be removed, and QPointer shows when they are deleted. The first page
    // stays, so a plain pointer is enough for it.
    QPointer<QWidget> second = new QWidget;
    QPointer<QWidget> third = new QWidget;
    stack.push(second);
    stack.push(third);
    EXPECT_EQ(stack.top(), third);
    EXPECT_TRUE(stack.pop());
    EXPECT_EQ(stack.top(), second);
    auto* replacement = new QWidget;
    stack.replace(replacement);
    // The replacement took the place of the second page, so the depth stays at 2; pushing it would
    // have made 3.
    EXPECT_EQ(stack.depth(), 2);
    EXPECT_EQ(stack.top(), replacement);
    stack.popToFirst();
    EXPECT_EQ(stack.top(), first);
    // Removed pages may be deleted through deleteLater, and no event loop runs here, so the
    // pending deletions are sent by hand before the pointers are checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
    EXPECT_TRUE(third.isNull());
}

} // namespace
} // namespace korvane
