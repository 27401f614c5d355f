#include "ui/widgets/progress_overlay.h"

#include "ui/theme.h"
#include "ui/widgets/cards.h"

#include <QEvent>
#include <QEventLoop>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <exception>
#include <memory>

namespace korvane {

namespace {

constexpr int kPanelSize = 88;
constexpr int kRingSize = 40;

} // namespace

ProgressOverlay::ProgressOverlay(QWidget* window) : QWidget(window), turn_(new QTimer(this)) {
    setObjectName(QStringLiteral("progressOverlay"));
    setFocusPolicy(Qt::StrongFocus);
    window->installEventFilter(this);
    setGeometry(window->rect());
    show();
    raise();
    setFocus(Qt::OtherFocusReason);
    turn_->setInterval(16);
    connect(turn_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
    QTimer::singleShot(kShowAfterMs, this, [this] {
        drawn_ = true;
        turn_->start();
        update();
    });
}

bool ProgressOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void ProgressOverlay::paintEvent(QPaintEvent*) {
    if (!drawn_)
        return;
    const KvPalette& p = kv();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The dialogs' veil: the darker of ink and background.
    QColor veil = p.ink.lightness() < p.bg.lightness() ? p.ink : p.bg;
    veil.setAlpha(currentBrightness() == Brightness::Dark ? 160 : 90);
    painter.fillRect(rect(), veil);

    const QRectF panel(QPointF(width() / 2.0 - kPanelSize / 2.0, height() / 2.0 - kPanelSize / 2.0),
                       QSizeF(kPanelSize, kPanelSize));
    painter.setPen(QPen(p.line, 1));
    painter.setBrush(p.surface);
    painter.drawRoundedRect(panel.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius, kCardRadius);

    const QRectF ring(panel.center() - QPointF(kRingSize / 2.0, kRingSize / 2.0),
                      QSizeF(kRingSize, kRingSize));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(p.divider, 4));
    painter.drawEllipse(ring);
    QPen arc(p.accent, 4);
    arc.setCapStyle(Qt::RoundCap);
    painter.setPen(arc);
    painter.drawArc(ring, -angle_ * 16, 100 * 16);
}

void ProgressOverlay::keyPressEvent(QKeyEvent* event) {
    // Escape, Enter and every other key wait with the user.
    event->accept();
}

bool ProgressOverlay::focusNextPrevChild(bool) {
    return true;
}

ProgressVeil::ProgressVeil(QWidget* context) {
    if (!context)
        return;
    focus_ = context->window()->focusWidget();
    overlay_ = new ProgressOverlay(context->window());
}

ProgressVeil::~ProgressVeil() {
    delete overlay_.data();
    if (focus_)
        focus_->setFocus(Qt::OtherFocusReason);
}

// A QThread rather than a std::thread: the job paints with Qt, and on Windows Qt's per-thread
// data is only released cleanly for threads that Qt started itself (MinGW's runtime crashed in
// Qt's clean-up at the end of a std::thread).
void runOffUiThread(const std::function<void()>& job) {
    std::exception_ptr failure;
    QEventLoop loop;
    const std::unique_ptr<QThread> worker(QThread::create([&] {
        try {
            job();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Queued to this thread: the loop may not be running yet when the job ends.
    QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit,
                     Qt::QueuedConnection);
    worker->start();
    loop.exec();
    worker->wait();
    if (failure)
        std::rethrow_exception(failure);
}

void runWithProgress(QWidget* context, const std::function<void()>& job) {
    const ProgressVeil veil(context);
    runOffUiThread(job);
}

} // namespace korvane
