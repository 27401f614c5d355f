/*
 * Shows the outcome of one receipt or transfer on a card whose widgets are built once and refilled
 * in place. The constructor lays out the groups and ends with setResult, which writes the texts,
 * hides the groups it has no figures for and keeps the measured difference in differenceMt_.
 * setTolerance judges against that stored difference, so it has an effect only after a setResult
 * that found one. Labels in a hidden group may still hold the texts of an earlier result.
 */
#include "ui/screens/receipt_result_card.h"

#include "data/format.h"
#include "engine/number_text.h"
#include "ui/screens/receipt_words.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

namespace {

// A reading without a quantity counts as zero here and shows as 0.000 MT, not as the dash used for
// missing values.
QString massText(const ReadingResult& result) {
    return qs(fmtNum(result.quantity ? result.quantity->metricTons : 0.0, 3)) +
           QStringLiteral(" MT");
}

} // namespace

ReceiptResultCard::ReceiptResultCard(std::optional<ReceiptResult> result, ReceiptKind kind,
                                     QWidget* parent)
    : HeroCard(18, parent) {
    setObjectName(QStringLiteral("receiptResultCard"));
    content()->setSpacing(6);
    caption_ = new SectionLabel({}, &KvPalette::heroMuted);
    caption_->setObjectName(QStringLiteral("receiptResultCaption"));
    addWidget(caption_);
    quantity_ = new BigValue(noValue(), QStringLiteral("MT"), 36);
    quantity_->setObjectName(QStringLiteral("receiptQuantity"));
    addWidget(quantity_);
    litres_ = new KvLabel({}, &KvPalette::heroMuted);
    litres_->setObjectName(QStringLiteral("receiptLitres"));
    litres_->setFont(sansFont(12));
    litres_->setWordWrap(true);
    addWidget(litres_);

    masses_ = new QWidget;
    masses_->setObjectName(QStringLiteral("receiptMasses"));
    auto* massColumn = new QVBoxLayout(masses_);
    massColumn->setContentsMargins(0, 6, 0, 0);
    massColumn->setSpacing(12);
    massColumn->addWidget(new Rule(&KvPalette::heroLine));
    before_ = new LabeledValue(QStringLiteral("Before"), {}, true, 14);
    before_->setObjectName(QStringLiteral("receiptBeforeMass"));
    after_ = new LabeledValue(QStringLiteral("After"), {}, true, 14);
    after_->setObjectName(QStringLiteral("receiptAfterMass"));
    massColumn->addWidget(sideBySide(before_, after_, 16));
    addWidget(masses_);

    difference_ = new QWidget;
    difference_->setObjectName(QStringLiteral("receiptDifference"));
    // Kept as a member because differenceLayout() hands it out: lines added there land below the
    // stated and difference pair and disappear together with this widget.
    differenceLayout_ = new QVBoxLayout(difference_);
    differenceLayout_->setContentsMargins(0, 6, 0, 0);
    differenceLayout_->setSpacing(6);
    stated_ = new LabeledValue({}, {}, true, 14);
    stated_->setObjectName(QStringLiteral("receiptStated"));
    differenceValue_ = new LabeledValue(QStringLiteral("Difference"), {}, true, 14);
    differenceValue_->setObjectName(QStringLiteral("receiptDifferenceValue"));
    addWidget(difference_);

    // Under the difference it qualifies, in the right half.
    tolerance_ = new QWidget;
    tolerance_->setObjectName(QStringLiteral("receiptTolerance"));
    auto* toleranceColumn = new QVBoxLayout(tolerance_);
    toleranceColumn->setContentsMargins(0, 0, 0, 0);
    toleranceColumn->setSpacing(2);
    toleranceValue_ = new KvLabel({}, &KvPalette::heroInk);
    toleranceValue_->setObjectName(QStringLiteral("receiptToleranceValue"));
    toleranceValue_->setFont(monoFont(13, 500));
    toleranceColumn->addWidget(toleranceValue_);
    verdict_ = new KvLabel({}, &KvPalette::heroMuted);
    verdict_->setObjectName(QStringLiteral("receiptToleranceVerdict"));
    verdict_->setFont(sansFont(12, 600));
    verdict_->setWordWrap(true);
    toleranceColumn->addWidget(verdict_);
    auto* differenceColumn = new QWidget;
    auto* column = new QVBoxLayout(differenceColumn);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(differenceValue_);
    column->addWidget(tolerance_);
    differenceLayout_->addWidget(sideBySide(stated_, differenceColumn, 16));
    tolerance_->hide();

    // Has to come last, since setResult writes to the widgets made above, tolerance_ included.
    setResult(std::move(result), kind);
}

QString ReceiptResultCard::differenceText(const ReceiptResult& result) {
    const std::optional<double> mt = result.differenceMt();
    if (!mt)
        return noValue();
    // Only a positive difference needs a sign added: a negative one brings its own minus from the
    // formatter, and zero goes without. The percentage borrows the same sign, so 0.75 MT at 0.5 %
    // gives +0.750 MT (+0.50 %).
    const QString sign = *mt > 0 ? QStringLiteral("+") : QString();
    const std::optional<double> pct = result.differencePct();
    // A stated quantity of 0 has no percentage to give: the dash stands in its place.
    const QString percent =
        pct ? sign + qs(fixedDecimals(*pct, 2)) + QStringLiteral(" %") : noValue();
    return sign + qs(fmtNum(*mt, 3)) + QStringLiteral(" MT (") + percent + QStringLiteral(")");
}

void ReceiptResultCard::setResult(std::optional<ReceiptResult> result, ReceiptKind kind) {
    caption_->setText(kind == ReceiptKind::transfer ? QStringLiteral("QUANTITY TRANSFERRED")
                                                    : QStringLiteral("QUANTITY RECEIVED"));
    const std::optional<double> quantity = result ? result->quantityMt() : std::nullopt;
    quantity_->setValue(qs(fmtNum(quantity, 3)));
    litres_->setText(
        result ? qs(fmtInt(result->quantityNetL().value_or(0))) + QStringLiteral(" L @15 °C · ") +
                     qs(fmtInt(result->quantityObservedL())) + QStringLiteral(" L observed")
               : QStringLiteral("Enter both dips to see the quantity."));
    masses_->setVisible(result.has_value());
    const bool difference = result && result->differenceMt();
    // Written before both early returns, so a cleared result, or one with no difference, also
    // drops the old figure and setTolerance cannot judge against it.
    differenceMt_ = difference ? result->differenceMt() : std::nullopt;
    difference_->setVisible(difference);
    tolerance_->hide();
    if (!result)
        return;
    before_->setValue(massText(result->beforeResult));
    after_->setValue(massText(result->afterResult));
    if (!difference)
        return;
    // Set on each call because the kind may change between calls on the same card.
    stated_->labelLabel()->setText(partyLabel(kind));
    // supplierMt is read without a check of its own, relying on differenceMt() to give a value
    // only when a quantity was stated. For a transfer the same field holds the receiver's figure.
    stated_->setValue(qs(fmtNum(*result->supplierMt, 3)) + QStringLiteral(" MT"));
    differenceValue_->setValue(differenceText(*result));
}

void ReceiptResultCard::setTolerance(std::optional<ReceiptTolerance> tolerance) {
    // The difference, the tolerance or the figure inside the tolerance may be missing. In each
    // case the line is hidden, so an earlier tolerance does not stay on screen.
    if (!differenceMt_ || !tolerance || !tolerance->mt) {
        tolerance_->hide();
        return;
    }
    toleranceValue_->setText(QStringLiteral("\u00B1 ") + qs(fmtNum(*tolerance->mt, 3)) +
                             QStringLiteral(" MT"));
    const bool within = tolerance->within(*differenceMt_);
    verdict_->setText(within ? QStringLiteral("Within measurement tolerance")
                             : QStringLiteral("Beyond measurement tolerance"));
    // The label is reused, so the colour is set both ways: setting it only for a bad verdict would
    // leave a later good one in the warning colour.
    verdict_->setRole(within ? &KvPalette::heroMuted : &KvPalette::heroBad);
    tolerance_->show();
}

} // namespace korvane
