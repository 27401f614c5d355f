#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>
#include <utility>

class QTimer;

namespace korvane {

// A veil over the whole window with a turning progress ring in the middle, while the program
// works on something the user has to wait for. It takes every click and key, so nothing can be
// started meanwhile, and cannot be dismissed. It draws nothing for its first moments: a short
// wait does not flash.
class ProgressOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShowAfterMs = 200;

    explicit ProgressOverlay(QWidget* window);

    // Whether the veil and the ring are drawn yet.
    bool drawn() const { return drawn_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    QTimer* turn_;
    int angle_ = 0;
    bool drawn_ = false;
};

// A ProgressOverlay over the window of `context` for as long as this lives (none without a
// context); when it ends, the focus goes back where it was. For work in several steps under one
// veil, some on a worker (runOffUiThread), some on this thread (a dialog that asks where a file
// goes).
class ProgressVeil {
public:
    explicit ProgressVeil(QWidget* context);
    ~ProgressVeil();
    ProgressVeil(const ProgressVeil&) = delete;
    ProgressVeil& operator=(const ProgressVeil&) = delete;

    ProgressOverlay* overlay() const { return overlay_.data(); }

private:
    QPointer<ProgressOverlay> overlay_;
    QPointer<QWidget> focus_;
};

// Runs `job` on a worker thread and returns when it has ended; meanwhile this thread goes on with
// its events, so the window paints. A failure of the job is raised here, on the calling thread.
// The job must not touch widgets, nor the store beyond what AppStore lets run on another thread
// (a restore's and an undo's steps, a backup's document): it gets plain values in and hands plain
// values out. Whatever the user could start meanwhile has to be held off by a veil.
void runOffUiThread(const std::function<void()>& job);

// The same for a job with a result.
template <typename Job>
auto offUiThread(Job&& job) {
    std::optional<decltype(job())> result;
    runOffUiThread([&] { result.emplace(std::forward<Job>(job)()); });
    return std::move(*result);
}

// Runs `job` off the UI thread (as runOffUiThread) while a ProgressVeil covers the window of
// `context`.
void runWithProgress(QWidget* context, const std::function<void()>& job);

// The same for a job with a result (or none).
template <typename Job>
auto withProgress(QWidget* context, Job&& job) {
    if constexpr (std::is_void_v<decltype(job())>) {
        runWithProgress(context, std::forward<Job>(job));
        return;
    } else {
        std::optional<decltype(job())> result;
        runWithProgress(context, [&] { result.emplace(std::forward<Job>(job)()); });
        return std::move(*result);
    }
}

} // namespace korvane
