/*
 * Builds the home: four destinations behind a sidebar on wide windows and a bottom bar on narrow
 * ones. HomeTab holds the chosen index; the buttons only set it, and its changed signal brings
 * showTab(), which builds the destination if needed and marks the buttons in both bars. Pages
 * opened from a destination go on content_ in the wide layout and on the stack around the home in
 * the narrow one. applyLayout() switches between the two as the window is resized.
 */
#include "ui/shell/home.h"

#include "data/store.h"
#include "data/version.h"
#include "ui/screens/calculator_screen.h"
#include "ui/screens/dip_round_screen.h"
#include "ui/screens/method_screens.h"
#include "ui/screens/report_screens.h"
#include "ui/screens/settings_screen.h"
#include "ui/screens/stock_screen.h"
#include "ui/shell/desktop_window.h"
#include "ui/shell/home_tab.h"
#include "ui/shell/nav_button.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/store_notifier.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/page.h"

#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

// The images are compiled into this static library; referring to their initialiser keeps the
// linker from dropping them.
static void initUiImages() {
    // The macro has to be used outside any namespace, which is why this function stands before the
    // namespace opens.
    Q_INIT_RESOURCE(korvane_ui_images);
}

namespace korvane {
namespace {

// What a destination needs for its buttons in both bars and, through command, for its tooltip and
// the screen that is built for it.
struct Destination {
    const char* label;
    const char* glyph;
    const char* name; // objectName suffix
    ShellCommand command;
};
// The position in this table is the tab index, and pages_, side_ and bottom_ are indexed by it as
// well. HomeShell::run derives the same index from the command, so these four commands must follow
// one another in ShellCommand in this order.
constexpr std::array<Destination, HomeTab::kCount> kDestinations{{
    {"Calculator", "calculate", "Calculator", ShellCommand::Calculator},
    {"Stock", "bar_chart", "Stock", ShellCommand::Stock},
    {"Reports", "description", "Reports", ShellCommand::Reports},
    {"Settings", "tune", "Settings", ShellCommand::Settings},
}};
// These two must match the rows of kDestinations: the new-dip command casts the page at kStock to
// StockScreen, and the backup dot goes on the buttons at kSettings.
constexpr int kStock = 1;
constexpr int kSettings = 3;

// The content stack of the home that is showing; one home exists at a time.
QPointer<HomeShell> liveHome;

// The brand mark (drawn from assets/icon/sidebar_mark.svg at build time), corners rounded.
class BrandMark : public QWidget {
public:
    explicit BrandMark(QWidget* parent = nullptr) : QWidget(parent) {
        // Must come before load(): the image path is found only once the resource is registered.
        initUiImages();
        setObjectName(QStringLiteral("brandMark"));
        setFixedSize(36, 36);
        image_.load(QStringLiteral(":/assets/icon/sidebar_mark.png"));
    }
    bool hasImage() const { return !image_.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 9, 9);
        painter.setClipPath(clip);
        painter.drawImage(QRectF(rect()), image_);
    }

private:
    QImage image_;
};

// A filled panel whose colour is read from the palette when painted.
class Panel : public QWidget {
public:
    // The role is a pointer to a palette member, not a colour, so after a theme change a repaint
    // is enough to show the new one.
    Panel(KvRole role, QWidget* parent) : QWidget(parent), role_(role) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), kv().*role_); }

private:
    KvRole role_;
};

} // namespace

HomeShell::HomeShell(StoreNotifier& notifier, QWidget* parent)
    : QWidget(parent), notifier_(notifier) {
    setObjectName(QStringLiteral("homeShell"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    sidebar_ = buildSidebar();
    row->addWidget(sidebar_);

    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    destinations_ = new QStackedWidget;
    destinations_->setObjectName(QStringLiteral("destinations"));
    // Each destination is built when it is first shown or asked for: until then an empty
    // stand-in holds its place, so that the window's first frame waits only for the one shown.
    for (int i = 0; i < HomeTab::kCount; ++i)
        destinations_->addWidget(new QWidget);
    content_ = new PageStack;
    content_->setObjectName(QStringLiteral("contentStack"));
    content_->setMaximumWidth(kContentMaxWidth);
    // The destinations are the first page of the stack, so popToFirst() always leads back to them,
    // and a depth above 1 means that a page lies over them.
    content_->push(destinations_);
    // In the narrow layout pages cover the whole home, bottom bar included.
    content_->setOpenTarget(
        [this]() -> PageStack* { return desktopLayout_ ? nullptr : stackOf(this); });
    auto* centred = new QHBoxLayout;
    centred->addWidget(content_);
    right->addLayout(centred, 1);
    bottomBar_ = buildBottomBar();
    right->addWidget(bottomBar_);
    row->addLayout(right, 1);

    connect(&HomeTab::instance(), &HomeTab::changed, this, &HomeShell::showTab);
    connect(&notifier_, &StoreNotifier::changed, this, &HomeShell::refresh);
    connect(&DesktopPendingPage::instance(), &DesktopPendingPage::changed, this,
            &HomeShell::openPending);
    liveHome = this;
    showTab(HomeTab::instance().index());
    refresh();
    applyLayout();
}

// Null in the narrow layout or when no home is alive; liveHome clears itself when the home is
// destroyed.
PageStack* HomeShell::desktopContentNav() {
    return liveHome && liveHome->desktopLayout_ ? liveHome->content_ : nullptr;
}

void HomeShell::openPending() {
    // pending() is tested before take(), so a page that cannot open yet, with the home narrow or
    // hidden, is left waiting. It gets another chance when the home is shown or becomes wide.
    if (!desktopLayout_ || !isVisible() || !DesktopPendingPage::instance().pending())
        return;
    if (const DesktopPendingPage::Builder builder = DesktopPendingPage::instance().take())
        content_->push(builder());
}

QWidget* HomeShell::buildSidebar() {
    auto* sidebar = new Panel(&KvPalette::bg, this);
    sidebar->setObjectName(QStringLiteral("sidebar"));
    sidebar->setFixedWidth(kSidebarWidth);
    auto* outer = new QHBoxLayout(sidebar);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(16, 12, 16, 18);
    column->setSpacing(4);
    outer->addLayout(column, 1);
    // The margins belong to the inner column, so this rule runs the full height at the sidebar's
    // right edge.
    outer->addWidget(new Rule(&KvPalette::line, Qt::Vertical, sidebar));

    auto* brand = new QHBoxLayout;
    brand->setSpacing(11);
    brand->addWidget(new BrandMark);
    auto* names = new QVBoxLayout;
    names->setSpacing(1);
    auto* product = new KvLabel(QStringLiteral("Korvane Pro"));
    product->setFont(sansFont(16, 700));
    auto* method = new KvLabel(QStringLiteral("ASTM D1250-80 · 53B / 54B"), &KvPalette::muted);
    method->setFont(sansFont(10, 500));
    names->addWidget(product);
    names->addWidget(method);
    brand->addLayout(names, 1);
    column->addLayout(brand);
    column->addSpacing(18);

    for (int i = 0; i < HomeTab::kCount; ++i) {
        const Destination& d = kDestinations[static_cast<std::size_t>(i)];
        auto* button = new NavButton(NavButton::Kind::Side, QString::fromLatin1(d.label),
                                     QString::fromLatin1(d.glyph), sidebar);
        button->setObjectName(QStringLiteral("side") + QString::fromLatin1(d.name));
        button->setToolTip(withShortcut(button->text(), d.command));
        // From the sidebar a destination always opens on its own page.
        connect(button, &QAbstractButton::clicked, this, [this, i] {
            // Done apart from the tab change, so that choosing the destination already selected
            // also closes the pages over it.
            content_->popToFirst();
            HomeTab::instance().setIndex(i);
        });
        side_[static_cast<std::size_t>(i)] = button;
        column->addWidget(button);
    }
    column->addStretch(1);
    auto* version = new KvLabel(
        QStringLiteral("Version ") +
            QString::fromUtf8(kVersion.data(), static_cast<qsizetype>(kVersion.size())) +
            QStringLiteral(" · Tolvey Labs"),
        &KvPalette::muted);
    version->setObjectName(QStringLiteral("versionLine"));
    version->setFont(sansFont(12));
    column->addWidget(version);
    return sidebar;
}

QWidget* HomeShell::buildBottomBar() {
    auto* bar = new Panel(&KvPalette::surface, this);
    bar->setObjectName(QStringLiteral("bottomBar"));
    // The extra unit makes room for the rule along the top, so the buttons keep kBottomBarHeight.
    bar->setFixedHeight(kBottomBarHeight + 1);
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new Rule(&KvPalette::line, Qt::Horizontal, bar));
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    for (int i = 0; i < HomeTab::kCount; ++i) {
        const Destination& d = kDestinations[static_cast<std::size_t>(i)];
        auto* button = new NavButton(NavButton::Kind::Bottom, QString::fromLatin1(d.label),
                                     QString::fromLatin1(d.glyph), bar);
        button->setObjectName(QStringLiteral("bottom") + QString::fromLatin1(d.name));
        button->setToolTip(withShortcut(button->text(), d.command));
        connect(button, &QAbstractButton::clicked, this, [i] { HomeTab::instance().setIndex(i); });
        bottom_[static_cast<std::size_t>(i)] = button;
        row->addWidget(button);
    }
    column->addLayout(row, 1);
    return bar;
}

void HomeShell::run(ShellCommand command) {
    switch (command) {
    case ShellCommand::Calculator:
    case ShellCommand::Stock:
    case ShellCommand::Reports:
    case ShellCommand::Settings: {
        // The distance from Calculator is the tab index: Calculator gives 0, Reports 2 and
        // Settings 3.
        const auto index = static_cast<std::size_t>(static_cast<int>(command) -
                                                    static_cast<int>(ShellCommand::Calculator));
        if (desktopLayout_) {
            // Clicking the button reuses its handler, which closes open pages before it changes
            // the tab.
            side_[index]->click();
            return;
        }
        // The bottom buttons only set the index, so pages covering the home are closed here first.
        // There is nothing to pop when the home is not inside a PageStack.
        if (PageStack* root = stackOf(this))
            root->popToFirst();
        bottom_[index]->click();
        return;
    }
    case ShellCommand::NewDip:
        // destination() builds the stock screen if it has not been shown yet, so the command works
        // from any tab. A round already on screen is left as it is.
        if (!dynamic_cast<DipRoundScreen*>(pageShowing()))
            static_cast<StockScreen*>(destination(kStock))->openRound();
        return;
    case ShellCommand::Method:
        if (!dynamic_cast<MethodScreen*>(pageShowing()))
            openPage(currentDestination(), new MethodScreen);
        return;
    // DesktopFrame::run deals with this one before it reaches the home.
    case ShellCommand::Close:
        return;
    }
}

// In the narrow layout a page on the outer stack covers the home and counts first. content_ is
// checked in both layouts, because pages opened while the window was wide can still be on it after
// it is made narrow.
QWidget* HomeShell::pageShowing() const {
    if (!desktopLayout_) {
        if (const PageStack* root = stackOf(this); root && root->depth() > 1)
            return root->top();
    }
    return content_->depth() > 1 ? content_->top() : currentDestination();
}

QWidget* HomeShell::destination(int index) {
    // A reference into pages_, so the assignment below also stores the page and later calls return
    // the same one.
    QWidget*& page = pages_[static_cast<std::size_t>(index)];
    if (page)
        return page;
    page = buildDestination(index);
    page->setObjectName(QStringLiteral("page") +
                        QString::fromLatin1(kDestinations[static_cast<std::size_t>(index)].name));
    QWidget* standIn = destinations_->widget(index);
    destinations_->insertWidget(index, page);
    destinations_->removeWidget(standIn);
    // removeWidget() only takes the widget out of the stack and does not delete it.
    delete standIn;
    return page;
}

QWidget* HomeShell::buildDestination(int index) {
    switch (kDestinations[static_cast<std::size_t>(index)].command) {
    case ShellCommand::Calculator: {
        auto* calculator = new CalculatorScreen(notifier_);
        // The calculator passes itself as the context, so the method page opens on whichever stack
        // applies at that moment.
        calculator->setOnShowMethod([calculator] { openPage(calculator, new MethodScreen); });
        return calculator;
    }
    case ShellCommand::Stock:
        return new StockScreen(notifier_);
    case ShellCommand::Reports:
        return new ReportsScreen(notifier_);
    // Settings has no case of its own and is built here; a destination added to the table needs a
    // case above or it would get the settings screen.
    default:
        return new SettingsScreen(notifier_);
    }
}

QWidget* HomeShell::currentDestination() const {
    return destinations_->currentWidget();
}

void HomeShell::showTab(int index) {
    destinations_->setCurrentWidget(destination(index));
    for (int i = 0; i < HomeTab::kCount; ++i) {
        // Both bars are marked, the hidden one too, so the selection is right as soon as a resize
        // swaps them.
        side_[static_cast<std::size_t>(i)]->setSelected(i == index);
        bottom_[static_cast<std::size_t>(i)]->setSelected(i == index);
    }
}

void HomeShell::refresh() {
    const bool due = notifier_.store().backupDue();
    // As with the selection, both Settings buttons get the dot whichever bar is showing.
    side_[kSettings]->setDot(due);
    bottom_[kSettings]->setDot(due);
}

void HomeShell::applyLayout() {
    const bool wasDesktop = desktopLayout_;
    // Goes by the window's width, not the home's own, so that it agrees with DesktopFrame: 759
    // gives the bottom bar and 760 the sidebar.
    desktopLayout_ = useDesktopLayout(window()->width());
    sidebar_->setVisible(desktopLayout_);
    bottomBar_->setVisible(!desktopLayout_);
    // Only the change from narrow to wide opens a waiting page; further resizing within the wide
    // layout does not ask again.
    if (desktopLayout_ && !wasDesktop)
        openPending();
}

void HomeShell::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The home fills its window's page area, so a resize of the window arrives here and the layout
    // is chosen anew.
    applyLayout();
}

void HomeShell::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A page placed before the home existed opens once the home has shown its first frame.
    QTimer::singleShot(0, this, &HomeShell::openPending);
}

} // namespace korvane
