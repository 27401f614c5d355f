#pragma once

#include "data/evaluation.h"
#include "ui/widgets/cards.h"

#include <optional>

class QVBoxLayout;

namespace korvane {

class BigValue;
class KvLabel;
class LabeledValue;
class SectionLabel;

// The hero card of a receipt or transfer: the quantity moved, its net and observed litres, the
// masses before and after and, when the document states a quantity, that figure and the
// difference measured minus stated. Updated in place as the entry changes.
class ReceiptResultCard : public HeroCard {
public:
    explicit ReceiptResultCard(std::optional<ReceiptResult> result = std::nullopt,
                               ReceiptKind kind = ReceiptKind::receipt, QWidget* parent = nullptr);

    void setResult(std::optional<ReceiptResult> result, ReceiptKind kind);

    // "+1.200 MT (+0.20 %)", "−2.800 MT (-0.47 %)": the mass in the figures' own minus sign, the
    // percentage with a plain hyphen as the reports print it, and "—" for the percentage of a
    // stated quantity of 0.
    static QString differenceText(const ReceiptResult& result);

    // Under the difference, what the measurements allow ("± 0.412 MT") and whether the
    // difference lies within it. Shown while there is a difference and a tolerance; set after
    // each setResult (which takes it away).
    void setTolerance(std::optional<ReceiptTolerance> tolerance);

    // The column under the stated quantity and the difference, shown only when there is a
    // difference: lines that qualify it go here.
    QVBoxLayout* differenceLayout() const { return differenceLayout_; }

private:
    SectionLabel* caption_;
    BigValue* quantity_;
    KvLabel* litres_;
    QWidget* masses_;
    LabeledValue* before_;
    LabeledValue* after_;
    QWidget* difference_;
    QVBoxLayout* differenceLayout_;
    LabeledValue* stated_;
    LabeledValue* differenceValue_;
    std::optional<double> differenceMt_;
    QWidget* tolerance_;
    KvLabel* toleranceValue_;
    KvLabel* verdict_;
};

} // namespace korvane
