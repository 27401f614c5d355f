/*
 * Holds two process-wide objects that views read and listen to: the selected tab index and one
 * page builder waiting to be collected.
 */
#include "ui/shell/home_tab.h"

namespace korvane {

HomeTab& HomeTab::instance() {
    static HomeTab* tab = new HomeTab;
    return *tab;
}

void HomeTab::setIndex(int index) {
    if (index < 0 || index >= kCount || index == index_)
        return;
    index_ = index;
    emit changed(index_);
}

DesktopPendingPage& DesktopPendingPage::instance() {
    static DesktopPendingPage* holder = new DesktopPendingPage;
    return *holder;
}

void DesktopPendingPage::set(Builder builder) {
    builder_ = std::move(builder);
    emit changed();
}

DesktopPendingPage::Builder DesktopPendingPage::take() {
    // A moved-from std::function has an unspecified state, so it is cleared explicitly to make
    // pending() false.
    Builder taken = std::move(builder_);
    builder_ = nullptr;
    return taken;
}

} // namespace korvane
