/*
 * Supplies the widgets around a tank chart: a file row, a summary of its points, a list of check
 * results, a lookup of one dip and a dialog for pasted text. They do not call one another; their
 * user hands each its data through a setter. The row, the summary and the checks keep nothing but
 * their labels, while SpotCheck holds on to its chart so that every edit of the dip can be looked
 * up again. Pasted text comes back from askChartText(), which takes a prepared answer, if there is
 * one, before it opens the dialog.
 */
#include "ui/screens/chart_card.h"

#include "data/format.h"
#include "data/models.h"
#include "engine/number_text.h"
#include "ui/text.h"
#include "ui/theme.h"
#include "ui/widgets/number_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace korvane {

// ---------------------------------------------------------------------------------------------
// ChartFileRow

ChartFileRow::ChartFileRow(QWidget* parent)
    : QWidget(parent), title_(new KvLabel({}, &KvPalette::ink, this)),
      subtitle_(new KvLabel({}, &KvPalette::muted, this)) {
    auto* icon = new KvLabel(QStringLiteral("table_chart"), &KvPalette::good, this);
    icon->setFont(iconFont(22));
    icon->setFixedSize(22, 22);
    title_->setObjectName(QStringLiteral("fileTitle"));
    title_->setFont(sansFont(14, 600));
    title_->setElide(true);
    title_->setMinimumWidth(0);
    // With the Ignored policy the layout disregards the title's natural width, so a long title is
    // cut short instead of widening the whole row.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    subtitle_->setObjectName(QStringLiteral("fileSubtitle"));
    subtitle_->setFont(sansFont(12));

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 10, 12, 10);
    row->setSpacing(10);
    row->addWidget(icon, 0, Qt::AlignVCenter);
    row->addLayout(texts, 1);
}

void ChartFileRow::set(const QString& title, const QString& subtitle) {
    title_->setText(title);
    subtitle_->setText(subtitle);
}

QString ChartFileRow::title() const {
    return title_->text();
}

QString ChartFileRow::subtitle() const {
    return subtitle_->text();
}

void ChartFileRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kv().line, 1));
    painter.setBrush(kv().fieldFill);
    // The half-pixel inset keeps the one-pixel border inside the widget. In a row 200 wide the
    // outline runs from 0.5 to 199.5, and its stroke covers exactly 0 to 200 instead of being
    // clipped at the edges.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

// ---------------------------------------------------------------------------------------------
// ChartSummary

ChartSummary::ChartSummary(QWidget* parent)
    : QWidget(parent), rows_(new LabeledValue(QStringLiteral("Rows"), {}, false, 14)),
      step_(new LabeledValue(QStringLiteral("Step"), {}, false, 14)),
      dips_(new LabeledValue(QStringLiteral("Dip range"), {}, false, 14)),
      volumes_(new LabeledValue(QStringLiteral("Volume range"), {}, false, 14)),
      fraction_(new LabeledValue(QStringLiteral("Fraction table"), {}, false, 14)),
      fractionFrom_(new LabeledValue(QStringLiteral("Fraction from"), {}, false, 14)) {
    setObjectName(QStringLiteral("chartSummary"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(8);
    const std::pair<LabeledValue*, LabeledValue*> pairs[] = {
        {rows_, step_}, {dips_, volumes_}, {fraction_, fractionFrom_}};
    for (const auto& [left, right] : pairs) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(left, 1);
        row->addWidget(right, 1);
        column->addLayout(row);
    }
}

void ChartSummary::setChart(const ChartData& chart) {
    // front() and back() need at least one point. An empty chart leaves the labels as they were,
    // so they go on showing the previous chart.
    if (chart.points.empty())
        return;
    // The end points stand for the whole range, which is right for points sorted by dip with
    // volumes that never decrease. Points from (0, 0) to (90, 700) read "0 – 90 mm" and "0 – 700
    // L".
    const ChartPoint& first = chart.points.front();
    const ChartPoint& last = chart.points.back();
    // A fraction table counts only when it has nine entries, one for each millimetre from 1 to 9.
    // With any other size the chart is shown as having none.
    const bool hasFraction = chart.fraction.size() == 9;
    rows_->setValue(qs(fmtInt(static_cast<double>(chart.points.size()))));
    step_->setValue(qs(shortestText(chart.typicalStep())) + QStringLiteral(" mm"));
    dips_->setValue(qs(fmtInt(first.dip)) + QStringLiteral(" \u2013 ") + qs(fmtInt(last.dip)) +
                    QStringLiteral(" mm"));
    volumes_->setValue(qs(fmtInt(first.volume)) + QStringLiteral(" \u2013 ") +
                       qs(fmtInt(last.volume)) + QStringLiteral(" L"));
    fraction_->setValue(hasFraction ? QStringLiteral("1\u20139 mm") : QStringLiteral("None"));
    // Needs both the full table and a threshold: a threshold without the table is not shown, and a
    // table without a threshold gets the mark for no value.
    fractionFrom_->setValue(hasFraction && chart.fractionThresholdMm
                                ? qs(fmtInt(*chart.fractionThresholdMm)) + QStringLiteral(" mm")
                                : noValue());
}

// The order is that of the grid, read left to right and top to bottom, two values to a row.
QStringList ChartSummary::values() const {
    QStringList out;
    for (const LabeledValue* v : {rows_, step_, dips_, volumes_, fraction_, fractionFrom_})
        out << v->valueLabel()->text();
    return out;
}

// ---------------------------------------------------------------------------------------------
// ChartChecks

ChartChecks::ChartChecks(QWidget* parent) : QWidget(parent), column_(new QVBoxLayout(this)) {
    setObjectName(QStringLiteral("chartChecks"));
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(6);
}

void ChartChecks::addLine(const QString& glyph, KvRole role, const QString& text) {
    auto* line = new QWidget(this);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    auto* icon = new KvLabel(glyph, role, line);
    icon->setObjectName(QStringLiteral("checkIcon"));
    icon->setFont(iconFont(16));
    icon->setFixedSize(16, 18);
    auto* label = new KvLabel(text, &KvPalette::ink, line);
    label->setObjectName(QStringLiteral("checkLine"));
    label->setFont(sansFont(13));
    label->setWordWrap(true);
    // Aligned to the top so that the icon stays beside the first line when a long message wraps.
    row->addWidget(icon, 0, Qt::AlignTop);
    row->addWidget(label, 1);
    column_->addWidget(line);
    // The layout would show it only from the event loop; the repaint after this edit must
    // already include it.
    line->show();
}

void ChartChecks::setIssues(const std::vector<ChartIssue>& issues, const QString& hint) {
    // takeAt() gives up ownership of the item, and deleting an item does not delete its widget, so
    // both are deleted. The icon and the label go with their line at once, which keeps lines() and
    // glyphs() from finding old entries.
    while (QLayoutItem* item = column_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const auto isError = [](const ChartIssue& i) { return i.level == IssueLevel::error; };
    const auto errors = std::count_if(issues.begin(), issues.end(), isError);
    // Whatever is not an error counts as a warning, so the two numbers add up to the size of the
    // list. The cast keeps the subtraction signed, like the result of count_if.
    const auto warnings = static_cast<std::ptrdiff_t>(issues.size()) - errors;
    // Both good lines depend on the number of errors alone: a single error of any kind removes the
    // two of them, while warnings leave them in place.
    if (errors == 0) {
        addLine(QStringLiteral("check_circle"), &KvPalette::good,
                QStringLiteral("Dip increasing, no duplicates"));
        addLine(QStringLiteral("check_circle"), &KvPalette::good,
                QStringLiteral("Volume never decreases"));
    }
    // The first lines of one level, then how many more there are.
    const auto listLevel = [&](bool errorLevel, std::ptrdiff_t count, int limit,
                               const QString& glyph, KvRole role, const QString& more) {
        int shown = 0;
        for (const ChartIssue& issue : issues) {
            if (isError(issue) != errorLevel)
                continue;
            // The comparison comes before the increment, so exactly `limit` messages are listed.
            // With a limit of 3 and five errors, three are added, the fourth ends the loop, and
            // the closing line says "2 more problems".
            if (shown++ == limit)
                break;
            addLine(glyph, role, qs(issue.message));
        }
        if (count > limit)
            addLine(QStringLiteral("more_horiz"), role, QString::number(count - limit) + more);
    };
    listLevel(true, errors, kShownErrors, QStringLiteral("error"), &KvPalette::bad,
              QStringLiteral(" more problems"));
    listLevel(false, warnings, kShownWarnings, QStringLiteral("warning"), &KvPalette::accentInk,
              QStringLiteral(" more warnings"));
    if (!hint.isEmpty())
        addLine(QStringLiteral("info"), &KvPalette::muted, hint);
}

// Lines are found by object name instead of being kept in a list, so the name must match the one
// set in addLine(). The good lines, the "more" lines and the hint are included.
QStringList ChartChecks::lines() const {
    QStringList out;
    for (const KvLabel* label : findChildren<KvLabel*>(QStringLiteral("checkLine")))
        out << label->text();
    return out;
}

QStringList ChartChecks::glyphs() const {
    QStringList out;
    for (const KvLabel* label : findChildren<KvLabel*>(QStringLiteral("checkIcon")))
        out << label->text();
    return out;
}

// ---------------------------------------------------------------------------------------------
// SpotCheck

SpotCheck::SpotCheck(QWidget* parent)
    : QWidget(parent), dip_(new QLineEdit(this)),
      suffix_(new KvLabel(QStringLiteral("mm"), &KvPalette::muted, dip_)),
      result_(new KvLabel(noValue(), &KvPalette::ink, this)) {
    setObjectName(QStringLiteral("spotCheck"));
    auto* heading =
        new KvLabel(QStringLiteral("Spot check against your printed chart"), &KvPalette::ink, this);
    heading->setFont(sansFont(13, 600));

    dip_->setObjectName(QStringLiteral("spotDipField"));
    dip_->setAccessibleName(QStringLiteral("Spot check dip, ") + spokenUnit(suffix_->text()));
    dip_->setPlaceholderText(QStringLiteral("Dip"));
    // setValidator() does not take ownership; the field is given as the parent so that the
    // validator is deleted with it.
    dip_->setValidator(new NumberInputFormatter(0, false, dip_));
    dip_->setInputMethodHints(Qt::ImhDigitsOnly);
    dip_->setFont(monoFont(17, 600));
    // The shared sheet sets the size of every line edit's text; this one is larger.
    dip_->setStyleSheet(QStringLiteral("QLineEdit { font-family: \"%1\"; font-size: 17px; "
                                       "font-weight: 600; }")
                            .arg(QLatin1String(kMonoFamily)));
    dip_->setFixedWidth(150);
    // The unit label lies inside the field but in no layout, so eventFilter() places it whenever
    // the field is resized.
    dip_->installEventFilter(this);
    suffix_->setFont(sansFont(15, 500));
    // The label covers part of the field; clicks on it have to pass through to reach the text.
    suffix_->setAttribute(Qt::WA_TransparentForMouseEvents);
    suffix_->setAlignment(Qt::AlignVCenter | Qt::AlignRight);

    auto* equals = new KvLabel(QStringLiteral("="), &KvPalette::muted, this);
    equals->setFont(sansFont(18));
    result_->setObjectName(QStringLiteral("spotResult"));
    result_->setFont(monoFont(17, 600));

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(dip_);
    row->addWidget(equals);
    row->addWidget(result_, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading);
    column->addLayout(row);

    connect(dip_, &QLineEdit::textChanged, this, [this] { recompute(); });
}

// Passing no chart blanks the result but keeps the typed dip, which is looked up again as soon as
// the next chart arrives.
void SpotCheck::setChart(std::optional<TankChart> chart) {
    chart_ = std::move(chart);
    recompute();
}

QString SpotCheck::result() const {
    return result_->text();
}

// Tells three cases apart: no readable dip or no chart gives the mark for no value, a dip for
// which the chart yields no volume gives "Outside chart", and otherwise the volume is shown in
// litres.
void SpotCheck::recompute() {
    const std::optional<double> dip = parseNum(dip_->text().toStdString());
    if (!dip || !chart_) {
        result_->setText(noValue());
        return;
    }
    const DipVolume volume = chart_->volumeAt(*dip);
    result_->setText(volume.volume ? qs(fmtInt(*volume.volume)) + QStringLiteral(" L")
                                   : QStringLiteral("Outside chart"));
}

bool SpotCheck::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dip_ && event->type() == QEvent::Resize) {
        // If the unit's text measures 24 pixels, width is 26. In a field 150 wide the label then
        // starts at 110 and ends at 136, 14 short of the edge, and a right text margin of 34 makes
        // the typed digits leave room for it.
        const int width = QFontMetrics(suffix_->font()).horizontalAdvance(suffix_->text()) + 2;
        suffix_->setGeometry(dip_->width() - width - 14, 0, width, dip_->height());
        dip_->setTextMargins(0, 0, width + 8, 0);
    }
    // The resize is only observed, never swallowed, so the field still handles it itself.
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// PasteChartDialog

PasteChartDialog::PasteChartDialog(QWidget* parent)
    : KvDialog(parent, QStringLiteral("Paste chart")), input_(new QPlainTextEdit(this)) {
    setObjectName(QStringLiteral("pasteChartDialog"));
    input_->setObjectName(QStringLiteral("pasteInput"));
    // Must match the size and weight in the style sheet below. The height limits are measured with
    // this font, so changing only one of them would alter how many lines fit.
    const QFont font = monoFont(12, 500);
    input_->setFont(font);
    input_->setStyleSheet(QStringLiteral("QPlainTextEdit { font-family: \"%1\"; font-size: 12px; "
                                         "font-weight: 500; }")
                              .arg(QLatin1String(kMonoFamily)));
    input_->setPlaceholderText(QStringLiteral("Dip (mm),Volume (L)\n0,0\n10,1890\n\u2026"));
    input_->setLineWrapMode(QPlainTextEdit::NoWrap);
    input_->setTabChangesFocus(false);
    const int line = QFontMetrics(font).lineSpacing();
    const int frame = 2 * 12; // padding and border of the shared field style
    input_->setFixedWidth(420);
    // Room for 8 to 12 lines: with a line spacing of 16 the box is between 152 and 216 pixels
    // high.
    input_->setMinimumHeight(8 * line + frame);
    input_->setMaximumHeight(12 * line + frame);

    addBody(input_, 1);
    addButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"), [this] { reject(); });
    addButton(QStringLiteral("Use"), QStringLiteral("useButton"), [this] { accept(); });
    input_->setFocus();
}

NextAnswer<std::optional<QString>>& PasteChartDialog::answers() {
    static NextAnswer<std::optional<QString>> answers;
    return answers;
}

std::optional<QString> askChartText(QWidget* context) {
    // The outer optional tells whether an answer was prepared, the inner one whether it holds a
    // text. A prepared answer without text is returned like a cancelled dialog, and no dialog
    // opens.
    if (std::optional<std::optional<QString>> answer = PasteChartDialog::answers().take())
        return *answer;
    std::optional<QString> text;
    {
        // The dialog, and the copy of the pasted text in its input, go when this block ends.
        PasteChartDialog dialog(context ? context->window() : nullptr);
        // Cancelling leaves the result empty, whereas accepting an empty box returns an empty
        // string, so the caller can tell the two apart.
        if (dialog.exec() == QDialog::Accepted)
            text = dialog.input()->toPlainText();
    }
    return text;
}

} // namespace korvane
