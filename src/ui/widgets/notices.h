#pragma once

#include "data/storage.h"

#include <QDialog>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace korvane {

class KvLabel;

// The floating notice at the bottom of a window: one line of text and an optional text action.
// It follows its window's size and closes itself after its duration.
class FloatingNotice : public QWidget {
public:
    FloatingNotice(QWidget* window, const QString& text, const QString& actionText,
                   std::function<void()> action, int durationMs);

    QString text() const;
    QPushButton* actionButton() const { return action_; }
    // Hides the notice and deletes it later.
    void dismiss();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    KvLabel* text_;
    QPushButton* action_ = nullptr;
};

inline constexpr int kNoticeDurationMs = 4000;

// Shows `text` in a new floating notice at the bottom of `context`'s window, closing the one
// showing there, if any. With `actionText`, the notice has a text button that runs `action` and
// closes it. A duration of 0 keeps the notice until it is used, closed (it then has a close
// button) or replaced. Returns the new notice.
FloatingNotice* showMessage(QWidget* context, const QString& text, const QString& actionText = {},
                            std::function<void()> action = {}, int durationMs = kNoticeDurationMs);

// The notice showing in `context`'s window, or nullptr.
FloatingNotice* currentNotice(QWidget* context);

// The program's dialog: a bold title, the body below it, and a row of text buttons at the
// bottom right. Subclasses add their body and buttons.
class KvDialog : public QDialog {
public:
    KvDialog(QWidget* parent, const QString& title);

    KvLabel* titleLabel() const { return title_; }
    // Adds a control to the body, between the title and the buttons.
    void addBody(QWidget* widget, int stretch = 0);
    // Adds a text button after those already in the row; `onClick` runs when it is pressed.
    QPushButton* addButton(const QString& text, const QString& name, std::function<void()> onClick);

private:
    KvLabel* title_;
    QVBoxLayout* column_;
    QHBoxLayout* buttons_;
};

// The modal yes/no question of the program: "Cancel" and a confirm button whose text is the
// error colour when the action destroys something, else the accent.
class ConfirmDialog : public KvDialog {
public:
    ConfirmDialog(QWidget* parent, const QString& message, const QString& title,
                  const QString& confirm, bool destructive);

    QPushButton* confirmButton() const { return confirm_; }
    QPushButton* cancelButton() const { return cancel_; }

    // Test seam: the next question is answered with `answer` without showing a dialog.
    static void setNextAnswer(bool answer);
    static void clearNextAnswer();
    // The title and message of the last question asked (shown or answered through the seam).
    static QString lastTitle();
    static QString lastMessage();

    // Takes the answer set by setNextAnswer, if any (and clears it).
    static std::optional<bool> takeNextAnswer();
    static void remember(const QString& title, const QString& message);

private:
    QPushButton* confirm_ = nullptr;
    QPushButton* cancel_ = nullptr;
};

// Asks the question and returns true only when the user pressed the confirm button; Cancel,
// Escape or closing the dialog give false.
bool confirmDialog(QWidget* context, const QString& message, const QString& title,
                   const QString& confirm = QStringLiteral("Delete"), bool destructive = true);

// "Could not save: " followed by the error's text.
QString storageFailureText(const std::exception& error);
// Tells the user that a store operation failed; the screen keeps what was entered and stays.
FloatingNotice* showStorageFailure(QWidget* context, const std::exception& error);

// Runs a store change that a screen started. When the store refuses it (StorageError), tells the
// user over `context` and returns false: the screen then keeps everything and does not move on.
template <typename Change>
bool storeChanged(QWidget* context, Change&& change) {
    try {
        std::forward<Change>(change)();
        return true;
    } catch (const StorageError& error) {
        showStorageFailure(context, error);
        return false;
    }
}

} // namespace korvane
