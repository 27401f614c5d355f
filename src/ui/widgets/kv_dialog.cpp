/*
 * Builds the program's framed modal dialogs and the two calls that run them. KvDialog keeps one
 * column with the title first and the button row last, and subclasses fill it through addBody and
 * addButton. Showing the dialog puts a veil on the parent's window, and hiding or destroying it
 * takes the veil away. confirmDialog and messageDialog first look for a prepared answer and only
 * without one build a dialog and wait in exec.
 */
#include "ui/widgets/kv_dialog.h"

#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString textButtonSheet(const QColor& colour) {
    return QStringLiteral("QPushButton { color: %1; }").arg(colour.name());
}

// Shared by the mask and the painted frame, so that their corners have the same radius.
QPainterPath dialogShape(const QRectF& rect) {
    QPainterPath path;
    path.addRoundedRect(rect, kCardRadius, kCardRadius);
    return path;
}

// The dimmed veil over a window while a dialog shows: a child of the window, over everything
// in it, following its size. It takes the window's clicks, which the modal dialog refuses anyway.
class Scrim : public QWidget {
public:
    explicit Scrim(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("dialogScrim"));
        // The veil is in no layout, so it learns of the window's new size only through this
        // filter.
        window->installEventFilter(this);
        setGeometry(window->rect());
        show();
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        return QWidget::eventFilter(watched, event);
    }
    void paintEvent(QPaintEvent*) override {
        // The darker of ink and background, so the veil darkens in both themes; the dark theme
        // needs more of it to set the dialog off.
        const KvPalette& p = kv();
        // A copy, so that setting the alpha leaves the palette's colour as it is.
        QColor veil = p.ink.lightness() < p.bg.lightness() ? p.ink : p.bg;
        veil.setAlpha(currentBrightness() == Brightness::Dark ? 160 : 90);
        QPainter(this).fillRect(rect(), veil);
    }
};

} // namespace

KvDialog::KvDialog(QWidget* parent, const QString& title)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      title_(new KvLabel(title, &KvPalette::ink, this)), column_(new QVBoxLayout(this)),
      buttons_(new QHBoxLayout) {
    setWindowTitle(title);
    setModal(true);
    title_->setFont(sansFont(18, 700));
    title_->setWordWrap(true);
    column_->setContentsMargins(24, 20, 16, 12);
    column_->setSpacing(12);
    column_->addWidget(title_);
    buttons_->addStretch(1);
    // The button row must stay the last item of the column: addBody counts on it.
    column_->addLayout(buttons_);
}

KvDialog::~KvDialog() {
    // The veil is a child of the parent's window, not of this dialog, so it would outlive a dialog
    // destroyed while showing. If the window has already deleted it, the QPointer is null and this
    // does nothing.
    delete scrim_;
}

void KvDialog::showEvent(QShowEvent* event) {
    // A repeated show event finds the veil in place and adds no second one. A dialog without a
    // parent gets none.
    if (!scrim_ && parentWidget())
        scrim_ = new Scrim(parentWidget()->window());
    QDialog::showEvent(event);
}

void KvDialog::hideEvent(QHideEvent* event) {
    delete scrim_;
    QDialog::hideEvent(event);
}

void KvDialog::resizeEvent(QResizeEvent* event) {
    // Without a window manager's frame the corners must go too, not only be painted round.
    setMask(QRegion(dialogShape(rect()).toFillPolygon().toPolygon()));
    QDialog::resizeEvent(event);
}

void KvDialog::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kv().line, 1));
    painter.setBrush(kv().surface);
    // The pen is centred on the path: half a pixel inward, the 1-pixel line falls wholly inside
    // the widget.
    painter.drawPath(dialogShape(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5)));
}

void KvDialog::addBody(QWidget* widget, int stretch) {
    // With the title and the buttons the count is 2, so the first body goes in at 1; the next, at
    // 2, lands below it.
    column_->insertWidget(column_->count() - 1, widget, stretch);
}

QPushButton* KvDialog::addButton(const QString& text, const QString& name,
                                 std::function<void()> onClick) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setProperty("kvRole", QStringLiteral("text"));
    // QDialog makes its buttons auto-default, which lets Enter press one that nobody chose for it.
    // Off, the role is left to a button given it by setDefault, as MessageDialog does for "OK".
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
    // Added before the confirm button, so it stands to its left. Its reject() is also what Escape
    // calls, so both give the same result.
    cancel_ =
        addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), [this] { reject(); });
    confirm_ = addButton(confirm, QStringLiteral("confirmButton"), [this] { accept(); });
    confirm_->setStyleSheet(textButtonSheet(destructive ? kv().bad : kv().accentInk));
    setMinimumWidth(360);
}

NextAnswer<bool, ConfirmDialog::Request>& ConfirmDialog::answers() {
    static NextAnswer<bool, Request> answers;
    return answers;
}

bool confirmDialog(QWidget* context, const QString& message, const QString& title,
                   const QString& confirm, bool destructive) {
    // The braces fill Request in the order of its fields, title then message, the reverse of this
    // function's parameters.
    if (const std::optional<bool> answer = ConfirmDialog::answers().take({title, message}))
        return *answer;
    ConfirmDialog dialog(context ? context->window() : nullptr, message, title, confirm,
                         destructive);
    return dialog.exec() == QDialog::Accepted;
}

MessageDialog::MessageDialog(QWidget* parent, const QString& title, const QString& message)
    : KvDialog(parent, title) {
    setObjectName(QStringLiteral("messageDialog"));
    auto* body = new KvLabel(message, &KvPalette::ink, this);
    body->setFont(sansFont(14));
    body->setWordWrap(true);
    body->setObjectName(QStringLiteral("messageText"));
    addBody(body);
    QPushButton* ok =
        addButton(QStringLiteral("OK"), QStringLiteral("okButton"), [this] { accept(); });
    ok->setDefault(true);
    setMinimumWidth(360);
}

NextAnswer<bool, MessageDialog::Request>& MessageDialog::answers() {
    static NextAnswer<bool, Request> answers;
    return answers;
}

void messageDialog(QWidget* context, const QString& title, const QString& message) {
    // Tests whether there is an answer, not its value: false skips the dialog just as true does.
    if (MessageDialog::answers().take({title, message}))
        return;
    MessageDialog dialog(context ? context->window() : nullptr, title, message);
    dialog.exec();
}

} // namespace korvane
