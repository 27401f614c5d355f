#include "app/korvane_app.h"
#include "app/root_gate.h"
#include "keyboard_pages.h"
#include "ui/shell/desktop_window.h"
#include "ui/shell/home.h"
#include "ui/shell/nav_button.h"
#include "ui/theme.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/focus_ring.h"

#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAccessible>
#include <QImage>
#include <QScrollArea>

namespace korvane {
namespace {

using namespace keyboard_pages;

// The pages of the keyboard tests, and the whole window around the home: its title bar and
// sidebar come before the first destination.
struct FocusAndNames : Keyboard {
    FocusAndNames() { HomeTab::instance().setIndex(0); }
    ~FocusAndNames() override {
        setWindowControlsAvailable(false);
        applyTheme(*qApp, Brightness::Light);
    }

    // The window of the home, shown and active, in the brightness of `mode`.
    std::unique_ptr<KorvaneApp> openHome(const char* mode) {
        store->updateSettings([mode](AppSettings& s) {
            s.setupDone = true;
            s.themeMode = mode;
        });
        auto window = std::make_unique<KorvaneApp>(*qApp, *store);
        window->resize(1100, 760);
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
        return window;
    }
};

// The part of `control` that its window shows: inside the window and the scroll areas around it.
QRect shownPart(const QWidget* control, const QWidget* window) {
    QRect shown = QRect(control->mapTo(window, QPoint(0, 0)), control->size()) & window->rect();
    for (const QWidget* w = control->parentWidget(); w && w != window; w = w->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(w->parentWidget());
        if (area && area->viewport() == w)
            shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    }
    return shown;
}

// The pixels on and around `shown` that are the ring's colour with the focus and were another
// colour without it.
int ringPixels(const QImage& with, const QImage& without, const QRect& shown) {
    const QRgb ring = kv().focusRing.rgb() & RGB_MASK;
    const int out = kFocusRingOffset + kFocusRingWidth;
    const QRect band = shown.adjusted(-out, -out, out, out) & with.rect();
    int count = 0;
    for (int y = band.top(); y <= band.bottom(); ++y) {
        for (int x = band.left(); x <= band.right(); ++x) {
            if ((with.pixel(x, y) & RGB_MASK) == ring && (without.pixel(x, y) & RGB_MASK) != ring)
                ++count;
        }
    }
    return count;
}

// Walks Tab from the top of `page` in `window` and, at every stop, compares the window as it
// shows with the focus there and with no focus at all: the control must be ringed in the theme's
// colour, at least one pixel of ring for every pixel of its visible width and height (a full
// ring has about four).
void expectRingAtEveryStop(QWidget* window, QWidget* page) {
    page->setFocus();
    const QWidget* first = nullptr;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == first || !(now == page || page->isAncestorOf(now)))
            break;
        if (!first)
            first = now;
        settle();
        const QImage with = window->grab().toImage();
        now->clearFocus();
        const QImage without = window->grab().toImage();
        now->setFocus(Qt::TabFocusReason);
        const QRect shown = shownPart(now, window);
        EXPECT_GE(ringPixels(with, without, shown), shown.width() + shown.height())
            << qPrintable(now->objectName()) << " (" << now->metaObject()->className() << ")";
    }
}

TEST_F(FocusAndNames, EveryTabStopShowsTheRingInBothThemes) {
    for (const auto& [mode, brightness] :
         {std::pair{"light", Brightness::Light}, std::pair{"dark", Brightness::Dark}}) {
        SCOPED_TRACE(mode);
        applyTheme(*qApp, brightness);
        for (const TabbedPage& c : tabbedPages()) {
            SCOPED_TRACE(c.name);
            QWidget* page = open(c.make(*this));
            settle();
            expectRingAtEveryStop(&stack, page);
            closeTabbedPage(*this);
        }
        SCOPED_TRACE("title bar, sidebar and calculator");
        const std::unique_ptr<KorvaneApp> window = openHome(mode);
        expectRingAtEveryStop(window.get(), window.get());
    }
}

// The ring marks the keyboard's place: a click on a control shows none, the next Tab brings it
// back, and a click anywhere takes it away again.
TEST_F(FocusAndNames, TheRingShowsForTheKeyboardOnly) {
    const std::unique_ptr<KorvaneApp> window = openHome("light");
    HomeShell* home = window->gate()->home();
    ASSERT_NE(home, nullptr);
    const auto ringed = [&window] {
        const FocusRing* ring = FocusRing::of(window.get());
        return ring ? ring->target() : nullptr;
    };
    QTest::mouseClick(home->sideButton(2), Qt::LeftButton);
    EXPECT_EQ(ringed(), nullptr);
    QWidget* field = part(home->destination(0), "temperatureField");
    HomeTab::instance().setIndex(0);
    QTest::mouseClick(field, Qt::LeftButton);
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(ringed(), nullptr);

    press(Qt::Key_Tab);
    EXPECT_EQ(ringed(), QApplication::focusWidget());
    EXPECT_NE(ringed(), nullptr);
    // Focus that the program moves while the user types keeps the ring.
    field->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(ringed(), field);

    QTest::mouseClick(home->sideButton(0), Qt::LeftButton);
    EXPECT_EQ(ringed(), nullptr);
}

// A control reached by Tab is scrolled out from under the notice floating over the page.
TEST_F(FocusAndNames, AFocusedControlIsNotLeftUnderTheNotice) {
    applyTheme(*qApp, Brightness::Light);
    stack.resize(1000, 520);
    QWidget* page = open(new SettingsScreen(notifier));
    settle();
    const FloatingNotice* notice = showMessage(page, QStringLiteral("Saved"), {}, {}, 0);
    settle();
    page->setFocus();
    for (int i = 0; i < 40; ++i) {
        press(Qt::Key_Tab);
        settle();
        const QWidget* now = QApplication::focusWidget();
        if (now->objectName() == QStringLiteral("methodRow"))
            break;
    }
    const QWidget* row = QApplication::focusWidget();
    ASSERT_EQ(row->objectName(), QStringLiteral("methodRow"));
    const QRect rowRect(row->mapTo(&stack, QPoint(0, 0)), row->size());
    EXPECT_FALSE(rowRect.intersects(notice->geometry()));
    EXPECT_TRUE(stack.rect().contains(rowRect));
    closeTabbedPage(*this);
}

// The focusable parts under `node` that a screen reader would find without a name.
void collectUnnamed(QAccessibleInterface* node, QStringList& unnamed) {
    if (!node || node->state().invisible)
        return;
    if (node->state().focusable && node->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject* object = node->object();
        unnamed << (object ? object->objectName() + QLatin1Char(' ') +
                                 QLatin1String(object->metaObject()->className())
                           : QStringLiteral("item of role %1").arg(node->role()));
    }
    for (int i = 0; i < node->childCount(); ++i)
        collectUnnamed(node->child(i), unnamed);
}

QString nameOf(QWidget* in, const char* name) {
    QWidget* found = part(in, name);
    QAccessibleInterface* node = found ? QAccessible::queryAccessibleInterface(found) : nullptr;
    return node ? node->text(QAccessible::Name) : QString();
}

TEST_F(FocusAndNames, EveryFocusablePartHasAName) {
    for (const TabbedPage& c : tabbedPages()) {
        SCOPED_TRACE(c.name);
        QWidget* page = open(c.make(*this));
        settle();
        QStringList unnamed;
        collectUnnamed(QAccessible::queryAccessibleInterface(page), unnamed);
        EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(unnamed.join(QStringLiteral(", ")));
        if (QByteArray(c.name) == "history") {
            // A painted tile is an item with its text.
            auto* list = part<QAbstractItemView>(page, "readingList");
            QAccessibleInterface* view = QAccessible::queryAccessibleInterface(list);
            QStringList items;
            for (int i = 0; view && i < view->childCount(); ++i)
                items << view->child(i)->text(QAccessible::Name);
            EXPECT_TRUE(items.filter(QStringLiteral("2 Jan 2024 08:00, dip ")).size() == 1)
                << qPrintable(items.join(QStringLiteral(" | ")));
        }
        closeTabbedPage(*this);
    }

    const std::unique_ptr<KorvaneApp> window = openHome("light");
    QStringList unnamed;
    collectUnnamed(QAccessible::queryAccessibleInterface(window.get()), unnamed);
    EXPECT_TRUE(unnamed.isEmpty()) << qPrintable(unnamed.join(QStringLiteral(", ")));
    const struct {
        const char* part;
        const char* name;
    } names[] = {
        {"themeButton", "Change theme"},
        {"minimizeButton", "Minimise"},
        {"maximizeButton", "Maximise"},
        {"closeButton", "Close"},
        {"sideStock", "Stock"},
        {"methodButton", "Calculation details"},
        {"temperatureField", "Temperature, degrees Celsius"},
        {"densityField", "Density, kilograms per cubic metre"},
        {"volumeField", "Observed volume (optional), litres"},
    };
    for (const auto& n : names)
        EXPECT_EQ(nameOf(window.get(), n.part), QString::fromUtf8(n.name)) << n.part;
}

} // namespace
} // namespace korvane
