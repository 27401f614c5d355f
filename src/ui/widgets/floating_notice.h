#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QPushButton;

namespace korvane {

class KvLabel;

// The floating notice at the bottom of a window: one line of text and an optional text action.
// It follows its window's size, keeps clear of the action bar of the page showing under it, and
// closes itself after its duration.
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
    bool placeQueued_ = false;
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

} // namespace korvane
