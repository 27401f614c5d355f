#pragma once

// Seams: the one way the program lets tests stand in for what it does not control — the answers
// a user gives in dialogs and file dialogs, the clock, the random part of new ids, the system's
// launcher, and what the desktop program plugs into the layers below it (the save dialog, the
// "Saved" notice, the start-up message box).
//
// There are two shapes, and which one a thing gets follows from what it is:
//
//  * NextAnswer<Answer, Request> is for a question the user answers in a modal dialog: confirm,
//    paste a chart, the chart template, a date, a time, a file to open or to save. The asking
//    code calls take(request) first and shows the real dialog only when take() gives nothing.
//    Tests queue the answers the user would give, in order (or a failure the asking code then
//    throws, as reading a file can), and read lastRequest() to see what was asked, so a screen's
//    test never waits in a modal loop. (The few tests of a dialog itself show it with open(), or
//    press its buttons from a timer.)
//
//  * Seam<R(Args...)> is for a function the program calls that reaches outside, or that a layer
//    below leaves to the program: the clock, the random source of ids, the launcher, the save
//    dialog and the file-saved announcement of deliverFile, the start-up message box, the data
//    layer's diagnostic log. It has a default; replace() puts another function in front of it.
//    When the function behind a seam is itself a question (the desktop program's save dialog
//    for deliverFile asks the file dialog), tests answer the question, not the seam.
//
// Both hand out a SeamScope. When the scope ends, the replacement goes and answers that were not
// used are dropped, so a test cannot leak into the next one and the program can undo what it
// installed. Keep the scope in a named variable:
//
//     const SeamScope clock = Clock::seam().replace([] { return fixedNow; });
//     const SeamScope no = ConfirmDialog::answers().answer(false);
//
// Each seam is reached through a function that returns a function-local static, so it exists
// before its first use whatever the order of static initialisation. Nothing here includes Qt:
// the clock and the ids live in the data layer.

#include <atomic>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

namespace korvane {

// Undoes what a seam was given, when it goes out of scope (or at reset()), last given first.
class [[nodiscard]] SeamScope {
public:
    SeamScope() = default;
    explicit SeamScope(std::function<void()> undo) {
        if (undo)
            undo_.push_back(std::move(undo));
    }
    SeamScope(SeamScope&& other) noexcept : undo_(std::exchange(other.undo_, {})) {}
    SeamScope& operator=(SeamScope&& other) noexcept {
        if (this != &other) {
            reset();
            undo_ = std::exchange(other.undo_, {});
        }
        return *this;
    }
    SeamScope(const SeamScope&) = delete;
    SeamScope& operator=(const SeamScope&) = delete;
    ~SeamScope() { reset(); }

    // Ends `other` together with this scope (before what this scope held).
    void join(SeamScope&& other) {
        for (std::function<void()>& undo : other.undo_)
            undo_.push_back(std::move(undo));
        other.undo_.clear();
    }

    void reset() {
        while (!undo_.empty()) {
            std::function<void()> undo = std::move(undo_.back());
            undo_.pop_back();
            undo();
        }
    }

private:
    std::vector<std::function<void()>> undo_;
};

template <typename Signature>
class Seam;

// A function with a default that scopes can replace. The newest replacement still in scope is
// the one called; scopes may end in any order. Calls may come from any thread: the default is
// called without a lock, a replacement is copied under one and called outside it (so it may use
// other seams).
template <typename R, typename... Args>
class Seam<R(Args...)> {
public:
    using Function = std::function<R(Args...)>;

    explicit Seam(Function fallback) : fallback_(std::move(fallback)) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    R operator()(Args... args) const {
        if (!replaced_.load(std::memory_order_acquire))
            return fallback_(std::forward<Args>(args)...);
        Function current;
        {
            std::lock_guard lock(mutex_);
            current = layers_.empty() ? fallback_ : layers_.back().second;
        }
        return current(std::forward<Args>(args)...);
    }

    // Calls `replacement` instead until the returned scope ends. An empty function stands for
    // the default.
    SeamScope replace(Function replacement) {
        std::lock_guard lock(mutex_);
        const std::uint64_t id = ++lastId_;
        layers_.emplace_back(id, replacement ? std::move(replacement) : fallback_);
        replaced_.store(true, std::memory_order_release);
        return SeamScope([this, id] { remove(id); });
    }

    bool replaced() const { return replaced_.load(std::memory_order_acquire); }

private:
    void remove(std::uint64_t id) {
        std::lock_guard lock(mutex_);
        std::erase_if(layers_, [id](const auto& layer) { return layer.first == id; });
        replaced_.store(!layers_.empty(), std::memory_order_release);
    }

    const Function fallback_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::uint64_t, Function>> layers_;
    std::uint64_t lastId_ = 0;
    std::atomic<bool> replaced_{false};
};

// The answers waiting for a dialog's next questions, and the last question asked. Used from the
// thread that shows dialogs only.
template <typename Answer, typename Request = std::monostate>
class NextAnswer {
public:
    NextAnswer() = default;
    NextAnswer(const NextAnswer&) = delete;
    NextAnswer& operator=(const NextAnswer&) = delete;

    // The next questions get these answers, one each, in order, without a dialog. When the
    // scope ends, answers still waiting and the remembered request are dropped.
    template <typename... Answers>
    SeamScope answer(Answers&&... answers) {
        (queue_.emplace_back(std::in_place_index<0>, std::forward<Answers>(answers)), ...);
        return SeamScope([this] { clear(); });
    }

    // The next question fails with `error`, which the asking code throws.
    template <typename Error>
    SeamScope fail(Error error) {
        queue_.emplace_back(std::in_place_index<1>, std::make_exception_ptr(std::move(error)));
        return SeamScope([this] { clear(); });
    }

    // For the asking code: remembers `request` and gives the next queued answer (or throws the
    // queued failure); nothing when no answer waits, and the real dialog is to be shown.
    std::optional<Answer> take(Request request = {}) {
        last_ = std::move(request);
        if (queue_.empty())
            return std::nullopt;
        std::variant<Answer, std::exception_ptr> next = std::move(queue_.front());
        queue_.pop_front();
        if (next.index() == 1)
            std::rethrow_exception(std::get<1>(next));
        return std::get<0>(std::move(next));
    }

    // What the last question asked, whether a queued answer or the user answered it.
    const std::optional<Request>& lastRequest() const { return last_; }
    // How many queued answers are still waiting.
    std::size_t pending() const { return queue_.size(); }

private:
    void clear() {
        queue_.clear();
        last_.reset();
    }

    std::deque<std::variant<Answer, std::exception_ptr>> queue_;
    std::optional<Request> last_;
};

} // namespace korvane
