#pragma once

#include "engine/tank_chart.h"
#include "ui/widgets/kv_dialog.h"
#include "ui/widgets/labels.h"

#include <QWidget>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace korvane {

struct ChartData;

// Where a chart came from: a table icon, then its name (cut with an ellipsis) over a line of
// detail, in a quiet box.
class ChartFileRow : public QWidget {
public:
    explicit ChartFileRow(QWidget* parent = nullptr);

    void set(const QString& title, const QString& subtitle);
    QString title() const;
    QString subtitle() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KvLabel* title_;
    KvLabel* subtitle_;
};

// A chart's figures in three rows of two: rows and step, dip and volume ranges, the fraction
// table and where it applies from. Only for charts of two points or more.
class ChartSummary : public QWidget {
public:
    explicit ChartSummary(QWidget* parent = nullptr);

    void setChart(const ChartData& chart);
    // The six values in reading order, for tests and for reading them out.
    QStringList values() const;

private:
    LabeledValue* rows_;
    LabeledValue* step_;
    LabeledValue* dips_;
    LabeledValue* volumes_;
    LabeledValue* fraction_;
    LabeledValue* fractionFrom_;
};

// The findings of a chart's check, one line each: the two all-clear lines when there is no error,
// else the first errors and a count of the rest; then the warnings, capped the same way; then a
// hint, when there is one, on what to change. A chart read from a bad file can hold a finding for
// every one of thousands of rows, so the list never grows with the chart.
class ChartChecks : public QWidget {
public:
    static constexpr int kShownErrors = 8;
    static constexpr int kShownWarnings = 8;

    explicit ChartChecks(QWidget* parent = nullptr);

    void setIssues(const std::vector<ChartIssue>& issues, const QString& hint = {});
    // The texts of the lines shown, in order.
    QStringList lines() const;
    // The icon glyphs of the lines shown, in order.
    QStringList glyphs() const;

private:
    void addLine(const QString& glyph, KvRole role, const QString& text);

    QVBoxLayout* column_;
};

// A try of the chart against the printed one: a dip in millimetres, and the volume the chart
// gives for it, "Outside chart" beyond its ends, or a dash while no number is typed.
class SpotCheck : public QWidget {
public:
    explicit SpotCheck(QWidget* parent = nullptr);

    // The chart the dip is read against; nothing clears it.
    void setChart(std::optional<TankChart> chart);
    QLineEdit* dipInput() const { return dip_; }
    QString result() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void recompute();

    std::optional<TankChart> chart_;
    QLineEdit* dip_;
    KvLabel* suffix_;
    KvLabel* result_;
};

// The "Paste chart" question: a large text input and Cancel or Use.
class PasteChartDialog : public KvDialog {
public:
    explicit PasteChartDialog(QWidget* parent);

    QPlainTextEdit* input() const { return input_; }

    // The answers to askChartText's next questions: the text, or nothing (cancelled).
    static NextAnswer<std::optional<QString>>& answers();

private:
    QPlainTextEdit* input_;
};

// Asks for a pasted chart. Nothing when the dialog is cancelled.
std::optional<QString> askChartText(QWidget* context);

} // namespace korvane
