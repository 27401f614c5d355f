/*
 * Paints a destination button in one of two forms, fixed at construction. The setters change a
 * flag and request a repaint only when the value differs; paintEvent then reads the flags, the
 * current palette and the inherited label text, so no colour is kept between paints. The side form
 * returns early, and what follows it draws the bottom form.
 */
#include "ui/shell/nav_button.h"

#include "ui/theme.h"

#include <QPainter>

namespace korvane {
namespace {
constexpr int kDot = 8;
}

NavButton::NavButton(Kind kind, const QString& label, const QString& glyph, QWidget* parent)
    : QAbstractButton(parent), kind_(kind), glyph_(glyph) {
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    if (kind_ == Kind::Side)
        setFixedHeight(44);
    else
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void NavButton::setSelected(bool selected) {
    if (selected_ == selected)
        return;
    selected_ = selected;
    update();
}

void NavButton::setDot(bool dot) {
    if (dot_ == dot)
        return;
    dot_ = dot;
    update();
}

QSize NavButton::sizeHint() const {
    return kind_ == Kind::Side ? QSize(200, 44) : QSize(80, 68);
}

void NavButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KvPalette& p = kv();
    const QColor colour = !selected_                                ? p.muted
                          : currentBrightness() == Brightness::Dark ? p.accent
                                                                    : p.ink;
    const IconStyle style = selected_ ? IconStyle::Filled : IconStyle::Outlined;
    painter.setPen(Qt::NoPen);

    if (kind_ == Kind::Side) {
        // A pressed row gets the face before it is selected, but keeps its outlined icon.
        if (selected_ || isDown()) {
            painter.setBrush(p.highlight);
            painter.drawRoundedRect(rect(), 10, 10);
        }
        const QRect icon(12, 0, 24, height());
        painter.setPen(colour);
        painter.setFont(iconFont(21, style));
        painter.drawText(icon, Qt::AlignCenter, glyph_);
        // QRect::right() is the last pixel inside, here 35, so the added 1 gives the true edge and
        // the label starts at 48.
        const int labelLeft = icon.right() + 1 + 12;
        // At width 200 the label ends at 172 when there is a dot, which then starts at 180;
        // without one it runs to 188.
        const int labelRight = dot_ ? width() - 12 - kDot - 8 : width() - 12;
        painter.setFont(sansFont(15, selected_ ? 600 : 500));
        painter.drawText(QRect(labelLeft, 0, labelRight - labelLeft, height()),
                         Qt::AlignVCenter | Qt::AlignLeft, text());
        if (dot_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(p.accent);
            painter.drawEllipse(QRect(width() - 12 - kDot, (height() - kDot) / 2, kDot, kDot));
        }
        return;
    }

    // Bottom bar: a pill behind the selected icon, the label under it.
    const QRect pill((width() - 56) / 2, 10, 56, 30);
    if (selected_) {
        painter.setBrush(p.highlight);
        painter.drawRoundedRect(pill, 15, 15);
    }
    painter.setPen(colour);
    painter.setFont(iconFont(22, style));
    painter.drawText(pill, Qt::AlignCenter, glyph_);
    painter.setFont(sansFont(12, selected_ ? 600 : 500));
    // The pill's bottom() is 39, so the label box spans 42 to 60 whatever the button's height.
    painter.drawText(QRect(0, pill.bottom() + 3, width(), 18), Qt::AlignHCenter | Qt::AlignTop,
                     text());
    if (dot_) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.accent);
        painter.drawEllipse(QRect(pill.center().x() + 8, pill.top() + 2, kDot, kDot));
    }
}

} // namespace korvane
