#include "ui/widgets/buttons.h"

#include "ui/theme.h"
#include "ui/widgets/page.h"

#include <QPainter>

namespace korvane {

SquareIconButton::SquareIconButton(const QString& icon, std::function<void()> onPressed,
                                   const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onPressed_)
            onPressed_();
    });
    setOnPressed(std::move(onPressed));
}

void SquareIconButton::setIcon(const QString& icon) {
    icon_ = icon;
    update();
}

void SquareIconButton::setOnPressed(std::function<void()> onPressed) {
    onPressed_ = std::move(onPressed);
    setEnabled(static_cast<bool>(onPressed_));
}

void SquareIconButton::paintEvent(QPaintEvent*) {
    const KvPalette& p = kv();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.line, 1));
    painter.setBrush(isDown() || underMouse() ? p.highlight : p.surface);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    if (hasFocus()) {
        painter.setPen(QPen(p.focusLine, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 11, 11);
    }
    painter.setFont(iconFont(22));
    painter.setPen(isEnabled() ? p.ink : p.muted);
    painter.drawText(rect(), Qt::AlignCenter, icon_);
}

BackSquare::BackSquare(bool close, QWidget* parent)
    : SquareIconButton(close ? QStringLiteral("close") : QStringLiteral("chevron_left"), {},
                       close ? QStringLiteral("Close") : QStringLiteral("Back"), parent) {
    setObjectName(QStringLiteral("backButton"));
    setOnPressed([this] {
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* page = dynamic_cast<Page*>(w)) {
                page->requestClose();
                return;
            }
    });
}

} // namespace korvane
