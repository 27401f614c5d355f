/*
 * Paints a fixed-size icon button whose glyph is kept as the button's text. Hover is tracked by
 * the enter and leave events, each of which asks for a repaint, and paintEvent() picks the colours
 * from that state.
 */
#include "ui/shell/glyph_button.h"

#include <QPainter>

namespace korvane {

GlyphButton::GlyphButton(const QString& glyph, int glyphSize, QSize size, QWidget* parent)
    : QAbstractButton(parent), glyphSize_(glyphSize), size_(size) {
    setText(glyph);
    setFixedSize(size);
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not take the focus away from the field in use.
    setFocusPolicy(Qt::TabFocus);
}

void GlyphButton::setGlyph(const QString& glyph) {
    setText(glyph);
    update();
}

void GlyphButton::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void GlyphButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void GlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const KvPalette& p = kv();
    QColor ink = p.ink;
    if (hovered_ || isDown()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(danger_ ? p.bad : p.highlight);
        painter.drawRoundedRect(rect(), radius_, radius_);
        // The glyph changes colour only on the danger face; on the ordinary highlight it keeps the
        // normal ink.
        if (danger_)
            ink = p.onPrimary;
    }
    painter.setPen(ink);
    painter.setFont(iconFont(glyphSize_, IconStyle::Outlined));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace korvane
