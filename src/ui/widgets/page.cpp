#include "ui/widgets/page.h"

#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

constexpr int kPagePadding = 20;

} // namespace

PageHeader::PageHeader(const QString& title, const QString& eyebrow, QWidget* trailing,
                       BackSquare* back, QWidget* parent)
    : QWidget(parent), row_(new QHBoxLayout(this)),
      eyebrow_(new KvLabel({}, &KvPalette::accentInk, this)),
      title_(new KvLabel(title, &KvPalette::ink, this)) {
    setObjectName(QStringLiteral("pageHeader"));
    eyebrow_->setObjectName(QStringLiteral("pageEyebrow"));
    title_->setObjectName(QStringLiteral("pageTitle"));
    QFont eyebrowFont = monoFont(11, 500);
    eyebrowFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
    eyebrow_->setFont(eyebrowFont);
    eyebrow_->setElide(true);
    eyebrow_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    title_->setFont(sansFont(24, 700));
    title_->setWordWrap(true);
    title_->setMaxLines(2);
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title_->setMaximumHeight(2 * QFontMetrics(title_->font()).lineSpacing());

    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(eyebrow_);
    column->addWidget(title_);

    row_->setContentsMargins(0, 0, 0, 0);
    row_->setSpacing(0);
    row_->addLayout(column, 1);
    setEyebrow(eyebrow);
    setBack(back);
    setTrailing(trailing);
}

void PageHeader::setTitle(const QString& title) {
    title_->setText(title);
}

void PageHeader::setEyebrow(const QString& eyebrow) {
    eyebrow_->setText(eyebrow.toUpper());
    eyebrow_->setVisible(!eyebrow.isEmpty());
}

QString PageHeader::title() const {
    return title_->text();
}

QString PageHeader::eyebrow() const {
    return eyebrow_->text();
}

void PageHeader::setTrailing(QWidget* trailing) {
    // The trailing control is the last item, preceded by its 8-unit gap.
    if (trailing_) {
        delete row_->takeAt(row_->count() - 1);
        delete row_->takeAt(row_->count() - 1);
        delete trailing_;
    }
    trailing_ = trailing;
    if (trailing_) {
        row_->addSpacing(8);
        row_->addWidget(trailing_, 0, Qt::AlignBottom);
    }
    orderControls();
}

void PageHeader::setBack(BackSquare* back) {
    // The back square is the first item, followed by its 12-unit gap.
    if (back_) {
        delete row_->takeAt(0);
        delete row_->takeAt(0);
        delete back_;
    }
    back_ = back;
    if (back_) {
        row_->insertSpacing(0, 12);
        row_->insertWidget(0, back_, 0, Qt::AlignBottom);
    }
    orderControls();
}

// A control set after the page was built would come after the whole page on Tab. The header sits
// above the content, so its controls take the header's own place in the chain, the back square
// first. The header is no Tab stop; it is made one only while it lends its place, as
// QWidget::setTabOrder moves nothing after a widget that takes no focus.
void PageHeader::orderControls() {
    setFocusPolicy(Qt::TabFocus);
    QWidget* previous = this;
    for (QWidget* control : {static_cast<QWidget*>(back_), trailing_}) {
        if (control) {
            setTabOrder(previous, control);
            previous = control;
        }
    }
    setFocusPolicy(Qt::NoFocus);
}

Page::Page(const QString& title, const QString& eyebrow, QWidget* parent)
    : QWidget(parent), header_(new PageHeader(title, eyebrow)), scroll_(new QScrollArea),
      body_(new QWidget), bodyLayout_(new QVBoxLayout(body_)), barRule_(new Rule(&KvPalette::line)),
      barHolder_(new QWidget), barLayout_(new QVBoxLayout(barHolder_)) {
    setProperty("kvRole", QStringLiteral("page"));
    setAttribute(Qt::WA_StyledBackground);
    scroll_->setObjectName(QStringLiteral("pageScroll"));
    // A Tab stop of its own, so that the keys scroll a page with nothing else to stop at.
    scroll_->setAccessibleName(QStringLiteral("Page content"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_->setObjectName(QStringLiteral("pageBody"));
    bodyLayout_->setContentsMargins(kPagePadding, 8, kPagePadding, kPagePadding);
    bodyLayout_->setSpacing(16);
    bodyLayout_->addStretch(1);
    scroll_->setWidget(body_);
    scroll_->viewport()->setAutoFillBackground(false);
    body_->setAutoFillBackground(false);
    // The scroll bar, when it shows, takes its width out of the right padding, so the content
    // keeps its edges whether or not the page scrolls.
    QScrollBar* bar = scroll_->verticalScrollBar();
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int minimum, int maximum) {
        const int gutter = maximum > minimum ? bar->sizeHint().width() : 0;
        bodyLayout_->setContentsMargins(kPagePadding, 8, kPagePadding - gutter, kPagePadding);
    });

    barHolder_->setObjectName(QLatin1String(kActionBarName));
    barLayout_->setContentsMargins(kPagePadding, 8, kPagePadding, kPagePadding);
    barHolder_->hide();
    barRule_->hide();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* headerBox = new QVBoxLayout;
    headerBox->setContentsMargins(kPagePadding, kPagePadding, kPagePadding, 8);
    headerBox->addWidget(header_);
    column->addLayout(headerBox);
    column->addWidget(scroll_, 1);
    column->addWidget(barRule_);
    column->addWidget(barHolder_);
}

void Page::addToBody(QWidget* widget) {
    bodyLayout_->insertWidget(bodyLayout_->count() - 1, widget);
}

void Page::setActionBar(QWidget* bar, bool ruled) {
    delete actionBar_;
    actionBar_ = bar;
    if (actionBar_)
        barLayout_->addWidget(actionBar_);
    barHolder_->setVisible(actionBar_ != nullptr);
    barRule_->setVisible(actionBar_ != nullptr && ruled);
}

QRect Page::actionBarArea() const {
    if (!actionBar_)
        return {};
    QRect area = barHolder_->geometry();
    if (barRule_->isVisibleTo(this))
        area = area.united(barRule_->geometry());
    return area;
}

void Page::setBackButton(bool close) {
    header_->setBack(new BackSquare(close));
}

void Page::setMainAction(QAbstractButton* button) {
    mainAction_ = button;
}

QAbstractButton* Page::mainAction() const {
    return mainAction_;
}

bool Page::escapeCloses() const {
    if (escapeCloses_)
        return true;
    // BackSquare declares no meta-object, so findChildren<BackSquare*> would find every button.
    const QList<QAbstractButton*> buttons = findChildren<QAbstractButton*>();
    return std::any_of(buttons.begin(), buttons.end(), [this](const QAbstractButton* button) {
        return dynamic_cast<const BackSquare*>(button) && button->isVisibleTo(this);
    });
}

void Page::refreshWhenShown() {
    stale_ = true;
    catchUp();
}

void Page::fillWhenShown() {
    waitsForWindow_ = true;
    refreshWhenShown();
}

bool Page::seen() const {
    // Only hidden by its stack counts otherwise: a page tested without a window on screen still
    // follows the store at once.
    if (parentWidget() && isHidden())
        return false;
    return !waitsForWindow_ || isVisible();
}

void Page::catchUp() {
    if (stale_ && seen()) {
        stale_ = false;
        refresh();
    }
}

bool Page::event(QEvent* event) {
    // ShowToParent comes whenever the stack shows the page, also in a window not yet on screen;
    // Show when the page is on screen, its children visible by then, so the refresh lays them
    // out as shown, before the first frame paints them (and before a subclass's showEvent).
    if (event->type() == QEvent::ShowToParent || event->type() == QEvent::Show) {
        catchUp();
        if (isVisible())
            waitsForWindow_ = false;
    }
    return QWidget::event(event);
}

// The keys reach the page only when the focused control left them: a line edit passes Enter
// and Escape on, a multi-line edit, a card or an open list keeps them. Dialogs and the floating
// notice are not inside the page, so their keys never come here.
void Page::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Escape:
        if (escapeCloses()) {
            requestClose();
            return;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // A page's buttons are no dialog's default buttons, so they ignore Enter: a focused one
        // is pressed here instead, rather than the main action behind it.
        auto* focused = qobject_cast<QAbstractButton*>(focusWidget());
        QAbstractButton* target = focused ? focused : mainAction_.data();
        if (target && target->isEnabled() && target->isVisibleTo(this)) {
            target->click();
            return;
        }
        break;
    }
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

bool Page::requestClose() {
    if (!canClose() || !closeHandler_)
        return false;
    closeHandler_(this);
    return true;
}

} // namespace korvane
