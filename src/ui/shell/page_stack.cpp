#include "ui/shell/page_stack.h"

#include "ui/widgets/page.h"

namespace korvane {

PageStack::PageStack(QWidget* parent) : QStackedWidget(parent) {}

void PageStack::push(QWidget* page) {
    // A page that asks to close leaves this stack (the first page has nowhere to go).
    if (auto* shaped = dynamic_cast<Page*>(page))
        shaped->setCloseHandler([this](Page* closing) {
            if (closing == currentWidget())
                pop();
        });
    addWidget(page);
    setCurrentWidget(page);
}

bool PageStack::pop() {
    if (count() <= 1)
        return false;
    QWidget* page = widget(count() - 1);
    removeWidget(page);
    setCurrentIndex(count() - 1);
    // Deleted later: pop() is often called from a slot of the page itself.
    page->deleteLater();
    return true;
}

void PageStack::replace(QWidget* page) {
    QWidget* old = count() > 0 ? widget(count() - 1) : nullptr;
    push(page);
    if (old) {
        removeWidget(old);
        old->deleteLater();
    }
}

void PageStack::popToFirst() {
    while (pop()) {
    }
}

PageStack* PageStack::openTarget() {
    PageStack* elsewhere = openTarget_ ? openTarget_() : nullptr;
    return elsewhere ? elsewhere : this;
}

PageStack* stackOf(const QWidget* widget) {
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<PageStack*>(w))
            return stack;
    }
    return nullptr;
}

bool openPage(const QWidget* from, QWidget* page) {
    PageStack* stack = stackOf(from);
    if (!stack) {
        delete page;
        return false;
    }
    stack->openTarget()->push(page);
    return true;
}

} // namespace korvane
