/*
 * Draws the title bar above a page and carries out what its buttons and the window's shortcuts ask
 * for. The bar's contents are settled once, in the constructor, from windowControlsAvailable().
 * Later changes come in three ways: the store's signal updates the theme glyph and the page width,
 * resizing updates the width again, and an event filter on the window keeps the maximize button in
 * step with the window's state. Shortcuts go through run(), which closes the window itself and
 * leaves the rest to a visible HomeShell if there is one.
 */
#include "ui/shell/desktop_frame.h"

#include "data/store.h"
#include "ui/screens/method_screens.h"
#include "ui/shell/desktop_window.h"
#include "ui/shell/glyph_button.h"
#include "ui/shell/home.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/store_notifier.h"
#include "ui/shell/theme_menu.h"
#include "ui/shell/window_edges.h"

#include <QHBoxLayout>
#include <QMouseEvent>
#include <QVBoxLayout>
#include <QWindow>

namespace korvane {
namespace {

// The empty part of the title bar: dragging it moves the window, a double-click maximizes or
// restores it.
class DragArea : public QWidget {
public:
    explicit DragArea(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("dragArea"));
        // Expanding both ways makes the empty part of the bar take all the space beside the
        // buttons, so the whole of it can be dragged.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override {
        // windowHandle() is null until the native window exists. startSystemMove() hands the drag
        // to the window system, so no mouse-move handling is needed here.
        if (event->button() == Qt::LeftButton && window()->windowHandle())
            window()->windowHandle()->startSystemMove();
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton)
            toggleMaximize(window());
    }
};

// The theme menu's distance from the window's right edge: clear of the window buttons.
constexpr int kMenuInsetWithButtons = 150;
constexpr int kMenuInsetAlone = 8;

} // namespace

DesktopFrame::DesktopFrame(StoreNotifier& notifier, QWidget* page, QWidget* parent)
    : QWidget(parent), notifier_(notifier), page_(page) {
    setObjectName(QStringLiteral("desktopFrame"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("titleBar"));
    bar->setFixedHeight(kTitleBarHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Read once: initDesktopWindow must have run before the frame is built, or the bar stays
    // without a drag area and window buttons.
    const bool controls = windowControlsAvailable();
    if (controls)
        row->addWidget(new DragArea(bar), 1);
    else
        row->addStretch(1);

    themeButton_ = new GlyphButton(QString(), 19, QSize(40, 34), bar);
    themeButton_->setObjectName(QStringLiteral("themeButton"));
    themeButton_->setAccessibleName(QStringLiteral("Change theme"));
    themeButton_->setAccessibleDescription(QStringLiteral("Light, dark or the same as the system"));
    themeButton_->setToolTip(QStringLiteral("Change theme"));
    // menu_ is a QPointer and clears itself when the menu is destroyed, so the button closes an
    // open menu and otherwise opens one. deleteLater() puts the deletion off until control is back
    // in the event loop.
    connect(themeButton_, &QAbstractButton::clicked, this, [this] {
        if (menu_)
            menu_->deleteLater();
        else
            openThemeMenu();
    });
    row->addWidget(themeButton_, 0, Qt::AlignVCenter);
    row->addSpacing(6);

    if (controls) {
        const QSize size(46, kTitleBarHeight);
        auto* minimize = new GlyphButton(QStringLiteral("remove"), 18, size, bar);
        minimize->setObjectName(QStringLiteral("minimizeButton"));
        minimize->setCornerRadius(0);
        minimize->setAccessibleName(QStringLiteral("Minimise"));
        minimize->setToolTip(QStringLiteral("Minimise"));
        connect(minimize, &QAbstractButton::clicked, this, [this] { window()->showMinimized(); });
        // Made without a glyph or name; updateMaximizeGlyph() supplies both, since they depend on
        // the window's state.
        maximizeButton_ = new GlyphButton(QString(), 16, size, bar);
        maximizeButton_->setObjectName(QStringLiteral("maximizeButton"));
        maximizeButton_->setCornerRadius(0);
        connect(maximizeButton_, &QAbstractButton::clicked, this,
                [this] { toggleMaximize(window()); });
        auto* close = new GlyphButton(QStringLiteral("close"), 18, size, bar);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setCornerRadius(0);
        close->setDanger(true);
        close->setAccessibleName(QStringLiteral("Close"));
        close->setAccessibleDescription(QStringLiteral("Closes Korvane Pro"));
        close->setToolTip(withShortcut(QStringLiteral("Close"), ShellCommand::Close));
        connect(close, &QAbstractButton::clicked, this, &DesktopFrame::closeWindow);
        row->addWidget(minimize);
        row->addWidget(maximizeButton_);
        row->addWidget(close);
        updateMaximizeGlyph();
    }
    column->addWidget(bar);
    // During the first-run setup a wide window keeps the pages to a readable width, centred.
    auto* centred = new QHBoxLayout;
    centred->setContentsMargins(0, 0, 0, 0);
    centred->addWidget(page_);
    column->addLayout(centred, 1);

    connect(&notifier_, &StoreNotifier::changed, this, &DesktopFrame::refresh);
    // Sets the first theme glyph and page width; it needs themeButton_, which is created above.
    refresh();
    installShellShortcuts(this, [this](ShellCommand command) { run(command); });
}

void DesktopFrame::closeWindow() {
    window()->close();
}

void DesktopFrame::run(ShellCommand command) {
    // Close is handled before the home is looked up, so it works during the setup too;
    // HomeShell::run ignores it.
    if (command == ShellCommand::Close) {
        closeWindow();
        return;
    }
    // The home is searched for on each command because it may be created or replaced inside the
    // page during the frame's life. A hidden home is passed over.
    if (HomeShell* home = page_->findChild<HomeShell*>(); home && home->isVisible()) {
        home->run(command);
        return;
    }
    // Before the home exists (the first-run setup) only the method has somewhere to open.
    if (command == ShellCommand::Method) {
        // If the page is not a PageStack, top stays null and the command does nothing. The cast
        // below keeps a repeated shortcut from stacking a second method page on the first.
        auto* stack = qobject_cast<PageStack*>(page_);
        QWidget* top = stack ? stack->top() : nullptr;
        if (top && !dynamic_cast<MethodScreen*>(top))
            openPage(top, new MethodScreen);
    }
}

ThemeMenu* DesktopFrame::themeMenu() const {
    return menu_.data();
}

void DesktopFrame::refresh() {
    themeButton_->setGlyph(
        themeModeGlyph(QString::fromStdString(notifier_.store().settings().themeMode)));
    applySetupWidth();
}

// With setup unfinished, a 1200-wide window caps the page at 720, while a 740-wide one is under
// the 760 of the desktop layout and leaves it uncapped. Once setup is done, QWIDGETSIZE_MAX lifts
// the cap at any width.
void DesktopFrame::applySetupWidth() {
    const bool narrowed =
        !notifier_.store().settings().setupDone && useDesktopLayout(window()->width());
    page_->setMaximumWidth(narrowed ? kSetupMaxWidth : QWIDGETSIZE_MAX);
}

void DesktopFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applySetupWidth();
}

void DesktopFrame::openThemeMenu() {
    // The method is public, so it guards against a second menu itself and does not rely on the
    // button's check.
    if (menu_)
        return;
    const QString current = QString::fromStdString(notifier_.store().settings().themeMode);
    // The three window buttons are 46 wide each, 138 together, so an inset of 150 leaves 12
    // between them and the menu.
    menu_ = new ThemeMenu(
        current, windowControlsAvailable() ? kMenuInsetWithButtons : kMenuInsetAlone, this);
    connect(menu_, &ThemeMenu::chosen, this, [this](const QString& mode) {
        chooseThemeMode(this, notifier_.store(), mode.toStdString());
    });
}

void DesktopFrame::updateMaximizeGlyph() {
    // Null when the bar was built without window controls.
    if (!maximizeButton_)
        return;
    const bool maximized = window()->isMaximized();
    maximizeButton_->setGlyph(maximized ? QStringLiteral("filter_none")
                                        : QStringLiteral("crop_square"));
    const QString name = maximized ? QStringLiteral("Restore") : QStringLiteral("Maximise");
    maximizeButton_->setAccessibleName(name);
    maximizeButton_->setToolTip(name);
}

// Only watches: the event goes on to the base class, so the window still handles its own state
// change.
bool DesktopFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == window() && event->type() == QEvent::WindowStateChange)
        updateMaximizeGlyph();
    return QWidget::eventFilter(watched, event);
}

// The native window is not there yet when the constructor runs, so the filter and the edges are
// set up on show. If the handle is still missing, the flag stays false and the next show tries
// again; once set, it prevents a second set. The glyph is refreshed on each show because the state
// may have changed before the filter was in place.
void DesktopFrame::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateMaximizeGlyph();
    if (!edgesInstalled_ && windowControlsAvailable() && window()->windowHandle()) {
        // The window's state changes reach the window widget, not this frame inside it.
        window()->installEventFilter(this);
        new WindowEdges(window()->windowHandle());
        edgesInstalled_ = true;
    }
}

} // namespace korvane
