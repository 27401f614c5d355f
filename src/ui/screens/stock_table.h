#pragma once

#include "ui/widgets/cards.h"
#include "ui/widgets/tappable_row.h"

#include <QFont>
#include <QStaticText>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

struct Consumption;
struct PlantStock;
struct SiteConsumption;

// "≈ 12": the whole days the usable stock lasts at the present pace, as the table shows them.
QString approxDays(double daysLeft);
// Where a tank's days left are counted from, for the tooltip of the figure; empty without them.
QString daysLeftTip(const Consumption& consumption);

// One row of the stock table: a fill, a rule above, six cells that the row paints itself and,
// for a tank, a tap action. The cells are no labels of their own: a large site's forty rows of
// six labels cost the page more to make, lay out and paint than a frame. A cell too narrow for
// its text shows it cut with an ellipsis, and the whole text as its tooltip unless it has one.
class StockTableRow : public TappableRow {
public:
    enum Column { name, dip, mass, usable, rate, daysLeft };
    static constexpr int kColumns = 6;

    StockTableRow(KvRole fill, int fillAlpha, KvRole rule, int ruleWidth,
                  std::function<void()> onTap);

    void setFill(KvRole fill);
    // Whether a screen reader hears each figure after its column's title (true unless told);
    // the head's own cells are the titles.
    void setSpokenTitles(bool spoken);
    void setCellStyle(Column column, const QFont& font, KvRole role);
    void setCell(Column column, const QString& text, const QString& tip = {});
    QString cellText(Column column) const { return cells_[column].text; }
    // The tooltip the cell shows when pointed at: its own, or its whole text when cut.
    QString cellTip(Column column) const;
    QRect cellRect(Column column) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        QString text;
        QString tip;
        QFont font;
        KvRole role = &KvPalette::ink;
        int lineHeight = 0; // of a line of text in the font, as a label has it
        // The text as last painted, cut to `shownWidth` and laid out once for every paint
        // until the text, the font or the width changes.
        QStaticText shown;
        int shownWidth = -1;
    };
    // The cell's text cut to its width, laid out.
    const QStaticText& shownText(Column column);
    void describe();

    std::array<Cell, kColumns> cells_;
    KvRole fill_;
    int fillAlpha_;
    KvRole rule_;
    int ruleWidth_;
    bool spokenTitles_ = true;
};

// The stock as a table, for sites of many tanks. Every store change refreshes the stock page;
// while the site keeps the same tanks the rows stay and only their texts change.
class StockTable : public KvCard {
public:
    explicit StockTable(std::function<void(const std::string&)> onTap);

    // Whether the rows were made for exactly these tanks, in this order.
    bool fits(const PlantStock& stock) const;
    void setStock(const PlantStock& stock, const SiteConsumption& consumption);

private:
    struct Row {
        std::string tankId;
        StockTableRow* widget;
    };
    void addRow(const std::string& tankId);

    std::function<void(const std::string&)> onTap_;
    std::vector<Row> rows_;
    StockTableRow* total_ = nullptr;
};

} // namespace korvane
