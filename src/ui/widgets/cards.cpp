/*
 * Paints the app's cards, divider lines and notice boxes, and fills a layout with density
 * warnings. Colours are kept as palette roles or looked up through kv() at paint time, so a
 * repaint is enough to show another palette. A card's tap runs from setOnTap() through the mouse
 * and key handlers, which share pressed_ with paintEvent(). Notices draw one shape in the colours
 * of two virtual methods, which ErrorBox overrides, and showDensityWarnings() picks between the
 * two kinds.
 */
#include "ui/widgets/cards.h"

#include "engine/calculator.h"
#include "ui/text.h"
#include "ui/widgets/accessible_panels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

Rule::Rule(KvRole role, Qt::Orientation orientation, QWidget* parent)
    : QWidget(parent), role_(role) {
    // Only the thickness is fixed; the length is left to the layout the line sits in.
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
}

void Rule::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), kv().*role_);
}

KvCard::KvCard(int padding, KvRole fill, QWidget* parent)
    : KvCard(padding, fill, &KvPalette::line, parent) {}

// Building the column on `this` makes it the card's own layout, so the card owns it and widgets
// added to it become the card's children.
KvCard::KvCard(int padding, KvRole fill, KvRole border, QWidget* parent)
    : QWidget(parent), content_(new QVBoxLayout(this)), fill_(fill), border_(border) {
    content_->setContentsMargins(padding, padding, padding, padding);
    content_->setSpacing(8);
    installAccessiblePanels();
}

void KvCard::addWidget(QWidget* widget) {
    content_->addWidget(widget);
}

// An empty function turns the tap off again: the card then drops out of the Tab order and shows
// the plain arrow. TabFocus means a click runs the action without moving the keyboard focus.
void KvCard::setOnTap(std::function<void()> onTap) {
    onTap_ = std::move(onTap);
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setFocusPolicy(onTap_ ? Qt::TabFocus : Qt::NoFocus);
}

QColor KvCard::fillColor() const {
    return kv().*fill_;
}

QColor KvCard::borderColor() const {
    return kv().*border_;
}

void KvCard::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Of a card taller than what is painted (a long table), only the outline's stretch around
    // it: the same pixels show, and a path as tall as the table takes a good part of a frame to
    // fill and stroke though most of it is clipped away. Its cut ends, corners and all, lie
    // outside the painted part.
    QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // The 2 leaves room for the outline's width and its smoothing. On a card 2000 high with rows
    // 500 to 599 to paint, the shape runs from 486 to 614, so its 12-unit corners end at 498 and
    // begin again at 602. The 1 added below makes up for QRect::bottom() being the last row inside
    // the rectangle.
    const double beyond = kCardRadius + 2;
    r.setTop(std::max(r.top(), event->rect().top() - beyond));
    r.setBottom(std::min(r.bottom(), event->rect().bottom() + 1 + beyond));
    painter.setPen(QPen(borderColor(), 1));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(r, kCardRadius, kCardRadius);
    if (pressed_) {
        // Press feedback: a wash of the ink colour over the card.
        QColor wash = kv().ink;
        // 18 of 255 is about 7%. Child widgets paint after their parent, so the wash lies under
        // the labels.
        wash.setAlpha(18);
        painter.setPen(Qt::NoPen);
        painter.setBrush(wash);
        painter.drawRoundedRect(r, kCardRadius, kCardRadius);
    }
}

void KvCard::mousePressEvent(QMouseEvent* event) {
    // Returning without the base call leaves the event accepted, so the matching release comes to
    // this card even if the pointer has left it. Other presses go to the base class, which passes
    // them on to the parent.
    if (onTap_ && event->button() == Qt::LeftButton) {
        pressed_ = true;
        update();
        return;
    }
    QWidget::mousePressEvent(event);
}

void KvCard::mouseReleaseEvent(QMouseEvent* event) {
    if (pressed_ && event->button() == Qt::LeftButton) {
        // Cleared before the action runs, so that a repaint during it, say from a dialog's event
        // loop, shows the card no longer darkened.
        pressed_ = false;
        update();
        // Letting go outside the card cancels the tap. onTap_ is tested again because it may have
        // been emptied since the press.
        if (rect().contains(event->position().toPoint()) && onTap_)
            onTap_();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void KvCard::keyPressEvent(QKeyEvent* event) {
    if (onTap_ && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                   event->key() == Qt::Key_Enter)) {
        onTap_();
        return;
    }
    QWidget::keyPressEvent(event);
}

HeroCard::HeroCard(int padding, QWidget* parent)
    : KvCard(padding, &KvPalette::heroBg, &KvPalette::heroBorder, parent) {
    // Its figures are its labels and big values, each read out with its own text.
    setAccessibleName(QStringLiteral("Result"));
}

NoticeBox::NoticeBox(const QString& text, const QString& icon, QWidget* parent)
    : NoticeBox(text, icon, &KvPalette::noticeInk, parent) {}

NoticeBox::NoticeBox(const QString& text, const QString& icon, KvRole ink, QWidget* parent)
    : QWidget(parent), icon_(new KvLabel(icon, ink, this)), text_(new KvLabel(text, ink, this)) {
    icon_->setFont(iconFont(18));
    icon_->setFixedSize(18, 18);
    text_->setFont(sansFont(13));
    text_->setWordWrap(true);
    text_->setObjectName(QStringLiteral("noticeText"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(8);
    row->addWidget(icon_, 0, Qt::AlignTop);
    // The stretch gives the text all the width left beside the margins, icon and gap: 12 + 18 + 8
    // + 12 = 50, so in a box 300 wide it wraps at 250.
    row->addWidget(text_, 1, Qt::AlignTop);
}

void NoticeBox::setText(const QString& text) {
    text_->setText(text);
}

QString NoticeBox::text() const {
    return text_->text();
}

QColor NoticeBox::fillColor() const {
    return kv().noticeBg;
}

QColor NoticeBox::borderColor() const {
    return Qt::transparent;
}

void NoticeBox::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor border = borderColor();
    // An alpha of zero, as the base borderColor() returns, means no outline at all.
    painter.setPen(border.alpha() ? QPen(border, 1) : QPen(Qt::NoPen));
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

ErrorBox::ErrorBox(const QString& text, QWidget* parent)
    : NoticeBox(text, QStringLiteral("error_outline"), &KvPalette::bad, parent) {
    setObjectName(QStringLiteral("errorBox"));
}

QColor ErrorBox::fillColor() const {
    QColor c = kv().bad;
    // About 9% opaque, so what lies behind the box shows through; the border below is the same
    // colour at about 35%.
    c.setAlpha(24);
    return c;
}

QColor ErrorBox::borderColor() const {
    QColor c = kv().bad;
    c.setAlpha(90);
    return c;
}

// The row is returned without a parent, so the caller must place it. It takes over both widgets as
// its children, and they are deleted with it.
QWidget* sideBySide(QWidget* left, QWidget* right, int spacing) {
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(spacing);
    line->addWidget(left, 1, Qt::AlignTop);
    line->addWidget(right, 1, Qt::AlignTop);
    return row;
}

int showDensityWarnings(QVBoxLayout* layout, const DensityResult* result) {
    // takeAt() hands over only the layout item; the widget would stay on its parent, so it is
    // deleted separately. Pointers kept to earlier boxes are invalid after this call.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (!result)
        return 0;
    // One missing value is enough to turn every warning into an error box: a result with density15
    // but no vcf shows no notices.
    const bool complete = result->density15 && result->vcf;
    for (const std::string& warning : result->warnings) {
        const QString text = qs(warning);
        NoticeBox* box = complete ? new NoticeBox(text) : new ErrorBox(text);
        box->setObjectName(complete ? QStringLiteral("warningNotice")
                                    : QStringLiteral("warningError"));
        layout->addWidget(box);
        // A layout shows a new child only from the event loop; the repaint of the keystroke
        // that brought the warning must already include it.
        box->show();
    }
    // The layout was emptied first, so its count is the number of warnings. Zero means either no
    // result or a result without warnings.
    return layout->count();
}

} // namespace korvane
