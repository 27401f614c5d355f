#pragma once

#include "data/models.h"
#include "ui/widgets/page.h"

class QLineEdit;
class QVBoxLayout;

namespace korvane {

class BackSquare;
class KvButton;
class KvCard;
class LabeledTextField;
class SegmentedChoice;
class StoreNotifier;

// Three equal bars that show how far the first-run setup has come: done bars in ink, the
// current one in the accent, those to come in the line colour.
class StepBar : public QWidget {
public:
    explicit StepBar(int step, QWidget* parent = nullptr);
    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int step_;
};

// Step 1 of the first-run setup: the company and site, the density unit and the WCF offset.
// Opened from a home page later, it edits the active site the same way.
class SetupPlantScreen : public Page {
public:
    explicit SetupPlantScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    LabeledTextField* companyField() const { return company_; }
    KvButton* nextButton() const { return next_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void next();
    void skip();

    StoreNotifier& notifier_;
    DensityUnit unit_;
    LabeledTextField* company_;
    LabeledTextField* site_;
    LabeledTextField* address_;
    SegmentedChoice* unitChoice_;
    QLineEdit* wcfOffset_;
    KvButton* next_;
    BackSquare* back_;
};

// Step 3: what was set up, and the way into the home.
class SetupReadyScreen : public Page {
public:
    SetupReadyScreen(StoreNotifier& notifier, Tank tank, QWidget* parent = nullptr);

    void refresh() override;

private:
    void finish(bool openRound);

    StoreNotifier& notifier_;
    Tank tank_;
    KvCard* summary_;
};

} // namespace korvane
