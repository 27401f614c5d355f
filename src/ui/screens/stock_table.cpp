/*
 * Builds the stock page's table from custom-painted rows: a head, one row for each tank and a
 * total. StockTable::setStock makes the rows while it has none, then writes every figure as text
 * through setCell; a cell whose text and tooltip are unchanged costs nothing. Painting and
 * tooltips both take a cell's place from cellRect, so what is drawn and what the pointer finds
 * agree. Each cell keeps its laid-out text between paints and drops it when its text, font or
 * width changes. Rows are matched to tanks by position, so callers check fits() before they
 * refresh an existing table.
 */
#include "ui/screens/stock_table.h"

#include "data/evaluation.h"
#include "data/format.h"
#include "data/trends.h"
#include "ui/text.h"
#include "ui/theme.h"

#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace korvane {

namespace {

// The cells share the row's width 14 : 9 : 11 : 11 : 10 : 10, between margins of 14 and with
// 8 between cells; the figures are right-aligned.
constexpr std::array<int, StockTableRow::kColumns> kStretch = {14, 9, 11, 11, 10, 10};
// The sum of kStretch; the two have to change together, or the last cell no longer ends at the
// right margin.
constexpr int kStretchSum = 65;
constexpr int kMarginX = 14;
constexpr int kMarginY = 10;
constexpr int kSpacing = 8;

// The column titles, in the head and in what a screen reader says of a row.
constexpr std::array<const char*, StockTableRow::kColumns> kTitles = {
    "TANK", "DIP MM", "TOTAL MT", "USABLE MT", "MT/DAY", "DAYS LEFT"};
constexpr std::array<const char*, StockTableRow::kColumns> kSpokenTitles = {
    "Tank", "Dip mm", "Total MT", "Usable MT", "MT/day", "Days left"};

// Empty both when the tank has no result and when its result carries no quantity, so that fmtNum
// decides how a missing figure looks.
std::optional<double> massOf(const TankStock& s) {
    return s.result && s.result->quantity ? std::optional(s.result->quantity->metricTons)
                                          : std::nullopt;
}

// Used for tank rows and the total row alike, so both show the rate and the days left in the same
// form. Without days left the cell gets noValue() and an empty tooltip.
void setConsumption(StockTableRow* row, const Consumption& consumption) {
    row->setCell(StockTableRow::rate, qs(fmtNum(consumption.mtPerDay, 3)));
    row->setCell(StockTableRow::daysLeft,
                 consumption.daysLeft ? approxDays(*consumption.daysLeft) : noValue(),
                 daysLeftTip(consumption));
}

} // namespace

QString approxDays(double daysLeft) {
    return QStringLiteral("\u2248 ") + qs(fmtInt(static_cast<double>(wholeDaysLeft(daysLeft))));
}

// Needs both the days and the date they count from; with either one missing the figure has no
// tooltip.
QString daysLeftTip(const Consumption& consumption) {
    if (!consumption.daysLeft || !consumption.usableAt)
        return {};
    return QStringLiteral("Counted from the last dip, on ") + qs(fmtDate(*consumption.usableAt));
}

StockTableRow::StockTableRow(KvRole fill, int fillAlpha, KvRole rule, int ruleWidth,
                             std::function<void()> onTap)
    : TappableRow(std::move(onTap)), fill_(fill), fillAlpha_(fillAlpha), rule_(rule),
      ruleWidth_(ruleWidth) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StockTableRow::setFill(KvRole fill) {
    // setStock calls this for every row on each refresh; the comparison saves a repaint where
    // nothing changed.
    if (fill_ != fill) {
        fill_ = fill;
        update();
    }
}

void StockTableRow::setSpokenTitles(bool spoken) {
    spokenTitles_ = spoken;
    describe();
}

void StockTableRow::setCellStyle(Column column, const QFont& font, KvRole role) {
    Cell& cell = cells_[column];
    cell.font = font;
    cell.role = role;
    // No cell is -1 wide, so this makes shownText lay the text out again at the next paint.
    cell.shownWidth = -1;
    // A line's bounds as the text layout gives them, which a label's height follows: for some
    // fonts a pixel more than the metrics' height.
    cell.lineHeight = QFontMetrics(font)
                          .boundingRect(QRect(0, 0, 1000, 1000), Qt::AlignLeft, QStringLiteral("X"))
                          .height();
    // The new line height may change what sizeHint returns, so the layout has to ask again.
    updateGeometry();
    update();
}

void StockTableRow::setCell(Column column, const QString& text, const QString& tip) {
    Cell& cell = cells_[column];
    // The usual case on a refresh: the laid-out text stays, and neither the screen reader's
    // description nor the screen is touched.
    if (cell.text == text && cell.tip == tip)
        return;
    cell.text = text;
    cell.tip = tip;
    cell.shownWidth = -1;
    describe();
    // Only this cell's rectangle is repainted. The row's size depends on fonts alone, so new text
    // needs no new layout.
    update(cellRect(column));
}

// Named by the first cell and described by the others with their titles, as a screen reader
// would read the row's line of the table.
void StockTableRow::describe() {
    setAccessibleName(cells_[0].text);
    QStringList parts;
    for (int c = 1; c < kColumns; ++c) {
        if (cells_[c].text.isEmpty())
            continue;
        // With spoken titles a part reads "Dip mm 1234", without them just "1234". Empty cells
        // were skipped above, so no title is heard without a figure.
        parts << (spokenTitles_ ? QLatin1String(kSpokenTitles[c]) + QLatin1Char(' ') : QString()) +
                     cells_[c].text;
    }
    setAccessibleDescription(parts.join(QStringLiteral(", ")));
}

// Both edges come from running sums of the shares, so rounding never adds up across the row. In a
// row 400 wide, room is 400 - 28 - 40 = 332; the mass cell has 23 shares before it, so left is 332
// * 23 / 65 = 117, right is 332 * 34 / 65 = 173, and the cell starts at 14 + 16 + 117 = 147 and is
// 56 wide.
QRect StockTableRow::cellRect(Column column) const {
    // Below a width of 68 the margins and gaps take everything; the cells then get width 0 rather
    // than a negative one.
    const int room = std::max(0, width() - 2 * kMarginX - (kColumns - 1) * kSpacing);
    int before = 0;
    for (int c = 0; c < column; ++c)
        before += kStretch[c];
    const int left = room * before / kStretchSum;
    const int right = room * (before + kStretch[column]) / kStretchSum;
    return {kMarginX + column * kSpacing + left, kMarginY, right - left, height() - 2 * kMarginY};
}

const QStaticText& StockTableRow::shownText(Column column) {
    Cell& cell = cells_[column];
    const int width = cellRect(column).width();
    // Resizing the row needs no call to clear the cache: a changed cell width is noticed here, at
    // the next paint.
    if (cell.shownWidth != width) {
        cell.shown.setText(QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, width));
        // QStaticText guesses the format by default, and a tank name that looks like markup would
        // be drawn as rich text.
        cell.shown.setTextFormat(Qt::PlainText);
        cell.shown.prepare(QTransform(), cell.font);
        cell.shownWidth = width;
    }
    return cell.shown;
}

QString StockTableRow::cellTip(Column column) const {
    const Cell& cell = cells_[column];
    if (!cell.tip.isEmpty())
        return cell.tip;
    // Worked out afresh instead of read from the cell's cache, which is filled by painting and may
    // be out of date when the tooltip is asked for.
    const QString shown =
        QFontMetrics(cell.font).elidedText(cell.text, Qt::ElideRight, cellRect(column).width());
    return shown != cell.text ? cell.text : QString();
}

QSize StockTableRow::sizeHint() const {
    // No width of its own: the cells take what the table gives the row.
    int line = 0;
    for (const Cell& cell : cells_)
        line = std::max(line, cell.lineHeight);
    // The tallest font sets the height for all cells: a line of 18 gives a row of 18 + 20 = 38.
    return {2 * kMarginX + (kColumns - 1) * kSpacing, line + 2 * kMarginY};
}

QSize StockTableRow::minimumSizeHint() const {
    return sizeHint();
}

bool StockTableRow::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip)
        return TappableRow::event(event);
    const auto* help = static_cast<QHelpEvent*>(event);
    for (int c = 0; c < kColumns; ++c) {
        const auto column = static_cast<Column>(c);
        const QRect area = cellRect(column);
        if (!area.contains(help->pos()))
            continue;
        const QString tip = cellTip(column);
        if (!tip.isEmpty()) {
            QToolTip::showText(help->globalPos(), tip, this, area);
            return true;
        }
        // Cells do not overlap, so no other cell can hold the pointer; a cell without a tooltip
        // ends up like the gaps, below.
        break;
    }
    QToolTip::hideText();
    // Ignoring the event lets Qt offer it to the parent widget, which may have a tooltip of its
    // own.
    event->ignore();
    return true;
}

void StockTableRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // A role is a pointer to a member of the palette, and null means no fill. The colour is looked
    // up at each paint, so the row keeps none of its own.
    if (fill_) {
        QColor fill = kv().*fill_;
        fill.setAlpha(fillAlpha_);
        painter.fillRect(rect(), fill);
    }
    // Painted over the fill but before the rule and the texts, so that it does not cover them.
    paintWash(painter);
    if (rule_)
        painter.fillRect(QRect(0, 0, width(), ruleWidth_), kv().*rule_);
    for (int c = 0; c < kColumns; ++c) {
        const auto column = static_cast<Column>(c);
        const Cell& cell = cells_[column];
        if (cell.text.isEmpty())
            continue;
        const QStaticText& shown = shownText(column);
        const QRect area = cellRect(column);
        // QRect::right() is the last pixel inside the cell, hence the + 1 below. A figure 40 wide
        // in a cell from 147 to 202 starts at 203 - 40 = 163 and ends flush with the cell.
        const QSizeF size = shown.size();
        // Vertically centred; the name to the left, the figures to the right.
        const double x = c == 0 ? area.left() : area.right() + 1 - size.width();
        const double y = area.top() + (area.height() - cell.lineHeight) / 2;
        painter.setFont(cell.font);
        painter.setPen(kv().*cell.role);
        painter.drawStaticText(QPointF(x, y), shown);
    }
}

StockTable::StockTable(std::function<void(const std::string&)> onTap)
    : KvCard(0), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("stockTable"));
    content()->setSpacing(0);
    auto* head = new StockTableRow(&KvPalette::tableHead, 255, nullptr, 0, {});
    head->setObjectName(QStringLiteral("tableHead"));
    // Otherwise a screen reader would hear each title twice, as in "Dip mm DIP MM".
    head->setSpokenTitles(false);
    QFont font = monoFont(10);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    for (int c = 0; c < StockTableRow::kColumns; ++c) {
        const auto column = static_cast<StockTableRow::Column>(c);
        head->setCellStyle(column, font, &KvPalette::muted);
        head->setCell(column, QString::fromLatin1(kTitles[c]));
    }
    addWidget(head);
}

// A change of order alone also makes this false, because setStock pairs rows and tanks by index
// and a tap reports the identifier its row was made with.
bool StockTable::fits(const PlantStock& stock) const {
    if (stock.stocks.size() != rows_.size())
        return false;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (rows_[i].tankId != stock.stocks[i].tank.id)
            return false;
    }
    return true;
}

// Once there are rows, `stock` has to fit them. `consumption.tanks` needs an entry for each row,
// in the order of the stocks, since both are read by the row's index without a check.
void StockTable::setStock(const PlantStock& stock, const SiteConsumption& consumption) {
    if (rows_.empty()) {
        for (const TankStock& s : stock.stocks)
            addRow(s.tank.id);
        total_ = new StockTableRow(&KvPalette::fieldFill, 255, &KvPalette::ink, 2, {});
        total_->setObjectName(QStringLiteral("tableTotal"));
        total_->setCellStyle(StockTableRow::name, sansFont(14, 700), &KvPalette::ink);
        // The total's dip cell gets a style but no text, as dips of different tanks do not add up;
        // painting and the spoken description skip it.
        total_->setCellStyle(StockTableRow::dip, monoFont(13), &KvPalette::ink);
        for (const auto column : {StockTableRow::mass, StockTableRow::usable, StockTableRow::rate,
                                  StockTableRow::daysLeft})
            total_->setCellStyle(column, monoFont(13, 600), &KvPalette::ink);
        total_->setCell(StockTableRow::name, QStringLiteral("Total"));
        addWidget(total_);
    }
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const TankStock& s = stock.stocks[i];
        StockTableRow* row = rows_[i].widget;
        // The carried-forward state can change between refreshes, so the fill, the object name and
        // the asterisk are all set anew each time.
        row->setFill(s.carriedForward ? &KvPalette::noticeBg : nullptr);
        row->setObjectName(s.carriedForward ? QStringLiteral("tableRowCarried")
                                            : QStringLiteral("tableRow"));
        row->setCell(StockTableRow::name,
                     qs(s.tank.name) + (s.carriedForward ? QStringLiteral(" *") : QString()));
        row->setCell(
            StockTableRow::dip,
            qs(fmtNum(s.reading ? std::optional(static_cast<double>(s.reading->dip)) : std::nullopt,
                      0)));
        row->setCell(StockTableRow::mass, qs(fmtNum(massOf(s), 3)));
        row->setCell(StockTableRow::usable,
                     qs(fmtNum(s.result ? s.result->usableMt() : std::nullopt, 3)));
        setConsumption(row, consumption.tanks[i]);
    }
    total_->setCell(StockTableRow::mass, qs(fmtNum(stock.totalMt(), 3)));
    total_->setCell(StockTableRow::usable, qs(fmtNum(stock.usableMt(), 3)));
    setConsumption(total_, consumption.site);
}

// The tap action holds its own copy of the identifier, as the caller's string belongs to a stock
// that need not outlive this call. The row starts without a fill; the alpha of 90 matters once
// setStock gives it one.
void StockTable::addRow(const std::string& tankId) {
    auto* row =
        new StockTableRow(nullptr, 90, &KvPalette::divider, 1, [this, tankId] { onTap_(tankId); });
    row->setCellStyle(StockTableRow::name, sansFont(14, 600), &KvPalette::ink);
    row->setCellStyle(StockTableRow::dip, monoFont(13, 500), &KvPalette::muted);
    row->setCellStyle(StockTableRow::mass, monoFont(13, 600), &KvPalette::ink);
    row->setCellStyle(StockTableRow::usable, monoFont(13, 500), &KvPalette::ink);
    row->setCellStyle(StockTableRow::rate, monoFont(13, 500), &KvPalette::muted);
    row->setCellStyle(StockTableRow::daysLeft, monoFont(13, 500), &KvPalette::muted);
    addWidget(row);
    // Appended in the order of the stocks, which makes rows_[i] the row of stocks[i] in fits() and
    // setStock().
    rows_.push_back({tankId, row});
}

} // namespace korvane
