/*
 * Lays a short message over a window, placed by hand because it belongs to no layout there.
 * showMessage dismisses the notice that currentNotice finds by object name, then builds the next
 * one, which watches the window, places itself and shows. The window's resizes and layout requests
 * then lead through eventFilter back to place, until a timer, a button or the next showMessage
 * calls dismiss.
 */
#include "ui/widgets/floating_notice.h"

#include "ui/theme.h"
#include "ui/widgets/focus_ring.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

namespace korvane {

namespace {

const char* const kNoticeName = "floatingNotice";
constexpr int kNoticeMargin = 16;
// Between a notice and the action bar under it.
constexpr int kNoticeBarGap = 8;
constexpr int kNoticeMaxWidth = 560;

} // namespace

FloatingNotice::FloatingNotice(QWidget* window, const QString& text, const QString& actionText,
                               std::function<void()> action, int durationMs)
    : QWidget(window), text_(new KvLabel(text, &KvPalette::heroInk, this)) {
    setObjectName(QLatin1String(kNoticeName));
    // Must come before show(): the focus ring's watch tests this mark when the Show event arrives.
    FocusRing::markFloating(this);
    text_->setFont(sansFont(14, 500));
    text_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("noticeText"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(8);
    row->addWidget(text_, 1);
    if (!actionText.isEmpty()) {
        action_ = new QPushButton(actionText, this);
        action_->setObjectName(QStringLiteral("noticeAction"));
        action_->setProperty("kvRole", QStringLiteral("text"));
        action_->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; }").arg(kv().heroAccent.name()));
        // Dismissing first means that an action which shows a message of its own does not find
        // this notice. The deferred deletion keeps this lambda and run alive during the call.
        connect(action_, &QPushButton::clicked, this, [this, run = std::move(action)] {
            dismiss();
            if (run)
                run();
        });
        row->addWidget(action_, 0, Qt::AlignVCenter);
    }
    if (durationMs > 0) {
        QTimer::singleShot(durationMs, this, [this] { dismiss(); });
    } else {
        // A notice that stays can always be closed.
        auto* close = new QPushButton(QStringLiteral("close"), this);
        close->setObjectName(QStringLiteral("noticeClose"));
        close->setToolTip(QStringLiteral("Close"));
        close->setAccessibleName(QStringLiteral("Close"));
        close->setProperty("kvRole", QStringLiteral("text"));
        close->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-family: \"%2\"; font-size: 18px; }")
                .arg(kv().heroMuted.name(), iconFamily(IconStyle::Filled)));
        connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    window->installEventFilter(this);
    place();
    show();
    raise();
}

QString FloatingNotice::text() const {
    return text_->text();
}

void FloatingNotice::dismiss() {
    // Without its name the notice is not taken for the one showing while it waits for deletion.
    setObjectName(QString());
    hide();
    deleteLater();
}

void FloatingNotice::place() {
    placeQueued_ = false;
    QWidget* window = parentWidget();
    // A window 1000 wide gives min(560, 968) = 560 and a left edge of 220; one 400 wide gives 368
    // and 16.
    const int width = std::min(kNoticeMaxWidth, window->width() - 2 * kNoticeMargin);
    // Wrapped text makes the height depend on the width; a layout with no such item answers -1,
    // and the size hint serves instead.
    const int height =
        layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    const int left = (window->width() - width) / 2;
    // Above the action bar of the page showing under the notice, whose main button it would
    // otherwise cover for its whole life. A page pushed just before the notice has not been laid
    // out yet, so its bar would not be where it will show.
    if (QLayout* windowLayout = window->layout())
        windowLayout->activate();
    int bottom = window->height() - kNoticeMargin;
    // Page has no meta-object of its own: found by its bar's name, checked by dynamic_cast.
    for (const QWidget* holder : window->findChildren<QWidget*>(QLatin1String(kActionBarName))) {
        const auto* page = dynamic_cast<const Page*>(holder->parentWidget());
        const QRect area = page ? page->actionBarArea() : QRect();
        // A missing page has an empty area, so page is not null past the first test.
        if (area.isEmpty() || !page->isVisibleTo(window))
            continue;
        const QRect inWindow(page->mapTo(window, area.topLeft()), area.size());
        // A bar beside the notice does not count. In a window 800 high bottom starts at 784; a bar
        // under the notice with its top at 740 brings it to 732.
        if (inWindow.right() >= left && inWindow.left() < left + width)
            bottom = std::min(bottom, inWindow.top() - kNoticeBarGap);
    }
    setGeometry(left, bottom - height, width, height);
}

bool FloatingNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::LayoutRequest && !placeQueued_) {
            // A page came or went, or its bar did: place again once the window has laid out.
            placeQueued_ = true;
            // Queued because this filter runs before the window handles the request; the flag
            // folds a burst of requests into one placement.
            QMetaObject::invokeMethod(this, &FloatingNotice::place, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FloatingNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kv().heroBorder, 1));
    painter.setBrush(kv().heroBg);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

FloatingNotice* currentNotice(QWidget* context) {
    if (!context)
        return nullptr;
    // The class has no meta-object of its own, so findChild matches a plain QWidget too: no other
    // direct child of the window may bear this name.
    return context->window()->findChild<FloatingNotice*>(QLatin1String(kNoticeName),
                                                         Qt::FindDirectChildrenOnly);
}

FloatingNotice* showMessage(QWidget* context, const QString& text, const QString& actionText,
                            std::function<void()> action, int durationMs) {
    if (!context)
        return nullptr;
    if (FloatingNotice* old = currentNotice(context))
        old->dismiss();
    return new FloatingNotice(context->window(), text, actionText, std::move(action), durationMs);
}

} // namespace korvane
