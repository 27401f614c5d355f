/*
 * Takes a Before and an After dip of one tank and stores them as one receipt or transfer. A change
 * of tank, kind, time or field updates a member and then calls refresh(), which reads both entries
 * again, fills the two sections, checks the order of the times and the direction of the stock, and
 * decides whether Save is enabled. last_ is the reading the Before fields were started from; if
 * the user leaves it as it was, the receipt refers to that stored reading instead of a new one.
 * save() writes the receipt with its readings in one store call, then gives way to the receipt's
 * detail page, or keeps the new ids for another try.
 */
#include "ui/screens/new_receipt_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "ui/screens/receipt_detail_screen.h"
#include "ui/screens/receipt_result_card.h"
#include "ui/screens/receipt_words.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/date_time.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/store_change.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

namespace {

// The drop-down of the tanks: the field's look, with the chevron of the icon font in place of
// the platform's arrow.
class TankDropDown : public QComboBox {
public:
    TankDropDown() {
        setFont(sansFont(16, 600));
        // "combobox-popup: 0" makes the style open a plain list instead of a menu-like popup; Qt
        // ignores the limit on visible items for the menu-like kind.
        setStyleSheet(
            QStringLiteral("QComboBox { font-size: 16px; font-weight: 600; padding-right: 40px; "
                           "combobox-popup: 0; }"
                           "QComboBox::drop-down { border: none; width: 40px; }"
                           "QComboBox::down-arrow { image: none; width: 0; height: 0; }"
                           "QComboBox QAbstractItemView::item { padding: 8px 12px; }"));
        setCursor(Qt::PointingHandCursor);
        // A list that opens below the field and shows a site's tanks without scrolling.
        setMaxVisibleItems(12);
    }

protected:
    // The chevron is painted over the finished box. Its strip starts 40 px from the right edge and
    // is 28 px wide, so in a 300 px field it spans 260 to 288, within the 40 px the style keeps
    // free of text.
    void paintEvent(QPaintEvent* event) override {
        QComboBox::paintEvent(event);
        QPainter painter(this);
        painter.setFont(iconFont(22));
        painter.setPen(isEnabled() ? kv().ink : kv().muted);
        painter.drawText(QRect(width() - 40, 0, 28, height()), Qt::AlignCenter,
                         QStringLiteral("expand_more"));
    }
};

// A reading as the entry stands, for the live result: nothing rounded yet, no id.
Reading provisionalReading(const DipInput& input, const DateTime& at) {
    // The optionals are dereferenced unchecked, so the entry must be complete. provisional() calls
    // this only after canSave() holds for both entries.
    Reading reading;
    reading.tankId = input.tank().id;
    reading.at = at;
    reading.dip = *input.dip();
    reading.temp = *input.temp();
    reading.dens = *input.dens();
    reading.vol = *input.volume();
    reading.wcfOff = input.wcfOffset();
    return reading;
}

// Whether the entry still holds exactly what `reading` holds.
bool sameAs(const DipInput& input, const Reading& reading) {
    // A field left empty counts as different. Temperature and density are compared with a small
    // margin because they come back from text, the density perhaps through another unit: 851.2
    // shown as 0.8512 g/cm³ may not return as the identical double. A real change such as 851.2 to
    // 851.3 is far outside the margin.
    return input.dip() && *input.dip() == reading.dip && input.temp() &&
           std::abs(*input.temp() - reading.temp) < 1e-9 && input.dens() &&
           std::abs(*input.dens() - reading.dens) < 1e-6;
}

} // namespace

// Works on the caller's `fields`, which must therefore outlive the section. `at` only gives the
// time buttons their first value. The title, text and figures stay empty until the first update().
ReceiptDipSection::ReceiptDipSection(const QString& name, DipFields& fields, const DateTime& at,
                                     std::function<void(const DateTime&)> onTime,
                                     std::function<void()> onChanged, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    title_ = new SectionLabel({});
    title_->setObjectName(QStringLiteral("sectionTitle"));
    row->addWidget(title_, 1, Qt::AlignVCenter);
    time_ = new DateTimeButtons(at, std::move(onTime), 38);
    time_->setObjectName(QStringLiteral("sectionTime"));
    row->addWidget(time_);
    column->addLayout(row);

    auto* card = new KvCard;
    card->content()->setSpacing(12);
    text_ = new KvLabel({}, &KvPalette::muted);
    text_->setObjectName(QStringLiteral("sectionText"));
    text_->setFont(sansFont(12));
    text_->setWordWrap(true);
    card->addWidget(text_);
    view_ = new DipFieldsView(fields, QStringLiteral("last"), std::move(onChanged));
    card->addWidget(view_);
    warnings_ = new QWidget;
    warnings_->setObjectName(QStringLiteral("warnings"));
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(0, 0, 0, 0);
    warningsLayout_->setSpacing(8);
    card->addWidget(warnings_);
    figures_ = new KvLabel({}, &KvPalette::muted);
    figures_->setObjectName(QStringLiteral("sectionFigures"));
    figures_->setFont(monoFont(12, 500));
    figures_->setElide(true);
    // With elision on, a minimum width of 0 lets the line be cut short in a narrow window instead
    // of forcing the card wider.
    figures_->setMinimumWidth(0);
    card->addWidget(figures_);
    column->addWidget(card);
}

// Brings the section in line with the screen's state. `previous` is null for the After dip and for
// a tank without readings, where there is nothing to compare with.
void ReceiptDipSection::update(const QString& title, const DateTime& at, const Reading* previous,
                               const DipInput& input, const QString& text) {
    title_->setText(title.toUpper());
    time_->setValue(at);
    text_->setText(text);
    view_->compare(previous, input);

    const std::optional<ReadingResult>& result = input.result();
    // The warnings are filled in first, as their count then decides whether the container is
    // shown; an empty one would still take up the card's spacing.
    showDensityWarnings(warningsLayout_, result ? &result->density : nullptr);
    warnings_->setVisible(warningsLayout_->count() > 0);

    // The figures need the litres as well as the quantity. Until both are there the line is
    // hidden, so figures from an earlier entry do not stay on screen.
    const bool quantity = result && result->quantity && input.volume();
    figures_->setVisible(quantity);
    if (!quantity)
        return;
    // The density is held in kg/m³ and shown in g/cm³: 950.4 becomes 0.9504.
    figures_->setText(qs(fmtInt(*input.volume())) + QStringLiteral(" L · d15 ") +
                      qs(fixedDecimals(*result->density.density15 / 1000, 4)) +
                      QStringLiteral(" · VCF ") + qs(fixedDecimals(*result->density.vcf, 4)) +
                      QStringLiteral(" · ") + qs(fmtNum(result->quantity->metricTons, 3)) +
                      QStringLiteral(" MT"));
}

// beforeAt_ is reckoned from afterAt_, so afterAt_ must be declared ahead of it in the class:
// members are initialised in the order of declaration, not of this list. The step is 3,600,000,000
// microseconds, one hour, so an After of 14:00 starts with a Before of 13:00.
NewReceiptScreen::NewReceiptScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QString(), {}, parent), notifier_(notifier),
      beforeFields_(notifier.store().settings().densityUnit),
      afterFields_(notifier.store().settings().densityUnit), afterAt_(nowToTheMinute()),
      beforeAt_(afterAt_.addMicros(-3'600'000'000LL)) {
    setObjectName(QStringLiteral("newReceiptScreen"));
    setBackButton(true);
    const std::vector<Tank> tanks = selectableTanks();
    // Chosen before any widget exists, so that the sections below are built from filled fields and
    // the right Before time; `true` keeps selectTank() away from the widgets. If no tank
    // qualifies, tank_ stays as constructed and the empty list keeps Save disabled.
    if (!tanks.empty())
        selectTank(tanks.front(), true);

    addToBody(buildCard());
    beforeSection_ = dipSection(QStringLiteral("beforeSection"), beforeFields_, beforeAt_);
    addToBody(beforeSection_);
    afterSection_ = dipSection(QStringLiteral("afterSection"), afterFields_, afterAt_);
    addToBody(afterSection_);

    timeError_ = new ErrorBox(QStringLiteral("The After time must be later than the Before time."));
    timeError_->setObjectName(QStringLiteral("timeError"));
    addToBody(timeError_);

    mismatch_ = new QWidget;
    mismatch_->setObjectName(QStringLiteral("mismatch"));
    auto* mismatchColumn = new QVBoxLayout(mismatch_);
    mismatchColumn->setContentsMargins(0, 0, 0, 0);
    mismatchColumn->setSpacing(4);
    mismatchError_ = new ErrorBox({});
    mismatchError_->setObjectName(QStringLiteral("mismatchError"));
    mismatchColumn->addWidget(mismatchError_);
    mismatchButton_ = new KvButton(KvButton::Kind::Text, {});
    mismatchButton_->setObjectName(QStringLiteral("changeKindButton"));
    mismatchButton_->setAutoDefault(false);
    // Offers the way out of a mismatch in one click: the dips stay as entered and only the
    // direction is turned round.
    connect(mismatchButton_, &QPushButton::clicked, this, [this] { setKind(otherKind(kind_)); });
    mismatchColumn->addWidget(mismatchButton_, 0, Qt::AlignRight);
    addToBody(mismatch_);

    statedSection_ = new SectionLabel({});
    statedSection_->setObjectName(QStringLiteral("statedSection"));
    addToBody(statedSection_);
    auto* statedCard = new KvCard;
    stated_ = new NumberField({}, 3, false, QStringLiteral("MT"));
    stated_->setFieldName(QStringLiteral("statedField"));
    stated_->setHint(QStringLiteral("e.g. 597.200"));
    stated_->setOnChanged([this](const QString&) { refresh(); });
    statedCard->addWidget(stated_);
    addToBody(statedCard);

    card_ = new ReceiptResultCard(std::nullopt, kind_);
    addToBody(card_);

    save_ = new KvButton(KvButton::Kind::Primary, {});
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAutoDefault(false);
    // The entries are read again at the click, so what is saved is what the fields hold at that
    // moment.
    connect(save_, &QPushButton::clicked, this, [this] {
        const Inputs inputs = readInputs();
        save(inputs.before, inputs.after);
    });
    setActionBar(save_, true);
    setMainAction(save_);

    // Connected last, followed by the first refresh(), because refresh() uses the widgets made
    // above.
    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    refresh();
}

// Creates the fields but leaves the words that depend on the kind empty: the explanation, the tank
// label and the party's label are filled in by refresh().
QWidget* NewReceiptScreen::buildCard() {
    auto* card = new KvCard;
    card->setObjectName(QStringLiteral("receiptCard"));
    card->content()->setSpacing(12);

    kindChoice_ = new SegmentedChoice({QStringLiteral("Receipt"), QStringLiteral("Transfer")});
    kindChoice_->setObjectName(QStringLiteral("kindChoice"));
    kindChoice_->segment(0)->setObjectName(QStringLiteral("kindReceipt"));
    kindChoice_->segment(1)->setObjectName(QStringLiteral("kindTransfer"));
    // Oil coming down into the tank, and going up out of it.
    kindChoice_->setIcons({QStringLiteral("south_west"), QStringLiteral("north_east")});
    // Segment 0 is a receipt and 1 a transfer; refresh() maps the kind back the same way, so the
    // two places must agree.
    kindChoice_->setOnChanged(
        [this](int index) { setKind(index == 1 ? ReceiptKind::transfer : ReceiptKind::receipt); });
    card->addWidget(kindChoice_);

    explanation_ = new KvLabel({}, &KvPalette::muted);
    explanation_->setObjectName(QStringLiteral("kindExplanation"));
    explanation_->setFont(sansFont(12));
    explanation_->setWordWrap(true);
    card->addWidget(explanation_);

    auto* tankColumn = new QVBoxLayout;
    tankColumn->setSpacing(6);
    tankLabel_ = new KvLabel({}, &KvPalette::muted);
    tankLabel_->setObjectName(QStringLiteral("tankLabel"));
    tankLabel_->setFont(sansFont(13, 500));
    tankColumn->addWidget(tankLabel_);
    tankBox_ = new TankDropDown;
    tankBox_->setObjectName(QStringLiteral("tankBox"));
    // activated comes only from the user's choice, not from setCurrentIndex(), so refilling the
    // box does not reload the tank over what has been typed. The tank is looked up by the id kept
    // with the item, and one the store no longer has is ignored.
    connect(tankBox_, &QComboBox::activated, this, [this](int index) {
        const std::string id = tankBox_->itemData(index).toString().toStdString();
        if (const Tank* tank = notifier_.store().tankById(id))
            selectTank(*tank, false);
    });
    tankColumn->addWidget(tankBox_);
    card->content()->addLayout(tankColumn);

    party_ = new LabeledTextField({});
    party_->setFieldName(QStringLiteral("partyField"));
    carrier_ = new LabeledTextField(QStringLiteral("Carrier (optional)"),
                                    QStringLiteral("Barge, vessel, lorry"));
    carrier_->setFieldName(QStringLiteral("carrierField"));
    card->addWidget(sideBySide(party_, carrier_, 12));
    reference_ =
        new LabeledTextField(QStringLiteral("Reference / challan"), QStringLiteral("e.g. CH-1024"));
    reference_->setFieldName(QStringLiteral("referenceField"));
    formNo_ =
        new LabeledTextField(QStringLiteral("Form No. (optional)"), QStringLiteral("e.g. FD-001"));
    formNo_->setFieldName(QStringLiteral("formNoField"));
    // Set before the change callback below is in place, so the first suggestion does not count as
    // typed by the user.
    formNo_->setText(qs(notifier_.store().suggestFormNo(kind_)));
    // Once the user has typed a number of their own, a change of kind leaves it alone.
    formNo_->setOnChanged([this](const QString&) { formEdited_ = true; });
    card->addWidget(sideBySide(reference_, formNo_, 12));
    return card;
}

// `at` is captured by reference and written to long after this call returns. It must be a member
// of the screen, such as beforeAt_ or afterAt_, never a local variable.
ReceiptDipSection* NewReceiptScreen::dipSection(const QString& name, DipFields& fields,
                                                DateTime& at) {
    // A new date or time replaces `at`; every change of the time or the fields rebuilds.
    return new ReceiptDipSection(
        name, fields, at,
        [this, &at](const DateTime& chosen) {
            at = chosen;
            refresh();
        },
        [this] { refresh(); });
}

// Both dips are evaluated with this one offset. Without an active plant the default applies.
double NewReceiptScreen::wcfOffset() const {
    const Plant* plant = notifier_.store().activePlant();
    return plant ? plant->wcfOffset : kDefaultWcfOffset;
}

std::vector<Tank> NewReceiptScreen::selectableTanks() const {
    std::vector<Tank> tanks;
    for (const Tank* tank : notifier_.store().activeTanks()) {
        // A dip becomes litres through the chart, so a tank without one cannot be offered here.
        // The tanks are copied, and the list stays usable if the store changes.
        if (tank->tankChart())
            tanks.push_back(*tank);
    }
    return tanks;
}

// Starts the Before dip from the tank's latest reading, or empties it when there is none. The
// After fields and time are left alone, so an After dip already typed survives a change of tank.
void NewReceiptScreen::selectTank(const Tank& tank, bool init) {
    tank_ = tank;
    const Reading* last = notifier_.store().latestReading(tank.id);
    last_ = last ? std::optional<Reading>(*last) : std::nullopt;
    beforeFields_.fill(last);
    // The exact time of the last reading matters: beforeReading() recognises an untouched Before
    // by it. Without a reading the time falls back to one hour before After.
    beforeAt_ = last ? last->at : afterAt_.addMicros(-3'600'000'000LL);
    if (init)
        return;
    // fill() changed the fields behind the view, so the view has to load them before refresh()
    // compares and evaluates.
    beforeSection_->fieldsView()->load();
    refresh();
}

// Entered dips and times stay; they are only read in the other direction. The suggested form
// number follows the kind until the user has typed one.
void NewReceiptScreen::setKind(ReceiptKind kind) {
    kind_ = kind;
    if (!formEdited_)
        formNo_->setText(qs(notifier_.store().suggestFormNo(kind)));
    refresh();
}

// Both entries are read against the same tank and offset, so the difference between them comes
// from the dips alone.
NewReceiptScreen::Inputs NewReceiptScreen::readInputs() const {
    const double offset = wcfOffset();
    return {beforeFields_.read(tank_, offset), afterFields_.read(tank_, offset)};
}

// Builds the receipt as it would look now, for the result card and the direction check. It is
// empty until both entries can be saved, which also guards the dereferences below. Its readings
// have no ids, so it is not for storing.
std::optional<ReceiptResult> NewReceiptScreen::provisional(const Inputs& inputs) const {
    if (!inputs.before.canSave() || !inputs.after.canSave())
        return std::nullopt;
    ReceiptResult result;
    result.kind = kind_;
    result.before = provisionalReading(inputs.before, beforeAt_);
    result.after = provisionalReading(inputs.after, afterAt_);
    result.beforeResult = *inputs.before.result();
    result.afterResult = *inputs.after.result();
    result.supplierMt = parseNum(stated_->text().toStdString());
    return result;
}

void NewReceiptScreen::fillTankBox(const std::vector<Tank>& tanks) {
    // The box is rebuilt only if an id or a name differs at some position. refresh() runs at each
    // change in a field, and clearing the box each time would disturb it for nothing. Comparing
    // the counts first also keeps the index into `tanks` in range.
    bool same = tankBox_->count() == static_cast<int>(tanks.size());
    for (int i = 0; same && i < tankBox_->count(); ++i) {
        const Tank& tank = tanks[static_cast<std::size_t>(i)];
        same = tankBox_->itemData(i).toString() == qs(tank.id) &&
               tankBox_->itemText(i) == qs(tank.name);
    }
    if (!same) {
        const QSignalBlocker blocker(tankBox_);
        tankBox_->clear();
        for (const Tank& tank : tanks)
            tankBox_->addItem(qs(tank.name), qs(tank.id));
    }
    const QSignalBlocker blocker(tankBox_);
    // findData() gives -1 for a tank that is no longer on offer, which leaves the box without a
    // selection.
    tankBox_->setCurrentIndex(tankBox_->findData(qs(tank_.id)));
}

void NewReceiptScreen::refresh() {
    const AppStore& store = notifier_.store();
    // Takes a fresh copy, so that a corrected chart or name counts at once. If the store no longer
    // has the tank, the earlier copy stays.
    if (const Tank* stored = store.tankById(tank_.id))
        tank_ = *stored;
    const std::vector<Tank> tanks = selectableTanks();
    fillTankBox(tanks);

    const bool transfer = kind_ == ReceiptKind::transfer;
    const QString word = kindWord(kind_);
    header()->setEyebrow(receiptTitleOf(store.activePlant()) + QStringLiteral(" · new ") + word);
    header()->setTitle(kindTitle(kind_));
    kindChoice_->setCurrent(transfer ? 1 : 0);
    explanation_->setText(
        transfer
            ? QStringLiteral("Oil goes out of the tank: stock falls. Quantity = Before − After.")
            : QStringLiteral("Oil comes into the tank: stock rises. Quantity = After − Before."));
    tankLabel_->setText(tankLabel(kind_));
    tankBox_->setAccessibleName(tankLabel(kind_));
    party_->labelLabel()->setText(partyLabel(kind_));
    party_->input()->setAccessibleName(partyLabel(kind_));
    party_->input()->setPlaceholderText(transfer ? QStringLiteral("e.g. Unit-2")
                                                 : QStringLiteral("e.g. XYZ Petroleum Ltd"));
    statedSection_->setText((partyLabel(kind_) + QStringLiteral(" figure (optional)")).toUpper());
    const QString statedLabel = transfer ? QStringLiteral("Quantity stated by the receiver")
                                         : QStringLiteral("Quantity on supplier documents");
    stated_->labelLabel()->setText(statedLabel);
    stated_->setSpokenLabel(statedLabel);

    // Read after tank_ has been renewed above, so the evaluation uses the current chart; the
    // sections, the result and the checks below all work from this one reading of the fields.
    const Inputs inputs = readInputs();
    const Reading* last = last_ ? &*last_ : nullptr;
    beforeSection_->update(QStringLiteral("Before ") + word, beforeAt_, last, inputs.before,
                           last ? QStringLiteral("Started from the last reading · ") +
                                      qs(fmtDateTime(last->at))
                                : QStringLiteral("No earlier reading — enter the Before dip."));
    afterSection_->update(QStringLiteral("After ") + word, afterAt_, nullptr, inputs.after,
                          transfer ? QStringLiteral("Dip after the transfer is complete.")
                                   : QStringLiteral("Dip after the oil has settled."));

    // Strictly later: a Before and an After both at 10:30 are refused.
    const bool timeOrder = afterAt_ > beforeAt_;
    const std::optional<ReceiptResult> result = provisional(inputs);
    // The direction can be judged only when both dips are complete; until then there is no
    // mismatch to show.
    const bool mismatch = result && result->directionMismatch();
    timeError_->setVisible(!timeOrder);
    mismatch_->setVisible(mismatch);
    mismatchError_->setText(
        transfer ? QStringLiteral("After stock is not lower than Before. A transfer must reduce "
                                  "the stock — is this a Receipt?")
                 : QStringLiteral("After stock is not higher than Before. A receipt must "
                                  "increase the stock — is this a Transfer?"));
    mismatchButton_->setText(transfer ? QStringLiteral("Change to Receipt")
                                      : QStringLiteral("Change to Transfer"));
    // On a mismatch the card is given no result, so a quantity with the wrong sign is not shown.
    card_->setResult(mismatch ? std::nullopt : result, kind_);
    if (result && !mismatch)
        card_->setTolerance(ReceiptTolerance::of(*result, inputs.before.tank()));

    save_->setText(QStringLiteral("Save ") + word);
    // This is the one place where the conditions for saving come together, and save() relies on
    // the button's state, so a new condition belongs here.
    save_->setEnabled(result && timeOrder && !mismatch && !saving_ && !tanks.empty());
}

// Returns the stored reading itself when the time and the three values still match it, so the
// receipt points to that id and no duplicate is made. Otherwise the entry becomes a reading of its
// own: with a last dip of 1250, typing 1260 gives a new id and leaves the old reading untouched.
Reading NewReceiptScreen::beforeReading(const DipInput& input) {
    if (last_ && last_->at == beforeAt_) {
        // The stored reading as it is now, in case it was corrected while this page was open.
        const Reading* stored = notifier_.store().readingById(tank_.id, last_->id);
        const Reading& last = stored ? *stored : *last_;
        // Checked again against the store's version: if a correction has changed its time or
        // values, the fields no longer describe it and a separate reading is made.
        if (last.at == beforeAt_ && sameAs(input, last))
            return last;
    }
    return input.toReading(beforeId_.empty() ? newId() : beforeId_, beforeAt_);
}

// The check on saving_ stops a second save while one is running, and the disabled button stands
// for the conditions refresh() has found unmet.
void NewReceiptScreen::save(const DipInput& beforeInput, const DipInput& afterInput) {
    if (saving_ || !save_->isEnabled())
        return;
    saving_ = true;
    // Run with saving_ already set, which disables the button before the store is touched.
    refresh();

    const Reading before = beforeReading(beforeInput);
    // An id kept from a failed try is used again, so trying twice does not produce two After
    // readings.
    const Reading after = afterInput.toReading(afterId_.empty() ? newId() : afterId_, afterAt_);

    Receipt receipt;
    receipt.id = receiptId_.empty() ? newId() : receiptId_;
    receipt.plantId = tank_.plantId;
    receipt.tankId = tank_.id;
    // The receipt holds only the ids of its readings, so both must be settled before this point.
    receipt.before = before.id;
    receipt.after = after.id;
    receipt.kind = kind_;
    receipt.supplier = party_->text().trimmed().toStdString();
    receipt.carrier = carrier_->text().trimmed().toStdString();
    receipt.reference = reference_->text().trimmed().toStdString();
    receipt.formNo = formNo_->text().trimmed().toStdString();
    receipt.supplierMt = parseNum(stated_->text().toStdString());
    receipt.createdAt = Clock::now();

    // The page may be destroyed while storeChanged() runs. The pointer is then null, and no member
    // may be touched after that.
    QPointer<NewReceiptScreen> self(this);
    AppStore& store = notifier_.store();
    // One call hands over the receipt and both readings. Mind the order of the arguments: After
    // comes ahead of Before.
    const bool written = storeChanged(this, [&] { store.saveReceipt(receipt, after, before); });
    if (!self)
        return;
    if (!written) {
        // Nothing was stored; a second try writes the same ids.
        receiptId_ = receipt.id;
        afterId_ = after.id;
        // Only the id of a newly made Before is kept. Keeping the id of the stored reading would
        // let a later try, with the fields changed in between, write the changed values over that
        // reading.
        if (!last_ || before.id != last_->id)
            beforeId_ = before.id;
        // Cleared only on failure. After a successful write it stays set, so Save remains off
        // until the page is replaced.
        saving_ = false;
        refresh();
        return;
    }
    // If the page has left its stack in the meantime, the receipt is stored all the same and no
    // detail page opens.
    PageStack* stack = stackOf(this);
    if (stack && stack->indexOf(this) >= 0)
        stack->replace(new ReceiptDetailScreen(notifier_, receipt.id));
}

} // namespace korvane
