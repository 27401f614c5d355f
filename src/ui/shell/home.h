#pragma once

#include <QWidget>
#include <array>

class QStackedWidget;

namespace korvane {

class NavButton;
class PageStack;
class StoreNotifier;
enum class ShellCommand;

// The home: the four destinations (Calculator, Stock, Reports, Settings), reached from a
// sidebar when the window is at least 760 units wide and from a bottom bar below that. Each
// destination is built when it is first shown and then lives in one stack for the shell's whole
// life, so switching layouts or destinations never loses what a page holds. HomeTab says which
// one shows. Pages that the destinations open (openPage) cover the content area beside the
// sidebar, or, when narrow, the whole home.
class HomeShell : public QWidget {
    Q_OBJECT
public:
    explicit HomeShell(StoreNotifier& notifier, QWidget* parent = nullptr);

    static constexpr int kSidebarWidth = 232;
    static constexpr int kContentMaxWidth = 1080;
    static constexpr int kBottomBarHeight = 68;

    bool desktopLayout() const { return desktopLayout_; }
    // The destination's page, built the first time it is shown or asked for.
    QWidget* destination(int index);
    QWidget* currentDestination() const;
    // Pages that home pages open go on this stack; its first page holds the destinations.
    PageStack* contentStack() const { return content_; }
    NavButton* sideButton(int index) const { return side_[static_cast<std::size_t>(index)]; }
    NavButton* bottomButton(int index) const { return bottom_[static_cast<std::size_t>(index)]; }

    // The content stack of the wide home that is showing, so that code outside it can push onto
    // it and pop it; nullptr when there is none or the home is narrow.
    static PageStack* desktopContentNav();

    // Carries out a keyboard shortcut: a destination is chosen as from the sidebar (or the
    // bottom bar, closing what covers the home); New dip starts a round of the charted tanks
    // over whatever shows; the method opens over it. A round or the method already on top is not
    // opened twice.
    void run(ShellCommand command);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* buildSidebar();
    QWidget* buildBottomBar();
    QWidget* buildDestination(int index);
    void showTab(int index);
    void refresh();
    void applyLayout();
    void openPending();
    // The page on top: one opened over the home or a destination, else the destination.
    QWidget* pageShowing() const;

    StoreNotifier& notifier_;
    QWidget* sidebar_ = nullptr;
    QWidget* bottomBar_ = nullptr;
    PageStack* content_ = nullptr;
    QStackedWidget* destinations_ = nullptr;
    std::array<QWidget*, 4> pages_{}; // each destination's page, once built
    std::array<NavButton*, 4> side_{};
    std::array<NavButton*, 4> bottom_{};
    bool desktopLayout_ = true;
};

} // namespace korvane
