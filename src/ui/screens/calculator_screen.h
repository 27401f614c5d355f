#pragma once

#include "ui/widgets/page.h"

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace korvane {

class BigValue;
class HeroCard;
class KvCard;
class KvLabel;
class LabeledValue;
class NumberField;
class SquareIconButton;
class StoreNotifier;
struct DensityResult;

// The density calculator: observed density and temperature (and optionally an observed volume)
// to density at 15 °C, VCF and, with a volume, net volume, WCF and mass. Nothing is stored; the
// results follow every keystroke. The screen keeps only the three inputs and whether the details
// are open; everything else is read from the store on refresh().
class CalculatorScreen : public Page {
public:
    explicit CalculatorScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    // What the information square in the header does (opens the method pages); without it the
    // square is disabled.
    void setOnShowMethod(std::function<void()> onShowMethod);

    NumberField* temperatureField() const { return temperature_; }
    NumberField* densityField() const { return density_; }
    NumberField* volumeField() const { return volume_; }
    bool detailsOpen() const { return detailsOpen_; }

private:
    void ensureDensityField(bool gCm3);
    void recompute();
    void clear();
    void showWarnings(const DensityResult* result);
    void showDetails(const DensityResult* result);

    StoreNotifier& notifier_;
    SquareIconButton* methodButton_;
    QHBoxLayout* fieldRow_;
    NumberField* temperature_;
    NumberField* density_ = nullptr;
    std::optional<bool> densityInGCm3_;
    NumberField* volume_;
    KvLabel* density15_;
    KvLabel* vcf_;
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    HeroCard* quantityCard_;
    BigValue* mass_;
    LabeledValue* netVolume_;
    LabeledValue* wcf_;
    KvCard* detailsCard_;
    KvLabel* detailsSubtitle_;
    KvLabel* chevron_;
    QWidget* detailRows_;
    KvLabel* observedDensityRow_;
    KvLabel* temperatureRowRow_;
    KvLabel* density15Row_;
    KvLabel* columnRow_;
    KvLabel* wcfOffsetRow_;
    bool detailsOpen_ = false;
    double wcfOffset_ = 0;
};

} // namespace korvane
