#pragma once

#include <QAbstractButton>
#include <functional>

namespace korvane {

// A 44 × 44 square button with one icon glyph (a Material Icons ligature name such as "add"),
// painted from the palette. Without an action it is disabled.
class SquareIconButton : public QAbstractButton {
public:
    SquareIconButton(const QString& icon, std::function<void()> onPressed,
                     const QString& tooltip = {}, QWidget* parent = nullptr);

    QString icon() const { return icon_; }
    void setIcon(const QString& icon);
    void setOnPressed(std::function<void()> onPressed);

    QSize sizeHint() const override { return {44, 44}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString icon_;
    std::function<void()> onPressed_;
};

// The square at the left of a page header that leaves the page: a left chevron ("Back") or, with
// `close`, a cross ("Close"). It asks the Page it sits in to close; the page may refuse.
class BackSquare : public SquareIconButton {
public:
    explicit BackSquare(bool close = false, QWidget* parent = nullptr);
};

} // namespace korvane
