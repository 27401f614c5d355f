#pragma once

#include "data/date_time.h"
#include "data/trends.h"
#include "ui/widgets/page.h"

#include <QPushButton>

class QVBoxLayout;

namespace korvane {

class DateChip;
class StockTable;
class TotalCard;
struct PlantStock;
struct TankStock;
class StoreNotifier;
class TrendPlot;
class KvButton;
class KvCard;
class KvLabel;

// The floating "New dip" button: filled with the primary colour, its add icon in the fixed gold
// on a light palette and in onPrimary on a dark one.
class NewDipButton : public QPushButton {
public:
    explicit NewDipButton(QWidget* parent = nullptr);
    QColor iconColor() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Whether a palette is the dark one: the relative luminance of its background below 0.2.
bool paletteIsDark();

// The Stock destination: the site's stock on a chosen day, the total and one entry per active
// tank (cards up to 6 tanks, a table from 7), and the start of the daily dip round. Writes
// nothing itself; every store change rebuilds it.
class StockScreen : public Page {
public:
    explicit StockScreen(StoreNotifier& notifier, QWidget* parent = nullptr);

    void refresh() override;

    DateTime day() const { return day_; }
    void setDay(const DateTime& day);
    void openRound();
    NewDipButton* newDipButton() const { return newDip_; }
    TrendPlot* trendPlot() const { return trend_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Opens the tank's history.
    void openHistory(const std::string& tankId);
    QWidget* emptyCard(const QString& name, const QString& title, const QString& text,
                       const QString& button, std::function<void()> action);
    QWidget* totalCard(const PlantStock& stock, const Consumption& site);
    QWidget* trendCard();
    QWidget* cardGrid(const PlantStock& stock, const SiteConsumption& consumption);
    QWidget* tankCard(const TankStock& stock, const Consumption& consumption);
    QWidget* stockTable(const PlantStock& stock, const SiteConsumption& consumption);
    // "40 TANKS" and the way to manage them.
    QWidget* countRow(std::size_t tanks);
    void dropCountAndNote();
    void placeNewDip();
    void dropTotal();
    void dropTable();
    void dropTrend();
    // One step of the site's series, in a turn of the event loop of its own; queues the next
    // step until the series is shown.
    void workOnTrend();
    void queueTrendWork();

    StoreNotifier& notifier_;
    DateTime day_;
    // Each tank's pace, worked out again only for a tank that changed.
    ConsumptionCache consumption_;
    DateChip* chip_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    NewDipButton* newDip_;
    TotalCard* total_ = nullptr;
    StockTable* table_ = nullptr;
    QWidget* countRow_ = nullptr;
    KvLabel* tankCount_ = nullptr;
    KvButton* manageTanks_ = nullptr;
    KvLabel* carriedNote_ = nullptr;
    // The site's trend, kept from one refresh to the next: its series is computed again only
    // when the data changed, not when the day shown does, and then in steps short enough that
    // the window goes on answering; only the tanks that changed are worked out again. The plot
    // shows its placeholder until the series of the site shown arrives, and the series it has
    // (whole, if a little behind) while one after a change is worked out.
    KvCard* trendCard_ = nullptr;
    TrendPlot* trend_ = nullptr;
    SiteSeriesCache series_;
    std::string trendPlantId_; // the site whose series the plot shows
    bool seriesStale_ = true;
    bool seriesQueued_ = false;
};

} // namespace korvane
