#include "data/format.h"
#include "data/storage.h"
#include "data/store.h"
#include "data/trends.h"
#include "fake_backend.h"
#include "support/records.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <tuple>

namespace korvane {
namespace {

// At 15 °C and 850 kg/m³ ten thousand litres are exactly 8.489 MT, so a reading of `k` × 10,000 L
// weighs k × 8.489 MT with no rounding in between.
constexpr double kUnitMt = 8.489;

Reading dip(std::string id, int day, int hour, int units) {
    return records::reading(std::move(id), "t1", DateTime::local(2024, 1, day, hour),
                            units * 10000.0);
}

struct ConsumptionCase {
    const char* name;
    std::vector<Reading> readings;
    std::vector<Receipt> receipts;
    std::optional<double> mtPerDay;
};

// Days 1 to 5: 20 → 18 → 17 units, on day 3 a delivery (17 → 27 units, with a dip taken while
// it was unloading), then 27 → 25 → 26.
std::vector<Reading> deliveryWeek() {
    return {dip("r1", 1, 8, 20),  dip("r2", 2, 8, 18), dip("r3", 3, 8, 17), dip("rx", 3, 9, 16),
            dip("r4", 3, 10, 27), dip("r5", 4, 8, 25), dip("r6", 5, 8, 26)};
}

TEST(Consumption, CountsOnlyTheFallsThatNoReceiptLiesBetween) {
    const double span = 3 + 22.0 / 24; // the pairs that count: days 1→2, 2→3 and 3 10:00→5
    // As the store keeps them: the receipt's two readings tagged (found without a look at the
    // rest).
    std::vector<Reading> taggedWeek = deliveryWeek();
    taggedWeek[2].tag = kTagReceiptBefore;
    taggedWeek[4].tag = kTagReceiptAfter;
    std::vector<Reading> transferWeek = deliveryWeek();
    transferWeek[3] = dip("rx", 3, 9, 12);
    transferWeek[4] = dip("r4", 3, 10, 7);
    transferWeek[5] = dip("r5", 4, 8, 5);
    transferWeek[6] = dip("r6", 5, 8, 6);
    std::vector<Reading> fortnightAndMore;
    for (int day = 1; day <= 20; ++day) // a steeper fall in the first six days, out of the window
        fortnightAndMore.push_back(
            dip("d" + std::to_string(day), day, 8, 200 - (day <= 7 ? 3 * day : 14 + day)));

    // A delivery between the 6th (out of the window) and the 8th: the pair 7th→8th that it
    // ends counts for nothing, though the receipt began before the window.
    std::vector<Reading> deliveryIntoWindow;
    for (int day = 1; day <= 20; ++day)
        deliveryIntoWindow.push_back(
            dip("d" + std::to_string(day), day, 8, day < 8 ? 200 - 3 * day : 308 - day));

    // Six dips a day for twenty days, falling 3 units a dip up to the 6th, 2 up to the 10th, then
    // 1: the window (the 7th to the 20th) has more readings than the first guess at its size.
    std::vector<Reading> sixADay;
    int level = 2000;
    for (int i = 0; i < 120; ++i) {
        const int day = 1 + i / 6;
        level -= i == 0 ? 0 : day <= 6 ? 3 : day <= 10 ? 2 : 1;
        sixADay.push_back(dip("s" + std::to_string(i), day, 4 * (i % 6), level));
    }

    const ConsumptionCase cases[] = {
        // Falls 2 + 1 before the delivery and 2 after it; the rise of day 5 counts as none. The
        // pairs r3→rx and rx→r4 straddle the receipt and count for neither fall nor time.
        {"receipt between",
         deliveryWeek(),
         {records::receipt("c1", "p1", "t1", "r3", "r4")},
         5 * kUnitMt / span},
        {"receipt between, tagged",
         taggedWeek,
         {records::receipt("c1", "p1", "t1", "r3", "r4")},
         5 * kUnitMt / span},
        // The same readings without the receipt: every pair counts, rises as no fall.
        {"no receipt", deliveryWeek(), {}, (2 + 1 + 1 + 2) * kUnitMt / 4},
        // A receipt of another tank changes nothing here.
        {"other tank's receipt",
         deliveryWeek(),
         {records::receipt("c1", "p1", "t2", "r3", "r4")},
         (2 + 1 + 1 + 2) * kUnitMt / 4},
        // What a transfer sent out is no consumption either.
        {"transfer between",
         transferWeek,
         {records::receipt("c1", "p1", "t1", "r3", "r4", ReceiptKind::transfer)},
         5 * kUnitMt / span},
        // Only the last 14 days with readings: 13 falls of one unit a day.
        {"fourteen days", fortnightAndMore, {}, kUnitMt},
        {"receipt from before the window",
         deliveryIntoWindow,
         {records::receipt("c1", "p1", "t1", "d6", "d8")},
         kUnitMt},
        // 83 pairs over 13⅚ days: 5 + 18 falls of 2 units on the 7th to 10th, 60 of 1 after.
        {"many a day", sixADay, {}, (5 * 2 + 18 * 2 + 60) * kUnitMt / (83 * 4 / 24.0)},
        {"one reading", {dip("r1", 1, 8, 20)}, {}, std::nullopt},
        {"only rises", {dip("r1", 1, 8, 20), dip("r2", 2, 8, 21)}, {}, 0.0},
    };
    const Tank tank = records::tank("t1");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Reading> readings = c.readings;
        std::reverse(readings.begin(), readings.end()); // any order will do
        const Consumption got =
            tankConsumption(tank, readings, c.receipts, DateTime::local(2024, 1, 25),
                            UsableStock{100.0, DateTime::local(2024, 1, 25, 8)});
        ASSERT_EQ(got.mtPerDay.has_value(), c.mtPerDay.has_value());
        if (c.mtPerDay) {
            EXPECT_NEAR(*got.mtPerDay, *c.mtPerDay, 1e-9);
            EXPECT_EQ(got.daysLeft.has_value(), *c.mtPerDay > 0);
        }
    }
}

TEST(Consumption, CountsOnlyReadingsUpToTheDayAndGivesWholeDaysLeft) {
    const std::vector<Reading> week = deliveryWeek();
    // Up to day 2 only the fall of day 1→2 is seen: 2 units in one day.
    const Consumption early =
        tankConsumption(records::tank("t1"), week, {}, DateTime::local(2024, 1, 2, 6),
                        UsableStock{50.0, DateTime::local(2024, 1, 2, 5)});
    ASSERT_TRUE(early.mtPerDay);
    EXPECT_NEAR(*early.mtPerDay, 2 * kUnitMt, 1e-9);
    ASSERT_TRUE(early.daysLeft);
    EXPECT_NEAR(*early.daysLeft, 50 / (2 * kUnitMt), 1e-9);
    EXPECT_EQ(wholeDaysLeft(*early.daysLeft), 2); // 2.94 days: two whole days

    EXPECT_FALSE(daysLeftAt(std::nullopt, 3.0));
    EXPECT_FALSE(daysLeftAt(10.0, 0.0));
    EXPECT_EQ(wholeDaysLeft(3.0), 3);
    EXPECT_EQ(wholeDaysLeft(0.2), 0);
}

// Small sites of hand-made readings, each looked at on one day: which tanks the site counts, and
// the days left counted as of that day. Masses in units of 10,000 L (kUnitMt each), so that a
// tank's usable mass is a whole number of units and its rate, dipped a day or two apart, a whole
// number of units a day. The figures of the code before these rules are given where they differ.
TEST(SiteConsumption, CountsTheTanksWithAUsableMassAsOfTheDayShown) {
    struct Dip {
        const char* tank;
        int day; // of January 2024
        int units;
        double dens = 850; // 600 is outside the tables: no mass
        int hour = 8;
    };
    struct Case {
        const char* name;
        std::vector<Dip> dips;
        int dayShown;
        std::optional<double> siteRate; // units a day
        std::optional<std::int64_t> siteDays;
        std::vector<std::optional<std::int64_t>> tankDays; // t1, t2, t3
    };
    const Case cases[] = {
        // 42 → 38 units from the 1st to the 2nd: 4 a day; 38 units last 9.5 days from the 2nd.
        {"dipped on the day shown", {{"t1", 1, 42}, {"t1", 2, 38}}, 2, 4, 9, {9, {}, {}}},
        // The same tank on the 7th: 9.5 − 5 = 4.5 days are left (it used to say 9).
        {"dipped five days before", {{"t1", 1, 42}, {"t1", 2, 38}}, 7, 4, 4, {4, {}, {}}},
        // On the 20th it ran out 8.5 days before: 0, never below.
        {"run out before the day shown", {{"t1", 1, 42}, {"t1", 2, 38}}, 20, 4, 0, {0, {}, {}}},
        // The only dip of the 3rd has no mass: the tank's rate of 2 a day stands, but no usable
        // mass is known, so the site counts no tank: no rate and no days left (it used to show
        // 16.978 MT a day and 0 days left).
        {"no mass known on the day",
         {{"t1", 1, 20}, {"t1", 2, 18}, {"t1", 3, 18, 600}},
         3,
         {},
         {},
         {{}, {}, {}}},
        // t1 burns 2 a day and holds 18, t2 3 a day and holds 28; t3 burned 1 a day, but its
        // last dip of the 2nd has no mass, so neither its usable nor its rate counts: 46 ÷ 5 =
        // 9.2 days (it used to be 46 ÷ 6 = 7.7, so 7).
        {"one tank of three without a mass",
         {{"t1", 1, 20},
          {"t1", 2, 18},
          {"t2", 1, 31},
          {"t2", 2, 28},
          {"t3", 1, 10},
          {"t3", 2, 9},
          {"t3", 2, 9, 600, 12}},
         2,
         5,
         9,
         {9, 9, {}}},
        // t1: 41 → 37 from the 1st to the 3rd, 2 a day; on the 6th, three days on, 37 − 6 = 31
        // are left, 15.5 days. t2: 10 → 7 from the 1st to the 2nd, 3 a day; four days on,
        // 7 − 12 is below 0, so 0. The site: 31 + 0 = 31 at 5 a day, 6.2 days (it used to be
        // 44 ÷ 5 = 8.8, so 8; letting t2 go below 0 would give 26 ÷ 5, so 5).
        {"tanks dipped on different days",
         {{"t1", 1, 41}, {"t1", 3, 37}, {"t2", 1, 10}, {"t2", 2, 7}},
         6,
         5,
         6,
         {15, 0, {}}},
        // As above with t3 dipped once, on the 5th, holding 12: no rate of its own, so its
        // usable counts as it was and it adds nothing to the rate: (31 + 0 + 12) ÷ 5 = 8.6.
        {"a tank with a mass and no rate",
         {{"t1", 1, 41}, {"t1", 3, 37}, {"t2", 1, 10}, {"t2", 2, 7}, {"t3", 5, 12}},
         6,
         5,
         8,
         {15, 0, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        store->savePlant(records::plant("p1"));
        for (const char* id : {"t1", "t2", "t3"})
            store->saveTank(records::tank(id, "p1", id));
        int n = 0;
        for (const Dip& d : c.dips)
            store->addReading(records::reading("r" + std::to_string(++n), d.tank,
                                               DateTime::local(2024, 1, d.day, d.hour),
                                               d.units * 10000.0, d.dens));

        const SiteConsumption got =
            siteConsumption(*store, DateTime::local(2024, 1, c.dayShown, 15));
        ASSERT_EQ(got.site.mtPerDay.has_value(), c.siteRate.has_value());
        if (c.siteRate) {
            EXPECT_NEAR(*got.site.mtPerDay, *c.siteRate * kUnitMt, 1e-9);
        }
        ASSERT_EQ(got.site.daysLeft.has_value(), c.siteDays.has_value());
        if (c.siteDays) {
            EXPECT_EQ(wholeDaysLeft(*got.site.daysLeft), *c.siteDays);
        }
        ASSERT_EQ(got.tanks.size(), 3u);
        for (std::size_t i = 0; i < 3; ++i) {
            SCOPED_TRACE(i + 1);
            const std::optional<double> days = got.tanks[i].daysLeft;
            ASSERT_EQ(days.has_value(), c.tankDays[i].has_value());
            if (days) {
                EXPECT_EQ(wholeDaysLeft(*days), *c.tankDays[i]);
                // Counted from the tank's last dip up to the day shown.
                int last = 0;
                for (const Dip& d : c.dips)
                    if (d.tank == "t" + std::to_string(i + 1) && d.day <= c.dayShown)
                        last = d.day;
                EXPECT_EQ(got.tanks[i].usableAt, DateTime::local(2024, 1, last, 8));
            }
        }
    }
}

// Every figure of a site's consumption, for comparing two of them exactly.
std::vector<std::optional<double>> figuresOf(const SiteConsumption& consumption) {
    std::vector<std::optional<double>> figures;
    const auto add = [&](const Consumption& c) {
        figures.push_back(c.mtPerDay);
        figures.push_back(c.daysLeft);
        figures.push_back(c.usableAt ? std::optional(static_cast<double>(c.usableAt->micros()))
                                     : std::nullopt);
    };
    add(consumption.site);
    for (const Consumption& c : consumption.tanks)
        add(c);
    return figures;
}

// The cache is asked at every announcement, as the stock page asks it, so that it has seen each
// change (and a refused one before it was taken back); after the change it must give exactly the
// figures worked out afresh, which the change must have moved.
TEST(ConsumptionCache, GivesTheFreshFiguresAfterEveryKindOfChange) {
    struct Case {
        const char* name;
        std::function<void(AppStore&, testing::FakeBackend&)> change;
        int dayShown = 6;
    };
    const Case cases[] = {
        {"a dip added",
         [](AppStore& s, auto&) {
             s.addReading(records::reading("s5", "t2", DateTime::local(2024, 1, 6, 8), 180000));
         }},
        {"a dip corrected",
         [](AppStore& s, auto&) {
             Reading r = *s.readingById("t1", "r2");
             r.vol = 410000; // a rise now, where it fell
             s.updateReading(r);
         }},
        {"a dip deleted", [](AppStore& s, auto&) { s.deleteReading(*s.readingById("t2", "s3")); }},
        {"a receipt saved",
         [](AppStore& s, auto&) {
             const Reading after =
                 records::reading("s9", "t2", DateTime::local(2024, 1, 4, 10), 350000);
             s.saveReceipt(records::receipt("c2", "p1", "t2", "s3", "s9"), after,
                           *s.readingById("t2", "s3"));
         }},
        {"a receipt deleted", [](AppStore& s, auto&) { s.deleteReceipt(*s.receiptById("c1")); }},
        {"the tank's dead stock changed",
         [](AppStore& s, auto&) {
             Tank t = *s.tankById("t1");
             t.deadStockMt = 300;
             s.saveTank(t);
         }},
        {"a dip refused by the disk",
         [](AppStore& s, testing::FakeBackend& backend) {
             backend.failNextApply = true;
             EXPECT_THROW(
                 s.addReading(records::reading("s5", "t2", DateTime::local(2024, 1, 6, 8), 180000)),
                 StorageError);
         }},
        {"another day", [](AppStore&, auto&) {}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto backend = std::make_unique<testing::FakeBackend>();
        testing::FakeBackend& disk = *backend;
        auto store = AppStore::open(std::move(backend));
        store->savePlant(records::plant("p1"));
        for (const char* id : {"t1", "t2"}) {
            Tank tank = records::tank(id, "p1", id);
            tank.deadStockMt = 20;
            store->saveTank(tank);
        }
        const int t1[] = {40, 37, 35, 50, 47};
        for (int day = 1; day <= 5; ++day)
            store->addReading(records::reading("r" + std::to_string(day), "t1",
                                               DateTime::local(2024, 1, day, 8),
                                               t1[day - 1] * 1e4));
        const int t2[] = {30, 28, 29, 20};
        for (int day = 1; day <= 4; ++day)
            store->addReading(records::reading("s" + std::to_string(day), "t2",
                                               DateTime::local(2024, 1, day + (day == 4), 8),
                                               t2[day - 1] * 1e4));
        store->saveReceipt(records::receipt("c1", "p1", "t1", "r3", "r4"),
                           *store->readingById("t1", "r4"), *store->readingById("t1", "r3"));

        const DateTime day = DateTime::local(2024, 1, 6, 15);
        const DateTime dayShown = DateTime::local(2024, 1, c.dayShown, 15);
        ConsumptionCache cache;
        const auto before = figuresOf(cache.on(*store, day));
        std::vector<std::vector<std::optional<double>>> announced;
        store->addListener([&] { announced.push_back(figuresOf(cache.on(*store, day))); });
        c.change(*store, disk);

        const auto fresh = figuresOf(siteConsumption(*store, dayShown));
        EXPECT_EQ(figuresOf(cache.on(*store, dayShown)), fresh);
        if (std::string(c.name) == "a dip refused by the disk") {
            EXPECT_EQ(fresh, before);
            ASSERT_EQ(announced.size(), 2u);
            EXPECT_NE(announced.front(), before); // the cache did see the change
        } else {
            EXPECT_NE(fresh, before);
        }
    }
}

// Every point and event of a series, for comparing two of them exactly.
std::vector<std::tuple<std::int64_t, double, double>> figuresOf(const TrendSeries& series) {
    std::vector<std::tuple<std::int64_t, double, double>> figures;
    for (const TrendPoint& p : series.points)
        figures.emplace_back(p.at, p.mass, p.usable);
    for (const TrendEvent& e : series.events)
        figures.emplace_back(e.at, e.in ? 1 : -1, 0);
    return figures;
}

// Worked out one tank a step, the series never sums a tank as it was before a change that came
// between the steps, and after the last step it is exactly the series worked out afresh; a later
// change is followed by working out that tank again.
TEST(SiteSeriesCache, FollowsChangesBetweenAndAfterItsSteps) {
    struct Case {
        const char* name;
        std::function<void(AppStore&)> change; // made after the first tank's step
    };
    const auto at = [](int day, int hour = 8) { return DateTime::local(2024, 2, day, hour); };
    const Case cases[] = {
        {"a dip added to the tank worked out",
         [&](AppStore& s) { s.addReading(records::reading("a9", "t1", at(5), 30000)); }},
        {"a dip corrected",
         [](AppStore& s) {
             Reading r = *s.readingById("t1", "a2");
             r.vol = 60000;
             s.updateReading(r);
         }},
        {"a dip deleted", [](AppStore& s) { s.deleteReading(*s.readingById("t1", "a2")); }},
        {"a receipt saved",
         [&](AppStore& s) {
             s.saveReceipt(records::receipt("rc2", "p1", "t1", "a1", "a9"),
                           records::reading("a9", "t1", at(3, 12), 80000),
                           *s.readingById("t1", "a1"));
         }},
        {"a receipt deleted", [](AppStore& s) { s.deleteReceipt(*s.receiptById("rc")); }},
        {"a dip before the site's first day",
         [&](AppStore& s) { s.addReading(records::reading("a0", "t1", at(1), 10000)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = AppStore::open(std::make_unique<MemoryBackend>());
        store->savePlant(records::plant("p1"));
        for (const char* id : {"t1", "t2", "t3"})
            store->saveTank(records::tank(id, "p1", id));
        const auto add = [&](const char* id, const char* tank, int day, double vol) {
            store->addReading(records::reading(id, tank, at(day), vol));
        };
        add("a1", "t1", 3, 20000);
        add("a2", "t1", 4, 50000);
        add("a3", "t1", 6, 40000);
        add("b1", "t2", 4, 70000);
        add("c1", "t3", 2, 30000);
        store->saveReceipt(records::receipt("rc", "p1", "t1", "a1", "a2"),
                           *store->readingById("t1", "a2"), *store->readingById("t1", "a1"));
        const DateTime through = at(8, 12);
        const auto before = figuresOf(siteSeries(*store, through));

        SiteSeriesCache cache;
        EXPECT_FALSE(cache.advance(*store, through, std::chrono::nanoseconds(0)));
        c.change(*store);
        std::optional<TrendSeries> series;
        for (int step = 0; step < 4 && !series; ++step)
            series = cache.advance(*store, through, std::chrono::nanoseconds(0));
        ASSERT_TRUE(series);
        const auto fresh = figuresOf(siteSeries(*store, through));
        EXPECT_NE(fresh, before);
        EXPECT_EQ(figuresOf(*series), fresh);

        store->addReading(records::reading("b2", "t2", at(7), 10000));
        series = cache.advance(*store, through, std::chrono::nanoseconds(0));
        ASSERT_TRUE(series); // one tank changed: one step
        EXPECT_EQ(figuresOf(*series), figuresOf(siteSeries(*store, through)));
    }
}

// Every column keeps its own lowest and highest point, so a spike one reading wide survives
// any width, and nothing in a column is painted twice.
TEST(Decimation, KeepsEachColumnsExtremesAndNoMoreThanFourPerColumn) {
    struct Case {
        const char* name;
        std::size_t count;
        std::int64_t x0, x1;
        int columns;
    };
    const Case cases[] = {
        {"whole range", 7300, 0, 7299, 300},
        {"window inside", 7300, 1000, 1999, 97},
        {"fewer points than columns", 40, 0, 39, 300},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::int64_t> xs(c.count);
        std::vector<double> ys(c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            xs[i] = static_cast<std::int64_t>(i);
            ys[i] = std::sin(static_cast<double>(i) / 50) * 100;
        }
        ys[c.count / 2 + 3] = 1000;  // one reading high
        ys[c.count / 2 + 11] = -900; // one reading low
        const std::vector<std::size_t> kept = decimateColumns(xs, ys, c.x0, c.x1, c.columns);
        ASSERT_TRUE(std::is_sorted(kept.begin(), kept.end()));
        EXPECT_TRUE(std::adjacent_find(kept.begin(), kept.end()) == kept.end());
        EXPECT_LE(kept.size(), 4 * static_cast<std::size_t>(c.columns) + 2);
        // The neighbours outside the range are kept, so the line reaches the edges.
        if (c.x0 > 0) {
            EXPECT_EQ(kept.front(), static_cast<std::size_t>(c.x0 - 1));
        }
        if (c.x1 + 1 < static_cast<std::int64_t>(c.count)) {
            EXPECT_EQ(kept.back(), static_cast<std::size_t>(c.x1 + 1));
        }
        // Per column, the lowest and highest points are among those kept.
        const double width = static_cast<double>(c.x1 - c.x0);
        std::vector<std::pair<double, double>> extremes(c.columns, {1e300, -1e300});
        std::vector<std::pair<double, double>> keptExtremes(c.columns, {1e300, -1e300});
        for (std::size_t i = 0; i < c.count; ++i) {
            if (xs[i] < c.x0 || xs[i] > c.x1)
                continue;
            const int col =
                std::min(c.columns - 1,
                         static_cast<int>(static_cast<double>(xs[i] - c.x0) / width * c.columns));
            extremes[col] = {std::min(extremes[col].first, ys[i]),
                             std::max(extremes[col].second, ys[i])};
            if (std::binary_search(kept.begin(), kept.end(), i))
                keptExtremes[col] = {std::min(keptExtremes[col].first, ys[i]),
                                     std::max(keptExtremes[col].second, ys[i])};
        }
        EXPECT_EQ(keptExtremes, extremes);
    }
}

// The site's series is a sweep, not stockOn called for each day; it must give stockOn's figures
// all the same: carried-forward days, two readings of a day (the later counts), two of the same
// time (the one entered first counts), a reading without a quantity counting nothing, a tank
// of another site left out.
TEST(SiteSeries, GivesEachDaysStockAsStockOnDoes) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->savePlant(records::plant("p1"));
    store->savePlant(records::plant("p2"));
    for (const char* id : {"t1", "t2", "t3"}) {
        Tank tank = records::tank(id, id == std::string("t3") ? "p2" : "p1", id,
                                  records::straightChart(3, 1000, 100000));
        tank.deadStockMt = 5;
        store->saveTank(tank);
    }
    const auto add = [&](const char* id, const char* tank, int day, int hour, double vol,
                         double dens = 850) {
        store->addReading(
            records::reading(id, tank, DateTime::local(2024, 2, day, hour), vol, dens));
    };
    add("a1", "t1", 3, 8, 20000);
    add("a2", "t1", 3, 17, 18000); // the later of the day
    add("a3", "t1", 6, 8, 90000);
    add("a4", "t1", 6, 8, 70000); // same time, entered second: not counted
    add("b1", "t2", 4, 8, 50000);
    add("b2", "t2", 7, 8, 40000, 600); // density out of range: no quantity
    add("c1", "t3", 1, 8, 99000);      // another site
    store->saveReceipt(records::receipt("rc", "p1", "t1", "a2", "a3"),
                       *store->readingById("t1", "a3"), *store->readingById("t1", "a2"));

    const TrendSeries series = siteSeries(*store, DateTime::local(2024, 2, 9, 12));
    ASSERT_EQ(series.points.size(), 7u); // 3rd to 9th
    for (std::size_t i = 0; i < series.points.size(); ++i) {
        const DateTime day = DateTime::local(2024, 2, 3 + static_cast<int>(i), 12);
        SCOPED_TRACE(fmtDate(day));
        const PlantStock stock = store->stockOn(day);
        EXPECT_EQ(series.points[i].at, day.endOfLocalDay().micros());
        EXPECT_DOUBLE_EQ(series.points[i].mass, stock.totalMt());
        EXPECT_DOUBLE_EQ(series.points[i].usable, stock.usableMt());
    }
    ASSERT_EQ(series.events.size(), 1u);
    EXPECT_TRUE(series.events[0].in);
    EXPECT_EQ(series.events[0].at, DateTime::local(2024, 2, 6, 8).micros());

    const TrendSeries t1 = tankSeries(*store, "t1");
    ASSERT_EQ(t1.points.size(), 4u);
    EXPECT_DOUBLE_EQ(t1.points[2].mass, 76.401); // a3 before a4: entered first
    EXPECT_DOUBLE_EQ(t1.points[3].mass, 59.423);
    EXPECT_EQ(tankSeries(*store, "t2").points.size(), 1u);
}

} // namespace
} // namespace korvane
