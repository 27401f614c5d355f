#pragma once

#include "data/date_time.h"
#include "data/evaluation.h"
#include "data/models.h"
#include "data/reading_times.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace korvane {

class AppStore;

// How fast a tank (or the site) burns its oil, and how long what is left above dead stock lasts
// at that pace. Figures on demand, never stored.
//
// The rate looks at the readings of the last kConsumptionDays days that have readings, up to the
// day asked. Between each two consecutive readings with a mass it counts the fall of the mass
// (a rise counts as no fall) and the time between them; a pair that a receipt or transfer lies
// between counts for neither, since what came in or went out there is no consumption: the pair
// of a receipt's before and after readings, and any pair whose span overlaps a receipt's. The
// rate is the sum of the falls over the sum of those times, in MT per day.
inline constexpr int kConsumptionDays = 14;

struct Consumption {
    // MT per day; absent with fewer than two readings with a mass, or no pair that counts.
    std::optional<double> mtPerDay;
    // The days left as of the day asked: absent without a rate, with a rate of 0 or without a
    // usable mass. A tank's usable mass lasts from the day of the reading it comes from, so its
    // days left are those it lasts at the rate less the days since that reading, never below 0.
    std::optional<double> daysLeft;
    // A tank's: the time of the reading its usable mass comes from.
    std::optional<DateTime> usableAt;
};

// A tank's usable mass and the time of the reading it comes from.
struct UsableStock {
    double mt = 0;
    DateTime at;
};

// The days that `usableMt` lasts at `mtPerDay`.
std::optional<double> daysLeftAt(std::optional<double> usableMt, std::optional<double> mtPerDay);
// What is left on `day` of `usable` at `mtPerDay`: the usable mass less the rate times the
// calendar days from the reading's day to `day`, never below 0.
double usableOn(const UsableStock& usable, double mtPerDay, const DateTime& day);
// A whole number of days as shown: the days that are fully covered (rounded down).
std::int64_t wholeDaysLeft(double daysLeft);

// The consumption of one tank up to the end of `day`, from its readings (any order) and the
// receipts (any tank; only the tank's count), with `usable` the usable mass in force that day.
Consumption tankConsumption(const Tank& tank, std::span<const Reading> readings,
                            std::span<const Receipt> receipts, const DateTime& day,
                            std::optional<UsableStock> usable);
// The same with the readings' times already in order, as the store keeps them, and only the
// tank's own receipts.
Consumption tankConsumption(const Tank& tank, std::span<const Reading> readings,
                            const ReadingTimes& times, std::span<const Receipt* const> tankReceipts,
                            const DateTime& day, std::optional<UsableStock> usable);

// The site's active tanks on `day`. The site counts the tanks whose usable mass is known that
// day, as the site's usable stock does: its rate is the sum of their rates (a tank without one
// adds nothing; absent when none has one), and its days left are their usable masses, each
// brought forward to `day` by usableOn, over that rate. No tank with a usable mass: no days left.
struct SiteConsumption {
    std::vector<Consumption> tanks; // in the order of the active tanks
    Consumption site;
};
SiteConsumption siteConsumption(const AppStore& store, const DateTime& day);

// The site's consumption kept from one call to the next: a tank's is worked out again only when
// its record, readings or receipts changed (AppStore::tankRevision) or another day is asked, so
// that a refresh after one new reading works out that tank alone. Gives what siteConsumption
// gives. Follows one store.
class ConsumptionCache {
public:
    SiteConsumption on(const AppStore& store, const DateTime& day);

private:
    struct Kept {
        std::uint64_t revision = 0;
        Consumption consumption;
        std::optional<UsableStock> usable;
    };
    std::optional<std::int64_t> day_; // the day the kept figures are for, in microseconds
    std::unordered_map<std::string, Kept> tanks_;
};

// A line of mass over time for the trend plot: the total mass and the usable mass at instants
// (microseconds since the epoch), ascending, and the receipts and transfers that moved it.
struct TrendPoint {
    std::int64_t at = 0;
    double mass = 0;
    double usable = 0;
};

struct TrendEvent {
    std::int64_t at = 0; // the time of the after reading
    bool in = true;      // a receipt (oil in); a transfer is out
};

struct TrendSeries {
    std::vector<TrendPoint> points;
    std::vector<TrendEvent> events;
};

// The site's stock of each day, as stockOn counts it (each active tank's reading in force at the
// end of the day, a tank without a quantity counting 0), one point per day at the day's end, from
// the first day with a reading of any active tank to the later of `through` and the last
// reading; with the receipts and transfers of the site's active tanks. Worked out afresh by a
// SiteSeriesCache.
TrendSeries siteSeries(const AppStore& store, const DateTime& through);

// The density results of one computation by observed density and temperature: a site's
// readings repeat few pairs (a delivery's density, a thermometer read to 0.25 °C), and the
// tables' procedure is the dear part of evaluating a reading. The results depend on nothing
// else, so a memo can be kept across store changes.
class DensityMemo {
public:
    // The reading evaluated as ReadingResult::of does it from its stored volume.
    ReadingResult evaluate(const Reading& reading, const Tank& tank);

private:
    using Key = std::pair<std::uint64_t, std::uint64_t>;
    struct Hash {
        std::size_t operator()(const Key& key) const {
            return std::hash<std::uint64_t>()(key.first * 0x9E3779B97F4A7C15ULL ^ key.second);
        }
    };
    std::unordered_map<Key, DensityResult, Hash> results_;
};

// The site's series kept between store changes and worked out a few tanks at a time, so that
// no step holds its thread long: each tank's readings are put in time order and evaluated once,
// and again only when the tank changed (AppStore::tankRevision); the days are summed from what
// is kept, in one sweep over each tank. Follows one store.
class SiteSeriesCache {
public:
    // Brings the kept tanks up to date with the store, one after another until `budget` is
    // spent (at least one tank a call), and then gives the series as siteSeries does. Gives
    // nothing while some tanks are still to do: call again, in a later turn of the event loop.
    // Every tank is checked again by the call that gives the series, so a tank that changed
    // between calls is never summed as it was.
    std::optional<TrendSeries> advance(const AppStore& store, const DateTime& through,
                                       std::chrono::nanoseconds budget);

private:
    struct TankReadings {
        std::uint64_t revision = 0;
        // In time order, of equal times the first entered last (the one stockOn takes at the
        // end of a day); without a quantity, a mass and a usable mass of 0.
        std::vector<std::int64_t> at;
        std::vector<double> mass;
        std::vector<double> usable;
        // The readings that end a receipt or transfer, in the same order.
        std::vector<TrendEvent> events;
    };
    using ReceiptsByAfter = std::unordered_map<std::string_view, const Receipt*>;
    TankReadings readingsOf(const AppStore& store, const Tank& tank,
                            const ReceiptsByAfter& byAfter);

    std::string plantId_;
    std::unordered_map<std::string, TankReadings> tanks_;
    DensityMemo memo_;
};

// One tank's readings that have a mass, in time order (of equal times, as entered). A screen
// that follows the tank passes its own `memo`, so that a change evaluates only what is new.
TrendSeries tankSeries(const AppStore& store, const std::string& tankId,
                       DensityMemo* memo = nullptr);

// Which points to draw so that no more than a few per pixel column are painted and no peak is
// lost: the points at `xs` (ascending) from `x0` to `x1` fall into `columns` equal columns; in
// each, the first, the lowest, the highest and the last of `ys` are kept (once each, in their
// order). The points just outside the range on each side are kept too, so that the line runs to
// the edges. Returns indices, ascending.
std::vector<std::size_t> decimateColumns(std::span<const std::int64_t> xs,
                                         std::span<const double> ys, std::int64_t x0,
                                         std::int64_t x1, int columns);

} // namespace korvane
