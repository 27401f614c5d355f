/*
 * Shows what a dip entry evaluates to, from the warnings down to the dead-stock line. The widgets
 * are built once, and each new input then rewrites their texts and visibility, so the card can
 * follow the typing. An input may have no result, or a result with parts missing; such values are
 * replaced by the no-value text or left out, and the card keeps its shape.
 */
#include "ui/screens/dip_result_card.h"

#include "data/format.h"
#include "engine/number_text.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/cards.h"
#include "ui/widgets/labels.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace korvane {

DipResultCard::DipResultCard(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("dipResultCard"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    warnings_ = new QWidget;
    warnings_->setObjectName(QStringLiteral("warnings"));
    warningsLayout_ = new QVBoxLayout(warnings_);
    warningsLayout_->setContentsMargins(0, 0, 0, 0);
    warningsLayout_->setSpacing(8);
    column->addWidget(warnings_);

    hero_ = new HeroCard;
    hero_->setObjectName(QStringLiteral("resultHero"));
    hero_->content()->setSpacing(0);
    line_ = new KvLabel({}, &KvPalette::heroMuted);
    line_->setObjectName(QStringLiteral("resultLine"));
    line_->setFont(monoFont(11, 500));
    // Eliding works together with the minimum width of 0: the label may become narrower than its
    // text, so a long line is cut instead of widening the card.
    line_->setElide(true);
    line_->setMinimumWidth(0);
    hero_->addWidget(line_);
    hero_->content()->addSpacing(6);
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    mass_ = new BigValue(noValue(), QStringLiteral("MT"), 32);
    mass_->setObjectName(QStringLiteral("massValue"));
    row->addWidget(mass_, 1, Qt::AlignBottom);
    auto* right = new QVBoxLayout;
    right->setSpacing(2);
    auto* usableCaption = new KvLabel(QStringLiteral("Usable"), &KvPalette::heroMuted);
    usableCaption->setFont(sansFont(12));
    usableCaption->setAlignment(Qt::AlignRight);
    usable_ = new KvLabel(noValue(), &KvPalette::heroInk);
    usable_->setObjectName(QStringLiteral("usableValue"));
    usable_->setFont(monoFont(15));
    usable_->setAlignment(Qt::AlignRight);
    right->addWidget(usableCaption);
    right->addWidget(usable_);
    row->addLayout(right);
    hero_->content()->addLayout(row);
    deadStock_ = new KvLabel;
    deadStock_->setObjectName(QStringLiteral("deadStockLine"));
    deadStock_->setGold();
    deadStock_->setFont(sansFont(12, 600));
    deadStock_->setContentsMargins(0, 6, 0, 0);
    hero_->addWidget(deadStock_);
    column->addWidget(hero_);
}

// Delegates first, because setInput writes to widgets that the other constructor creates.
DipResultCard::DipResultCard(const DipInput& input, QWidget* parent) : DipResultCard(parent) {
    setInput(input);
}

void DipResultCard::setInput(const DipInput& input) {
    const std::optional<ReadingResult>& result = input.result();

    showDensityWarnings(warningsLayout_, result ? &result->density : nullptr);
    // The count is taken after the warnings have been laid out. The margin of 8 sets them apart
    // from the hero card, and without warnings both the margin and the strip go, so no gap stays
    // above the card.
    warningsLayout_->setContentsMargins(0, 0, 0, warningsLayout_->count() > 0 ? 8 : 0);
    warnings_->setVisible(warningsLayout_->count() > 0);

    QStringList parts;
    // Volume keeps its place even when unknown, while d15 and VCF join the line only once they
    // exist. A density15 of 965.4 appears as "d15 0.9654", in thousandths of kg/m³ whichever unit
    // the entry was typed in.
    parts << (input.volume() ? qs(fmtInt(*input.volume())) + QStringLiteral(" L")
                             : QStringLiteral("Volume ") + noValue());
    if (result && result->density.density15)
        parts << QStringLiteral("d15 ") + qs(fixedDecimals(*result->density.density15 / 1000, 4));
    if (result && result->density.vcf)
        parts << QStringLiteral("VCF ") + qs(fixedDecimals(*result->density.vcf, 4));
    line_->setText(parts.join(QStringLiteral(" · ")));

    // A result can lack its quantity. The mass then shows no value, whereas the usable mass
    // depends on the result alone and comes from usableMt().
    const bool quantity = result && result->quantity;
    mass_->setValue(quantity ? qs(fmtNum(result->quantity->metricTons, 3)) : noValue());
    usable_->setText(result ? qs(fmtNum(result->usableMt(), 3)) : noValue());
    const bool below = result && result->belowDeadStock();
    deadStock_->setText(below ? QStringLiteral("Below dead stock (") +
                                    qs(fmtNum(input.tank().deadStockMt, 3)) + QStringLiteral(" MT)")
                              : QString());
    // Hidden as well as emptied, since an empty label would still take up its top margin in the
    // card.
    deadStock_->setVisible(below);
}

} // namespace korvane
