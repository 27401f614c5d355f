#pragma once

#include "data/seam.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <functional>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class KvLabel;

// The program's dialog: a bold title, the body below it, and a row of text buttons at the
// bottom right. Subclasses add their body and buttons. It draws its own frame (the card radius
// and a border in the line colour) and, while it shows, dims the window under it, so that it
// reads as a dialog with or without a window manager, in both themes.
class KvDialog : public QDialog {
public:
    KvDialog(QWidget* parent, const QString& title);
    ~KvDialog() override;

    KvLabel* titleLabel() const { return title_; }
    // Adds a control to the body, between the title and the buttons.
    void addBody(QWidget* widget, int stretch = 0);
    // Adds a text button after those already in the row; `onClick` runs when it is pressed.
    QPushButton* addButton(const QString& text, const QString& name, std::function<void()> onClick);

    // The veil over the parent's window while the dialog shows ("dialogScrim"), or nullptr.
    QWidget* scrim() const { return scrim_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    KvLabel* title_;
    QVBoxLayout* column_;
    QHBoxLayout* buttons_;
    QPointer<QWidget> scrim_;
};

// The modal yes/no question of the program: "Cancel" and a confirm button whose text is the
// error colour when the action destroys something, else the accent.
class ConfirmDialog : public KvDialog {
public:
    ConfirmDialog(QWidget* parent, const QString& message, const QString& title,
                  const QString& confirm, bool destructive);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    // What confirmDialog asked.
    struct Request {
        QString title;
        QString message;
    };
    // The answers to confirmDialog's next questions (true: confirmed).
    static NextAnswer<bool, Request>& answers();

private:
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Asks the question and returns true only when the user pressed the confirm button; Cancel,
// Escape or closing the dialog give false.
bool confirmDialog(QWidget* context, const QString& message, const QString& title,
                   const QString& confirm = QStringLiteral("Delete"), bool destructive = true);

// A message that the user only acknowledges: the title, the text and one "OK" button.
class MessageDialog : public KvDialog {
public:
    MessageDialog(QWidget* parent, const QString& title, const QString& message);

    // What messageDialog showed.
    struct Request {
        QString title;
        QString message;
    };
    // Stands in for the user who reads the next messages and presses "OK" (the answer is not
    // used), so that a test sees what was shown without waiting in the dialog.
    static NextAnswer<bool, Request>& answers();
};

// Shows the message over `context`'s window until the user closes it.
void messageDialog(QWidget* context, const QString& title, const QString& message);

} // namespace korvane
