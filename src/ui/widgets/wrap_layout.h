/*
 * Declares a Qt layout that keeps its items in a vector and reports a height that depends on its
 * width, so Qt asks heightForWidth for the height once a width is known.
 */
#pragma once

#include <QLayout>
#include <vector>

namespace korvane {

// A row of controls that moves those that do not fit onto further lines.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(QWidget* parent, int spacing);
    ~WrapLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    // An empty set of directions: the layout asks for no more room than its size hint.
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    int place(const QRect& rect, bool apply) const;

    std::vector<QLayoutItem*> items_;
    int gap_;
};

} // namespace korvane
