#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QStringList>
#include <functional>

class QButtonGroup;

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

// A push button of one of the theme's kinds, optionally with a Material icon glyph before or
// after its label drawn in the label's colour.
class KvButton : public QPushButton {
public:
    // Outlined has the ink border of the theme's outlined buttons; Secondary the quieter border of
    // input fields.
    enum class Kind { Primary, Tonal, Outlined, Secondary, Text };
    KvButton(Kind kind, const QString& text, QWidget* parent = nullptr);

    Kind kind() const { return kind_; }
    void setLeadingIcon(const QString& glyph);
    void setTrailingIcon(const QString& glyph);
    // 44 units high whatever the kind (the page headers' and cards' buttons), instead of the
    // full height of a page's main button.
    void setCompact();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The room the icons and their gaps take beside the label.
    int iconsWidth() const;
    QColor labelColor() const;

    Kind kind_;
    QString leading_;
    QString trailing_;
};

// A check box painted from the palette: an open box in the muted colour, or one filled with the
// primary colour and a tick when checked. (The platform's box is fieldFill on bg, which the dark
// palette makes one colour.)
class KvCheckBox : public QCheckBox {
public:
    explicit KvCheckBox(const QString& text, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A row of segments of which exactly one is chosen, without a check mark on the chosen one.
class SegmentedChoice : public QWidget {
public:
    explicit SegmentedChoice(const QStringList& labels, QWidget* parent = nullptr);

    int current() const;
    void setCurrent(int index);
    QAbstractButton* segment(int index) const;
    // Runs after the user chooses another segment.
    void setOnChanged(std::function<void(int)> onChanged) { onChanged_ = std::move(onChanged); }
    // Puts an icon glyph (a Material Icons ligature name) before each segment's label, in the
    // label's colour: `glyphs` holds one per segment, an empty one for none.
    void setIcons(const QStringList& glyphs);
    QStringList icons() const { return glyphs_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    // Draws the glyphs afresh in the colours of the theme showing.
    void paintIcons();
    // Makes segment `chosen` the one Tab stops on.
    void tabToChosen(int chosen);

    QButtonGroup* group_;
    std::function<void(int)> onChanged_;
    QStringList glyphs_;
};

} // namespace korvane
