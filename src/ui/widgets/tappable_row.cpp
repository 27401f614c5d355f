/*
 * Turns mouse and key input on a row into one action. A left press marks the row and paints a wash
 * over it; the release takes the mark away and, when it lands inside the row, goes on to tap(),
 * which the keys reach directly. The action is fixed at construction, and a row built without one
 * takes no focus and never gets marked.
 */
#include "ui/widgets/tappable_row.h"

#include "ui/theme.h"
#include "ui/widgets/accessible_panels.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace korvane {

TappableRow::TappableRow(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    installAccessiblePanels();
    if (onTap_) {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::TabFocus);
    }
}

void TappableRow::paintWash(QPainter& painter) const {
    if (!pressed_)
        return;
    QColor wash = kv().ink;
    wash.setAlpha(18);
    painter.fillRect(rect(), wash);
}

void TappableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintWash(painter);
}

void TappableRow::mousePressEvent(QMouseEvent* event) {
    // The only place that sets the mark, so a row without an action cannot reach tap() from a
    // release either.
    if (!onTap_ || event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    pressed_ = true;
    update();
}

void TappableRow::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_ || event->button() != Qt::LeftButton)
        return QWidget::mouseReleaseEvent(event);
    // The mark goes before tap(), because the action may delete this row: nothing after that call
    // may touch a member.
    pressed_ = false;
    update();
    if (rect().contains(event->position().toPoint()))
        tap();
}

void TappableRow::keyPressEvent(QKeyEvent* event) {
    if (onTap_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                   event->key() == Qt::Key_Enter))
        return tap();
    QWidget::keyPressEvent(event);
}

void TappableRow::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TappableRow::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void TappableRow::tap() {
    // The action may change the store, which rebuilds the list and deletes this row: run from a
    // copy, it outlives the row.
    const std::function<void()> action = onTap_;
    action();
}

} // namespace korvane
