#include "ui/widgets/kv_dialog.h"

#include "ui/theme.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {

namespace {

QString textButtonSheet(const QColor& colour) {
    return QStringLiteral("QPushButton { color: %1; }").arg(colour.name());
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
    buttons_->addStretch(1);
    column_->addLayout(buttons_);
}

void KvDialog::addBody(QWidget* widget, int stretch) {
    column_->insertWidget(column_->count() - 1, widget, stretch);
}

QPushButton* KvDialog::addButton(const QString& text, const QString& name,
                                 std::function<void()> onClick) {
    auto* button = new QPushButton(text, this);
    button->setObjectName(name);
    button->setProperty("kvRole", QStringLiteral("text"));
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

NextAnswer<bool, ConfirmDialog::Request>& ConfirmDialog::answers() {
    static NextAnswer<bool, Request> answers;
    return answers;
}

bool confirmDialog(QWidget* context, const QString& message, const QString& title,
                   const QString& confirm, bool destructive) {
    if (const std::optional<bool> answer = ConfirmDialog::answers().take({title, message}))
        return *answer;
    ConfirmDialog dialog(context ? context->window() : nullptr, message, title, confirm,
                         destructive);
    return dialog.exec() == QDialog::Accepted;
}

} // namespace korvane
