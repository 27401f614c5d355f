/*
 * Holds the one never-deleted tab object, which signals only valid indices that differ from the
 * current.
 */
#include "ui/home_tab.h"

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

} // namespace korvane
