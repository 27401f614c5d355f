/*
 * Shows short notices over a window and asks modal yes/no questions. showMessage() dismisses the
 * notice it finds in the context's window and creates another as a child of that window; the
 * notice places itself, follows the window's size through an event filter and goes away on its
 * action, its close button or its timer. confirmDialog() records the question, uses up a prepared
 * answer if there is one, and otherwise runs a ConfirmDialog. The prepared answer and the last
 * question live in unlocked function-local statics shared by the whole process, so they belong to
 * the GUI thread.
 */
#include "ui/widgets/notices.h"

#include "ui/theme.h"
#include "ui/widgets/labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace korvane {

namespace {

// The key by which currentNotice() finds a notice, so no other direct child of a window may use
// this name.
const char* const kNoticeName = "floatingNotice";
constexpr int kNoticeMargin = 16;
constexpr int kNoticeMaxWidth = 560;

// The colour is written into the sheet when the button is made, so unlike a KvLabel the button
// does not follow a later palette change.
QString textButtonSheet(const QColor& colour) {
    return QStringLiteral("QPushButton { color: %1; }").arg(colour.name());
}

} // namespace

FloatingNotice::FloatingNotice(QWidget* window, const QString& text, const QString& actionText,
                               std::function<void()> action, int durationMs)
    : QWidget(window), text_(new KvLabel(text, &KvPalette::heroInk, this)) {
    setObjectName(QLatin1String(kNoticeName));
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
        action_->setStyleSheet(textButtonSheet(kv().heroAccent));
        // dismiss() comes first so that an action which shows a notice of its own does not find
        // this one still registered. Deletion waits for the event loop, so the captured action is
        // still alive while it runs.
        connect(action_, &QPushButton::clicked, this, [this, run = std::move(action)] {
            dismiss();
            if (run)
                run();
        });
        row->addWidget(action_, 0, Qt::AlignVCenter);
    }
    if (durationMs > 0) {
        // Passing this as the context drops the timer if the notice is destroyed before the time
        // is up.
        QTimer::singleShot(durationMs, this, [this] { dismiss(); });
    } else {
        // A notice that stays can always be closed.
        auto* close = new QPushButton(QStringLiteral("close"), this);
        close->setObjectName(QStringLiteral("noticeClose"));
        close->setToolTip(QStringLiteral("Close"));
        close->setAccessibleName(QStringLiteral("Close"));
        close->setProperty("kvRole", QStringLiteral("text"));
        // The word "close" is drawn in the icon family, so the tooltip and accessible name above
        // carry the meaning in ordinary text.
        close->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; font-family: \"%2\"; font-size: 18px; }")
                .arg(kv().heroMuted.name(), iconFamily(IconStyle::Filled)));
        connect(close, &QPushButton::clicked, this, [this] { dismiss(); });
        row->addWidget(close, 0, Qt::AlignVCenter);
    }
    // A child widget gets no event when its parent is resized, so the notice has to watch the
    // window itself.
    window->installEventFilter(this);
    // Comes after the row is filled, because place() asks the layout for its height. A child added
    // to a window already on screen stays hidden until show(), and raise() puts it above its
    // siblings.
    place();
    show();
    raise();
}

QString FloatingNotice::text() const {
    return text_->text();
}

// The object lives on until the event loop deletes it. Clearing the name takes it out of
// currentNotice() at once, so a replacement can be created and found in the meantime.
void FloatingNotice::dismiss() {
    setObjectName(QString());
    hide();
    deleteLater();
}

void FloatingNotice::place() {
    QWidget* window = parentWidget();
    const int width = std::min(kNoticeMaxWidth, window->width() - 2 * kNoticeMargin);
    // The wrapped text makes the height depend on the width. A layout without such a dependence
    // returns -1, and the size hint is used instead. In a window of 800 by 600, a notice 44 high
    // is 560 wide and sits at x 120, y 540; in a window 400 wide it narrows to 368.
    const int height =
        layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    setGeometry((window->width() - width) / 2, window->height() - height - kNoticeMargin, width,
                height);
}

bool FloatingNotice::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    // The event is only observed; passing it on lets the window handle its own resize.
    return QWidget::eventFilter(watched, event);
}

void FloatingNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kv().heroBorder, 1));
    painter.setBrush(kv().heroBg);
    // The half-pixel inset centres the 1-wide border on whole pixels and keeps it from being
    // clipped at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

FloatingNotice* currentNotice(QWidget* context) {
    if (!context)
        return nullptr;
    return context->window()->findChild<FloatingNotice*>(QLatin1String(kNoticeName),
                                                         Qt::FindDirectChildrenOnly);
}

FloatingNotice* showMessage(QWidget* context, const QString& text, const QString& actionText,
                            std::function<void()> action, int durationMs) {
    if (!context)
        return nullptr;
    if (FloatingNotice* old = currentNotice(context))
        old->dismiss();
    // The window owns the notice, and the notice deletes itself after dismissal, so a caller must
    // not hold the returned pointer beyond that.
    return new FloatingNotice(context->window(), text, actionText, std::move(action), durationMs);
}

namespace {

// An empty optional means that no answer is prepared, which differs from a prepared false.
std::optional<bool>& nextAnswer() {
    static std::optional<bool> answer;
    return answer;
}

QString& lastTitleText() {
    static QString text;
    return text;
}

QString& lastMessageText() {
    static QString text;
    return text;
}

} // namespace

KvDialog::KvDialog(QWidget* parent, const QString& title)
    : QDialog(parent), title_(new KvLabel(title, &KvPalette::ink, this)),
      column_(new QVBoxLayout(this)), buttons_(new QHBoxLayout) {
    setWindowTitle(title);
    setModal(true);
    title_->setFont(sansFont(18, 700));
    title_->setWordWrap(true);
    column_->setContentsMargins(24, 20, 16, 12);
    column_->setSpacing(12);
    column_->addWidget(title_);
    // The stretch stays first in the row and pushes the buttons added after it to the right.
    buttons_->addStretch(1);
    column_->addLayout(buttons_);
}

void KvDialog::addBody(QWidget* widget, int stretch) {
    // The button row is always the last item, so count() - 1 is its index and the widget goes in
    // just above it. With only title and buttons the first body lands at 1, the next at 2, keeping
    // the order of the calls.
    column_->insertWidget(column_->count() - 1, widget, stretch);
}

QPushButton* KvDialog::addButton(const QString& text, const QString& name,
                                 std::function<void()> onClick) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setProperty("kvRole", QStringLiteral("text"));
    // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then press
    // one the user did not choose.
    button->setAutoDefault(false);
    connect(button, &QPushButton::clicked, this, std::move(onClick));
    buttons_->addWidget(button);
    return button;
}

ConfirmDialog::ConfirmDialog(QWidget* parent, const QString& message, const QString& title,
                             const QString& confirm, bool destructive)
    : KvDialog(parent, title) {
    setObjectName(QStringLiteral("confirmDialog"));
    auto* body = new KvLabel(message, &KvPalette::ink, this);
    body->setFont(sansFont(14));
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("confirmMessage"));
    addBody(body);
    cancel_ =
        addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), [this] { reject(); });
    confirm_ = addButton(confirm, QStringLiteral("confirmButton"), [this] { accept(); });
    confirm_->setStyleSheet(textButtonSheet(destructive ? kv().bad : kv().accentInk));
    setMinimumWidth(360);
}

void ConfirmDialog::setNextAnswer(bool answer) {
    nextAnswer() = answer;
}

void ConfirmDialog::clearNextAnswer() {
    nextAnswer().reset();
}

// Clears the answer as it is read, so one setNextAnswer() serves one question and the next one
// shows a dialog again.
std::optional<bool> ConfirmDialog::takeNextAnswer() {
    std::optional<bool> answer = nextAnswer();
    nextAnswer().reset();
    return answer;
}

void ConfirmDialog::remember(const QString& title, const QString& message) {
    lastTitleText() = title;
    lastMessageText() = message;
}

QString ConfirmDialog::lastTitle() {
    return lastTitleText();
}

QString ConfirmDialog::lastMessage() {
    return lastMessageText();
}

bool confirmDialog(QWidget* context, const QString& message, const QString& title,
                   const QString& confirm, bool destructive) {
    // Comes before the prepared answer is taken, so lastTitle() and lastMessage() are right on
    // both paths.
    ConfirmDialog::remember(title, message);
    if (const std::optional<bool> answer = ConfirmDialog::takeNextAnswer())
        return *answer;
    ConfirmDialog dialog(context ? context->window() : nullptr, message, title, confirm,
                         destructive);
    return dialog.exec() == QDialog::Accepted;
}

QString storageFailureText(const std::exception& error) {
    // The error text is read as UTF-8.
    return QStringLiteral("Could not save: ") + QString::fromUtf8(error.what());
}

FloatingNotice* showStorageFailure(QWidget* context, const std::exception& error) {
    // Longer than an ordinary notice: the user has to read why nothing was saved.
    return showMessage(context, storageFailureText(error), {}, {}, 2 * kNoticeDurationMs);
}

} // namespace korvane
