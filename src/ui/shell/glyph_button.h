#pragma once

#include "ui/theme.h"

#include <QAbstractButton>
#include <functional>

namespace korvane {

// A flat button that shows one icon-font glyph, painted from the palette at paint time so that
// it follows a theme change without being rebuilt. Hovered, it gets a rounded `highlight` face;
// `danger` buttons (the window's close) turn `bad` instead.
class GlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    GlyphButton(const QString& glyph, int glyphSize, QSize size, QWidget* parent = nullptr);

    void setGlyph(const QString& glyph);
    QString glyph() const { return text(); }
    void setDanger(bool danger) { danger_ = danger; }
    void setCornerRadius(int radius) { radius_ = radius; }

    QSize sizeHint() const override { return size_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    int glyphSize_;
    QSize size_;
    bool danger_ = false;
    bool hovered_ = false;
    int radius_ = 8;
};

} // namespace korvane
