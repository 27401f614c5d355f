/*
 * Leads the user through dipping one tank or a round of several, evaluating the entry as it is
 * typed, and closes a round with a summary page. The page is redrawn as a whole from the current
 * tank, the shared reading time and the typed texts, after edits, time changes and store changes
 * alike. Saving and skipping both note an outcome and then go through one common step, which moves
 * to the next tank or finishes. The summary receives the tank ids, their outcomes and the time,
 * and works out its figures from the store again.
 */
#include "ui/screens/dip_round_screen.h"

#include "data/format.h"
#include "data/store.h"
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
#include <QPointer>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A round mark with a glyph in the fixed gold on the hero colour.
class CheckCircle : public QWidget {
public:
    CheckCircle() { setFixedSize(48, 48); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kv().heroBg);
        painter.drawEllipse(rect());
        painter.setPen(kvGold());
        painter.setFont(iconFont(28));
        // The word is the icon's name, which the icon font draws as a glyph.
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("check"));
    }
};

// A row that paints a fill behind its children.
class FilledRow : public QWidget {
public:
    FilledRow(bool filled) : filled_(filled) {}

protected:
    void paintEvent(QPaintEvent*) override {
        if (!filled_)
            return;
        // The colour is looked up while painting, so a repaint picks up the current palette; an
        // alpha of 110 out of 255 lets the card show through.
        QColor fill = kv().noticeBg;
        fill.setAlpha(110);
        QPainter(this).fillRect(rect(), fill);
    }

private:
    bool filled_;
};

} // namespace

RoundProgress::RoundProgress(int count, QWidget* parent) : QWidget(parent), count_(count) {
    setObjectName(QStringLiteral("roundProgress"));
    setFixedHeight(6);
}

void RoundProgress::setCurrent(int index) {
    current_ = index;
    update();
}

void RoundProgress::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    constexpr int kGap = 6;
    // The gaps come off the width before it is divided: at 318 pixels and four tanks, (318 - 18) /
    // 4 = 75, so the segments start at 0, 81, 162 and 243 and the last ends at 318. The 1.0 keeps
    // the sum in floating point, so uneven widths leave no remainder at the end.
    const double segment = (width() - kGap * (count_ - 1.0)) / count_;
    const KvPalette& p = kv();
    for (int i = 0; i < count_; ++i) {
        // Segments before the current one look finished whether their tank was saved or skipped.
        painter.setBrush(i < current_ ? p.ink : i == current_ ? p.accent : p.line);
        painter.drawRoundedRect(QRectF(i * (segment + kGap), 0, segment, 6), 3, 3);
    }
}

// Builds the page for a fixed list of tanks. Skip and the progress bar are created for a round
// alone, so code that uses them has to check single() or the pointer first.
DipRoundScreen::DipRoundScreen(StoreNotifier& notifier, std::vector<std::string> tankIds,
                               QWidget* parent)
    : Page(QString(), {}, parent), notifier_(notifier), at_(nowToTheMinute()),
      fields_(notifier.store().settings().densityUnit) {
    setObjectName(QStringLiteral("dipRoundScreen"));
    const AppStore& store = notifier_.store();
    for (const std::string& id : tankIds) {
        // The tanks are kept as copies, in the order of the ids. An id the store does not know is
        // dropped, so the round can be shorter than the list it was given.
        if (const Tank* tank = store.tankById(id))
            tanks_.push_back(*tank);
    }
    if (tanks_.empty()) { // nothing to dip: an empty tank keeps the page whole until it closes
        Tank none;
        none.name = "—";
        tanks_.push_back(none);
    }
    setBackButton(true);
    // Has to come after the placeholder, which guarantees a first tank, and before the view is
    // created, whose constructor loads these texts.
    fields_.fill(store.latestReading(tanks_.front().id));

    if (!single()) {
        progress_ = new RoundProgress(static_cast<int>(tanks_.size()));
        addToBody(progress_);
    }
    auto* timeRow = new QWidget;
    auto* row = new QHBoxLayout(timeRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    tankName_ = new KvLabel;
    tankName_->setObjectName(QStringLiteral("roundTankName"));
    tankName_->setElide(true);
    tankName_->setMinimumWidth(0);
    if (single()) {
        tankName_->setText(QStringLiteral("Reading time"));
        tankName_->setRole(&KvPalette::muted);
        tankName_->setFont(sansFont(14, 500));
    } else {
        tankName_->setFont(sansFont(20, 700));
    }
    row->addWidget(tankName_, 1);
    // One time serves the whole round: moving to the next tank leaves at_ alone, so a time set for
    // the first tank also applies to those after it until it is changed again.
    time_ = new DateTimeButtons(
        at_,
        [this](const DateTime& at) {
            at_ = at;
            refresh();
        },
        40);
    time_->setObjectName(QStringLiteral("readingTime"));
    row->addWidget(time_);
    addToBody(timeRow);

    auto* card = new KvCard;
    card->setObjectName(QStringLiteral("dipCard"));
    card->content()->setSpacing(12);
    startLine_ = new KvLabel({}, &KvPalette::muted);
    startLine_->setObjectName(QStringLiteral("startLine"));
    startLine_->setFont(sansFont(12));
    card->addWidget(startLine_);
    view_ = new DipFieldsView(fields_, QStringLiteral("last"), [this] { refresh(); });
    card->addWidget(view_);
    addToBody(card);

    result_ = new DipResultCard;
    addToBody(result_);

    auto* bar = new QWidget;
    auto* buttons = new QHBoxLayout(bar);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(10);
    if (!single()) {
        skip_ = new KvButton(KvButton::Kind::Outlined, QStringLiteral("Skip"));
        skip_->setObjectName(QStringLiteral("skipButton"));
        skip_->setAutoDefault(false);
        connect(skip_, &QPushButton::clicked, this, [this] { skip(); });
        buttons->addWidget(skip_, 1);
    }
    save_ = new KvButton(KvButton::Kind::Primary, QString());
    save_->setObjectName(QStringLiteral("saveButton"));
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    buttons->addWidget(save_, 2);
    setActionBar(bar, true);
    // Enter in a field saves: a round goes without the mouse.
    setMainAction(save_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // Comes last because it writes to the header, the view, the result card and the buttons, which
    // must all exist by now.
    refresh();
}

const Tank& DipRoundScreen::current() const {
    return tanks_[static_cast<std::size_t>(index_)];
}

// Looked up on each call, so another active plant or a changed offset takes effect at the next
// refresh and in the reading that is saved.
double DipRoundScreen::wcfOffset() const {
    const Plant* plant = notifier_.store().activePlant();
    return plant ? plant->wcfOffset : kDefaultWcfOffset;
}

// Redraws the page for the current tank without touching the typed texts, so a store change in the
// middle of an entry does not undo what the user has typed.
void DipRoundScreen::refresh() {
    const AppStore& store = notifier_.store();
    // Takes over edits made to the tank in the meantime. When the store no longer has it, the last
    // copy stays and the page can still be drawn.
    if (const Tank* stored = store.tankById(current().id))
        tanks_[static_cast<std::size_t>(index_)] = *stored;
    const Tank& tank = current();
    const int n = static_cast<int>(tanks_.size());
    if (single()) {
        header()->setEyebrow(QStringLiteral("New dip"));
        header()->setTitle(qs(tank.name));
    } else {
        header()->setEyebrow(QStringLiteral("Daily dip · ") + qs(fmtDate(at_)));
        header()->setTitle(QStringLiteral("Tank ") + QString::number(index_ + 1) +
                           QStringLiteral(" of ") + QString::number(n));
        progress_->setCurrent(index_);
        tankName_->setText(qs(tank.name));
    }
    time_->setValue(at_);

    const Reading* last = store.latestReading(tank.id);
    startLine_->setText(last ? QStringLiteral("Started from last reading · ") +
                                   qs(fmtDateTime(last->at))
                             : QStringLiteral("First reading for this tank"));
    // One evaluation feeds the field marks, the result card and the Save button, so the three
    // cannot disagree.
    const DipInput input = fields_.read(tank, wcfOffset());
    view_->compare(last, input);
    result_->setInput(input);

    const bool lastTank = index_ == n - 1;
    // "&&" shows as one "&"; a single one would mark a shortcut letter and vanish.
    save_->setText(single()   ? QStringLiteral("Save reading")
                   : lastTank ? QStringLiteral("Save && finish")
                              : QStringLiteral("Save && next"));
    save_->setTrailingIcon(single() || lastTank ? QStringLiteral("check")
                                                : QStringLiteral("arrow_forward"));
    updateButtons(input.canSave());
}

void DipRoundScreen::updateButtons(bool canSave) {
    // A valid entry is not enough while a save is running, and a refresh during that save must not
    // enable the button again.
    save_->setEnabled(canSave && !saving_);
    if (skip_)
        skip_->setEnabled(!saving_);
}

// Evaluates the texts afresh instead of relying on the last refresh, and checks canSave() itself,
// so the state of the button is not the sole guard.
void DipRoundScreen::save() {
    // A copy on purpose: a store change can run refresh(), which overwrites the element current()
    // refers to.
    const Tank tank = current();
    const DipInput input = fields_.read(tank, wcfOffset());
    if (!input.canSave() || saving_)
        return;
    saving_ = true;
    updateButtons(false);

    // An id left over from a failed attempt is used again. If the first try with id A fails, the
    // next Save writes the texts as they are then, still under A, so one entry does not end up
    // with two ids.
    const Reading reading = input.toReading(unwritten_.empty() ? newId() : unwritten_, at_);

    // The page may be destroyed before storeChanged returns. The guarded pointer turns null in
    // that case, and no member may be touched until it has been checked.
    QPointer<DipRoundScreen> self(this);
    AppStore& store = notifier_.store();
    const bool written = storeChanged(this, [&] { store.addReading(reading); });
    if (!self)
        return;
    // Reset ahead of the refresh on either path below, which would otherwise leave Save and Skip
    // disabled.
    saving_ = false;
    if (!written) {
        // Nothing recorded, nothing moved: the fields stay as typed and Save is offered again.
        unwritten_ = reading.id;
        refresh();
        return;
    }
    unwritten_.clear();
    outcomes_[tank.id] = Outcome::saved;
    advance();
}

void DipRoundScreen::skip() {
    if (saving_)
        return;
    // The kept id belongs to the entry being skipped and must not pass to the next tank's reading.
    unwritten_.clear();
    outcomes_[current().id] = Outcome::skipped;
    advance();
}

// True once the page is in no stack, or its stack no longer lists it. The const_cast merely
// matches the pointer type indexOf takes; the page is not changed.
bool DipRoundScreen::closed() const {
    const PageStack* stack = stackOf(this);
    return !stack || stack->indexOf(const_cast<DipRoundScreen*>(this)) < 0;
}

// Does nothing on a closed page, as a save can outlast it: otherwise a summary or a notice would
// appear for a round the user has left.
void DipRoundScreen::advance() {
    if (closed())
        return;
    // With three tanks the index goes from 0 to 1 to 2; at 2 the test is 3 < 3, and the round
    // ends.
    if (index_ + 1 < static_cast<int>(tanks_.size())) {
        ++index_;
        // The order matters: fill() replaces the texts, load() puts them into the fields, and
        // refresh() then evaluates and compares them for the new tank.
        fields_.fill(notifier_.store().latestReading(current().id));
        view_->load();
        refresh();
        focusDip();
        return;
    }
    if (single()) {
        // Window and name are fetched before the page is closed, because afterwards the page may
        // have left that window. The notice is therefore shown on the window, not on the page.
        QWidget* window = this->window();
        const QString name = qs(current().name);
        requestClose();
        showMessage(window, QStringLiteral("Reading saved for ") + name + QStringLiteral("."));
        return;
    }
    std::vector<std::string> ids;
    std::map<std::string, bool> saved;
    // The ids go into a list of their own because the map sorts by key and would lose the order of
    // the round. A tank without a recorded outcome counts as not saved.
    for (const Tank& tank : tanks_) {
        ids.push_back(tank.id);
        const auto found = outcomes_.find(tank.id);
        saved[tank.id] = found != outcomes_.end() && found->second == Outcome::saved;
    }
    // The stack cannot be null here, since closed() was false at the top and nothing on this path
    // has closed the page since.
    stackOf(this)->replace(
        new RoundSummaryScreen(notifier_, std::move(ids), std::move(saved), at_));
}

void DipRoundScreen::showEvent(QShowEvent* event) {
    Page::showEvent(event);
    // Opened from the keyboard, the round is typed at once: the first dip has the focus.
    if (!shownOnce_) {
        shownOnce_ = true;
        focusDip();
    }
}

void DipRoundScreen::focusDip() {
    QLineEdit* dip = view_->dipField()->input();
    dip->setFocus(Qt::TabFocusReason);
    // The field starts with the last reading's dip; with it selected, the first digit typed
    // replaces it.
    dip->selectAll();
}

RoundSummaryScreen::RoundSummaryScreen(StoreNotifier& notifier, std::vector<std::string> tankIds,
                                       std::map<std::string, bool> saved, DateTime at,
                                       QWidget* parent)
    : Page(QStringLiteral("Round complete"), {}, parent), notifier_(notifier),
      tankIds_(std::move(tankIds)), saved_(std::move(saved)), at_(at) {
    setObjectName(QStringLiteral("roundSummaryScreen"));
    // The page draws its own heading in the body, so the header would repeat the title.
    header()->hide();

    auto* top = new QWidget;
    auto* column = new QVBoxLayout(top);
    column->setContentsMargins(0, 12, 0, 0);
    column->setSpacing(6);
    column->addWidget(new CheckCircle);
    auto* section =
        new SectionLabel(QStringLiteral("Daily dip · ") + qs(fmtDate(at_)), &KvPalette::accentInk);
    section->setObjectName(QStringLiteral("summaryDay"));
    column->addWidget(section);
    auto* title = new KvLabel(QStringLiteral("Round complete"));
    title->setObjectName(QStringLiteral("summaryTitle"));
    title->setFont(sansFont(24, 700));
    column->addWidget(title);
    counts_ = new KvLabel({}, &KvPalette::muted);
    counts_->setObjectName(QStringLiteral("summaryCounts"));
    counts_->setFont(sansFont(14));
    column->addWidget(counts_);
    addToBody(top);

    rows_ = new KvCard(0);
    rows_->setObjectName(QStringLiteral("summaryRows"));
    rows_->content()->setSpacing(0);
    addToBody(rows_);

    auto* hero = new HeroCard;
    hero->setObjectName(QStringLiteral("siteTotalCard"));
    hero->addWidget(new SectionLabel(QStringLiteral("Site total @15 °C"), &KvPalette::heroMuted));
    total_ = new BigValue(noValue(), QStringLiteral("MT"), 32);
    total_->setObjectName(QStringLiteral("siteTotal"));
    hero->addWidget(total_);
    usable_ = new KvLabel({}, &KvPalette::heroMuted);
    usable_->setObjectName(QStringLiteral("siteUsable"));
    usable_->setFont(sansFont(13));
    hero->addWidget(usable_);
    addToBody(hero);

    auto* done = new KvButton(KvButton::Kind::Primary, QStringLiteral("Done"));
    done->setObjectName(QStringLiteral("doneButton"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, [this] { requestClose(); });
    setActionBar(done);
    // The summary ends the round: Enter and Escape both leave it, as Done does.
    setMainAction(done);
    setEscapeCloses(true);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    refresh();
}

// Rebuilds counts, rows and totals from the store, so an edit made while the summary is open shows
// up. Which tanks count as saved stays as the round handed it over.
void RoundSummaryScreen::refresh() {
    const PlantStock stock = notifier_.store().stockOn(at_);
    int savedCount = 0;
    for (const auto& [id, yes] : saved_)
        savedCount += yes ? 1 : 0;
    // Skipped is whatever was not saved: five tanks with three saved give "3 tanks saved · 2
    // skipped".
    const int skipped = static_cast<int>(tankIds_.size()) - savedCount;
    counts_->setText(QString::number(savedCount) + QStringLiteral(" tank") +
                     (savedCount == 1 ? QString() : QStringLiteral("s")) +
                     QStringLiteral(" saved · ") + QString::number(skipped) +
                     QStringLiteral(" skipped"));

    QVBoxLayout* rows = rows_->content();
    // takeAt() hands over the layout item but leaves its widget on the card, so both are deleted;
    // freeing just the item would leave the old row visible under the new ones.
    while (QLayoutItem* item = rows->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (std::size_t i = 0; i < tankIds_.size(); ++i) {
        // Rules go between rows, not around them: three tanks give five items in the layout.
        if (i > 0)
            rows->addWidget(new Rule);
        rows->addWidget(summaryRow(stock, tankIds_[i]));
    }
    // Qt does not show a widget at once when it joins a parent that is already on screen, so rows
    // built by a later refresh are shown here. This relies on the layout holding widgets alone; a
    // spacer or nested layout would give a null widget.
    for (int i = 0; i < rows->count(); ++i)
        rows->itemAt(i)->widget()->show();

    // The totals are those of the whole stock, not a sum over the rows above.
    total_->setValue(qs(fmtNum(stock.totalMt(), 3)));
    usable_->setText(QStringLiteral("Usable ") + qs(fmtNum(stock.usableMt(), 3)) +
                     QStringLiteral(" MT"));
}

// Combines three sources: the round's outcome decides the look and wording, the stock gives the
// reading and mass, and the store gives the name. `entry` points into `stock`, so the row takes
// finished texts from it and keeps no pointer.
QWidget* RoundSummaryScreen::summaryRow(const PlantStock& stock, const std::string& tankId) {
    const auto flag = saved_.find(tankId);
    const bool saved = flag != saved_.end() && flag->second;
    const TankStock* entry = nullptr;
    for (const TankStock& s : stock.stocks) {
        if (s.tank.id == tankId) {
            entry = &s;
            break;
        }
    }
    const Tank* tank = notifier_.store().tankById(tankId);
    // Prefers the name the store has now, then the one in the stock, and shows no value when
    // neither knows the tank.
    const QString name = tank ? qs(tank->name) : entry ? qs(entry->tank.name) : noValue();

    auto* row = new FilledRow(!saved);
    row->setObjectName(saved ? QStringLiteral("summaryRowSaved")
                             : QStringLiteral("summaryRowSkipped"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(16, 12, 16, 12);
    line->setSpacing(12);
    auto* icon = new KvLabel(saved ? QStringLiteral("check") : QStringLiteral("history"),
                             saved ? &KvPalette::good : &KvPalette::accentInk);
    icon->setFont(iconFont(18));
    icon->setFixedSize(18, 18);
    line->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* nameLabel = new KvLabel(name);
    nameLabel->setObjectName(QStringLiteral("summaryName"));
    nameLabel->setFont(sansFont(15, 600));
    nameLabel->setElide(true);
    nameLabel->setMinimumWidth(0);
    texts->addWidget(nameLabel);
    // Since one branch is a temporary, the expression yields a copy, and binding it to the const
    // reference keeps that copy alive to the end of the function.
    const std::optional<Reading>& reading = entry ? entry->reading : std::optional<Reading>{};
    QString note;
    if (saved) {
        note = QStringLiteral("Saved");
        if (reading)
            note += QStringLiteral(" · ") + qs(fmtInt(static_cast<double>(reading->dip))) +
                    QStringLiteral(" mm · ") + qs(fmtTime(reading->at));
    } else {
        // For a skipped tank the stock still holds its earlier reading, if there is one, and the
        // note says when it was taken, so that an older mass is not mistaken for today's.
        note = reading ? QStringLiteral("Skipped · carried from ") + qs(fmtDateTime(reading->at))
                       : QStringLiteral("Skipped · no reading yet");
    }
    auto* noteLabel = new KvLabel(note, saved ? &KvPalette::muted : &KvPalette::noticeInk);
    noteLabel->setObjectName(QStringLiteral("summaryNote"));
    noteLabel->setFont(sansFont(12));
    texts->addWidget(noteLabel);
    line->addLayout(texts, 1);

    // Stays empty unless tank, result and quantity are all there, so a missing mass is not shown
    // as zero tons.
    std::optional<double> mass;
    if (entry && entry->result && entry->result->quantity)
        mass = entry->result->quantity->metricTons;
    auto* massLabel = new KvLabel(qs(fmtNum(mass, 3)));
    massLabel->setObjectName(QStringLiteral("summaryMass"));
    massLabel->setFont(monoFont(15));
    line->addWidget(massLabel, 0, Qt::AlignVCenter);
    return row;
}

} // namespace korvane
