#pragma once

#include <QWidget>
#include <functional>

class QPainter;

namespace korvane {

// A flat row of a list or table that is a button when it has an action: a click, Enter or Space
// runs it, and it darkens while pressed (the focus ring shows the keyboard's place). Without an
// action it is a plain row. Subclasses lay out their content and, when they
// paint more than the wash, call paintWash() in their own paintEvent.
class TappableRow : public QWidget {
public:
    explicit TappableRow(std::function<void()> onTap, QWidget* parent = nullptr);

protected:
    void paintWash(QPainter& painter) const;

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void tap();

    std::function<void()> onTap_;
    bool pressed_ = false;
};

} // namespace korvane
