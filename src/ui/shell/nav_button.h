#pragma once

#include <QAbstractButton>

namespace korvane {

// One home destination as a button: in the sidebar an icon and label in a row, in the bottom
// bar the icon over the label. Selected, it shows the filled icon on a `highlight` face; an
// attention dot in `accent` can be set. Painted from the palette at paint time.
class NavButton : public QAbstractButton {
    Q_OBJECT
public:
    enum class Kind { Side, Bottom };

    NavButton(Kind kind, const QString& label, const QString& glyph, QWidget* parent = nullptr);

    void setSelected(bool selected);
    bool isSelected() const { return selected_; }
    void setDot(bool dot);
    bool hasDot() const { return dot_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Kind kind_;
    QString glyph_;
    bool selected_ = false;
    bool dot_ = false;
};

} // namespace korvane
