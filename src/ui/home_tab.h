#pragma once

#include <QObject>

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

} // namespace korvane
