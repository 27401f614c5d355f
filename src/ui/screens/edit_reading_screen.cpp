/*
 * Corrects or deletes one stored dip reading, showing its figures as they were beside what they
 * would become. Edits to the time or the dip fields end in refresh(), which evaluates the input
 * through current(), rebuilds the comparison rows and decides whether Save is offered. The reading
 * as opened stays in original_ as the baseline for every comparison. Only save() and
 * deleteReading() write to the store; both go through storeChanged(), then check that the screen
 * still exists before closing it.
 */
#include "ui/screens/edit_reading_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "engine/rounding.h"
#include "ui/screens/reading_trail.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/store_change.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// A figure with exactly `decimals` decimals, or the dash.
QString fixed(std::optional<double> value, int decimals) {
    return value ? qs(fixedDecimals(*value, decimals)) : noValue();
}

// Two things can be absent here: the whole result, or just the density at 15 within it. The
// division moves the figure to the scale of the table, so 832.5 becomes 0.8325 and fills the four
// decimals shown.
std::optional<double> density15Of(const std::optional<ReadingResult>& result) {
    if (!result || !result->density.density15)
        return std::nullopt;
    return *result->density.density15 / 1000;
}

// The factor is itself optional, so one that could not be worked out passes through as empty and
// ends as the dash in fixed().
std::optional<double> vcfOf(const std::optional<ReadingResult>& result) {
    return result ? result->density.vcf : std::nullopt;
}

std::optional<double> wcfOf(const std::optional<ReadingResult>& result) {
    // A result can exist without a quantity, so both are tested before the WCF is read. The figure
    // is wrapped in std::optional because a plain double and std::nullopt have no common type for
    // the conditional.
    return result && result->quantity ? std::optional(result->quantity->wcf) : std::nullopt;
}

std::optional<double> massOf(const std::optional<ReadingResult>& result) {
    return result && result->quantity ? std::optional(result->quantity->metricTons) : std::nullopt;
}

} // namespace

// One row of the comparison: a label and the figure as it was and as it would be now, 12 : 10 :
// 10, the figures right-aligned. The head row has the table's head colour and no rule; an
// ordinary row a divider above; the total row the total colour under a 2-unit ink rule.
class EditReadingScreen::CompareRow : public QWidget {
public:
    enum class Kind { head, ordinary, total };

    CompareRow(Kind kind, const QString& label) : kind_(kind) {
        auto* line = new QHBoxLayout(this);
        line->setContentsMargins(14, kind == Kind::total ? 11 : 10, 14, 10);
        line->setSpacing(8);
        QFont labelFont = sansFont(13, kind == Kind::total ? 700 : 400);
        QFont wasFont = monoFont(13, 400);
        QFont nowFont = monoFont(13, kind == Kind::total ? 700 : 500);
        KvRole labelRole = kind == Kind::total ? &KvPalette::ink : &KvPalette::muted;
        KvRole figureRole = &KvPalette::ink;
        // The head row replaces all the fonts chosen above, so the weights picked there matter
        // only to the ordinary and total rows.
        if (kind == Kind::head) {
            QFont head = monoFont(10);
            head.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
            labelFont = wasFont = nowFont = head;
            figureRole = &KvPalette::muted;
        }
        label_ = new KvLabel(label, labelRole);
        label_->setFont(labelFont);
        was_ = new KvLabel({}, figureRole);
        // Each row has a label named "was" and one named "now", so a lookup by these names has to
        // start from one row, which refresh() gives a name of its own.
        was_->setObjectName(QStringLiteral("was"));
        was_->setFont(wasFont);
        now_ = new KvLabel({}, figureRole);
        now_->setObjectName(QStringLiteral("now"));
        now_->setFont(nowFont);
        // The Ignored policy and the zero minimum keep the text from setting the column widths, so
        // the columns line up from row to row although each row has its own layout. With 320 units
        // left after margins and gaps, the cells get 120, 100 and 100; longer text is elided.
        const int stretch[] = {12, 10, 10};
        KvLabel* cells[] = {label_, was_, now_};
        for (int i = 0; i < 3; ++i) {
            cells[i]->setMinimumWidth(0);
            cells[i]->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            cells[i]->setElide(true);
            if (i > 0)
                cells[i]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            line->addWidget(cells[i], stretch[i]);
        }
    }

    void setFigures(const QString& was, const QString& now) {
        was_->setText(was);
        now_->setText(now);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // The rows fill the card from edge to edge: their fills stay inside its 1-unit border,
        // and the first and the last follow its rounded corners.
        QPainter painter(this);
        const KvPalette& p = kv();
        const QRectF inside = QRectF(rect()).adjusted(1, 0, -1, 0);
        // Rounds only the two outer corners, by letting the shape run past the row on the other
        // side. With r at 11 and a row 36 high, the head's shape spans 1 to 47, so its lower
        // curves start at 36, just outside the row. The total row mirrors this, starting at -11.
        // The save and restore keep the clip and antialiasing away from the rule drawn afterwards.
        const auto fillRounded = [&](const QColor& colour, bool top) {
            constexpr double r = kCardRadius - 1;
            const QRectF shape = top ? inside.adjusted(0, 1, 0, r) : inside.adjusted(0, -r, 0, -1);
            QPainterPath path;
            path.addRoundedRect(shape, r, r);
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setClipRect(rect());
            painter.fillPath(path, colour);
            painter.restore();
        };
        switch (kind_) {
        case Kind::head:
            fillRounded(p.tableHead, true);
            break;
        case Kind::ordinary:
            // Pulling the bottom edge up by height - 1 leaves a strip one unit high at the top: a
            // row of 36 gives 36 - 35 = 1.
            painter.fillRect(inside.adjusted(0, 0, 0, -(height() - 1)), p.divider);
            break;
        case Kind::total:
            // The fill covers the top of the row as well, so the ink rule has to be painted after
            // it or it would disappear.
            fillRounded(p.tableTotal, false);
            painter.fillRect(inside.adjusted(0, 0, 0, -(height() - 2)), p.ink);
            break;
        }
    }

private:
    Kind kind_;
    KvLabel* label_;
    KvLabel* was_;
    KvLabel* now_;
};

// The tank and reading are moved into members, so everything after that reads tank_ and original_,
// not the parameters. at_ starts from original_.at, which requires original_ to be declared before
// at_ in the class. The refresh() at the end needs all the widgets to exist, so new ones it
// touches must be created above it.
EditReadingScreen::EditReadingScreen(StoreNotifier& notifier, Tank tank, Reading reading,
                                     QWidget* parent)
    : Page(QString(), QStringLiteral("Edit reading"), parent), notifier_(notifier),
      tank_(std::move(tank)), original_(std::move(reading)),
      fields_(notifier.store().settings().densityUnit), at_(original_.at) {
    setObjectName(QStringLiteral("editReadingScreen"));
    setBackButton(false);
    header()->setTitle(qs(tank_.name) + QStringLiteral(" · ") + qs(fmtDateTime(original_.at)));
    fields_.fill(&original_);

    auto* card = new KvCard;
    card->setObjectName(QStringLiteral("readingCard"));
    card->content()->setSpacing(12);
    auto* timeRow = new QWidget;
    auto* row = new QHBoxLayout(timeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* timeLabel = new KvLabel(QStringLiteral("Date · time"), &KvPalette::muted);
    timeLabel->setFont(sansFont(13, 500));
    timeLabel->setElide(true);
    timeLabel->setMinimumWidth(0);
    row->addWidget(timeLabel, 1);
    time_ = new DateTimeButtons(
        at_, [this](const DateTime& at) { setAt(at); }, 40);
    time_->setObjectName(QStringLiteral("readingTime"));
    row->addWidget(time_);
    card->addWidget(timeRow);
    view_ = new DipFieldsView(fields_, QStringLiteral("was"), [this] { refresh(); });
    card->addWidget(view_);
    reason_ = new LabeledTextField(QStringLiteral("Reason (optional)"),
                                   QStringLiteral("e.g. Density re-tested"));
    reason_->setFieldName(QStringLiteral("reasonField"));
    card->addWidget(reason_);
    addToBody(card);

    warnings_ = new QWidget;
    warnings_->setObjectName(QStringLiteral("warnings"));
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(0, 0, 0, 0);
    warningsLayout_->setSpacing(8);
    addToBody(warnings_);

    compare_ = new KvCard(0);
    compare_->setObjectName(QStringLiteral("compareCard"));
    // Without spacing the rows touch, so the divider or rule at the top of a row is all that
    // separates it from the one above.
    compare_->content()->setSpacing(0);
    addToBody(compare_);
    // Built once from the reading as opened; refresh() does not touch this card.
    addToBody(new ReadingVersionsCard(QStringLiteral("Earlier versions"), original_, tank_));

    notice_ = new NoticeBox(QString());
    notice_->setObjectName(QStringLiteral("editNotice"));
    addToBody(notice_);

    auto* bar = new QWidget;
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    delete_ = new KvButton(KvButton::Kind::Outlined, QStringLiteral("Delete"));
    delete_->setObjectName(QStringLiteral("deleteButton"));
    delete_->setProperty("kvTone", QStringLiteral("bad"));
    delete_->setAutoDefault(false);
    connect(delete_, &QPushButton::clicked, this, [this] { deleteReading(); });
    buttons->addWidget(delete_, 1);
    save_ = new KvButton(KvButton::Kind::Primary, QStringLiteral("Save changes"));
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(save_, 2);
    setActionBar(bar, true);
    setMainAction(save_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    refresh();
}

// Reads the fields into one snapshot of input, result and volume, which refresh(), canSave() and
// save() each take afresh, so the figures shown and the figures saved follow the same rules.
EditReadingScreen::Now EditReadingScreen::current() const {
    // A correction keeps the WCF offset the reading was taken with.
    DipInput input = fields_.read(tank_, original_.wcfOff);
    // An unchanged dip keeps its stored volume, even when the chart has changed or gone since.
    const std::optional<double> volume = input.dip() && *input.dip() == original_.dip
                                             ? std::optional(original_.vol)
                                             : input.volume();
    std::optional<ReadingResult> result;
    // Without a temperature and a density above zero there is no result at all. A missing volume
    // does not prevent the evaluation, so callers have to test the quantity separately from the
    // result.
    if (input.temp() && input.dens() && *input.dens() > 0)
        result = ReadingResult::evaluate(volume, tank_.deadStockMt, *input.dens(), *input.temp(),
                                         original_.wcfOff);
    return {std::move(input), std::move(result), volume};
}

bool EditReadingScreen::unchanged(const DipInput& input) const {
    const double dens = input.dens().value_or(-1);
    return input.dip() && *input.dip() == original_.dip && input.temp() &&
           *input.temp() == original_.temp && std::abs(dens - original_.dens) < 1e-6 &&
           at_ == original_.at;
}

bool EditReadingScreen::canSave() const {
    const Now now = current();
    return !unchanged(now.input) && now.volume && now.result && now.result->quantity &&
           now.input.dip();
}

void EditReadingScreen::setAt(const DateTime& at) {
    at_ = at;
    refresh();
}

// Safe to call repeatedly, since everything is derived again from the fields, at_ and the store.
// The tank has to be updated first, because both the new figures and the "was" column are
// evaluated against it.
void EditReadingScreen::refresh() {
    const AppStore& store = notifier_.store();
    // The tank's chart and dead stock as they are now; the editor keeps the tank it was given
    // when the tank has gone.
    if (const Tank* stored = store.tankById(tank_.id))
        tank_ = *stored;
    time_->setValue(at_);

    const Now now = current();
    view_->compare(&original_, now.input);

    showDensityWarnings(warningsLayout_, now.result ? &now.result->density : nullptr);
    // An empty holder is hidden so that it takes no room in the body.
    warnings_->setVisible(warningsLayout_->count() > 0);

    // The old figures are worked out again from the stored reading and the tank as it is now, not
    // read back from the reading.
    const std::optional<ReadingResult> was = ReadingResult::of(original_, tank_);
    QVBoxLayout* rows = compare_->content();
    // Taking an item out of the layout hands over the item but not its widget, so both are
    // deleted. Pointers to a row or its labels do not outlive a refresh.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto add = [rows](QWidget* row, const char* name) {
        row->setObjectName(QString::fromLatin1(name));
        rows->addWidget(row);
    };
    add(compareRow({}, QStringLiteral("WAS"), QStringLiteral("NOW"), true), "compareHead");
    add(compareRow(QStringLiteral("Volume (L)"), qs(fmtInt(original_.vol)), qs(fmtInt(now.volume))),
        "compareVolume");
    add(compareRow(QStringLiteral("Density @15"), fixed(density15Of(was), 4),
                   fixed(density15Of(now.result), 4)),
        "compareDensity15");
    add(compareRow(QStringLiteral("VCF"), fixed(vcfOf(was), 4), fixed(vcfOf(now.result), 4)),
        "compareVcf");
    add(compareRow(QStringLiteral("WCF"), fixed(wcfOf(was), 4), fixed(wcfOf(now.result), 4)),
        "compareWcf");
    add(compareRow(QStringLiteral("Quantity MT"), qs(fmtNum(massOf(was), 3)),
                   qs(fmtNum(massOf(now.result), 3)), false, true),
        "compareMass");

    QString notice = QStringLiteral("Stock and the Daily Stock Report for ") + qs(fmtDate(at_)) +
                     QStringLiteral(" will use the corrected figure");
    // Looked up by the reading as opened, since the edited values are not in the store yet.
    if (store.receiptOfReading(original_))
        notice += QStringLiteral(", and so will the receipt / transfer that uses this reading");
    notice += QStringLiteral(". The reading will show \"Edited\".");
    notice_->setText(notice);

    save_->setEnabled(canSave());
}

// The head flag wins if both flags are set. The row has no parent until refresh() adds it to the
// card's layout.
QWidget* EditReadingScreen::compareRow(const QString& label, const QString& was, const QString& now,
                                       bool head, bool total) {
    auto* row = new CompareRow(head    ? CompareRow::Kind::head
                               : total ? CompareRow::Kind::total
                                       : CompareRow::Kind::ordinary,
                               label);
    row->setFigures(was, now);
    return row;
}

// A screen can still exist after it has left the stack, so a live pointer alone is not enough
// before closing it and showing a notice.
bool EditReadingScreen::onStack() const {
    const PageStack* stack = stackOf(this);
    return stack && stack->indexOf(const_cast<EditReadingScreen*>(this)) >= 0;
}

void EditReadingScreen::save() {
    const Now now = current();
    if (!now.volume || !now.result || !now.result->quantity || !now.input.dip())
        return;
    // Starting from a copy keeps whatever is not overwritten below, such as the WCF offset.
    Reading reading = original_;
    reading.at = at_;
    reading.dip = *now.input.dip();
    // The temperature and density need no test of their own: current() gives a result only when
    // both are present.
    reading.temp = *now.input.temp();
    // Kept to one decimal, so 832.46 is stored as 832.5.
    reading.dens = roundHalfUp(*now.input.dens(), 1);
    reading.vol = *now.volume;
    reading.editedAt = Clock::now();
    reading.editReason = reason_->text().trimmed().toStdString();

    // The screen may be destroyed while the write runs, so self is tested before any member is
    // used again.
    QPointer<EditReadingScreen> self(this);
    AppStore& store = notifier_.store();
    const bool written = storeChanged(this, [&] { store.updateReading(reading); });
    if (!self || !written)
        return; // on a failed write every edit stays, and Save is offered again
    if (!onStack())
        return;
    // Fetched before the close, after which this screen may no longer belong to the window or
    // exist; the notice then needs only the local pointer.
    QWidget* window = this->window();
    requestClose();
    showMessage(window, QStringLiteral("Reading corrected. Stock and reports updated."));
}

void EditReadingScreen::deleteReading() {
    const AppStore& store = notifier_.store();
    QString message = qs(tank_.name) + QStringLiteral(" · ") + qs(fmtDateTime(original_.at)) +
                      QStringLiteral(" will be removed. The stock for that day will use the "
                                     "previous reading.");
    if (store.receiptOfReading(original_))
        message += QStringLiteral(" This reading belongs to a receipt / transfer, which will no "
                                  "longer show a quantity.");
    QPointer<EditReadingScreen> self(this);
    // No reason object means the deletion does not go ahead. The screen may also have gone or left
    // the stack while the question was open, so both are checked before the store is touched.
    const std::optional<QString> reason = askDeleteReading(this, message);
    if (!reason || !self || !onStack())
        return;
    // The reading as opened is what gets deleted; unsaved edits in the fields play no part.
    const bool written = storeChanged(
        this, [&] { notifier_.store().deleteReading(original_, reason->toStdString()); });
    if (!self || !written)
        return; // the reading stays, and so does every edit
    QWidget* window = this->window();
    requestClose();
    showMessage(window, QStringLiteral("Reading deleted."));
}

void EditReadingScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Opened from the keyboard, the dip is ready to be typed over.
    if (!shownOnce_) {
        // Later shows leave the focus and selection alone, so returning to the screen does not
        // select a half-typed dip for overwriting.
        shownOnce_ = true;
        QLineEdit* dip = view_->dipField()->input();
        dip->setFocus(Qt::TabFocusReason);
        dip->selectAll();
    }
}

} // namespace korvane
