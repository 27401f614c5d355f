#pragma once

#include <QObject>
#include <functional>

namespace korvane {

// Which home destination shows: 0 Calculator, 1 Stock, 2 Reports, 3 Settings. One for the whole
// run, not stored; every home view follows it, so setting it switches the destination everywhere.
class HomeTab : public QObject {
    Q_OBJECT
public:
    static constexpr int kCount = 4;

    static HomeTab& instance();
    int index() const { return index_; }
    // Out-of-range indices are ignored.
    void setIndex(int index);

signals:
    void changed(int index);

private:
    HomeTab() = default;
    int index_ = 0;
};

// A page waiting to be opened in the wide home's content area (the first dip round after
// setup, say). The wide home takes it as soon as its content area exists; the narrow home
// leaves it waiting until the window is widened. Taking empties the holder, so a page opens once.
class DesktopPendingPage : public QObject {
    Q_OBJECT
public:
    using Builder = std::function<QWidget*()>;

    static DesktopPendingPage& instance();
    bool pending() const { return static_cast<bool>(builder_); }
    void set(Builder builder);
    Builder take();

signals:
    void changed();

private:
    DesktopPendingPage() = default;
    Builder builder_;
};

} // namespace korvane
