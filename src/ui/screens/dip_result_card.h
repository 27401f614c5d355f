#pragma once

#include "data/evaluation.h"

#include <QWidget>

class QVBoxLayout;

namespace korvane {

class BigValue;
class KvLabel;
class HeroCard;

// The evaluated result of a dip entry: the table warnings, then the hero card with volume ·
// d15 · VCF, the mass, the usable mass and, below dead stock, the gold dead-stock line.
class DipResultCard : public QWidget {
public:
    explicit DipResultCard(QWidget* parent = nullptr);
    explicit DipResultCard(const DipInput& input, QWidget* parent = nullptr);

    void setInput(const DipInput& input);

private:
    QWidget* warnings_;
    QVBoxLayout* warningsLayout_;
    HeroCard* hero_;
    KvLabel* line_;
    BigValue* mass_;
    KvLabel* usable_;
    KvLabel* deadStock_;
};

} // namespace korvane
