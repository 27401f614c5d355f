#include "ui/widgets/focus_ring.h"

#include "ui/theme.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

namespace korvane {

namespace {

constexpr const char* kRingName = "kvFocusRing";
constexpr const char* kFloatingProperty = "kvFloating";
// Room kept between a revealed control's ring and the edge of what would hide it.
constexpr int kRevealMargin = 12;

bool fromKeyboard(Qt::FocusReason reason) {
    return reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
           reason == Qt::ShortcutFocusReason;
}

QRect rectIn(const QWidget* widget, const QWidget* window) {
    return {widget->mapTo(window, QPoint(0, 0)), widget->size()};
}

// Whether `widget` is the viewport of a scroll area: what lies outside it is scrolled away.
bool isViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget;
}

// Where the ring of `target` goes, in its window's coordinates: outside the control, cut to the
// visible part of the scroll areas around it and to the window. A scroll area wears its ring on
// its own frame: outside it there is often no room (it fills the page).
QRect ringRect(const QWidget* target) {
    const QWidget* window = target->window();
    const QRect control = rectIn(target, window);
    const int out = kFocusRingOffset + kFocusRingWidth;
    QRect ring = qobject_cast<const QAbstractScrollArea*>(target)
                     ? control
                     : control.adjusted(-out, -out, out, out);
    QRect clip = window->rect();
    for (const QWidget* w = target->parentWidget(); w && w != window; w = w->parentWidget()) {
        if (isViewport(w))
            clip &= rectIn(w, window);
    }
    return ring & clip;
}

// Scrolls every scroll area around `target` so that the control and its ring show, clear of
// anything floating over the content (the notice, a floating button).
void reveal(QWidget* target) {
    const int margin = kFocusRingOffset + kFocusRingWidth + kRevealMargin;
    QScrollArea* inner = nullptr;
    for (QWidget* w = target->parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        if (area && area->widget() && area->widget()->isAncestorOf(target)) {
            area->ensureWidgetVisible(target, margin, margin);
            inner = inner ? inner : area;
        }
    }
    if (!inner)
        return;
    QWidget* window = target->window();
    const QRect control = rectIn(target, window).adjusted(-margin, -margin, margin, margin);
    const QRect viewport = rectIn(inner->viewport(), window);
    int below = 0; // how far the control reaches under the floating widgets at the bottom
    for (QWidget* floating : window->findChildren<QWidget*>()) {
        if (!floating->property(kFloatingProperty).toBool() || !floating->isVisible() ||
            floating == target || floating->isAncestorOf(target) || target->isAncestorOf(floating))
            continue;
        const QRect over = rectIn(floating, window);
        if (over.intersects(control) && over.intersects(viewport) && over.top() > viewport.top())
            below = std::max(below, control.bottom() - over.top() + 1);
    }
    if (below > 0)
        inner->verticalScrollBar()->setValue(inner->verticalScrollBar()->value() + below);
}

} // namespace

// Follows the focus of the whole application and the way it moved, and keeps the ring of the
// focused control's window on it.
class FocusRingWatch : public QObject {
public:
    FocusRingWatch() : QObject(qApp) {
        qApp->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this,
                [this](QWidget*, QWidget* now) { show(now); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::FocusIn: {
            const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
            if (fromKeyboard(reason))
                keyboard_ = true;
            else if (reason == Qt::MouseFocusReason)
                keyboard_ = false;
            break;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (keyboard_) {
                keyboard_ = false;
                show(QApplication::focusWidget());
            }
            break;
        case QEvent::Show:
            // A notice that comes up over the control moves the control out from under it.
            // Queued: the floating widget places itself once it shows.
            if (ring_ && ring_->target_ && watched->property(kFloatingProperty).toBool()) {
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        if (ring_ && ring_->target_) {
                            reveal(ring_->target_);
                            ring_->place();
                        }
                    },
                    Qt::QueuedConnection);
                break;
            }
            [[fallthrough]];
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Hide:
            // The control or one of its parents moved (a scroll, a new layout): the ring follows
            // once the burst of moves is over.
            if (ring_ && ring_->target_ && watched->isWidgetType() &&
                (watched == ring_->target_ ||
                 static_cast<QWidget*>(watched)->isAncestorOf(ring_->target_)))
                queuePlace();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void show(QWidget* focused) {
        const bool wanted = keyboard_ && focused && (focused->focusPolicy() & Qt::TabFocus);
        FocusRing* ring = wanted ? ringOf(focused->window()) : nullptr;
        if (ring_ && ring_ != ring) {
            ring_->target_ = nullptr;
            ring_->hide();
        }
        ring_ = ring;
        if (!ring)
            return;
        reveal(focused);
        ring->follow(focused);
    }

    FocusRing* ringOf(QWidget* window) {
        if (FocusRing* ring = FocusRing::of(window))
            return ring;
        return new FocusRing(window);
    }

    void queuePlace() {
        if (placeQueued_)
            return;
        placeQueued_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                placeQueued_ = false;
                if (ring_)
                    ring_->place();
            },
            Qt::QueuedConnection);
    }

    QPointer<FocusRing> ring_;
    bool keyboard_ = false;
    bool placeQueued_ = false;
};

void FocusRing::install() {
    static FocusRingWatch* watch = nullptr;
    if (!watch)
        watch = new FocusRingWatch;
}

FocusRing* FocusRing::of(const QWidget* window) {
    const QWidget* top = window ? window->window() : nullptr;
    if (!top)
        return nullptr;
    return dynamic_cast<FocusRing*>(
        top->findChild<QWidget*>(QLatin1String(kRingName), Qt::FindDirectChildrenOnly));
}

void FocusRing::markFloating(QWidget* widget) {
    widget->setProperty(kFloatingProperty, true);
}

FocusRing::FocusRing(QWidget* window) : QWidget(window) {
    setObjectName(QLatin1String(kRingName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::follow(QWidget* target) {
    target_ = target;
    place();
}

void FocusRing::place() {
    const QWidget* target = target_;
    if (!target || !target->isVisible() || target->window() != parentWidget()) {
        hide();
        return;
    }
    const QRect ring = ringRect(target);
    if (ring.width() <= 2 * kFocusRingWidth || ring.height() <= 2 * kFocusRingWidth) {
        hide();
        return;
    }
    setGeometry(ring);
    raise();
    QWidget::show();
    update();
}

void FocusRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kv().focusRing, kFocusRingWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal half = kFocusRingWidth / 2.0;
    const QRectF box = QRectF(rect()).adjusted(half, half, -half, -half);
    const qreal radius = std::min({qreal(kFocusRingRadius), box.width() / 2, box.height() / 2});
    painter.drawRoundedRect(box, radius, radius);
}

} // namespace korvane
