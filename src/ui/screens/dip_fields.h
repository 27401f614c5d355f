#pragma once

#include "data/evaluation.h"
#include "data/models.h"

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

namespace korvane {

class NumberField;

// One dip entry's inputs: the three texts the user types (dip, temperature, density in the unit
// fixed at creation). Owned by the screen that creates it and released with it.
class DipFields {
public:
    explicit DipFields(DensityUnit unit) : unit_(unit) {}

    DensityUnit unit() const { return unit_; }
    // Empties the texts without a reading; else takes its dip, temperature and density.
    void fill(const Reading* reading);
    // A density in kg/m³ as the density field shows it in this unit.
    QString densText(double kgM3) const;
    // The entry as it stands, evaluated against `tank`.
    DipInput read(const Tank& tank, double wcfOffset) const;

    QString dip;
    QString temp;
    QString dens;

private:
    DensityUnit unit_;
};

// The three number fields of a DipFields (the dip across the width, temperature and density
// below it) with the comparison against a previous reading: a field that still equals it is
// highlighted and says "Same as " + the word; a changed one says what the previous value was.
// Every edit goes into the DipFields and then runs the change action.
class DipFieldsView : public QWidget {
public:
    DipFieldsView(DipFields& fields, QString word, std::function<void()> onChanged,
                  QWidget* parent = nullptr);

    // Puts the DipFields' texts into the fields (after a fill).
    void load();
    // Shows the comparison of `input` with `previous` and the dip's error.
    void compare(const Reading* previous, const DipInput& input);

    NumberField* dipField() const { return dip_; }
    NumberField* tempField() const { return temp_; }
    NumberField* densField() const { return dens_; }

private:
    DipFields& fields_;
    QString word_;
    std::function<void()> onChanged_;
    NumberField* dip_;
    NumberField* temp_;
    NumberField* dens_;
};

} // namespace korvane
