/*
 * Works out how fast the stock falls and how it moved over time. A tank's rate comes from pairs of
 * neighbouring readings in its last days with readings, without the pairs a receipt touches; the
 * site's rate and days left are built from the tanks' rates and usable stock. The series turn the
 * same readings into points and receipt events, and a thinning step cuts points down to a number
 * of columns. Both caches keep their work per tank under the store's revision of it, so that only
 * changed tanks are worked out again.
 */
#include "data/trends.h"

#include "data/evaluation.h"
#include "data/store.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string_view>
#include <unordered_map>

namespace korvane {

namespace {

constexpr double kMicrosPerDay = 86'400'000'000.0;

// A receipt's span in a tank's readings: from its before reading to its after reading.
struct ReceiptSpan {
    // Ordered by time, not by role: `from` is the earlier of the two even when the after reading
    // is dated before the other.
    std::int64_t from = 0;
    std::int64_t to = 0;
    std::string_view afterId;
};

std::vector<ReceiptSpan> receiptSpans(std::span<const Reading> readings,
                                      std::span<const std::uint32_t> tagged,
                                      std::span<const Receipt* const> receipts) {
    // The readings of the tank's receipts, looked up by id; `tagged` are the list positions of
    // the readings with a tag.
    std::unordered_map<std::string_view, std::int64_t> times;
    // INT64_MIN marks an id whose reading is not found yet. Two receipts that share a reading
    // share its entry, so `missing` counts ids, not receipts.
    for (const Receipt* receipt : receipts) {
        times.emplace(receipt->before, INT64_MIN);
        times.emplace(receipt->after, INT64_MIN);
    }
    if (times.empty())
        return {};
    // The store tags the two readings of every receipt it saves, so the tagged ones are looked
    // up first; only when some reading is not among them (data made elsewhere, a reading gone)
    // are all the others looked up too.
    std::size_t missing = times.size();
    // Only an entry still unfound is filled, so the first reading with an id counts and `missing`
    // falls once per id.
    const auto lookUp = [&](const Reading& reading) {
        const auto it = times.find(reading.id);
        if (it != times.end() && it->second == INT64_MIN) {
            it->second = reading.at.micros();
            --missing;
        }
    };
    for (const std::uint32_t position : tagged)
        lookUp(readings[position]);
    // The tagged readings have been looked up already, so this pass takes only those without a
    // tag.
    if (missing > 0) {
        for (const Reading& reading : readings) {
            if (reading.tag.empty())
                lookUp(reading);
        }
    }
    std::vector<ReceiptSpan> spans;
    for (const Receipt* receipt : receipts) {
        const std::int64_t from = times[receipt->before];
        const std::int64_t to = times[receipt->after];
        if (from == INT64_MIN || to == INT64_MIN)
            continue; // a receipt whose readings are gone moved nothing that is still seen
        spans.push_back({std::min(from, to), std::max(from, to), receipt->after});
    }
    return spans;
}

// A tank's readings by time, as the store's index has them; of equal times in the order
// entered, or that order reversed.
std::vector<const Reading*> inTimeOrder(const AppStore& store, const std::string& tankId,
                                        bool firstEnteredLast) {
    const std::span<const Reading> readings = store.readingsAsEntered(tankId);
    const ReadingTimes& times = store.readingTimes(tankId);
    std::vector<const Reading*> sorted;
    sorted.reserve(times.size());
    // Goes run by run over equal times. With times 10, 20, 20, 30 the second run has k = 1 and end
    // = 3; reversed, j = 1 takes entry 2 and j = 2 takes entry 1.
    for (std::size_t k = 0; k < times.size();) {
        std::size_t end = k + 1;
        while (end < times.size() && times.time(end) == times.time(k))
            ++end;
        for (std::size_t j = k; j < end; ++j)
            sorted.push_back(&readings[times.position(firstEnteredLast ? k + end - 1 - j : j)]);
        k = end;
    }
    return sorted;
}

} // namespace

// Written as "not above zero" so that a rate that is not a number is turned away along with zero.
// A tiny rate can still push the quotient to infinity, which also gives nothing. 100 t at 8 t a
// day gives 12.5.
std::optional<double> daysLeftAt(std::optional<double> usableMt, std::optional<double> mtPerDay) {
    if (!usableMt || !mtPerDay || !(*mtPerDay > 0))
        return std::nullopt;
    const double days = *usableMt / *mtPerDay;
    if (!std::isfinite(days))
        return std::nullopt;
    return days;
}

// Brings a measured stock forward to `day` by whole local days: 100 t at 8 t a day is 76 t three
// days later. It stops at zero, and a day before the measurement adds nothing back.
double usableOn(const UsableStock& usable, double mtPerDay, const DateTime& day) {
    const auto days = static_cast<double>(std::max<std::int64_t>(0, day.localDaysSince(usable.at)));
    return std::max(0.0, usable.mt - mtPerDay * days);
}

std::int64_t wholeDaysLeft(double daysLeft) {
    // The small addition makes up for rounding: 0.3 / 0.1 comes out just under 3 in doubles and
    // would otherwise count as 2 days.
    return static_cast<std::int64_t>(std::floor(daysLeft + 1e-9));
}

Consumption tankConsumption(const Tank& tank, std::span<const Reading> readings,
                            std::span<const Receipt> receipts, const DateTime& day,
                            std::optional<UsableStock> usable) {
    std::vector<const Receipt*> tankReceipts;
    for (const Receipt& receipt : receipts) {
        if (receipt.tankId == tank.id)
            tankReceipts.push_back(&receipt);
    }
    // The time index is built for this call alone; a caller that holds the store's index saves
    // that by using the other overload.
    return tankConsumption(tank, readings, ReadingTimes(readings), tankReceipts, day, usable);
}

// The rate is the whole fall over the whole time of the unbroken pairs, not a mean of the pairs'
// rates. Readings a day apart of 100, 92, 150 and 140 t, with a receipt from the second to the
// third, count 8 t and 10 t over two days: 9 t a day.
Consumption tankConsumption(const Tank& tank, std::span<const Reading> readings,
                            const ReadingTimes& times, std::span<const Receipt* const> tankReceipts,
                            const DateTime& day, std::optional<UsableStock> usable) {
    // The window: back from the last reading up to the day over the last kConsumptionDays days
    // with readings, in time order (of equal times, as entered).
    const std::size_t end = times.countUpTo(day.endOfLocalDay().micros());
    std::size_t begin = end;
    // Starts at the maximum so that the first reading met opens a day. A reading before the start
    // of the current day opens the next one, so days without readings do not use up the limit.
    // Were the limit 2, readings on days 1, 3, 5 and 5 would leave `begin` at the one on day 3.
    std::int64_t dayStart = INT64_MAX;
    int days = 0;
    for (; begin > 0; --begin) {
        const std::int64_t at = times.time(begin - 1);
        if (at < dayStart) {
            if (++days > kConsumptionDays)
                break;
            dayStart = DateTime::fromMicros(at).startOfLocalDay().micros();
        }
    }

    struct Mass {
        const Reading* reading;
        double mt;
    };
    std::vector<Mass> masses;
    for (std::size_t k = begin; k < end; ++k) {
        const Reading& reading = readings[times.position(k)];
        const ReadingResult result = ReadingResult::of(reading, tank);
        // A reading that gives no quantity is left out, and its neighbours then form one pair
        // across it.
        if (result.quantity)
            masses.push_back({&reading, result.quantity->metricTons});
    }
    Consumption consumption;
    // Set ahead of the early returns, so the time of the stock is given even when no rate can be
    // worked out.
    if (usable)
        consumption.usableAt = usable->at;
    if (masses.size() < 2)
        return consumption;

    // Only a receipt that spans some of the window's time can break one of its pairs: the
    // after reading of a pair's end, or a span that overlaps a pair's.
    std::vector<ReceiptSpan> spans = receiptSpans(readings, times.tagged(), tankReceipts);
    // Two masses were found, so the window is not empty and both positions exist.
    const std::int64_t first = times.time(begin);
    const std::int64_t last = times.time(end - 1);
    std::erase_if(spans, [&](const ReceiptSpan& s) { return s.to < first || s.from > last; });
    double fallen = 0;
    double elapsedDays = 0;
    bool counted = false;
    for (std::size_t i = 1; i < masses.size(); ++i) {
        const Reading& a = *masses[i - 1].reading;
        const Reading& b = *masses[i].reading;
        // The comparisons are strict, so a pair that ends at the before reading, or starts at the
        // after reading, still counts. The id test is needed when a receipt's two readings have
        // the same time: its span then has no length and overlaps nothing.
        const bool broken = std::any_of(spans.begin(), spans.end(), [&](const ReceiptSpan& s) {
            return b.id == s.afterId || (a.at.micros() < s.to && b.at.micros() > s.from);
        });
        if (broken)
            continue;
        // Tells a rate of 0, from pairs that did not fall, apart from having no pair at all.
        counted = true;
        // A rise without a receipt counts as no fall, but its time is still added and lowers the
        // rate.
        fallen += std::max(0.0, masses[i - 1].mt - masses[i].mt);
        elapsedDays += static_cast<double>(b.at.micros() - a.at.micros()) / kMicrosPerDay;
    }
    // Pairs can count and yet take no time, when their readings have the same time; dividing would
    // then give no usable rate.
    if (!counted || !(elapsedDays > 0))
        return consumption;
    consumption.mtPerDay = fallen / elapsedDays;
    if (usable)
        consumption.daysLeft =
            daysLeftAt(usableOn(*usable, consumption.mtPerDay.value(), day), consumption.mtPerDay);
    return consumption;
}

SiteConsumption siteConsumption(const AppStore& store, const DateTime& day) {
    // The cache goes with the call, so every active tank is worked out anew.
    return ConsumptionCache().on(store, day);
}

SiteConsumption ConsumptionCache::on(const AppStore& store, const DateTime& day) {
    // The window and the latest reading depend on `day` as well as on the tank, so another `day`
    // empties the cache. The comparison is to the microsecond: a later time of the same day starts
    // over too.
    if (day_ != day.micros()) {
        tanks_.clear();
        day_ = day.micros();
    }
    std::unordered_map<std::string, Kept> kept;
    // The receipts by tank, gathered for the first tank worked out again.
    std::optional<std::unordered_map<std::string_view, std::vector<const Receipt*>>> receipts;
    SiteConsumption result;
    std::optional<double> rate;
    std::optional<double> usable; // of the tanks counted, on `day`
    for (const Tank* tank : store.activeTanks()) {
        const std::uint64_t revision = store.tankRevision(tank->id);
        auto it = tanks_.find(tank->id);
        // Relies on the store giving a tank another revision whenever something used here changes,
        // its receipts included.
        if (it == tanks_.end() || it->second.revision != revision) {
            Kept fresh{revision, {}, std::nullopt};
            if (const Reading* reading = store.latestReading(tank->id, day.endOfLocalDay())) {
                if (const auto mt = ReadingResult::of(*reading, *tank).usableMt())
                    fresh.usable = UsableStock{*mt, reading->at};
            }
            if (!receipts) {
                receipts.emplace();
                for (const Receipt& receipt : store.receipts())
                    (*receipts)[receipt.tankId].push_back(&receipt);
            }
            const auto tankReceipts = receipts->find(tank->id);
            fresh.consumption = tankConsumption(
                *tank, store.readingsAsEntered(tank->id), store.readingTimes(tank->id),
                tankReceipts == receipts->end()
                    ? std::span<const Receipt* const>()
                    : std::span<const Receipt* const>(tankReceipts->second),
                day, fresh.usable);
            it = tanks_.insert_or_assign(tank->id, std::move(fresh)).first;
        }
        const Kept& tankKept = kept.emplace(tank->id, std::move(it->second)).first->second;
        // A tank without usable stock stays out of the site's rate as well as its stock: its use
        // would otherwise shorten the days of stock it has no part in. Its own result is still
        // listed.
        if (tankKept.usable) {
            if (tankKept.consumption.mtPerDay)
                rate = rate.value_or(0.0) + *tankKept.consumption.mtPerDay;
            // A tank without a rate is counted at its measured stock, undiminished.
            usable = usable.value_or(0.0) +
                     usableOn(*tankKept.usable, tankKept.consumption.mtPerDay.value_or(0.0), day);
        }
        result.tanks.push_back(tankKept.consumption);
    }
    // Only the active tanks stay kept.
    tanks_ = std::move(kept);
    // Both stay empty when no counted tank has a rate. Tanks with 100 t at 8 t a day and 60 t at 2
    // t a day give 10 t a day and 16 days, which is not the mean of the tanks' days.
    result.site.mtPerDay = rate;
    result.site.daysLeft = daysLeftAt(usable, rate);
    return result;
}

TrendSeries siteSeries(const AppStore& store, const DateTime& through) {
    // With the largest budget the time is not used up, so a series is returned and can be
    // dereferenced.
    return *SiteSeriesCache().advance(store, through, std::chrono::nanoseconds::max());
}

SiteSeriesCache::TankReadings SiteSeriesCache::readingsOf(const AppStore& store, const Tank& tank,
                                                          const ReceiptsByAfter& byAfter) {
    TankReadings kept;
    kept.revision = store.tankRevision(tank.id);
    // Of readings at the same time the one entered first comes last. The walk over the days takes
    // the last reading up to a day's end, so that one decides the stock.
    const std::vector<const Reading*> readings =
        inTimeOrder(store, tank.id, /*firstEnteredLast=*/true);
    kept.at.reserve(readings.size());
    kept.mass.reserve(readings.size());
    kept.usable.reserve(readings.size());
    for (const Reading* reading : readings) {
        const ReadingResult result = memo_.evaluate(*reading, tank);
        kept.at.push_back(reading->at.micros());
        // A reading without a quantity counts as 0 t, which keeps the three lists in step by
        // index; tankSeries leaves such a reading out of its points.
        kept.mass.push_back(result.quantity ? result.quantity->metricTons : 0.0);
        kept.usable.push_back(result.usableMt().value_or(0.0));
    }
    // Each receipt at its after reading, found in one pass over the readings (looking each one
    // up by id would scan the tank's readings once per receipt).
    for (const Reading* reading : readings) {
        const auto it = byAfter.find(reading->id);
        // The map holds the receipts of the whole site, so the tank is compared too.
        if (it != byAfter.end() && it->second->tankId == reading->tankId)
            kept.events.push_back({reading->at.micros(), it->second->kind == ReceiptKind::receipt});
    }
    return kept;
}

// Does the work in portions: nothing is returned when the budget runs out, but the tanks finished
// so far stay cached and the next call goes on from them. The caller repeats the call until it
// gets a series.
std::optional<TrendSeries> SiteSeriesCache::advance(const AppStore& store, const DateTime& through,
                                                    std::chrono::nanoseconds budget) {
    const auto started = std::chrono::steady_clock::now();
    const Plant* plant = store.activePlant();
    const std::string plantId = plant ? plant->id : std::string();
    if (plantId != plantId_) {
        tanks_.clear();
        plantId_ = plantId;
    }
    const std::vector<const Tank*> tanks = store.activeTanks();
    // The site's receipts by their after reading; of receipts that name the same one, the first.
    ReceiptsByAfter byAfter;
    bool worked = false;
    for (const Tank* tank : tanks) {
        const auto it = tanks_.find(tank->id);
        if (it != tanks_.end() && it->second.revision == store.tankRevision(tank->id))
            continue;
        // The first outdated tank is worked out whatever the budget, so each call gets further.
        // With three outdated tanks and a budget of zero, the third call returns the series.
        if (worked && std::chrono::steady_clock::now() - started >= budget)
            return std::nullopt;
        // Gathered only once a tank needs it; a call that finds every tank current skips the
        // receipts.
        if (!worked) {
            for (const Receipt& receipt : store.receipts()) {
                if (receipt.plantId == plantId)
                    byAfter.emplace(receipt.after, &receipt);
            }
        }
        tanks_.insert_or_assign(tank->id, readingsOf(store, *tank, byAfter));
        worked = true;
    }
    // Only the active tanks stay kept.
    if (tanks_.size() > tanks.size()) {
        // Every active tank has an entry by now, so a larger map must hold tanks that are no
        // longer active.
        std::erase_if(tanks_, [&](const auto& entry) {
            return std::none_of(tanks.begin(), tanks.end(),
                                [&](const Tank* tank) { return tank->id == entry.first; });
        });
    }

    // These point into `tanks_`, so they are taken only after the last entry has been added or
    // erased.
    std::vector<const TankReadings*> sweeps;
    std::int64_t firstAt = INT64_MAX;
    // A reading later than `through` lengthens the series; without readings `firstAt` keeps its
    // maximum and the series is empty.
    std::int64_t lastAt = through.micros();
    for (const Tank* tank : tanks) {
        const TankReadings& kept = tanks_.at(tank->id);
        if (!kept.at.empty()) {
            firstAt = std::min(firstAt, kept.at.front());
            lastAt = std::max(lastAt, kept.at.back());
        }
        sweeps.push_back(&kept);
    }
    TrendSeries series;
    if (firstAt == INT64_MAX)
        return series;

    // Every day's end first, then one tank at a time over all the days: each tank's readings are
    // walked once, in order, and the days' sums stay in the cache.
    const LocalFields start = DateTime::fromMicros(firstAt).localFields();
    for (int offset = 0;; ++offset) {
        // Built from calendar fields, not by adding 24 hours, because a day on which the clocks
        // change is shorter or longer. This relies on DateTime::local carrying days over the
        // month's end: 30 January plus 3 is asked for as day 33.
        const DateTime end =
            DateTime::local(start.year, start.month, start.day + offset, 23, 59, 59, 999'000);
        series.points.push_back({end.micros(), 0, 0});
        if (end.micros() >= lastAt)
            break;
    }
    for (const TankReadings* sweep : sweeps) {
        std::size_t next = 0;
        double mass = 0;
        double usable = 0;
        for (TrendPoint& point : series.points) {
            // The last values carry over days without a reading, and a tank adds 0 before its
            // first one. Readings of 100 t on day 1 and 80 t on day 3 add 100, 100, 80 and 80 over
            // four days.
            const std::size_t before = next;
            while (next < sweep->at.size() && sweep->at[next] <= point.at)
                ++next;
            if (next != before) {
                mass = sweep->mass[next - 1];
                usable = sweep->usable[next - 1];
            }
            point.mass += mass;
            point.usable += usable;
        }
    }
    for (const TankReadings* sweep : sweeps)
        series.events.insert(series.events.end(), sweep->events.begin(), sweep->events.end());
    // The events were joined tank by tank, so only each tank's own part is in order.
    std::sort(series.events.begin(), series.events.end(),
              [](const TrendEvent& a, const TrendEvent& b) { return a.at < b.at; });
    return series;
}

ReadingResult DensityMemo::evaluate(const Reading& reading, const Tank& tank) {
    // Only density and temperature enter the key; volume, dead stock and the reading's own setting
    // are applied afterwards, so tanks can share an entry. Comparing bits lets a value that is not
    // a number match itself; compared as a double it would not, and each such reading would add an
    // entry.
    const Key key{std::bit_cast<std::uint64_t>(reading.dens),
                  std::bit_cast<std::uint64_t>(reading.temp)};
    auto it = results_.find(key);
    if (it == results_.end())
        it = results_.emplace(key, DensityCalculator::calculate(reading.dens, reading.temp)).first;
    return ReadingResult::withDensity(it->second, reading.vol, tank.deadStockMt, reading.wcfOff);
}

TrendSeries tankSeries(const AppStore& store, const std::string& tankId, DensityMemo* memo) {
    TrendSeries series;
    const Tank* tank = store.tankById(tankId);
    if (!tank)
        return series;
    const std::vector<const Reading*> readings =
        inTimeOrder(store, tankId, /*firstEnteredLast=*/false);
    series.points.reserve(readings.size());
    DensityMemo ownMemo;
    // A caller's memo carries the densities over to its next call; without one they are shared
    // only among this tank's readings.
    DensityMemo& results = memo ? *memo : ownMemo;
    for (const Reading* reading : readings) {
        const ReadingResult result = results.evaluate(*reading, *tank);
        if (result.quantity)
            series.points.push_back({reading->at.micros(), result.quantity->metricTons,
                                     result.usableMt().value_or(0.0)});
    }
    std::unordered_map<std::string_view, const Receipt*> byAfter;
    for (const Receipt& receipt : store.receipts()) {
        if (receipt.tankId == tankId)
            byAfter.emplace(receipt.after, &receipt);
    }
    if (!byAfter.empty()) {
        // Goes over all the readings, so a receipt whose after reading gave no point still has its
        // event.
        for (const Reading* reading : readings) {
            const auto it = byAfter.find(reading->id);
            if (it != byAfter.end())
                series.events.push_back(
                    {reading->at.micros(), it->second->kind == ReceiptKind::receipt});
        }
    }
    std::sort(series.events.begin(), series.events.end(),
              [](const TrendEvent& a, const TrendEvent& b) { return a.at < b.at; });
    return series;
}

// Returns positions, not values: up to four for each column, plus one neighbour on either side of
// the range. `xs` must be ascending, since the range is found by binary search; when the lists
// differ in length, the surplus is ignored.
std::vector<std::size_t> decimateColumns(std::span<const std::int64_t> xs,
                                         std::span<const double> ys, std::int64_t x0,
                                         std::int64_t x1, int columns) {
    std::vector<std::size_t> kept;
    const std::size_t n = std::min(xs.size(), ys.size());
    if (n == 0 || columns <= 0)
        return kept;
    const std::size_t lo =
        static_cast<std::size_t>(std::lower_bound(xs.begin(), xs.begin() + n, x0) - xs.begin());
    const std::size_t hi =
        static_cast<std::size_t>(std::upper_bound(xs.begin(), xs.begin() + n, x1) - xs.begin());
    // The neighbour just outside the range is kept so that a line drawn through the points reaches
    // the edge; the same is done at the far end.
    if (lo > 0)
        kept.push_back(lo - 1);
    const double span = x1 > x0 ? static_cast<double>(x1 - x0) : 1.0;

    int column = -1;
    std::size_t firstI = 0, lastI = 0, minI = 0, maxI = 0;
    const auto flush = [&] {
        if (column < 0)
            return;
        // First and last keep the line joined to the next columns, lowest and highest keep its
        // peaks. Values 5, 9, 7, 2, 6 at positions 10 to 14 keep 10, 11, 13 and 14. One position
        // can fill several roles; sorting puts repeats side by side, where the check below drops
        // them.
        std::size_t four[] = {firstI, minI, maxI, lastI};
        std::sort(std::begin(four), std::end(four));
        for (const std::size_t i : four) {
            if (kept.empty() || kept.back() != i)
                kept.push_back(i);
        }
    };
    for (std::size_t i = lo; i < hi; ++i) {
        // With 10 columns over 0 to 100, 37 falls in column 3. The right edge itself works out as
        // column 10, which does not exist, and is put in column 9.
        const int c = std::min(columns - 1,
                               static_cast<int>(static_cast<double>(xs[i] - x0) / span * columns));
        if (c != column) {
            flush();
            column = c;
            firstI = lastI = minI = maxI = i;
            continue;
        }
        lastI = i;
        if (ys[i] < ys[minI])
            minI = i;
        if (ys[i] > ys[maxI])
            maxI = i;
    }
    // The loop writes a column out only when the next one begins, so the last is still waiting.
    flush();
    if (hi < n)
        kept.push_back(hi);
    return kept;
}

} // namespace korvane
