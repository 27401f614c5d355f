/*
 * Builds the calculator page and turns its typed inputs into results. An edit of a field runs
 * recompute(), which parses all three texts afresh, derives the density result, then the quantity
 * from it, and rewrites the figures, warnings and details. refresh() runs once at the end of
 * construction and later on store changes: it takes over the plant's WCF offset and the density
 * unit, makes or swaps the density field, and only then recomputes. Between these steps the class
 * shares just the unit, the offset and whether the details are open.
 */
#include "ui/screens/calculator_screen.h"

#include "data/format.h"
#include "data/store.h"
#include "engine/astm_1980.h"
#include "engine/calculator.h"
#include "engine/number_text.h"
#include "engine/quantity.h"
#include "ui/shell/shortcuts.h"
#include "ui/shell/store_notifier.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvane {
namespace {

// Plain fixed-point text: a point, no grouping. The result figures are read against printed
// tables, so they must look like the tables do; and they round as the reports round them, so
// that a figure on the screen and on paper never differ in the last digit.
QString fixed(double value, int decimals) {
    return qs(fixedDecimals(value, decimals));
}

// One result: its caption over the value (mono 30) and a small note under it.
KvLabel* resultCell(QHBoxLayout* row, const QString& label, const QString& caption,
                    const QString& name) {
    // The cell starts without a parent; Qt gives it one when the caller installs the row in a
    // card. Only the value label is returned, because the captions never change afterwards.
    auto* cell = new QWidget;
    auto* column = new QVBoxLayout(cell);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new SectionLabel(label));
    column->addSpacing(4);
    auto* value = new KvLabel(noValue());
    value->setObjectName(name);
    value->setFont(monoFont(30));
    value->setElide(true);
    value->setMinimumWidth(0);
    column->addWidget(value);
    auto* note = new KvLabel(caption, &KvPalette::muted);
    note->setFont(sansFont(12));
    column->addWidget(note);
    row->addWidget(cell, 1);
    return value;
}

// One row of the details: the label at the left, the value at the right.
KvLabel* detailRow(QVBoxLayout* column, const QString& label, const QString& name) {
    auto* row = new QHBoxLayout;
    auto* left = new KvLabel(label, &KvPalette::muted);
    left->setFont(sansFont(13));
    auto* right = new KvLabel;
    right->setObjectName(name);
    right->setFont(monoFont(13));
    row->addWidget(left);
    row->addStretch(1);
    row->addWidget(right);
    column->addLayout(row);
    return right;
}

} // namespace

CalculatorScreen::CalculatorScreen(StoreNotifier& notifier, QWidget* parent)
    : Page(QStringLiteral("Calculator"), {}, parent), notifier_(notifier) {
    setObjectName(QStringLiteral("calculatorScreen"));

    methodButton_ =
        new SquareIconButton(QStringLiteral("info"), {}, QStringLiteral("Calculation details"));
    methodButton_->setAccessibleDescription(
        QStringLiteral("How the density at 15 °C, the VCF and the quantity are worked out"));
    methodButton_->setToolTip(withShortcut(methodButton_->accessibleName(), ShellCommand::Method));
    methodButton_->setObjectName(QStringLiteral("methodButton"));
    header()->setTrailing(methodButton_);

    // Inputs.
    auto* input = new KvCard;
    input->setObjectName(QStringLiteral("inputCard"));
    auto* top = new QHBoxLayout;
    top->addWidget(new SectionLabel(QStringLiteral("Observed")));
    top->addStretch(1);
    auto* clearButton = new QPushButton(QStringLiteral("Clear"));
    clearButton->setObjectName(QStringLiteral("clearButton"));
    clearButton->setProperty("kvRole", QStringLiteral("text"));
    connect(clearButton, &QPushButton::clicked, this, [this] { clear(); });
    top->addWidget(clearButton);
    input->content()->addLayout(top);

    // Kept as a member because ensureDensityField() adds the density field here later and swaps it
    // when the unit changes.
    fieldRow_ = new QHBoxLayout;
    temperature_ = new NumberField(QStringLiteral("Temperature"), 2, true, QStringLiteral("°C"));
    temperature_->setFieldName(QStringLiteral("temperatureField"));
    temperature_->setHelper(QStringLiteral("Max 2 decimals"));
    temperature_->setOnChanged([this](const QString&) { recompute(); });
    fieldRow_->addWidget(temperature_, 1);
    input->content()->addLayout(fieldRow_);
    volume_ = new NumberField(QStringLiteral("Observed volume (optional)"), 0, false,
                              QStringLiteral("L"));
    volume_->setFieldName(QStringLiteral("volumeField"));
    volume_->setOnChanged([this](const QString&) { recompute(); });
    input->addWidget(volume_);
    addToBody(input);

    // Density at 15 °C and VCF.
    auto* results = new KvCard;
    results->setObjectName(QStringLiteral("resultCard"));
    auto* cells = new QHBoxLayout;
    cells->setSpacing(16);
    density15_ = resultCell(cells, QStringLiteral("Density @15 °C"),
                            QStringLiteral("g/cm³ · Table 53B"), QStringLiteral("density15Value"));
    cells->addWidget(new Rule(&KvPalette::divider, Qt::Vertical));
    vcf_ = resultCell(cells, QStringLiteral("VCF"), QStringLiteral("Table 54B"),
                      QStringLiteral("vcfValue"));
    results->content()->addLayout(cells);
    addToBody(results);

    warnings_ = new QWidget;
    warnings_->setObjectName(QStringLiteral("warnings"));
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(0, 0, 0, 0);
    warningsLayout_->setSpacing(6);
    addToBody(warnings_);

    // Quantity.
    quantityCard_ = new HeroCard;
    quantityCard_->setObjectName(QStringLiteral("quantityCard"));
    auto* heroTop = new QHBoxLayout;
    heroTop->addWidget(new SectionLabel(QStringLiteral("Quantity @15 °C"), &KvPalette::heroMuted));
    heroTop->addStretch(1);
    auto* unit = new KvLabel(QStringLiteral("metric ton"), &KvPalette::heroMuted);
    unit->setFont(sansFont(12));
    heroTop->addWidget(unit);
    quantityCard_->content()->addLayout(heroTop);
    mass_ = new BigValue(QString(), {}, 40);
    mass_->setObjectName(QStringLiteral("massValue"));
    quantityCard_->addWidget(mass_);
    quantityCard_->addWidget(new Rule(&KvPalette::heroLine));
    auto* heroRow = new QHBoxLayout;
    netVolume_ = new LabeledValue(QStringLiteral("Net volume"), {}, true, 16);
    netVolume_->valueLabel()->setObjectName(QStringLiteral("netVolumeValue"));
    wcf_ = new LabeledValue(QStringLiteral("WCF"), {}, true, 16);
    wcf_->valueLabel()->setObjectName(QStringLiteral("wcfValue"));
    heroRow->addWidget(netVolume_, 1);
    heroRow->addWidget(wcf_, 1);
    quantityCard_->content()->addLayout(heroRow);
    addToBody(quantityCard_);

    // Details, opened and closed by a tap anywhere on the card.
    detailsCard_ = new KvCard;
    detailsCard_->setObjectName(QStringLiteral("detailsCard"));
    auto* detailsTop = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* title = new KvLabel(QStringLiteral("Calculation details"));
    title->setFont(sansFont(15, 600));
    titles->addWidget(title);
    detailsSubtitle_ = new KvLabel({}, &KvPalette::muted);
    detailsSubtitle_->setObjectName(QStringLiteral("detailsSubtitle"));
    detailsSubtitle_->setFont(monoFont(12, 500));
    titles->addWidget(detailsSubtitle_);
    detailsTop->addLayout(titles, 1);
    chevron_ = new KvLabel({}, &KvPalette::muted);
    chevron_->setObjectName(QStringLiteral("detailsChevron"));
    chevron_->setFont(iconFont(24));
    detailsTop->addWidget(chevron_);
    detailsCard_->content()->addLayout(detailsTop);
    // The rows sit in a widget of their own so that showDetails() can hide them all with one call
    // while the title stays.
    detailRows_ = new QWidget;
    detailRows_->setObjectName(QStringLiteral("detailRows"));
    auto* rows = new QVBoxLayout(detailRows_);
    rows->setContentsMargins(0, 10, 0, 0);
    rows->setSpacing(8);
    observedDensityRow_ = detailRow(rows, QStringLiteral("Observed density used"),
                                    QStringLiteral("detailObservedDensity"));
    temperatureRowRow_ = detailRow(rows, QStringLiteral("Temperature row (53B / 54B)"),
                                   QStringLiteral("detailTemperatureRow"));
    density15Row_ =
        detailRow(rows, QStringLiteral("Density @15 °C"), QStringLiteral("detailDensity15"));
    columnRow_ =
        detailRow(rows, QStringLiteral("Table 54B column"), QStringLiteral("detailColumn"));
    wcfOffsetRow_ =
        detailRow(rows, QStringLiteral("WCF offset"), QStringLiteral("detailWcfOffset"));
    detailsCard_->addWidget(detailRows_);
    // A tap runs the whole recomputation rather than showDetails() alone, because the last density
    // result is not kept anywhere and has to be worked out again to be shown.
    detailsCard_->setOnTap([this] {
        detailsOpen_ = !detailsOpen_;
        recompute();
    });
    addToBody(detailsCard_);
    bodyLayout()->addSpacing(24);

    connect(&notifier_, &StoreNotifier::changed, this, &Page::refreshWhenShown);
    // This first refresh creates the density field and fills the outputs. It has to come after all
    // the other widgets exist, since recompute() and its helpers write to them without a null
    // check.
    refresh();
}

void CalculatorScreen::setOnShowMethod(std::function<void()> onShowMethod) {
    methodButton_->setOnPressed(std::move(onShowMethod));
}

void CalculatorScreen::refresh() {
    const AppStore& store = notifier_.store();
    const Plant* plant = store.activePlant();
    header()->setEyebrow(plant ? qs(plant->headerLabel()) : QStringLiteral("Korvane Pro"));
    // The offset and the density field must both be up to date before recompute() below, which
    // reads them. Without an active plant the default offset applies, so the page still
    // calculates.
    wcfOffset_ = plant ? plant->wcfOffset : kDefaultWcfOffset;
    ensureDensityField(store.settings().densityUnit == DensityUnit::gCm3);
    recompute();
}

// The density field's decimals and suffix follow the unit setting. The unit is changed in the
// settings, never while the field is being typed in, so the field can be replaced. The typed text
// moves to the new field when its edit filter takes it; a text with more decimals than the new
// unit allows is dropped rather than left in a field whose filter would refuse every edit of it.
void CalculatorScreen::ensureDensityField(bool gCm3) {
    // densityInGCm3_ starts empty, which equals neither unit, so the first call always builds the
    // field. Later calls stop here unless the unit really changed, and the field being used is
    // then left alone.
    if (densityInGCm3_ == gCm3)
        return;
    densityInGCm3_ = gCm3;
    auto* field = new NumberField(QStringLiteral("Density"), gCm3 ? 4 : 1, false,
                                  gCm3 ? QStringLiteral("g/cm³") : QStringLiteral("kg/m³"));
    field->setFieldName(QStringLiteral("densityField"));
    field->setHelper(gCm3 ? QStringLiteral("Max 4 decimals") : QStringLiteral("Max 1 decimal"));
    field->setOnChanged([this](const QString&) { recompute(); });
    if (density_) {
        // density_ still points to the old field here, so a recomputation set off by this text
        // would read the old one. The recompute() that ends refresh() settles the figures once the
        // new field is in place.
        field->setText(density_->text());
        // replaceWidget() returns the layout item of the widget it took out and leaves its
        // ownership to the caller, so the item is deleted here. The old field itself is not part
        // of it and goes separately.
        delete fieldRow_->replaceWidget(density_, field);
        // Deleted at once so that no stale field can be found by name; refresh() never runs
        // from inside the field's own handlers.
        delete density_;
    } else {
        fieldRow_->addWidget(field, 1);
    }
    density_ = field;
    // Made after the volume field, the density field would come after it (and after the
    // details) on Tab; the keys follow the order the fields are read in.
    setTabOrder(temperature_->input(), density_->input());
    setTabOrder(density_->input(), volume_->input());
}

// Works in stages, each skipped when the one before gave nothing: texts to numbers, numbers to a
// density result, that result to a quantity. Because all three fields are read again every time,
// the order in which they are filled in makes no difference.
void CalculatorScreen::recompute() {
    const std::optional<double> temperature = parseNum(temperature_->text().toStdString());
    const std::optional<double> density = parseNum(density_->text().toStdString());
    const std::optional<double> volume = parseNum(volume_->text().toStdString());

    std::optional<DensityResult> result;
    // The density must be above zero, while the temperature only has to be present: zero and
    // negative readings go through to the calculation.
    if (temperature && density && *density > 0) {
        // The calculator takes kg/m³. In g/cm³ mode 0.8455 becomes 845.5; in kg/m³ mode 845.5 is
        // passed on as it is.
        const double kgM3 = densityInGCm3_.value_or(false) ? *density * 1000 : *density;
        result = DensityCalculator::calculate(kgM3, *temperature);
    }
    std::optional<QuantityResult> quantity;
    // The volume is handed over even when it is empty. Whether a quantity comes back is what shows
    // or hides the quantity card below.
    if (result)
        quantity = Quantity::of(*result, volume, wcfOffset_);

    // The result holds kg/m³ but this cell shows g/cm³ whatever the input unit, so 845.5 appears
    // as 0.8455. A result can exist without this density or without a VCF, hence the separate
    // check for each.
    density15_->setText(result && result->density15 ? fixed(*result->density15 / 1000, 4)
                                                    : noValue());
    vcf_->setText(result && result->vcf ? fixed(*result->vcf, 4) : noValue());

    showWarnings(result ? &*result : nullptr);

    // Without a quantity the card is only hidden. Its labels keep their old figures, which are
    // overwritten before the card carries a new quantity.
    quantityCard_->setVisible(quantity.has_value());
    if (quantity) {
        mass_->setValue(qs(fmtNum(quantity->metricTons, 3)));
        netVolume_->setValue(qs(fmtInt(quantity->netVolume)) + QStringLiteral(" L"));
        wcf_->setValue(fixed(quantity->wcf, 4));
    }

    showDetails(result ? &*result : nullptr);
}

void CalculatorScreen::showWarnings(const DensityResult* result) {
    showDensityWarnings(warningsLayout_, result);
    // Read after showDensityWarnings() has worked on the layout, so the count is the current one.
    // Hiding the empty block also keeps it from taking up space between the cards.
    warnings_->setVisible(warningsLayout_->count() > 0);
}

void CalculatorScreen::showDetails(const DensityResult* result) {
    // The arrow follows detailsOpen_ even while there is no density to explain. A card opened
    // before anything is typed therefore stays open, and its rows appear with the first known
    // density.
    chevron_->setText(detailsOpen_ ? QStringLiteral("expand_less") : QStringLiteral("expand_more"));
    const bool known = result && result->density15;
    if (!known) {
        detailsSubtitle_->setText(QStringLiteral("Enter temperature and density"));
        detailRows_->setVisible(false);
        return;
    }
    const double density15 = *result->density15;
    // The column is looked up from the density at 15 °C, not from the observed density, so it can
    // be worked out only after the check above.
    const double column = Astm1980::table54BColumn(density15);
    // Written whether the card is open or closed, so a closed card still tells which table entries
    // were used. A row of 25 and a column of 845 read "row 25.00 °C · col 845".
    detailsSubtitle_->setText(QStringLiteral("row ") + fixed(result->temperatureRow, 2) +
                              QStringLiteral(" °C · col ") + fixed(column, 0));
    observedDensityRow_->setText(fixed(result->observedDensity, 1) + QStringLiteral(" kg/m³"));
    temperatureRowRow_->setText(fixed(result->temperatureRow, 2) + QStringLiteral(" °C"));
    density15Row_->setText(fixed(density15, 1) + QStringLiteral(" kg/m³"));
    columnRow_->setText(fixed(column, 0) + QStringLiteral(" kg/m³"));
    // This figure comes from the plant by way of refresh(), not from the density result. It is the
    // same member that recompute() hands to the quantity, so the two agree.
    wcfOffsetRow_->setText(fixed(wcfOffset_, 4));
    detailRows_->setVisible(detailsOpen_);
}

void CalculatorScreen::clear() {
    temperature_->setText({});
    density_->setText({});
    volume_->setText({});
    // Blanks the results whether or not setting a text from code reports a change. Only the inputs
    // are emptied: the unit, the offset and the open or closed state of the details stay.
    recompute();
}

} // namespace korvane
