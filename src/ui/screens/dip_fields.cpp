/*
 * Turns the three typed texts of a dip entry into a DipInput, and marks in the number fields how
 * that input stands against an earlier reading. The texts are the shared state: an edit in the
 * view lands in the DipFields before the change action runs, so the action can read the new entry
 * straight away. The other direction needs a call, as the view does not notice when the texts are
 * filled anew. Outside the texts, density is in kg/m³ whatever the unit.
 */
#include "ui/screens/dip_fields.h"

#include "data/format.h"
#include "engine/number_text.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/labels.h"
#include "ui/widgets/number_field.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <cmath>

namespace korvane {

void DipFields::fill(const Reading* reading) {
    if (!reading) {
        dip.clear();
        temp.clear();
        dens.clear();
        return;
    }
    dip = qs(fmtInt(static_cast<double>(reading->dip)));
    temp = qs(fixedDecimals(reading->temp, 2));
    dens = densText(reading->dens);
}

// Both forms resolve the same step, since 0.0001 g/cm³ is 0.1 kg/m³: 965.4 becomes 0.9654 or stays
// 965.4.
QString DipFields::densText(double kgM3) const {
    return unit_ == DensityUnit::gCm3 ? qs(fixedDecimals(kgM3 / 1000, 4))
                                      : qs(fixedDecimals(kgM3, 1));
}

DipInput DipFields::read(const Tank& tank, double wcfOffset) const {
    std::optional<std::int64_t> dipMm;
    // Text without a finite number leaves the dip empty instead of 0, which would pass for a real
    // dip; infinity and NaN have no integer to be cast to.
    if (const std::optional<double> d = parseNum(dip.toStdString()); d && std::isfinite(*d))
        dipMm = static_cast<std::int64_t>(std::round(*d)); // half away from zero
    const std::optional<double> t = parseNum(temp.toStdString());
    std::optional<double> density = parseNum(dens.toStdString());
    if (density && unit_ == DensityUnit::gCm3)
        *density *= 1000;
    return DipInput(tank, dipMm, t, density, wcfOffset);
}

// The view keeps a reference to `fields`, not a copy, so that object has to live as long as edits,
// load() or compare() can reach it. Unit text and decimals are chosen here once, which fits a unit
// that is fixed when the DipFields is created.
DipFieldsView::DipFieldsView(DipFields& fields, QString word, std::function<void()> onChanged,
                             QWidget* parent)
    : QWidget(parent), fields_(fields), word_(std::move(word)), onChanged_(std::move(onChanged)) {
    setObjectName(QStringLiteral("dipFieldsView"));
    const bool gCm3 = fields_.unit() == DensityUnit::gCm3;
    dip_ = new NumberField(QStringLiteral("Dip"), 0, false, QStringLiteral("mm"));
    dip_->setFieldName(QStringLiteral("dipField"));
    temp_ = new NumberField(QStringLiteral("Temperature"), 2, true, QStringLiteral("°C"));
    temp_->setFieldName(QStringLiteral("temperatureField"));
    dens_ = new NumberField(QStringLiteral("Density"), gCm3 ? 4 : 1, false,
                            gCm3 ? QStringLiteral("g/cm³") : QStringLiteral("kg/m³"));
    dens_->setFieldName(QStringLiteral("densityField"));
    dip_->setOnChanged([this](const QString& text) {
        fields_.dip = text;
        onChanged_();
    });
    temp_->setOnChanged([this](const QString& text) {
        fields_.temp = text;
        onChanged_();
    });
    dens_->setOnChanged([this](const QString& text) {
        fields_.dens = text;
        onChanged_();
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(dip_);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(temp_, 1);
    row->addWidget(dens_, 1);
    column->addLayout(row);
    setTabOrder(dip_->input(), temp_->input());
    setTabOrder(temp_->input(), dens_->input());
    load();
}

void DipFieldsView::load() {
    dip_->setText(fields_.dip);
    temp_->setText(fields_.temp);
    dens_->setText(fields_.dens);
}

void DipFieldsView::compare(const Reading* previous, const DipInput& input) {
    // Set ahead of the early return below, so that a tank's first reading shows its dip error too.
    dip_->setError(input.dipError() ? qs(*input.dipError()) : QString());
    const auto mark = [this](NumberField* field, bool same, const QString& was) {
        field->setHighlight(same);
        if (same)
            field->setHelper(QStringLiteral("Same as ") + word_, &KvPalette::accentInk);
        else
            field->setHelper(QStringLiteral("Changed · ") + word_ + QStringLiteral(" ") + was);
    };
    // Clears the marks as well as skipping the comparison, because the same view may still carry
    // those of the tank before.
    if (!previous) {
        for (NumberField* field : {dip_, temp_, dens_}) {
            field->setHighlight(false);
            field->setHelper({});
        }
        return;
    }
    mark(dip_, input.dip() && *input.dip() == previous->dip,
         qs(fmtInt(static_cast<double>(previous->dip))) + QStringLiteral(" mm"));
    // An empty or unreadable text counts as changed. The small tolerances here and for density
    // absorb floating-point noise, such as that from 0.9654 × 1000 against a stored 965.4; the dip
    // is a whole number and is compared exactly.
    mark(temp_, input.temp() && std::abs(*input.temp() - previous->temp) < 1e-9,
         qs(fixedDecimals(previous->temp, 2)));
    mark(dens_, input.dens() && std::abs(*input.dens() - previous->dens) < 1e-6,
         fields_.densText(previous->dens));
}

} // namespace korvane
