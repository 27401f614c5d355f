#pragma once

#include <QStackedWidget>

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
};

} // namespace korvane
