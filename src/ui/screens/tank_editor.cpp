/*
 * Runs the page that adds or edits a tank. The constructor builds two cards and the action bar,
 * then refresh() fills in what depends on the store. Every edit passes through updateState(),
 * which works out the errors and whether saving is possible from the widgets themselves. A chart
 * from a file or the clipboard goes through useText(), which replaces the parsed chart, clears the
 * confirmation and redraws the chart part. save() lays the typed values over the latest stored
 * copy of the tank, so fields this page does not show are kept.
 */
#include "ui/screens/tank_editor.h"

#include "data/format.h"
#include "data/storage.h"
#include "data/store.h"
#include "engine/number_text.h"
#include "ui/screens/chart_card.h"
#include "ui/screens/chart_template.h"
#include "ui/screens/setup_screens.h"
#include "ui/shell/page_stack.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/file_open.h"
#include "ui/widgets/floating_notice.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"
#include "ui/widgets/store_change.h"
#include "ui/widgets/wrap_layout.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

namespace korvane {

namespace {

// Text that parseNum cannot read counts as no value: save() then stores no capacity, or a dead
// stock of 0.
std::optional<double> numberIn(const NumberField* field) {
    return parseNum(field->text().toStdString());
}

// The chart card's buttons are as tall as the header squares, not as the page's main button.
KvButton* chartButton(KvButton::Kind kind, const QString& glyph, const QString& text,
                      const char* name) {
    auto* button = new KvButton(kind, text);
    button->setObjectName(QLatin1String(name));
    button->setLeadingIcon(glyph);
    button->setAutoDefault(false);
    button->setCompact();
    return button;
}

// A stored figure as the user would type it: 1700, 1700.25. A value the field's filter would
// refuse (more than three decimals, from an import) is still shown exactly rather than dropped,
// so that saving the tank does not change it.
void showPlainNumber(NumberField* field, double value) {
    const QString text = qs(shortestText(value));
    // The 3 and false repeat what buildTankCard gives the capacity and dead-stock fields; if those
    // change, this has to follow. 1700.25 passes the filter, while 0.12345 goes straight to the
    // inner input.
    if (NumberInputFormatter::filter(text, 3, false))
        field->setText(text);
    else
        field->input()->setText(text);
}

// The comparison of the chart's top volume with a capacity line in the file is left out: the
// tank's capacity is the one typed on this page, in metric tons, and the file's line in litres
// is not kept, so the warning would point at a figure the user never sees again.
bool shownIssue(const ChartIssue& issue) {
    // Recognised by the start of its text alone, so this has to follow the wording of the chart
    // import's message.
    return !issue.message.starts_with("Highest chart volume");
}

} // namespace

AddTankScreen::AddTankScreen(StoreNotifier& notifier, std::optional<Tank> tank, bool setup,
                             QWidget* parent)
    : Page(tank ? QStringLiteral("Tank details") : QStringLiteral("Add tank"),
           setup ? QStringLiteral("Step 2 of 3") : QString(), parent),
      notifier_(notifier), tank_(std::move(tank)), setup_(setup) {
    setObjectName(QStringLiteral("addTankScreen"));
    setBackButton(!editing());
    if (editing()) {
        auto* remove = new SquareIconButton(
            QStringLiteral("delete_outline"), [this] { deleteTank(); },
            QStringLiteral("Delete tank"));
        remove->setObjectName(QStringLiteral("deleteButton"));
        header()->setTrailing(remove);
    }

    addToBody(new SectionLabel(QStringLiteral("1 \u00B7 Tank details")));
    addToBody(buildTankCard());
    addToBody(new SectionLabel(QStringLiteral("2 \u00B7 Calibration chart")));
    addToBody(buildChartCard());
    setActionBar(buildActionBar(), true);
    setMainAction(saveButton_);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // Last, because it reads and sets widgets that all three build functions have to have made.
    refresh();
}

QWidget* AddTankScreen::buildTankCard() {
    auto* card = new KvCard;
    card->setObjectName(QStringLiteral("tankCard"));
    card->content()->setSpacing(14);

    name_ = new LabeledTextField(QStringLiteral("Tank name"), QStringLiteral("e.g. HFO Tank 01"));
    name_->setFieldName(QStringLiteral("nameField"));
    name_->setOnChanged([this](const QString&) { updateState(); });
    card->addWidget(name_);

    capacity_ = new NumberField(QStringLiteral("Capacity"), 3, false, QStringLiteral("MT"));
    capacity_->setFieldName(QStringLiteral("capacityField"));
    capacity_->setHint(QStringLiteral("e.g. 1700"));
    capacity_->setOnChanged([this](const QString&) { updateState(); });
    dead_ = new NumberField(QStringLiteral("Dead stock"), 3, false, QStringLiteral("MT"));
    dead_->setFieldName(QStringLiteral("deadField"));
    dead_->setHint(QStringLiteral("e.g. 200"));
    dead_->setOnChanged([this](const QString&) { updateState(); });
    card->content()->addWidget(sideBySide(capacity_, dead_, 10));

    auto* note = new KvLabel(QStringLiteral("Dead stock is the oil below the suction level that "
                                            "cannot be pumped. Usable stock = Total stock \u2212 "
                                            "Dead stock."),
                             &KvPalette::muted);
    note->setFont(sansFont(12));
    note->setWordWrap(true);
    card->addWidget(note);

    if (tank_) {
        name_->setText(qs(tank_->name));
        if (tank_->capacityMt)
            showPlainNumber(capacity_, *tank_->capacityMt);
        // A dead stock of 0 leaves the field empty, so its hint shows; save() turns the empty
        // field back into 0.
        if (tank_->deadStockMt != 0)
            showPlainNumber(dead_, tank_->deadStockMt);
    }
    return card;
}

QWidget* AddTankScreen::buildChartCard() {
    auto* card = new KvCard;
    card->setObjectName(QStringLiteral("chartCard"));
    card->content()->setSpacing(12);

    fileRow_ = new ChartFileRow;
    fileRow_->setObjectName(QStringLiteral("fileRow"));
    summary_ = new ChartSummary;
    checksDivider_ = new Rule;
    checks_ = new ChartChecks;
    spotDivider_ = new Rule;
    spotCheck_ = new SpotCheck;
    // All parts start hidden, and showChart() decides which of them appear. The casts give the
    // list one common element type, which the compiler cannot deduce from different classes.
    for (QWidget* part :
         {static_cast<QWidget*>(fileRow_), static_cast<QWidget*>(summary_), checksDivider_,
          static_cast<QWidget*>(checks_), spotDivider_, static_cast<QWidget*>(spotCheck_)}) {
        part->hide();
        card->addWidget(part);
    }

    auto* buttons = new QWidget;
    buttons->setObjectName(QStringLiteral("chartButtons"));
    auto* wrap = new WrapLayout(buttons, 8);
    pickButton_ = chartButton(KvButton::Kind::Tonal, QStringLiteral("upload_file"),
                              QStringLiteral("Choose CSV file"), "pickFileButton");
    connect(pickButton_, &QPushButton::clicked, this, [this] { pickFile(); });
    auto* pasteButton = chartButton(KvButton::Kind::Secondary, QStringLiteral("content_paste"),
                                    QStringLiteral("Paste"), "pasteButton");
    connect(pasteButton, &QPushButton::clicked, this, [this] { paste(); });
    auto* templateButton = chartButton(KvButton::Kind::Text, QStringLiteral("description"),
                                       QStringLiteral("Template"), "templateButton");
    connect(templateButton, &QPushButton::clicked, this, [this] { showTemplate(); });
    wrap->addWidget(pickButton_);
    wrap->addWidget(pasteButton);
    wrap->addWidget(templateButton);
    card->addWidget(buttons);
    return card;
}

QWidget* AddTankScreen::buildActionBar() {
    auto* bar = new QWidget;
    auto* column = new QVBoxLayout(bar);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);

    confirm_ = new KvCheckBox(
        QStringLiteral("I have checked this chart against the calibration certificate"));
    confirm_->setObjectName(QStringLiteral("confirmBox"));
    confirm_->setFont(sansFont(13));
    confirm_->hide();
    // Also fires when useText() clears a ticked box, not only when the user clicks it.
    connect(confirm_, &QCheckBox::toggled, this, [this] { updateState(); });
    column->addWidget(confirm_);

    // "&&": a single ampersand would mark a keyboard shortcut and not be shown.
    saveButton_ =
        new KvButton(KvButton::Kind::Primary, editing() ? QStringLiteral("Save changes")
                                              : setup_  ? QStringLiteral("Confirm && continue")
                                                        : QStringLiteral("Confirm && save tank"));
    saveButton_->setObjectName(QStringLiteral("saveButton"));
    saveButton_->setAutoDefault(false);
    connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
    column->addWidget(saveButton_);
    return bar;
}

const Tank* AddTankScreen::storedTank() const {
    // For a new tank newTankId_ is empty until the first attempt to save, so nothing is looked up
    // before then. The result can be null for an edited tank too, once the store no longer holds
    // it.
    const std::string& id = tank_ ? tank_->id : newTankId_;
    return id.empty() ? nullptr : notifier_.store().tankById(id);
}

// Runs on store changes as well, and so leaves the typed fields alone; only the chart part and the
// states are brought up to date.
void AddTankScreen::refresh() {
    showChart();
    updateState();
}

std::optional<QString> AddTankScreen::deadError() const {
    const std::optional<double> capacity = numberIn(capacity_);
    const std::optional<double> dead = numberIn(dead_);
    // With a capacity of 1700, a dead stock of 1700 is an error and 1699.999 is not. With either
    // field unread, or a capacity of 0, there is nothing to compare.
    if (capacity && dead && *capacity > 0 && *dead >= *capacity)
        return QStringLiteral("Must be less than the capacity");
    return std::nullopt;
}

bool AddTankScreen::ready() const {
    return parsed_ && !hasError_ && parsed_->points.size() > 1;
}

bool AddTankScreen::canSave() const {
    if (name_->text().trimmed().isEmpty() || deadError() || saving_)
        return false;
    // Without a newly read chart, an edit may be saved and the tank keeps the chart it has; a new
    // tank cannot be saved without one.
    if (!parsed_)
        return editing();
    return ready() && confirm_->isChecked();
}

void AddTankScreen::updateState() {
    const QString error = deadError().value_or(QString());
    // This runs at every keystroke, so the field is touched only when its error really changes. An
    // empty text stands for no error.
    if (dead_->error() != error)
        dead_->setError(error);
    confirm_->setVisible(parsed_.has_value());
    // A chart with errors or fewer than two points shows the box but does not let it be ticked.
    // useText() has already cleared it, so no tick from an earlier chart remains.
    confirm_->setEnabled(ready());
    saveButton_->setEnabled(canSave());
}

void AddTankScreen::showChart() {
    const Tank* stored = storedTank();
    // The stored tank's chart comes first, then the one the page was opened with. Either is shown
    // only while no newly read chart takes its place.
    const ChartData* saved = stored && stored->chart ? &*stored->chart
                             : tank_ && tank_->chart ? &*tank_->chart
                                                     : nullptr;
    if (parsed_) {
        fileRow_->set(sourceName_,
                      QString::number(parsed_->points.size()) + QStringLiteral(" rows read"));
        // A chart of a single row still shows "1 rows read" and its checks, but one point makes no
        // curve to sum up.
        if (parsed_->points.size() >= 2) {
            ChartData read;
            read.points = parsed_->points;
            read.fraction = parsed_->fraction;
            read.fractionThresholdMm = parsed_->fractionThresholdMm;
            summary_->setChart(read);
        }
        summary_->setVisible(parsed_->points.size() >= 2);
    } else if (saved) {
        fileRow_->set(saved->sourceName.empty() ? QStringLiteral("Saved chart")
                                                : qs(saved->sourceName),
                      QStringLiteral("Imported ") + qs(fmtDate(saved->importedAt)) +
                          QStringLiteral(" \u00B7 ") + QString::number(saved->points.size()) +
                          QStringLiteral(" rows"));
        summary_->setChart(*saved);
        summary_->setVisible(!saved->points.empty());
    } else {
        summary_->hide();
    }
    fileRow_->setVisible(parsed_ || saved);
    checksDivider_->setVisible(parsed_.has_value());
    checks_->setVisible(parsed_.has_value());
    spotDivider_->setVisible(ready());
    spotCheck_->setVisible(ready());
    pickButton_->setText(parsed_ || saved ? QStringLiteral("Replace with file")
                                          : QStringLiteral("Choose CSV file"));
}

// The one way in for picked and pasted charts. The order matters: the issues are filtered before
// hasError_ is worked out, and hasError_ and parsed_ are both set before ready() is asked, which
// reads the two together.
void AddTankScreen::useText(const QString& text, const QString& sourceName) {
    // A byte-order mark is white space to the chart import, which trims it.
    const QByteArray utf8 = text.toUtf8();
    ParsedChart chart =
        parseChartCsv(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));

    // The issues move out of the parsed chart: a bad file of thousands of rows has as many, and
    // only this filtered list is read again.
    issues_ = std::move(chart.issues);
    chart.issues.clear();
    // Dropped before the search for errors, so an issue the user cannot see can never block
    // saving.
    std::erase_if(issues_, [](const ChartIssue& issue) { return !shownIssue(issue); });
    hasError_ = std::any_of(issues_.begin(), issues_.end(),
                            [](const ChartIssue& i) { return i.level == IssueLevel::error; });
    parsed_ = std::move(chart);
    sourceName_ = sourceName;
    // Every chart brought in has to be confirmed anew.
    confirm_->setChecked(false);
    // The name from the chart only fills an empty field; a name already typed, or that of the
    // edited tank, stays.
    if (name_->text().trimmed().isEmpty() && !parsed_->tankName.empty())
        name_->setText(qs(parsed_->tankName));

    // Rows of numbers under no "Dip" line are not read, and the checks then tell only of a chart
    // too short; the hint says why.
    checks_->setIssues(issues_, parsed_->rowsWithoutDipHeader
                                    ? QStringLiteral("No \u201CDip\u201D header line found: the "
                                                     "template shows the layout.")
                                    : QString());
    // A TankChart is made only from points that passed the checks. In any other case the spot
    // check is emptied, so it cannot go on answering from the chart read before.
    spotCheck_->setChart(
        ready() ? std::optional<TankChart>(
                      TankChart(parsed_->points, parsed_->fraction, parsed_->fractionThresholdMm))
                : std::nullopt);
    showChart();
    updateState();
}

// Neither a failure nor an empty answer from openFile touches the page: a chart read earlier
// stays, along with its confirmation.
void AddTankScreen::pickFile() {
    std::optional<OpenedFile> file;
    try {
        // A file past any chart's size is refused before it is read, with the reason.
        file = openFile(this, QStringLiteral("Open chart"), QString::fromLatin1(kChartFileFilter),
                        SizeLimit{kChartSizeLimit, kChartTooLarge});
    } catch (const FileError& error) {
        showMessage(this,
                    QStringLiteral("Could not open the file: ") + QString::fromUtf8(error.what()));
        return;
    }
    if (file)
        useText(decodeText(file->bytes), file->name);
}

void AddTankScreen::paste() {
    // No text, or only white space, leaves the present chart in place instead of replacing it with
    // an empty one.
    const std::optional<QString> text = askChartText(this);
    if (text && !text->trimmed().isEmpty())
        useText(*text, QStringLiteral("Pasted text"));
}

void AddTankScreen::showTemplate() {
    openChartTemplate(this, true);
}

// Checks again what canSave() asks, because it is public and can be called without the button,
// whose disabled state would then stop nothing.
void AddTankScreen::save() {
    const QString name = name_->text().trimmed();
    const std::optional<double> capacity = numberIn(capacity_);
    const double dead = numberIn(dead_).value_or(0);
    if (name.isEmpty() || saving_ || deadError())
        return;
    if (!editing() && !parsed_)
        return;
    // Holds for edits too: a newly read chart that is faulty or unconfirmed stops the whole save,
    // the name and figures included.
    if (parsed_ && !(ready() && confirm_->isChecked()))
        return;
    AppStore& store = notifier_.store();
    // Asked for edits as well, although only a new tank takes its plant identifier from here.
    const Plant* plant = store.activePlant();
    if (!plant) {
        showMessage(this, QStringLiteral("Set up the company and site first."));
        return;
    }
    // Stops a second save while this one runs, and updateState() disables the button to match.
    // After a success it stays set, as the page is about to go.
    saving_ = true;
    updateState();

    Tank tank;
    // Starts from the newest copy, so that changes made elsewhere since the page opened are not
    // written back to their old values. If the store no longer has the edited tank, the copy given
    // to the constructor is used.
    if (const Tank* stored = storedTank()) {
        tank = *stored;
    } else if (tank_) {
        tank = *tank_;
    } else {
        if (newTankId_.empty())
            newTankId_ = newId();
        tank.id = newTankId_;
        tank.plantId = plant->id;
    }
    tank.name = name.toStdString();
    // An empty field clears a capacity stored earlier, rather than leaving it as it was.
    tank.capacityMt = capacity;
    tank.deadStockMt = dead;
    // Without a parsed chart the copied tank keeps its own. The points are copied and not moved,
    // because after a failed write the page still needs parsed_ for the next attempt.
    if (parsed_) {
        ChartData chart;
        chart.points = parsed_->points;
        chart.fraction = parsed_->fraction;
        chart.fractionThresholdMm = parsed_->fractionThresholdMm;
        chart.sourceName = sourceName_.toStdString();
        chart.importedAt = Clock::now();
        tank.chart = std::move(chart);
    }

    if (!storeChanged(this, [&] { store.saveTank(tank); })) {
        // Everything typed stays as it is, so the user can try again.
        saving_ = false;
        updateState();
        return;
    }

    // In setup the next page takes this one's place on the stack, so going back does not lead to a
    // form already saved. Nothing may touch the page's members after the replacement.
    if (setup_) {
        if (PageStack* stack = stackOf(this))
            stack->replace(new SetupReadyScreen(notifier_, tank));
        return;
    }
    // The notice goes to the window: this page is gone once it has closed.
    QWidget* shownIn = window();
    // Read before the page closes, since editing() looks at a member of this page.
    const bool added = !editing();
    requestClose();
    showMessage(shownIn, added ? QStringLiteral("Tank added.") : QStringLiteral("Tank updated."));
}

void AddTankScreen::deleteTank() {
    if (!tank_)
        return;
    AppStore& store = notifier_.store();
    const std::string id = tank_->id;
    // The dialog names the tank as the store has it now, not as it may have been retyped in the
    // field. The name is copied before the dialog opens, so the pointer into the store is not used
    // after it.
    const Tank* stored = storedTank();
    const QString name = qs(stored ? stored->name : tank_->name);
    // The count makes plain how much goes with the tank; it reads "1 reading" but "0 readings".
    const std::size_t readings = store.readingsOf(id).size();
    const QString message =
        QStringLiteral("The tank, its chart and ") + QString::number(readings) +
        (readings == 1 ? QStringLiteral(" reading") : QStringLiteral(" readings")) +
        QStringLiteral(" will be removed. This cannot be undone.");
    if (!confirmDialog(this, message, QStringLiteral("Delete ") + name + QLatin1Char('?')))
        return;
    // If the deletion fails the page stays open, with everything typed still in place.
    if (!storeChanged(this, [&] { store.deleteTank(id); }))
        return;
    // Back to the destination's first page: the tanks list may not be what lies under this one.
    if (PageStack* stack = stackOf(this))
        stack->popToFirst();
}

} // namespace korvane
