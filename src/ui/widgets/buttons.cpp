/*
 * Paints and wires the clickable controls: square icon buttons, labelled buttons with icons, check
 * boxes and a row of segments. Painted parts read kv() while painting, so they follow a change of
 * theme at the next repaint; the segments' icons are stored pixmaps and are rebuilt on change
 * events instead. The face of a labelled button comes from the stylesheet, selected by dynamic
 * properties set here.
 */
#include "ui/widgets/buttons.h"

#include "ui/theme.h"
#include "ui/widgets/page.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionButton>

namespace korvane {

SquareIconButton::SquareIconButton(const QString& icon, std::function<void()> onPressed,
                                   const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent), icon_(icon) {
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    // Connected once and looks up onPressed_ at the click, so setOnPressed can swap the handler
    // without reconnecting.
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
    // A button without a handler is disabled, so an empty function is the way to switch it off.
    setEnabled(static_cast<bool>(onPressed_));
}

void SquareIconButton::paintEvent(QPaintEvent*) {
    const KvPalette& p = kv();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(p.line, 1));
    painter.setBrush(isDown() || underMouse() ? p.highlight : p.surface);
    // The one-pixel pen is centred on its path; moving the path in by half a pixel keeps the
    // border sharp and inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    painter.setFont(iconFont(22));
    painter.setPen(isEnabled() ? p.ink : p.muted);
    painter.drawText(rect(), Qt::AlignCenter, icon_);
}

// The base is given no handler and so starts disabled; the setOnPressed call in the body enables
// it.
BackSquare::BackSquare(bool close, QWidget* parent)
    : SquareIconButton(close ? QStringLiteral("close") : QStringLiteral("chevron_left"), {},
                       close ? QStringLiteral("Close") : QStringLiteral("Back"), parent) {
    setObjectName(QStringLiteral("backButton"));
    setOnPressed([this] {
        // The page is searched for at the click and not here in the constructor, so the button may
        // be placed into its page later. The nearest enclosing Page is closed; without one nothing
        // happens.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* page = dynamic_cast<Page*>(w)) {
                page->requestClose();
                return;
            }
    });
}

namespace {

constexpr int kIconGap = 8;
// One size for the icons of every kind, so that buttons side by side match.
constexpr int kIconSize = 18;

// These strings have to match the kvRole selectors in theme.cpp. "outlined" has no rule of its own
// there and gets the plain QPushButton look.
QString roleName(KvButton::Kind kind) {
    switch (kind) {
    case KvButton::Kind::Primary:
        return QStringLiteral("primary");
    case KvButton::Kind::Tonal:
        return QStringLiteral("tonal");
    case KvButton::Kind::Outlined:
        return QStringLiteral("outlined");
    case KvButton::Kind::Secondary:
        return QStringLiteral("secondary");
    case KvButton::Kind::Text:
        return QStringLiteral("text");
    }
    return {};
}

} // namespace

KvButton::KvButton(Kind kind, const QString& text, QWidget* parent)
    : QPushButton(text, parent), kind_(kind) {
    // Set in the constructor, before the widget is first polished, so the sheet's rules for the
    // role apply from the start.
    setProperty("kvRole", roleName(kind));
    setCursor(Qt::PointingHandCursor);
}

void KvButton::setLeadingIcon(const QString& glyph) {
    leading_ = glyph;
    // sizeHint includes the icons, so the layout has to be told, not just the painting.
    updateGeometry();
    update();
}

void KvButton::setTrailingIcon(const QString& glyph) {
    trailing_ = glyph;
    updateGeometry();
    update();
}

void KvButton::setCompact() {
    setProperty("kvSize", QStringLiteral("compact"));
    // Qt does not re-evaluate property selectors when a dynamic property changes; unpolishing and
    // polishing again makes the compact rules take hold.
    style()->unpolish(this);
    style()->polish(this);
    updateGeometry();
}

// One gap goes with each icon: 18 + 8 = 26 for one, 52 for two. The size hints and paintEvent
// share this sum, so the reserved room and the drawn group agree.
int KvButton::iconsWidth() const {
    const int icons = int(!leading_.isEmpty()) + int(!trailing_.isEmpty());
    return icons * (kIconSize + kIconGap);
}

QSize KvButton::sizeHint() const {
    return QPushButton::sizeHint() + QSize(iconsWidth(), 0);
}

QSize KvButton::minimumSizeHint() const {
    return QPushButton::minimumSizeHint() + QSize(iconsWidth(), 0);
}

// The enabled colours repeat those of the kvRole rules in the stylesheet, because a label painted
// by hand does not get them from there. A change in one place needs the other.
QColor KvButton::labelColor() const {
    const KvPalette& p = kv();
    if (!isEnabled())
        return p.muted;
    switch (kind_) {
    case Kind::Primary:
        return p.onPrimary;
    case Kind::Text:
        return p.accentInk;
    case Kind::Tonal:
    case Kind::Outlined:
    case Kind::Secondary:
        return p.ink;
    }
    return p.ink;
}

void KvButton::paintEvent(QPaintEvent* event) {
    if (leading_.isEmpty() && trailing_.isEmpty()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The style draws the button's face; the label and its icons are drawn here as one group
    // centred in the button, all in the label's colour.
    QStyleOptionButton option;
    initStyleOption(&option);
    // With the text cleared the style draws only the face; otherwise the label would appear twice.
    option.text.clear();
    QPainter painter(this);
    style()->drawControl(QStyle::CE_PushButton, &option, &painter, this);

    // "&&" stands for one ampersand, as in every button label.
    constexpr int kLabelFlags = Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic;
    // Measured with the same mnemonic flag as it is drawn, so a hidden "&" adds no width.
    const int textWidth = QFontMetrics(font()).size(Qt::TextHideMnemonic, text()).width();
    const int total = textWidth + iconsWidth();
    // For a width of 200, a text of 80 and a leading icon, total is 106 and x is 47: the icon
    // covers 47 to 65, the text 73 to 153, and 47 remain on the right.
    int x = (width() - total) / 2;
    const QColor colour = labelColor();
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Moves x on past the glyph and its gap, so the order of the calls is the order on screen.
    const auto drawGlyph = [&](const QString& glyph) {
        painter.setFont(iconFont(kIconSize));
        painter.setPen(colour);
        painter.drawText(QRect(x, 0, kIconSize, height()), Qt::AlignCenter, glyph);
        x += kIconSize + kIconGap;
    };
    if (!leading_.isEmpty())
        drawGlyph(leading_);
    // drawGlyph leaves the icon font set on the painter, so the label's font has to be put back.
    painter.setFont(font());
    painter.setPen(colour);
    painter.drawText(QRect(x, 0, textWidth, height()), kLabelFlags, text());
    x += textWidth + kIconGap;
    if (!trailing_.isEmpty())
        drawGlyph(trailing_);
}

KvCheckBox::KvCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    setCursor(Qt::PointingHandCursor);
}

void KvCheckBox::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    // Both rectangles come from the style, so the painting stays where the style lays out the
    // indicator and label.
    const QRect indicator = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, this);
    const QRect label = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this);
    const KvPalette& p = kv();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.45);
    // An 18-pixel square centred on the indicator: one at (0, 3) of 18 by 18 has its centre at (9,
    // 12), and the box lands on (0, 3) again.
    const QRectF box = QRectF(0, 0, 18, 18).translated(QRectF(indicator).center() - QPointF(9, 9));
    if (isChecked()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(p.primary);
        painter.drawRoundedRect(box, 3, 3);
        painter.setFont(iconFont(16));
        painter.setPen(p.onPrimary);
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("check"));
    } else {
        painter.setPen(QPen(p.muted, 2));
        painter.setBrush(Qt::NoBrush);
        // Pulled in by half of the 2-pixel pen, so the outline's outer edge matches the filled
        // box.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 2, 2);
    }
    // The fading is for the box alone; the label shows its disabled state through the muted
    // colour.
    painter.setOpacity(1);
    painter.setFont(font());
    painter.setPen(isEnabled() ? p.ink : p.muted);
    painter.drawText(label, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextHideMnemonic, text());
}

SegmentedChoice::SegmentedChoice(const QStringList& labels, QWidget* parent)
    : QWidget(parent), group_(new QButtonGroup(this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels[i], this);
        button->setProperty("kvRole", QStringLiteral("segment"));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        // The id is the position in labels, so current(), setCurrent() and the callback all speak
        // of the same index.
        group_->addButton(button, i);
        row->addWidget(button);
    }
    group_->setExclusive(true);
    // Tab stops once, on the chosen segment; the arrow keys move between the segments.
    connect(group_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked)
            tabToChosen(id);
    });
    if (!labels.isEmpty())
        group_->button(0)->setChecked(true);
    // idClicked comes from clicks and not from setChecked, so setCurrent does not call back.
    // Clicking the chosen segment again does.
    connect(group_, &QButtonGroup::idClicked, this, [this](int id) {
        if (onChanged_)
            onChanged_(id);
    });
}

int SegmentedChoice::current() const {
    // Gives -1 when there are no segments.
    return group_->checkedId();
}

// An index without a segment is ignored, and the present choice stays.
void SegmentedChoice::setCurrent(int index) {
    if (QAbstractButton* button = group_->button(index))
        button->setChecked(true);
}

void SegmentedChoice::tabToChosen(int chosen) {
    for (QAbstractButton* button : group_->buttons()) {
        button->setFocusPolicy(group_->id(button) == chosen ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

QAbstractButton* SegmentedChoice::segment(int index) const {
    return group_->button(index);
}

void SegmentedChoice::setIcons(const QStringList& glyphs) {
    glyphs_ = glyphs;
    paintIcons();
}

// Relies on applyTheme switching kv() before it sends these events.
void SegmentedChoice::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // A change of theme changes the label colours the glyphs follow.
    if (!glyphs_.isEmpty() &&
        (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        paintIcons();
}

void SegmentedChoice::paintIcons() {
    constexpr int kGlyph = 16;
    const qreal scale = devicePixelRatioF();
    const auto glyph = [scale](const QString& name, const QColor& colour) {
        // At a scale of 1.5 this is 24 by 24 device pixels shown as 16 by 16, so the glyph stays
        // sharp.
        QPixmap pixmap(QSize(kGlyph, kGlyph) * scale);
        pixmap.setDevicePixelRatio(scale);
        // A new pixmap has undefined contents, so it is cleared before drawing.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setFont(iconFont(kGlyph));
        painter.setPen(colour);
        painter.drawText(QRect(0, 0, kGlyph, kGlyph), Qt::AlignCenter, name);
        return pixmap;
    };
    for (int i = 0; i < glyphs_.size(); ++i) {
        QAbstractButton* button = group_->button(i);
        // Glyphs beyond the last segment are skipped; segments beyond the last glyph keep the icon
        // they have.
        if (!button)
            continue;
        if (glyphs_[i].isEmpty()) {
            button->setIcon({});
            continue;
        }
        // The segment's label is ink, gold when chosen, muted when disabled.
        QIcon icon;
        // A QIcon picks its pixmap by mode and state, so checking or disabling a segment changes
        // the glyph's colour without another call here.
        icon.addPixmap(glyph(glyphs_[i], kv().ink), QIcon::Normal, QIcon::Off);
        icon.addPixmap(glyph(glyphs_[i], kvGold()), QIcon::Normal, QIcon::On);
        icon.addPixmap(glyph(glyphs_[i], kv().muted), QIcon::Disabled, QIcon::Off);
        icon.addPixmap(glyph(glyphs_[i], kv().muted), QIcon::Disabled, QIcon::On);
        button->setIcon(icon);
        button->setIconSize(QSize(kGlyph, kGlyph));
    }
}

} // namespace korvane
