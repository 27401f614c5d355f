#pragma once

#include "ui/widgets/labels.h"

#include <QWidget>
#include <functional>

class QVBoxLayout;

class QVBoxLayout;

namespace korvane {

struct DensityResult;

// A one-unit line in a palette role (`divider` unless told), across or along its parent.
class Rule : public QWidget {
public:
    explicit Rule(KvRole role = &KvPalette::divider, Qt::Orientation orientation = Qt::Horizontal,
                  QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KvRole role_;
};

// The corner radius of cards, and of dialogs, which are cards over the window.
inline constexpr int kCardRadius = 12;

// A rounded panel (radius kCardRadius, 1-unit line border) filled with a palette role (surface
// unless told). Children go into content(), a column that stretches them to the card's width. With
// a tap action the whole card is a button and darkens while pressed.
class KvCard : public QWidget {
public:
    explicit KvCard(int padding = 16, KvRole fill = &KvPalette::surface, QWidget* parent = nullptr);

    QVBoxLayout* content() const { return content_; }
    void addWidget(QWidget* widget);
    void setOnTap(std::function<void()> onTap);
    QColor fillColor() const;
    QColor borderColor() const;

protected:
    KvCard(int padding, KvRole fill, KvRole border, QWidget* parent);

    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QVBoxLayout* content_;
    KvRole fill_;
    KvRole border_;
    std::function<void()> onTap_;
    bool pressed_ = false;
};

// The dark result panel: hero colours; labels put in it should use the hero roles.
class HeroCard : public KvCard {
public:
    explicit HeroCard(int padding = 18, QWidget* parent = nullptr);
};

// A full-width notice: an icon glyph and wrapping text in the notice colours.
class NoticeBox : public QWidget {
public:
    explicit NoticeBox(const QString& text, const QString& icon = QStringLiteral("info"),
                       QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const;
    KvLabel* textLabel() const { return text_; }
    virtual QColor fillColor() const;
    virtual QColor borderColor() const; // transparent when there is no border

protected:
    NoticeBox(const QString& text, const QString& icon, KvRole ink, QWidget* parent);
    void paintEvent(QPaintEvent* event) override;

private:
    KvLabel* icon_;
    KvLabel* text_;
};

// An error in the same shape: a faint wash of the error colour, its border and text in it.
class ErrorBox : public NoticeBox {
public:
    explicit ErrorBox(const QString& text, QWidget* parent = nullptr);

    QColor fillColor() const override;
    QColor borderColor() const override;
};

// Two widgets side by side, each taking half the width and keeping to the top of the row.
QWidget* sideBySide(QWidget* left, QWidget* right, int spacing);

// Puts the warnings of a density calculation in `layout`, in place of what it held: information
// notices when the calculation still gave density @15 and VCF, error boxes when it did not.
// Without a result the layout is left empty. Returns how many warnings it shows.
int showDensityWarnings(QVBoxLayout* layout, const DensityResult* result);

} // namespace korvane
