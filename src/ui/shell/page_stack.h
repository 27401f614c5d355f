#pragma once

#include <QStackedWidget>
#include <functional>

namespace korvane {

// A stack of pages where only the top one shows. The first page stays for the stack's life;
// pages above it are owned by the stack and deleted when they are popped or replaced.
class PageStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit PageStack(QWidget* parent = nullptr);

    void push(QWidget* page);
    // Removes the top page unless it is the first. Returns false when there was nothing to pop.
    bool pop();
    // Puts `page` in place of the top page (of the first page too, which is then deleted).
    void replace(QWidget* page);
    void popToFirst();
    int depth() const { return count(); }
    QWidget* top() const { return currentWidget(); }

    // Where pages opened from this stack's pages go instead, while `target` names a stack
    // (the narrow home sends them to the window's root stack so that they cover the home).
    void setOpenTarget(std::function<PageStack*()> target) { openTarget_ = std::move(target); }
    PageStack* openTarget();

private:
    std::function<PageStack*()> openTarget_;
};

// The stack that shows `widget` (its nearest PageStack ancestor), or nullptr.
PageStack* stackOf(const QWidget* widget);

// Opens `page` over the page that holds `from`: on the stack that shows `from`, or where that
// stack sends its pages. Without a stack the page is deleted and false returned.
bool openPage(const QWidget* from, QWidget* page);

} // namespace korvane
