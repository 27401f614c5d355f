#pragma once

#include "data/models.h"
#include "engine/chart_import.h"
#include "ui/widgets/page.h"

#include <optional>
#include <vector>

class QCheckBox;

namespace korvane {

class ChartChecks;
class ChartFileRow;
class ChartSummary;
class KvButton;
class KvLabel;
class LabeledTextField;
class NumberField;
class SpotCheck;
class StoreNotifier;

// Adds a tank or edits one: name, capacity, dead stock and the calibration chart, brought in
// from a file or pasted text, checked, tried against a dip and confirmed against the printed
// certificate before it is saved. In setup mode it is the second step of the first run and hands
// over to the setup summary.
class AddTankScreen : public Page {
public:
    AddTankScreen(StoreNotifier& notifier, std::optional<Tank> tank, bool setup,
                  QWidget* parent = nullptr);

    void refresh() override;

    bool editing() const { return tank_.has_value(); }

    // The actions of the page's buttons.
    void pickFile();
    void paste();
    void showTemplate();
    void save();
    void deleteTank();
    // Reads `text` as a chart from `sourceName` and shows what came of it.
    void useText(const QString& text, const QString& sourceName);

    // "Must be less than the capacity" when the dead stock is not below a positive capacity.
    std::optional<QString> deadError() const;
    bool canSave() const;

private:
    QWidget* buildTankCard();
    QWidget* buildChartCard();
    QWidget* buildActionBar();
    // A parsed chart without errors and with more than one point: it can be tried and confirmed.
    bool ready() const;
    // The edited tank as the store holds it now (it may have changed since the page opened).
    const Tank* storedTank() const;
    // Shows the chart part for the saved or the parsed chart.
    void showChart();
    // The states that follow every keystroke: the dead-stock error, the confirmation box and the
    // save button.
    void updateState();

    StoreNotifier& notifier_;
    std::optional<Tank> tank_;
    bool setup_;
    // A new tank keeps one identifier across attempts, so that saving again after a failed write
    // updates the tank the store already holds in memory instead of adding a second one.
    std::string newTankId_;

    // The chart read since the page opened; its issues are moved to issues_.
    std::optional<ParsedChart> parsed_;
    // The parsed chart's issues without the comparison with the file's capacity line, which this
    // page does not show; worked out once per parse.
    std::vector<ChartIssue> issues_;
    bool hasError_ = false;
    QString sourceName_;
    bool saving_ = false;

    LabeledTextField* name_;
    NumberField* capacity_;
    NumberField* dead_;
    ChartFileRow* fileRow_;
    ChartSummary* summary_;
    QWidget* checksDivider_;
    ChartChecks* checks_;
    QWidget* spotDivider_;
    SpotCheck* spotCheck_;
    KvButton* pickButton_;
    QCheckBox* confirm_;
    KvButton* saveButton_;
};

} // namespace korvane
