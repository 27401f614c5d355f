/*
 * Shows one receipt or transfer with its details, a Before/After table, the quantity moved and the
 * buttons to export, correct or delete it. The screen holds the record's id and looks the record
 * up through shownReceipt() at each refresh and press, so it keeps no pointer into the store
 * between events. refresh() throws the content away and builds it anew from the store; the header,
 * the notice and the empty content widget stay for the page's life. Because the controls are
 * replaced, focus is carried over by object name, both within a refresh and on the way back from
 * the reading editor. After a deletion that could not be written, a kept copy of the record stands
 * in for the stored one.
 */
#include "ui/screens/receipt_detail_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "ui/screens/edit_reading_screen.h"
#include "ui/screens/receipt_result_card.h"
#include "ui/screens/receipt_words.h"
#include "ui/screens/report_export.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/store_change.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <utility>

namespace korvane {

namespace {

// One row of the Before/After table: an optional fill behind it and a rule along its top. The
// first and last rows round their outer corners, so that their fill keeps to the card's shape.
class TableRow : public QWidget {
public:
    enum class Corners { none, top, bottom };

    TableRow(KvRole fill, KvRole rule, int ruleWidth, Corners corners)
        : fill_(fill), rule_(rule), ruleWidth_(ruleWidth), corners_(corners) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The roles are looked up in the palette at each paint, so a row takes on new colours
        // without being rebuilt.
        const KvPalette& p = kv();
        // Inside the card's 1-unit border.
        const double radius = kCardRadius - 1;
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), radius, radius);
        // The added rectangle squares off the corners that must not be round. In a top row 40 high
        // with a radius of 15 it covers 15 to 40, which fills in the two lower corners; a bottom
        // row gets 0 to 25 instead.
        if (corners_ == Corners::top)
            shape.addRect(QRectF(0, radius, width(), height() - radius));
        else if (corners_ == Corners::bottom)
            shape.addRect(QRectF(0, 0, width(), height() - radius));
        else
            shape.addRect(QRectF(rect()));
        // The rounded and the plain rectangle overlap, and under the default odd-even rule the
        // overlap would be a hole in the clip. The winding rule joins them, and must be set before
        // simplified() works out the outline.
        shape.setFillRule(Qt::WindingFill);
        painter.setClipPath(shape.simplified());
        if (fill_)
            painter.fillRect(rect(), p.*fill_);
        // Painted after the fill, which would otherwise cover it.
        if (rule_ && ruleWidth_ > 0)
            painter.fillRect(QRect(0, 0, width(), ruleWidth_), p.*rule_);
    }

private:
    // Pointers to members of KvPalette; null means that no fill or no rule is drawn.
    KvRole fill_;
    KvRole rule_;
    int ruleWidth_;
    Corners corners_;
};

enum class RowStyle { head, body, total };

// A row of four cells (widths 13 : 11 : 11 : 10), the three figures right-aligned.
QWidget* tableRow(RowStyle style, const QString& label, const QString& before, const QString& after,
                  const QString& moved) {
    using Corners = TableRow::Corners;
    // Only the head and total styles round corners, so a table has to begin with a head row and
    // end with a total row to fit its card. Body rows have no fill and let the card show through.
    TableRow* row = style == RowStyle::head
                        ? new TableRow(&KvPalette::tableHead, nullptr, 0, Corners::top)
                    : style == RowStyle::total
                        ? new TableRow(&KvPalette::tableTotal, &KvPalette::ink, 2, Corners::bottom)
                        : new TableRow(nullptr, &KvPalette::divider, 1, Corners::none);
    row->setObjectName(style == RowStyle::head    ? QStringLiteral("tableHead")
                       : style == RowStyle::total ? QStringLiteral("tableTotal")
                                                  : QStringLiteral("tableRow"));
    auto* line = new QHBoxLayout(row);
    // The margin is 8 plus the width of the row's rule (0, 1 or 2), so the text keeps the same
    // distance from the rule in each style.
    const int top = style == RowStyle::total ? 10 : style == RowStyle::body ? 9 : 8;
    line->setContentsMargins(14, top, 14, 8);
    line->setSpacing(8);
    const QStringList texts{label, before, after, moved};
    // Shares of the width left after margins and spacing. A row 412 wide leaves 412 − 28 − 24 =
    // 360, which makes 104, 88, 88 and 80.
    const int stretch[] = {13, 11, 11, 10};
    const char* names[] = {"cellLabel", "cellBefore", "cellAfter", "cellMoved"};
    for (int i = 0; i < 4; ++i) {
        const QString& text = texts[i];
        auto* cell = new KvLabel(text, i == 0 && style != RowStyle::total ? &KvPalette::muted
                                       : style == RowStyle::head          ? &KvPalette::muted
                                                                          : &KvPalette::ink);
        cell->setObjectName(QString::fromLatin1(names[i]));
        if (style == RowStyle::head) {
            QFont font = monoFont(10, 500);
            font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
            cell->setFont(font);
        } else if (i == 0) {
            cell->setFont(sansFont(12, style == RowStyle::total ? 700 : 400));
        } else {
            cell->setFont(monoFont(12, style == RowStyle::total || i == 3 ? 700 : 500));
        }
        cell->setWordWrap(true);
        // A text with its own line break, such as a date over a time, may take four lines, so that
        // each half can wrap once.
        cell->setMaxLines(text.contains(QLatin1Char('\n')) ? 4 : 2);
        // Each row is laid out by itself, so the columns line up only if no cell's text affects
        // its width. Ignoring the size hint leaves the stretch factors alone to decide; otherwise
        // a long figure would shift the columns of its own row.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        if (i > 0)
            cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        else
            cell->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        line->addWidget(cell, stretch[i]);
    }
    return row;
}

// Keeps an absent value apart from zero: nothing shows as noValue(), while 0 is printed with its
// decimals.
QString decimals(std::optional<double> value, int places) {
    return value ? qs(fixedDecimals(*value, places)) : noValue();
}

} // namespace

ReceiptDetailScreen::ReceiptDetailScreen(StoreNotifier& notifier, std::string receiptId,
                                         QWidget* parent)
    : Page(QString(), {}, parent), notifier_(notifier), receiptId_(std::move(receiptId)) {
    setObjectName(QStringLiteral("receiptDetailScreen"));
    setBackButton(false);
    // The record is looked up when the button is pressed, not captured here, since the stored one
    // may have been replaced since. With no record to show, a press does nothing.
    delete_ = new SquareIconButton(QStringLiteral("delete_outline"), [this] {
        if (const Receipt* receipt = shownReceipt())
            deleteReceipt(*receipt);
    });
    delete_->setObjectName(QStringLiteral("deleteButton"));
    header()->setTrailing(delete_);

    notFound_ = new KvLabel(QStringLiteral("Receipt not found."), &KvPalette::muted);
    notFound_->setObjectName(QStringLiteral("notFound"));
    notFound_->setFont(sansFont(15));
    notFound_->setAlignment(Qt::AlignCenter);
    notFound_->setContentsMargins(0, 48, 0, 0);
    addToBody(notFound_);

    // This widget and its layout stay; refresh() replaces only what is inside them and shows
    // either them or the notice above.
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("receiptContent"));
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(16);
    addToBody(content_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // Has to come last: refresh() uses the delete button, the notice and the content layout made
    // above.
    refresh();
}

// The stored record comes first, so the kept copy counts only while the store has none under this
// id. The pointer is borrowed and may be null; use it at once and do not hold it across a change
// to the store.
const Receipt* ReceiptDetailScreen::shownReceipt() const {
    if (const Receipt* stored = notifier_.store().receiptById(receiptId_))
        return stored;
    return unwrittenDeletion_ ? &*unwrittenDeletion_ : nullptr;
}

void ReceiptDetailScreen::clearContent() {
    // takeAt() hands the layout item over to the caller, and deleting the item does not delete its
    // widget, so the two are disposed of separately.
    while (QLayoutItem* item = contentLayout_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Out of the page at once, deleted later: the refresh may come from one of its
            // buttons.
            widget->hide();
            // Taking the widget out of the tree also matters to the focus search at the end of
            // refresh(): a control awaiting deletion would still be found under the same name as
            // its replacement.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

void ReceiptDetailScreen::refresh() {
    const AppStore& store = notifier_.store();
    const Receipt* receipt = shownReceipt();
    // A record whose tank is not in the store counts as not found, because the header and the
    // table need the tank.
    const Tank* tank = receipt ? store.tankById(receipt->tankId) : nullptr;

    // A rebuild keeps the focus where it was: on the control of the same name.
    const QWidget* focused = QApplication::focusWidget();
    // Read before clearContent(), which takes the focused control out of `content_`. Focus outside
    // the content, for instance on the delete button in the header, is left alone, since that
    // control survives the rebuild.
    const QString focusName =
        focused && content_->isAncestorOf(focused) ? focused->objectName() : QString();
    clearContent();

    const bool found = receipt && tank;
    notFound_->setVisible(!found);
    content_->setVisible(found);
    delete_->setVisible(found);
    if (!found) {
        // Nothing but the notice, and the back square to leave by.
        header()->setEyebrow({});
        header()->setTitle({});
        return;
    }

    const ReceiptKind kind = receipt->kind;
    const QString word = kindWord(kind);
    // This decides what the page offers. Without a result there is only an error below the
    // details. With one whose direction no longer fits the kind, the table appears without the
    // moved figures and export is disabled, but the correction buttons remain. Otherwise
    // everything is shown.
    const std::optional<ReceiptResult> result = store.receiptResult(*receipt);
    header()->setEyebrow(receiptTitleOf(store.activePlant()) + QStringLiteral(" · ") +
                         qs(tank->name));
    // The date in the title is that of the After reading, so without a result the title falls back
    // to the bare kind.
    header()->setTitle(result ? qs(fmtDate(result->after.at)) + QStringLiteral(" ") + word
                       : kind == ReceiptKind::transfer ? QStringLiteral("Transfer")
                                                       : QStringLiteral("Receipt"));
    delete_->setToolTip(QStringLiteral("Delete ") + word);
    delete_->setAccessibleName(delete_->toolTip());

    auto* info = new KvCard(0);
    info->setObjectName(QStringLiteral("infoCard"));
    info->content()->setSpacing(0);
    // An empty value drops the whole line unless `always` is set, in which case noValue() stands
    // in for it. The rule is added only once a line is there, so a skipped Carrier leaves no
    // doubled rule behind.
    const auto addInfo = [&](const QString& label, const std::string& value, bool always) {
        if (value.empty() && !always)
            return;
        if (info->content()->count() > 0)
            info->addWidget(new Rule);
        info->addWidget(infoRow(label, value.empty() ? noValue() : qs(value)));
    };
    addInfo(QStringLiteral("Type"), kindTitle(kind).toStdString(), true);
    addInfo(tankLabel(kind), tank->name, true);
    addInfo(qs(receipt->partyLabel()), receipt->supplier, true);
    addInfo(QStringLiteral("Carrier"), receipt->carrier, false);
    addInfo(QStringLiteral("Reference / challan"), receipt->reference, true);
    addInfo(QStringLiteral("Form No."), receipt->formNo, false);
    contentLayout_->addWidget(info);

    if (!result) {
        auto* error = new ErrorBox(QStringLiteral("A reading of this ") + word +
                                   QStringLiteral(" was deleted, so the quantity cannot be "
                                                  "worked out."));
        error->setObjectName(QStringLiteral("deletedReadingError"));
        contentLayout_->addWidget(error);
    } else {
        const bool mismatch = result->directionMismatch();
        contentLayout_->addWidget(resultTable(*result, kind));
        if (mismatch) {
            auto* error = new ErrorBox(
                kind == ReceiptKind::transfer
                    ? QStringLiteral("After a correction the stock no longer falls, so this "
                                     "transfer shows no quantity.")
                    : QStringLiteral("After a correction the stock no longer rises, so this "
                                     "receipt shows no quantity."));
            error->setObjectName(QStringLiteral("correctionError"));
            contentLayout_->addWidget(error);
        }
        // On a mismatch the card gets no result, and so no tolerance either, which keeps it in
        // step with the blanked column of the table.
        auto* card = new ReceiptResultCard(mismatch ? std::nullopt : result, kind);
        if (!mismatch)
            card->setTolerance(store.receiptTolerance(*receipt));
        contentLayout_->addWidget(card);
        contentLayout_->addWidget(exportButtons(*receipt, !mismatch));

        auto* corrections = new QWidget;
        auto* row = new QHBoxLayout(corrections);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        // The click handlers outlive this call, while `tank` is a borrowed pointer, so they
        // capture copies of the tank and the reading. A rebuild makes new buttons with fresh
        // copies.
        const Tank shownTank = *tank;
        for (const bool before : {true, false}) {
            auto* button =
                new KvButton(KvButton::Kind::Secondary, before ? QStringLiteral("Correct Before")
                                                               : QStringLiteral("Correct After"));
            button->setObjectName(before ? QStringLiteral("correctBeforeButton")
                                         : QStringLiteral("correctAfterButton"));
            button->setAutoDefault(false);
            // 46 units with the 2-unit border: a little lower than the page's main buttons.
            button->setStyleSheet(
                QStringLiteral("QPushButton { min-height: 42px; max-height: 42px; }"));
            const Reading reading = before ? result->before : result->after;
            connect(button, &QPushButton::clicked, this,
                    [this, shownTank, reading] { editReading(shownTank, reading); });
            row->addWidget(button, 1);
        }
        contentLayout_->addWidget(corrections);

        auto* calculation = new KvLabel(
            QStringLiteral("Calculation: ASTM D1250-80 Tables 53B / 54B. ") +
                (kind == ReceiptKind::transfer ? QStringLiteral("Transferred = Before − After")
                                               : QStringLiteral("Received = After − Before")) +
                QStringLiteral("."),
            &KvPalette::muted);
        calculation->setObjectName(QStringLiteral("calculationLine"));
        calculation->setFont(sansFont(12));
        calculation->setWordWrap(true);
        contentLayout_->addWidget(calculation);
    }
    // Qt shows widgets added under an already visible parent only on a later turn of the event
    // loop. Showing them now makes them visible before the focus is set below. Only widgets go
    // into this layout, so widget() is not null here.
    for (int i = 0; i < contentLayout_->count(); ++i)
        contentLayout_->itemAt(i)->widget()->show();

    if (!focusName.isEmpty()) {
        // The new content may lack the control: if the result is gone, so are the correction
        // buttons, and the focus is then not set.
        if (auto* again = content_->findChild<QWidget*>(focusName))
            again->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* ReceiptDetailScreen::infoRow(const QString& label, const QString& value) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("infoRow"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(16);
    auto* name = new KvLabel(label, &KvPalette::muted);
    name->setObjectName(QStringLiteral("infoLabel"));
    name->setFont(sansFont(13));
    line->addWidget(name, 0, Qt::AlignVCenter);
    auto* shown = new KvLabel(value);
    shown->setObjectName(QStringLiteral("infoValue"));
    shown->setFont(sansFont(14, 600));
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Together with the zero minimum width this lets a long name be shortened in its row instead
    // of widening the page.
    shown->setElide(true);
    shown->setMinimumWidth(0);
    line->addWidget(shown, 1);
    return row;
}

QWidget* ReceiptDetailScreen::resultTable(const ReceiptResult& result, ReceiptKind kind) {
    auto* card = new KvCard(0);
    card->setObjectName(QStringLiteral("receiptTable"));
    // The rows stay inside the card's border.
    card->content()->setContentsMargins(1, 1, 1, 1);
    card->content()->setSpacing(0);
    const bool mismatch = result.directionMismatch();
    // Turns After − Before into the amount moved. With a sign of 1, dips of 1,200 and 3,000 mm
    // give 1,800; with −1, as for a fall from 3,000 to 1,200, the outcome is 1,800 as well. Only
    // the dip is worked out here; the moved volumes and the mass come from the result.
    const int sign = result.sign();
    // What moved shows only while it moved the way the kind says.
    const auto moved = [mismatch](const QString& text) { return mismatch ? noValue() : text; };
    const Reading& b = result.before;
    const Reading& a = result.after;
    const ReadingResult& br = result.beforeResult;
    const ReadingResult& ar = result.afterResult;
    const auto when = [](const Reading& r) {
        return qs(fmtDate(r.at)) + QLatin1Char('\n') + qs(fmtTime(r.at));
    };
    const auto d15 = [](const ReadingResult& r) {
        // Divided by 1000 for this row only: 851.2 shows as 0.8512, while the observed density
        // above it is printed unscaled with one decimal.
        return r.density.density15 ? decimals(*r.density.density15 / 1000, 4) : noValue();
    };
    const auto net = [](const ReadingResult& r) {
        return r.quantity ? qs(fmtInt(r.quantity->netVolume)) : noValue();
    };
    const auto wcf = [](const ReadingResult& r) {
        return r.quantity ? decimals(r.quantity->wcf, 4) : noValue();
    };
    const auto mass = [](const ReadingResult& r) {
        return qs(fmtNum(r.quantity ? r.quantity->metricTons : 0.0, 3));
    };

    QVBoxLayout* rows = card->content();
    rows->addWidget(tableRow(RowStyle::head, QStringLiteral("PARAMETER"), QStringLiteral("BEFORE"),
                             QStringLiteral("AFTER"),
                             kind == ReceiptKind::transfer ? QStringLiteral("TRANSF.")
                                                           : QStringLiteral("RECEIVED")));
    // `last` stays empty for figures that do not move, such as the temperature or the factors,
    // which leaves their fourth cell blank.
    const auto body = [&](const QString& label, const QString& before, const QString& after,
                          const QString& last = {}) {
        rows->addWidget(tableRow(RowStyle::body, label, before, after, last));
    };
    body(QStringLiteral("Date · time"), when(b), when(a));
    body(QStringLiteral("Dip (mm)"), qs(fmtInt(static_cast<double>(b.dip))),
         qs(fmtInt(static_cast<double>(a.dip))),
         moved(qs(fmtInt(static_cast<double>(sign * (a.dip - b.dip))))));
    body(QStringLiteral("Temp (°C)"), decimals(b.temp, 2), decimals(a.temp, 2));
    body(QStringLiteral("Obs. density"), decimals(b.dens, 1), decimals(a.dens, 1));
    body(QStringLiteral("Density @15"), d15(br), d15(ar));
    body(QStringLiteral("VCF (54B)"), decimals(br.density.vcf, 4), decimals(ar.density.vcf, 4));
    body(QStringLiteral("Obs. volume (L)"), qs(fmtInt(b.vol)), qs(fmtInt(a.vol)),
         moved(qs(fmtInt(result.quantityObservedL()))));
    body(QStringLiteral("Net vol. @15 (L)"), net(br), net(ar),
         moved(qs(fmtInt(result.quantityNetL()))));
    body(QStringLiteral("WCF"), wcf(br), wcf(ar));
    rows->addWidget(tableRow(RowStyle::total, QStringLiteral("Quantity (MT)"), mass(br), mass(ar),
                             moved(qs(fmtNum(result.quantityMt(), 3)))));
    return card;
}

QWidget* ReceiptDetailScreen::exportButtons(const Receipt& receipt, bool enabled) {
    // The report is made from the record as it is when the button is pressed.
    const std::string id = receipt.id;
    // Captures the id by value, because `receipt` is a reference that may not outlive this call.
    // If no record can be shown any more, the press does nothing.
    const auto run = [this, id](bool pdf) {
        if (const Receipt* shown = shownReceipt(); shown && shown->id == id)
            exportReceiptReport(this, notifier_.store(), *shown, pdf);
    };
    // Both buttons share one routine; the flag is true for the PDF and false for the other format.
    auto* buttons = new ReportExportButtons([run] { run(true); }, [run] { run(false); });
    buttons->setExportEnabled(enabled);
    return buttons;
}

void ReceiptDetailScreen::editReading(const Tank& tank, const Reading& reading) {
    // Noted before the editor opens, while the focus is still on the button that was pressed. It
    // is kept as a name, since a refresh may destroy the button itself. If the focus is outside
    // the content the name is empty, and showEvent() then leaves the focus alone.
    const QWidget* button = QApplication::focusWidget();
    returnFocus_ = button && content_->isAncestorOf(button) ? button->objectName() : QString();
    openPage(this, new EditReadingScreen(notifier_, tank, reading));
}

void ReceiptDetailScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    if (returnFocus_.isEmpty())
        return;
    // Back from the reading editor, the focus goes to the button that opened it (made anew if
    // the correction rebuilt the page). Queued: the stack gives the focus to the uncovered page
    // only after showing it.
    const QString name = std::exchange(returnFocus_, QString());
    // With `this` as the context object, Qt drops the queued call if the page is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this, name] {
            // By the time this runs the button may no longer exist or the page may be covered
            // again; in either case the focus stays where it is.
            if (auto* button = content_->findChild<QWidget*>(name); button && button->isVisible())
                button->setFocus(Qt::OtherFocusReason);
        },
        Qt::QueuedConnection);
}

void ReceiptDetailScreen::deleteReceipt(const Receipt& receipt) {
    const Receipt target = receipt; // `receipt` may be the stored one that the store erases
    const QString word = kindWord(target.kind);
    if (!confirmDialog(this,
                       QStringLiteral("The ") + word +
                           QStringLiteral(" record is removed. The Before and After readings "
                                          "stay in the tank history."),
                       QStringLiteral("Delete ") + word + QLatin1Char('?')))
        return;
    // The page may have left its stack while the question was open, and then nothing is deleted.
    PageStack* stack = stackOf(this);
    if (!stack || stack->indexOf(this) < 0)
        return;
    // The store change can lead to this page being destroyed, so no member may be touched after it
    // until the pointer has been checked.
    QPointer<ReceiptDetailScreen> self(this);
    AppStore& store = notifier_.store();
    const bool written = storeChanged(this, [&] { store.deleteReceipt(target); });
    if (!self)
        return;
    // The copy has to be set before refresh(): shownReceipt() falls back on it, and without it the
    // page would show "Receipt not found." if the store no longer has the record in memory.
    if (!written) {
        // The saved data still holds the record: the page stays on it, and Delete tries again.
        unwrittenDeletion_ = target;
        refresh();
        return;
    }
    // Clears the copy left by an earlier failed attempt, so that shownReceipt() no longer offers a
    // record that is now deleted.
    unwrittenDeletion_.reset();
    requestClose();
}

} // namespace korvane
