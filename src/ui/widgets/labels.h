#pragma once

#include "ui/theme.h"

#include <QLabel>
#include <QWidget>

class QPainter;

namespace korvane {

// A palette role: which colour of kv() a control paints with. Read at paint time, so a change of
// brightness shows without rebuilding anything.
using KvRole = QColor KvPalette::*;

// A label that paints its text in a palette role (or the fixed gold), never a colour of its own.
// The program's stylesheet colours every QLabel ink; this one draws its text itself so that the
// role wins. Plain text only; word wrap and a one-line ellipsis are supported.
//
// One line of text (no word wrap, no line break in it) never paints past its width: what does
// not fit is cut with an ellipsis and the whole text becomes the tooltip, and a layout may make
// the label as narrow as the ellipsis rather than overflow. Icon glyphs are never cut.
class KvLabel : public QLabel {
public:
    explicit KvLabel(const QString& text = {}, KvRole role = &KvPalette::ink,
                     QWidget* parent = nullptr);

    void setRole(KvRole role);
    // Paints in kvGold() instead of a role.
    void setGold();
    // Alpha applied to the role's colour (0–255).
    void setAlpha(int alpha);
    // One line, cut with an ellipsis when it does not fit.
    void setElide(bool elide);
    // With word wrap, the most lines shown; the last one is cut with an ellipsis.
    void setMaxLines(int lines);

    QColor color() const;
    // The text as it paints when it is one line: cut with an ellipsis when it does not fit.
    QString shownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // One line that is cut to fit: not wrapped, no line break, not an icon glyph.
    bool cutsToFit() const;
    void setCutTip(bool cut);

    KvRole role_;
    bool gold_ = false;
    int alpha_ = 255;
    bool elide_ = false;
    int maxLines_ = 0;
    bool cutTip_ = false; // the tooltip is the whole text of a cut line
};

// A small capital caption over a group of controls: the text upper-cased in mono 11, letter
// spacing 1.5, muted unless another role is given.
class SectionLabel : public KvLabel {
public:
    explicit SectionLabel(const QString& text, KvRole role = &KvPalette::muted,
                          QWidget* parent = nullptr);
};

// The big gold number of a hero card with an optional unit after it on the same baseline. The
// value shrinks (never grows) to fit the width it is given, down to kMinScale of its size; a
// value longer still is cut with an ellipsis and shown whole in the tooltip.
class BigValue : public QWidget {
public:
    static constexpr double kMinScale = 0.6;

    explicit BigValue(const QString& value, const QString& unit = {}, int size = 40,
                      QWidget* parent = nullptr);

    void setValue(const QString& value);
    QString value() const { return value_; }
    QString unit() const { return unit_; }
    // The value as it paints at the present width.
    QString shownValue() const;
    // The whole value and its unit, as a screen reader has it: "342.479 MT".
    QString spokenText() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Fit {
        double scale;
        QString value;
    };
    Fit fit() const;

    QString value_;
    QString unit_;
    int size_;
};

// A label above a value, 2 units apart; on a hero card in its muted and ink colours. A value too
// long for the width it is given is cut, never widening its column.
class LabeledValue : public QWidget {
public:
    LabeledValue(const QString& label, const QString& value, bool onHero = false, int size = 18,
                 QWidget* parent = nullptr);

    void setValue(const QString& value);
    KvLabel* labelLabel() const { return label_; }
    KvLabel* valueLabel() const { return value_; }

private:
    KvLabel* label_;
    KvLabel* value_;
};

// A small tag. Inverse: gold on the hero colour; warn: notice colours; else ink on highlight.
class Pill : public QWidget {
public:
    explicit Pill(const QString& text, bool warn = false, bool inverse = false,
                  QWidget* parent = nullptr);

    QString text() const { return text_; }
    QColor fillColor() const;
    QColor textColor() const;

    // The size of a pill of `text`, and a pill painted into `rect`: for lists that paint their
    // rows instead of holding a widget per row.
    static QSize sizeFor(const QString& text);
    static void paint(QPainter& painter, const QRect& rect, const QString& text, bool warn = false,
                      bool inverse = false);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    bool warn_;
    bool inverse_;
};

} // namespace korvane
