// The demo site: a small simulation of a fuel-oil store, sampled the way its operators would
// record it, and written straight into a backup document.
//
// Each tank holds a quantity at 15 °C that falls with the plant's use (more in winter, less at
// weekends) and rises with deliveries ordered when it runs low; some tanks also send oil out.
// The tank's temperature follows a heating set point or, unheated, the weather with a lag and a
// swing over the day; delivered oil brings its own temperature and density, which mix in. Every
// dip round and every receipt turns that state into what an operator writes down: the dip from
// the calibration chart at the observed volume, the thermometer read to 0.5 °C and a sample's
// density at that temperature, each with a little reading error.
//
// The same options must give the same bytes on any machine: the simulation runs on its own
// time-zone-free clock and draws from std::mt19937_64 (whose sequence the standard fixes)
// through the small distributions below (<random>'s distributions differ between libraries).
// Every written value is rounded, which hides the last-bit differences between mathematical
// libraries in all but the rarest cases.

#include "cli/demo_site.h"

#include "data/backup.h"
#include "data/date_time.h"
#include "data/evaluation.h"
#include "data/json.h"
#include "data/models.h"
#include "data/version.h"
#include "engine/rounding.h"
#include "engine/tank_chart.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <optional>
#include <random>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::cli {
namespace {

// ---- Randomness -------------------------------------------------------------------------------

constexpr std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

// Separate streams of one seed, so that one part drawing more (a tank with more deliveries)
// does not shift what the others draw.
enum class Stream : std::uint64_t { site = 1, weather, ids, tank, roundTime };

std::uint64_t streamSeed(std::uint64_t seed, Stream stream, std::uint64_t index = 0) {
    return mix(mix(mix(seed) ^ static_cast<std::uint64_t>(stream)) ^ index);
}

double unitFrom(std::uint64_t bits) {
    return static_cast<double>(bits >> 11) * 0x1.0p-53;
}

// A value in [0, 1) that depends only on its arguments: for what every tank must agree on
// without sharing a stream, such as when a round starts.
double hashUnit(std::uint64_t seed, Stream stream, std::uint64_t a, std::uint64_t b) {
    return unitFrom(mix(streamSeed(seed, stream, a) ^ mix(b)));
}

class Random {
public:
    explicit Random(std::uint64_t seed) : engine_(seed) {}

    std::uint64_t bits() { return engine_(); }
    double unit() { return unitFrom(engine_()); }
    double uniform(double low, double high) { return low + (high - low) * unit(); }
    // low … high, both included. The modulo's bias is far below anything that shows here.
    int integer(int low, int high) {
        return low + static_cast<int>(engine_() % static_cast<std::uint64_t>(high - low + 1));
    }
    bool chance(double probability) { return unit() < probability; }
    // Near enough normal, mean 0 and deviation 1: four uniforms summed, centred and scaled. It
    // ends at ±3.5, which suits reading errors better than long tails would.
    double normal() { return (unit() + unit() + unit() + unit() - 2.0) * 1.7320508075688772; }
    template <class Items>
    const auto& pick(const Items& items) {
        return items[static_cast<std::size_t>(engine_() % items.size())];
    }

private:
    std::mt19937_64 engine_;
};

// ---- Time -------------------------------------------------------------------------------------

// Local wall-clock time in microseconds from 1970-01-01 00:00, counted as if there were no time
// zone. The simulation runs on it; only the records' times go through DateTime::local.
using Wall = std::int64_t;
constexpr Wall kSecond = 1'000'000;
constexpr Wall kMinute = 60 * kSecond;
constexpr Wall kHour = 60 * kMinute;
constexpr Wall kDay = 24 * kHour;

double fromWall(Wall span) {
    return static_cast<double>(span);
}

// Days since 1970-01-01 of a Gregorian date, and back (Howard Hinnant's civil-date algorithms).
constexpr std::int64_t daysFromCivil(int year, int month, int day) {
    const int y = year - (month <= 2 ? 1 : 0);
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yearOfEra = y - era * 400;
    const int dayOfYear = (153 * ((month + 9) % 12) + 2) / 5 + day - 1;
    const int dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return std::int64_t{era} * 146097 + dayOfEra - 719468;
}

struct CivilDate {
    int year;
    int month;
    int day;
};

constexpr CivilDate civilFromDays(std::int64_t days) {
    const std::int64_t z = days + 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {static_cast<int>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

static_assert(daysFromCivil(1970, 1, 1) == 0);
static_assert(civilFromDays(daysFromCivil(2024, 2, 29)).day == 29);

// 1 Monday … 7 Sunday; 1970-01-01 was a Thursday.
constexpr int weekday(std::int64_t days) {
    return static_cast<int>(((days % 7) + 7 + 3) % 7) + 1;
}

static_assert(weekday(daysFromCivil(2026, 11, 30)) == 1);

int dayOfYear(std::int64_t days) {
    return static_cast<int>(days - daysFromCivil(civilFromDays(days).year, 1, 1));
}

DateTime toDateTime(Wall wall) {
    const std::int64_t days = wall / kDay;
    Wall rest = wall % kDay;
    const CivilDate date = civilFromDays(days);
    const auto take = [&rest](Wall unit) {
        const auto count = static_cast<int>(rest / unit);
        rest %= unit;
        return count;
    };
    const int hour = take(kHour);
    const int minute = take(kMinute);
    const int second = take(kSecond);
    return DateTime::local(date.year, date.month, date.day, hour, minute, second,
                           static_cast<int>(rest));
}

Wall minutes(double count) {
    return static_cast<Wall>(count * fromWall(kMinute));
}

Wall toMinute(Wall wall) {
    return wall - wall % kMinute;
}

// ---- Identifiers ------------------------------------------------------------------------------

// Ids come from newId itself, with the clock showing the moment the record was made (on the
// zone-free clock, so ids do not depend on where the file is made) and the random part drawn
// from the seed. Both are the process's own settings, so they are put back afterwards.
class IdMaker {
public:
    explicit IdMaker(std::uint64_t seed) : random_(streamSeed(seed, Stream::ids)) {
        seams_.join(Clock::seam().replace([this] { return DateTime::fromMicros(moment_); }));
        seams_.join(idRandomSeam().replace(
            [this] { return static_cast<std::uint32_t>(random_.bits() >> 32); }));
    }
    IdMaker(const IdMaker&) = delete;
    IdMaker& operator=(const IdMaker&) = delete;

    std::string operator()(Wall madeAt) {
        moment_ = madeAt;
        return newId();
    }

private:
    Random random_;
    Wall moment_ = 0;
    // Last, so the process's clock and random source are back before what they read goes.
    SeamScope seams_;
};

// ---- The site's people and places -------------------------------------------------------------

struct Company {
    std::string_view name;
    std::string_view site;
    std::string_view address;
};

constexpr std::array kCompanies = {
    Company{"Marrow Bay Power Ltd", "Marrow Bay Power Station", "Quay Road 4, Marrow Bay MB3 7QT"},
    Company{"Northgate Utilities plc", "Northgate District Heating",
            "12 Foundry Lane, Northgate NG9 2LX"},
    Company{"Kestrel Bunkering Services", "Kestrel Pier Terminal", "Pier 7, Port of Kestrel"},
    Company{"Ardent Paper Mills", "Ardent Mill No. 2", "Riverside Industrial Estate, Ardent"},
    Company{"Haldor Energi AS", "Haldor Fuel Depot", "Havnegata 21, 6500 Haldor"},
};

constexpr std::array<std::string_view, 5> kSuppliers = {
    "Eastline Petroleum", "Baltic Fuels Trading", "Meridian Oil Supply", "Coastal Bunker Partners",
    "Harwick Refinery Sales"};
constexpr std::array<std::string_view, 4> kHauliers = {
    "Ridgeway Haulage", "Tern Tankers", "Alder & Sons Transport", "Coastline Logistics"};
constexpr std::array<std::string_view, 3> kBarges = {"Barge Merlin", "Barge Wendy-Lou",
                                                     "Barge Haldis"};
constexpr std::array<std::string_view, 3> kVessels = {"MT Nordic Tern", "MT Coral Aster",
                                                      "MT Brightwater"};
constexpr std::array<std::string_view, 5> kReceivers = {"Boiler house B", "Unit 2 day tank",
                                                        "Harbour tug fleet", "Northside depot",
                                                        "Standby generator set"};
constexpr std::array<std::string_view, 5> kReceiptNotes = {
    "Sample retained, seal no. 48213", "Heating on during discharge",
    "Driver's meter ticket attached", "Water check negative",
    "Discharge stopped once for a hose change"};
constexpr std::array<std::string_view, 5> kCorrectionReasons = {
    "Dip taken again after the oil settled", "Density typed with two digits swapped",
    "Temperature was entered for the wrong tank", "Thermometer replaced; reading repeated",
    "Dip entered in cm instead of mm"};

std::string plate(Random& random) {
    std::string text;
    for (int i = 0; i < 2; ++i)
        text += static_cast<char>('A' + random.integer(0, 25));
    text += ' ';
    text += std::to_string(random.integer(10, 99));
    text += ' ';
    text += static_cast<char>('A' + random.integer(0, 25));
    text += static_cast<char>('A' + random.integer(0, 25));
    text += static_cast<char>('A' + random.integer(0, 25));
    return text;
}

std::string zeroPadded(int number, std::size_t width) {
    std::string digits = std::to_string(number);
    if (digits.size() < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

// ---- Tanks and their charts -------------------------------------------------------------------

constexpr double kChartStepMm = 10;

// Fuel-oil thermal expansion after the generalized-products tables (fuel-oil constants): the
// factor from 15 °C to `temperature` for a density at 15 °C. Close to, not exactly, the
// calculator's tables; only the written numbers matter and the program computes its own.
double volumeCorrection(double density15, double temperature) {
    const double alpha = 186.9696 / (density15 * density15) + 0.4862 / density15;
    const double delta = temperature - 15;
    return std::exp(-alpha * delta * (1 + 0.8 * alpha * delta));
}

enum class Product { heavy, light };

struct TankModel {
    Tank tank;
    TankChart chart;
    std::vector<double> chartVolumes; // of the chart's points, to find the dip of a volume
    Product product = Product::heavy;
    bool heated = false;
    double setPoint = 0;       // °C, heated tanks
    double warmth = 0;         // °C above the lagged weather, unheated tanks
    double swing = 0;          // °C between night and afternoon, unheated tanks
    double density15 = 0;      // kg/m³ of the oil in the tank
    double productDensity = 0; // kg/m³, what deliveries bring on average
    double maxVolume = 0;      // L at the top of the chart
    double floorVolume = 0;    // L below which the pumps draw nothing
    double dailyUse = 0;       // L on an average day
    double reorderLevel = 0;   // share of maxVolume at which a delivery is ordered
    double fillLevel = 0;      // share of maxVolume a delivery fills up to
    bool sendsTransfers = false;
    std::string_view supplier;
    std::string_view haulier;
};

// A vertical cylinder on a sloping bottom, in shell courses of slightly different diameter, with
// heating coils near the bottom of heated tanks. Whole litres every 10 mm, as gauging companies
// print them.
ChartData verticalChart(Random& random, double capacityL, bool heated, bool fractionTable) {
    const double ratio = random.uniform(0.7, 1.3); // height over diameter
    const double diameterM = std::cbrt(4 * capacityL / 1000 / (std::numbers::pi * ratio));
    const double heightMm = std::round(ratio * diameterM * 100) * 10;
    const double area = std::numbers::pi * diameterM * diameterM / 4; // m² = litres per mm
    const double bottomMm = random.uniform(150, 350);
    const double courseMm = random.uniform(2000, 2500);
    std::vector<double> courseFactors;
    for (double h = 0; h < heightMm + courseMm; h += courseMm)
        courseFactors.push_back(1 + random.uniform(-0.0012, 0.0012));

    const auto areaAt = [&](double h) {
        double a = area * courseFactors[static_cast<std::size_t>(h / courseMm)];
        if (h < bottomMm)
            a *= 0.15 + 0.85 * h / bottomMm;
        if (heated && h > 50 && h < 250)
            a *= 0.994; // the coils
        return a;
    };

    ChartData chart;
    double volume = 0;
    chart.points.push_back({0, 0});
    for (double dip = kChartStepMm; dip <= heightMm; dip += kChartStepMm) {
        volume += areaAt(dip - kChartStepMm / 2) * kChartStepMm;
        chart.points.push_back({dip, roundHalfUp(volume, 0)});
    }
    if (fractionTable) {
        // Litres for 1 … 9 mm above a row, from the first course; in use from above the bottom.
        const double perMm = area * courseFactors[0];
        for (int mm = 1; mm <= 9; ++mm)
            chart.fraction.push_back(roundHalfUp(perMm * mm, perMm < 20 ? 1 : 0));
        chart.fractionThresholdMm = std::ceil(bottomMm / kChartStepMm) * kChartStepMm;
    }
    return chart;
}

// A horizontal cylinder with flat ends: the circular segment's area times the length.
ChartData horizontalChart(Random& random, double capacityL) {
    const double diameterMm = std::round(random.uniform(2.4, 3.2) * 100) * 10;
    const double radius = diameterMm / 2000; // m
    const double lengthM = capacityL / 1000 / (std::numbers::pi * radius * radius);
    ChartData chart;
    for (double dip = 0; dip <= diameterMm; dip += kChartStepMm) {
        const double h = dip / 1000;
        const double angle = 2 * std::acos(std::clamp((radius - h) / radius, -1.0, 1.0));
        const double segment = radius * radius * (angle - std::sin(angle)) / 2;
        chart.points.push_back({dip, roundHalfUp(segment * lengthM * 1000, 0)});
    }
    return chart;
}

TankModel makeTank(int index, std::uint64_t seed, const std::string& plantId, Wall createdAt,
                   IdMaker& ids) {
    Random random(streamSeed(seed, Stream::tank, static_cast<std::uint64_t>(index)));
    TankModel model;
    // Every fifth tank holds light fuel oil in a small horizontal tank; the others heavy fuel
    // oil, which must be kept warm to be pumped, in heated vertical ones, some of them with a
    // fraction table.
    model.product = index % 5 == 4 ? Product::light : Product::heavy;
    const bool vertical = model.product == Product::heavy;
    model.heated = vertical;
    const bool fractionTable = vertical && index % 3 == 1;

    double capacityL = 0;
    ChartData chart;
    if (vertical) {
        capacityL = std::exp(random.uniform(std::log(150.0), std::log(2000.0))) * 1000;
        chart = verticalChart(random, capacityL, model.heated, fractionTable);
    } else {
        capacityL = random.uniform(50, 150) * 1000;
        chart = horizontalChart(random, capacityL);
    }
    const CivilDate madeOn = civilFromDays(createdAt / kDay - random.integer(200, 3000));
    chart.sourceName =
        "Calibration T" + zeroPadded(index + 1, 2) + " (" + std::to_string(madeOn.year) + ").csv";
    chart.importedAt = toDateTime(createdAt - minutes(random.uniform(1, 3)));

    model.productDensity =
        model.product == Product::heavy ? random.uniform(945, 985) : random.uniform(855, 885);
    model.density15 = model.productDensity + random.normal() * 3;
    model.setPoint = random.uniform(40, 55);
    model.warmth = random.uniform(0, 1.5);
    model.swing = capacityL < 200'000 ? random.uniform(1.0, 2.0) : random.uniform(0.3, 0.8);
    model.maxVolume = chart.points.back().volume;
    model.dailyUse = model.maxVolume * random.uniform(0.008, 0.016);
    model.reorderLevel = random.uniform(0.28, 0.38);
    model.fillLevel = random.uniform(0.84, 0.90);
    model.sendsTransfers = index % 4 == 2;
    model.supplier = random.pick(kSuppliers);
    model.haulier = random.pick(kHauliers);

    Tank& tank = model.tank;
    tank.id = ids(createdAt);
    tank.plantId = plantId;
    tank.name =
        "T" + zeroPadded(index + 1, 2) + (model.product == Product::heavy ? " HFO" : " LFO");
    tank.sortOrder = index;
    model.chart = chart.toTankChart();
    for (const ChartPoint& point : chart.points)
        model.chartVolumes.push_back(point.volume);

    // Capacity at a 95 % safe fill; dead stock below the suction.
    const double tons = model.productDensity / 1e6;
    const double capacityMt = model.maxVolume * 0.95 * tons;
    tank.capacityMt = roundHalfUp(capacityMt, capacityMt < 200 ? 1 : 0);
    const double suctionMm = vertical ? random.integer(25, 40) * 10 : random.integer(10, 15) * 10;
    const double suctionL = model.chart.volumeAt(suctionMm).volume.value_or(0);
    tank.deadStockMt = roundHalfUp(suctionL * tons, 1);
    model.floorVolume = suctionL * 1.1;
    tank.chart = std::move(chart);
    return model;
}

// The dip in whole mm at which the chart holds `volume` litres.
double dipFor(const TankModel& model, double volume) {
    const auto& volumes = model.chartVolumes;
    const auto& points = model.chart.points();
    if (volume <= volumes.front())
        return points.front().dip;
    if (volume >= volumes.back())
        return points.back().dip;
    const auto above = std::upper_bound(volumes.begin(), volumes.end(), volume);
    const auto i = static_cast<std::size_t>(above - volumes.begin());
    const ChartPoint& low = points[i - 1];
    const ChartPoint& high = points[i];
    const double share =
        high.volume > low.volume ? (volume - low.volume) / (high.volume - low.volume) : 0;
    return std::round(low.dip + share * (high.dip - low.dip));
}

// ---- Weather ----------------------------------------------------------------------------------

// The site's weather by day: the day's mean air temperature, and the same smoothed over the
// days before, which is what an unheated tank follows. Also how much more fuel a cold day takes.
struct Weather {
    std::vector<double> mean;
    std::vector<double> lagged;
    std::vector<double> useFactor;
};

double seasonal(std::int64_t day) {
    // Coldest around 20 January.
    return std::cos(2 * std::numbers::pi * (dayOfYear(day) - 20) / 365.25);
}

Weather makeWeather(std::uint64_t seed, std::int64_t firstDay, std::size_t days) {
    Random random(streamSeed(seed, Stream::weather));
    Weather weather;
    double anomaly = 0;
    double lagged = 11 - 9 * seasonal(firstDay);
    for (std::size_t i = 0; i < days; ++i) {
        const auto day = firstDay + static_cast<std::int64_t>(i);
        anomaly = 0.8 * anomaly + 1.4 * random.normal();
        const double mean = 11 - 9 * seasonal(day) + anomaly;
        lagged += 0.3 * (mean - lagged);
        weather.mean.push_back(mean);
        weather.lagged.push_back(lagged);
        weather.useFactor.push_back(1 + 0.25 * seasonal(day));
    }
    return weather;
}

// ---- The simulation ---------------------------------------------------------------------------

struct Operation {
    ReceiptKind kind = ReceiptKind::receipt;
    Wall before = 0;
    Wall pumpStart = 0;
    Wall pumpEnd = 0;
    Wall after = 0;
    double quantity = 0; // litres at 15 °C
    std::string party;
    std::string carrier;
    std::string reference;
    double density15After = 0;
    double temperatureOffsetAfter = 0;
};

struct SiteClock {
    std::uint64_t seed = 0;
    int perDay = 1;
    int tanks = 1;
    Wall lastEvent = 0; // nothing happens after this: the backup is made then

    // When tank number `position` of a round is dipped. Each round starts at a usual hour with
    // the day's delay and walks the tanks in their order, a few minutes each.
    Wall roundTime(std::int64_t day, int round, int position) const {
        const double firstHour = 6;
        const double hour = round == 0 ? firstHour : firstHour + round * 16.0 / std::max(perDay, 2);
        const double start =
            hour * 60 + hashUnit(seed, Stream::roundTime, static_cast<std::uint64_t>(day),
                                 static_cast<std::uint64_t>(round)) *
                            (round == 0 ? 75 : 60);
        const double pace = std::clamp(100.0 / tanks, 1.0, 4.0);
        const double jitter = hashUnit(seed, Stream::roundTime, static_cast<std::uint64_t>(day),
                                       (static_cast<std::uint64_t>(round + 1) << 32) |
                                           static_cast<std::uint64_t>(position)) *
                              pace / 2;
        return toMinute(day * kDay + minutes(start + position * pace + jitter));
    }
};

struct PendingReceipt {
    Receipt receipt;
    Wall savedAt = 0;
};

struct DayReading {
    Wall savedAt = 0;
    Reading reading;
};

class TankSimulation {
public:
    TankSimulation(TankModel& model, int position, const SiteClock& clock, const Weather& weather,
                   std::int64_t firstDay, std::uint64_t seed, IdMaker& ids)
        : model_(model), position_(position), clock_(clock), weather_(weather), firstDay_(firstDay),
          ids_(ids),
          random_(streamSeed(seed, Stream::tank, 1000 + static_cast<std::uint64_t>(position))) {
        stock_ = model_.maxVolume * random_.uniform(0.45, 0.8);
    }

    // Simulates one day and appends its readings in the order they were saved.
    void simulateDay(std::int64_t day, std::vector<DayReading>& readings,
                     std::vector<PendingReceipt>& receipts);

private:
    double stockAt(Wall wall, const std::optional<Operation>& operation) const;
    double equilibrium(std::int64_t day) const;
    double temperatureAt(Wall wall, std::int64_t day, double offset);
    Reading makeReading(Wall at, Wall savedAt, double stock, double temperature, double density15);
    // The reading as it was saved before the correction that `reason` tells of.
    Reading beforeCorrection(const Reading& corrected, std::size_t reason) const;
    std::optional<Operation> plan(std::int64_t day);
    void finishOperation(Operation& operation, std::int64_t day);

    TankModel& model_;
    int position_;
    const SiteClock& clock_;
    const Weather& weather_;
    std::int64_t firstDay_;
    IdMaker& ids_;
    Random random_;

    double stock_ = 0;             // litres at 15 °C at the start of the day
    double temperatureOffset_ = 0; // °C off the tank's equilibrium, from the last delivery
    double dayUse_ = 0;
    Wall dayStart_ = 0;
    std::optional<std::int64_t> deliveryDay_;
};

std::size_t dayIndex(std::int64_t day, std::int64_t firstDay) {
    return static_cast<std::size_t>(day - firstDay);
}

double TankSimulation::stockAt(Wall wall, const std::optional<Operation>& operation) const {
    double stock = stock_ - dayUse_ * fromWall(wall - dayStart_) / fromWall(kDay);
    stock = std::max(stock, std::min(stock_, model_.floorVolume));
    if (operation && wall > operation->pumpStart) {
        const double done =
            std::min(1.0, static_cast<double>(wall - operation->pumpStart) /
                              static_cast<double>(operation->pumpEnd - operation->pumpStart));
        const double moved = operation->quantity * done;
        stock += operation->kind == ReceiptKind::receipt ? moved : -moved;
    }
    return std::max(stock, 0.0);
}

double TankSimulation::equilibrium(std::int64_t day) const {
    const std::size_t i = dayIndex(day, firstDay_);
    if (model_.heated)
        return model_.setPoint - 0.06 * (18 - weather_.mean[i]);
    return weather_.lagged[i] + model_.warmth;
}

double TankSimulation::temperatureAt(Wall wall, std::int64_t day, double offset) {
    const double hour = fromWall(wall - day * kDay) / fromWall(kHour);
    const double swing = model_.heated ? 0.4 : model_.swing / 2;
    // Coolest before dawn, warmest in the afternoon.
    const double daily = swing * std::sin(2 * std::numbers::pi * (hour - 10) / 24);
    return equilibrium(day) + daily + offset + 0.3 * random_.normal();
}

Reading TankSimulation::makeReading(Wall at, Wall savedAt, double stock, double temperature,
                                    double density15) {
    Reading reading;
    reading.id = ids_(savedAt);
    reading.tankId = model_.tank.id;
    reading.at = toDateTime(at);
    // Thermometers are read to 0.5 °C; adding zero turns a rounded -0 into 0.
    const double temp = std::round(temperature * 2) / 2 + 0.0;
    const double factor = volumeCorrection(density15, temp);
    const double observed = stock / factor;
    // Mostly the dip found, sometimes a millimetre or two off.
    const double slip = random_.unit();
    const double error = slip < 0.7 ? 0 : slip < 0.84 ? 1 : slip < 0.98 ? -1 : slip < 0.99 ? 2 : -2;
    const double dip =
        std::clamp(dipFor(model_, observed) + error, model_.chart.minDip(), model_.chart.maxDip());
    reading.dip = static_cast<std::int64_t>(dip);
    reading.vol = model_.chart.volumeAt(dip).volume.value_or(0);
    reading.temp = temp;
    reading.dens = roundHalfUp(density15 * factor + 0.25 * random_.normal(), 1);
    reading.wcfOff = kDefaultWcfOffset;
    reading.createdAt = toDateTime(savedAt);
    return reading;
}

Reading TankSimulation::beforeCorrection(const Reading& corrected, std::size_t reason) const {
    Reading reading = corrected;
    reading.editedAt.reset();
    reading.editReason.clear();
    const auto dipAt = [&](double dip) {
        dip = std::clamp(dip, model_.chart.minDip(), model_.chart.maxDip());
        reading.dip = static_cast<std::int64_t>(dip);
        reading.vol = model_.chart.volumeAt(dip).volume.value_or(0);
    };
    switch (reason) {
    case 0: // taken again after the oil settled
        dipAt(static_cast<double>(corrected.dip + 4));
        break;
    case 1: { // two digits swapped: 851.2 was typed 815.2
        const auto whole = static_cast<std::int64_t>(corrected.dens);
        const std::int64_t tens = whole / 10 % 10;
        const std::int64_t units = whole % 10;
        reading.dens = corrected.dens + static_cast<double>((units - tens) * 9);
        break;
    }
    case 2: // the other tank's temperature
        reading.temp = corrected.temp + 6.5;
        break;
    case 3: // the old thermometer
        reading.temp = corrected.temp + 2;
        break;
    default: // centimetres
        dipAt(std::round(static_cast<double>(corrected.dip) / 10));
        break;
    }
    return reading;
}

// A delivery on the day it was ordered for, or now and then a transfer out of a tank that
// supplies others.
std::optional<Operation> TankSimulation::plan(std::int64_t day) {
    Operation operation;
    operation.before = toMinute(dayStart_ + minutes(random_.uniform(9 * 60, 12.5 * 60)));
    const double stock = stockAt(operation.before, std::nullopt);
    double rate = 0; // litres an hour
    if (deliveryDay_ == day) {
        deliveryDay_.reset();
        operation.kind = ReceiptKind::receipt;
        operation.quantity = model_.fillLevel * model_.maxVolume - stock;
        if (operation.quantity < 0.05 * model_.maxVolume)
            return std::nullopt;
        operation.party = model_.supplier;
        const int year = civilFromDays(day).year;
        if (operation.quantity < 45'000) {
            operation.carrier = std::string(model_.haulier) + " " + plate(random_);
            operation.reference =
                "DN " + std::to_string(year) + "/" + zeroPadded(random_.integer(1000, 99999), 5);
            rate = random_.uniform(25'000, 40'000);
        } else if (operation.quantity < 600'000) {
            operation.carrier = random_.pick(kBarges);
            operation.reference =
                "DN " + std::to_string(year) + "/" + zeroPadded(random_.integer(1000, 99999), 5);
            rate = random_.uniform(150'000, 250'000);
        } else {
            operation.carrier = random_.pick(kVessels);
            operation.reference = "B/L " + zeroPadded(random_.integer(100, 9999), 4) + "-" +
                                  std::to_string(year % 100);
            rate = random_.uniform(300'000, 450'000);
        }
    } else if (model_.sendsTransfers && weekday(day) <= 5 && random_.chance(0.05)) {
        operation.kind = ReceiptKind::transfer;
        operation.quantity = model_.maxVolume * random_.uniform(0.12, 0.25);
        if (stock - operation.quantity < (model_.reorderLevel + 0.08) * model_.maxVolume)
            return std::nullopt;
        operation.party = random_.pick(kReceivers);
        operation.carrier = operation.quantity < 45'000
                                ? std::string(model_.haulier) + " " + plate(random_)
                                : std::string("Pipeline");
        operation.reference = "TN " + std::to_string(civilFromDays(day).year) + "/" +
                              zeroPadded(random_.integer(100, 9999), 4);
        rate = random_.uniform(40'000, 120'000);
    } else {
        return std::nullopt;
    }

    const double hours = std::clamp(operation.quantity / rate, 0.75, 8.0);
    operation.pumpStart = operation.before + minutes(random_.uniform(10, 25));
    operation.pumpEnd = operation.pumpStart + minutes(hours * 60);
    operation.after = toMinute(operation.pumpEnd + minutes(random_.uniform(30, 75)));
    // Done before the evening, when the day's backup is made.
    const Wall latest = std::min(dayStart_ + 21 * kHour, clock_.lastEvent - 30 * kMinute);
    if (operation.after > latest) {
        operation.after = latest;
        operation.pumpEnd = std::min(operation.pumpEnd, latest - 20 * kMinute);
        if (operation.pumpEnd <= operation.pumpStart)
            return std::nullopt;
    }
    finishOperation(operation, day);
    return operation;
}

// What the operation leaves behind: delivered oil mixes its density and temperature in.
void TankSimulation::finishOperation(Operation& operation, std::int64_t day) {
    operation.density15After = model_.density15;
    operation.temperatureOffsetAfter = temperatureOffset_;
    if (operation.kind != ReceiptKind::receipt)
        return;
    const double before = stockAt(operation.pumpStart, std::nullopt);
    const double total = before + operation.quantity;
    const double low = model_.product == Product::heavy ? 940 : 850;
    const double high = model_.product == Product::heavy ? 990 : 890;
    const double delivered = std::clamp(model_.productDensity + 5 * random_.normal(), low, high);
    operation.density15After = (before * model_.density15 + operation.quantity * delivered) / total;
    // Heavy oil comes heated from the supplier; light oil at the temperature of the day.
    const double deliveredTemperature =
        model_.product == Product::heavy
            ? random_.uniform(45, 60)
            : weather_.mean[dayIndex(day, firstDay_)] + random_.uniform(0, 4);
    const double offset = deliveredTemperature - equilibrium(day);
    operation.temperatureOffsetAfter =
        (before * temperatureOffset_ + operation.quantity * offset) / total;
}

void TankSimulation::simulateDay(std::int64_t day, std::vector<DayReading>& readings,
                                 std::vector<PendingReceipt>& receipts) {
    dayStart_ = day * kDay;
    const int dow = weekday(day);
    const double weekFactor = dow == 7 ? 0.7 : dow == 6 ? 0.85 : 1.0;
    dayUse_ = std::max(0.0, model_.dailyUse * weather_.useFactor[dayIndex(day, firstDay_)] *
                                weekFactor * (1 + 0.12 * random_.normal()));

    const std::optional<Operation> operation = plan(day);
    // Before the pumps stop the tank holds the old oil; after, the mixture.
    const auto stateAt = [&](Wall wall) {
        const bool mixed = operation && wall >= operation->pumpEnd;
        return std::pair{mixed ? operation->density15After : model_.density15,
                         mixed ? operation->temperatureOffsetAfter : temperatureOffset_};
    };

    const std::size_t firstOfDay = readings.size();
    for (int round = 0; round < clock_.perDay; ++round) {
        const Wall at = clock_.roundTime(day, round, position_);
        const Wall savedAt = at + minutes(random_.uniform(0.25, 2.5));
        const double stock = stockAt(at, operation);
        const auto [density15, offset] = stateAt(at);
        Reading reading =
            makeReading(at, savedAt, stock, temperatureAt(at, day, offset), density15);
        // Now and then a reading is corrected later the same day or the next.
        if (random_.chance(0.004)) {
            const Wall editedAt = savedAt + minutes(random_.uniform(20, 30 * 60));
            if (editedAt < clock_.lastEvent) {
                const std::string_view reason = random_.pick(kCorrectionReasons);
                const auto which = static_cast<std::size_t>(
                    std::find(kCorrectionReasons.begin(), kCorrectionReasons.end(), reason) -
                    kCorrectionReasons.begin());
                // What the correction replaced is kept with it, as the store keeps it.
                ReadingVersion was;
                was.reading = beforeCorrection(reading, which);
                was.replacedAt = toDateTime(editedAt);
                was.reason = std::string(reason);
                reading.versions.push_back(std::move(was));
                reading.editedAt = toDateTime(editedAt);
                reading.editReason = std::string(reason);
            }
        }
        readings.push_back({savedAt, std::move(reading)});
        // The morning round shows when the tank runs low (unless a delivery comes today); the
        // order takes a few days.
        const bool deliveryToday = operation && operation->kind == ReceiptKind::receipt;
        if (round == 0 && !deliveryDay_ && !deliveryToday &&
            stock < model_.reorderLevel * model_.maxVolume) {
            std::int64_t due = day + 1 + random_.integer(0, 2);
            if (weekday(due) == 7)
                ++due;
            deliveryDay_ = due;
        }
    }

    if (operation) {
        // The receipt is saved with both dips once the after dip is taken.
        const Wall savedAt = operation->after + minutes(random_.uniform(2, 8));
        const auto [densityBefore, offsetBefore] = stateAt(operation->before);
        Reading before =
            makeReading(operation->before, savedAt, stockAt(operation->before, operation),
                        temperatureAt(operation->before, day, offsetBefore), densityBefore);
        before.tag = kTagReceiptBefore;
        const auto [densityAfter, offsetAfter] = stateAt(operation->after);
        Reading after =
            makeReading(operation->after, savedAt + 1000, stockAt(operation->after, operation),
                        temperatureAt(operation->after, day, offsetAfter), densityAfter);
        after.tag = kTagReceiptAfter;

        Receipt receipt;
        receipt.id = ids_(savedAt + 2000);
        receipt.tankId = model_.tank.id;
        receipt.plantId = model_.tank.plantId;
        receipt.before = before.id;
        receipt.after = after.id;
        receipt.kind = operation->kind;
        receipt.supplier = operation->party;
        receipt.carrier = operation->carrier;
        receipt.reference = operation->reference;
        receipt.createdAt = toDateTime(savedAt + 2000);
        // The document's quantity is the supplier's own measurement: a little off ours.
        const auto tons = [&](const Reading& r) {
            const ReadingResult result =
                ReadingResult::evaluate(r.vol, model_.tank.deadStockMt, r.dens, r.temp, r.wcfOff);
            return result.quantity ? std::optional(result.quantity->metricTons) : std::nullopt;
        };
        const auto tonsBefore = tons(before);
        const auto tonsAfter = tons(after);
        const bool withDocument = operation->kind == ReceiptKind::receipt || random_.chance(0.85);
        if (tonsBefore && tonsAfter && withDocument) {
            const double measured = operation->kind == ReceiptKind::receipt
                                        ? *tonsAfter - *tonsBefore
                                        : *tonsBefore - *tonsAfter;
            receipt.supplierMt = roundHalfUp(measured * (1 + random_.uniform(-0.003, 0.003)), 3);
        }
        if (random_.chance(0.15))
            receipt.note = random_.pick(kReceiptNotes);

        readings.push_back({savedAt, std::move(before)});
        readings.push_back({savedAt + 1000, std::move(after)});
        receipts.push_back({std::move(receipt), savedAt + 2000});

        model_.density15 = operation->density15After;
        temperatureOffset_ = operation->temperatureOffsetAfter;
    }

    // The store appends each reading when it is saved.
    std::stable_sort(
        readings.begin() + static_cast<std::ptrdiff_t>(firstOfDay), readings.end(),
        [](const DayReading& a, const DayReading& b) { return a.savedAt < b.savedAt; });

    stock_ = stockAt(dayStart_ + kDay, operation);
    temperatureOffset_ *= 0.75; // the tank settles back to its usual temperature
}

} // namespace

DemoSite makeDemoSite(const DemoOptions& requested) {
    DemoOptions options = requested;
    options.tanks = std::clamp(options.tanks, 1, kDemoMaxTanks);
    options.years = std::clamp(options.years, 1, kDemoMaxYears);
    options.perDay = std::clamp(options.perDay, 1, kDemoMaxPerDay);
    const std::uint64_t seed = options.seed;

    const std::int64_t lastDay = daysFromCivil(kDemoLastYear, kDemoLastMonth, kDemoLastDay);
    const auto days = static_cast<std::size_t>(options.years) * 365;
    const std::int64_t firstDay = lastDay - static_cast<std::int64_t>(days) + 1;
    const Wall created = lastDay * kDay + 21 * kHour + 45 * kMinute;

    IdMaker ids(seed);
    Random site(streamSeed(seed, Stream::site));

    // Set up a fortnight before the first round: the plant, then its tanks one by one.
    const Wall setupAt = (firstDay - 14) * kDay + 9 * kHour + minutes(site.uniform(0, 90));
    const Company& company = site.pick(kCompanies);
    Plant plant;
    plant.id = ids(setupAt);
    plant.name = company.name;
    plant.site = company.site;
    plant.address = company.address;
    plant.wcfOffset = kDefaultWcfOffset;

    AppSettings settings;
    settings.setupDone = true;
    settings.activePlantId = plant.id;
    settings.lastBackupAt =
        toDateTime((lastDay - 3) * kDay + 17 * kHour + minutes(site.uniform(0, 50)));

    std::vector<TankModel> tanks;
    tanks.reserve(static_cast<std::size_t>(options.tanks));
    Wall tankCreatedAt = setupAt;
    for (int i = 0; i < options.tanks; ++i) {
        tankCreatedAt += minutes(site.uniform(3, 8));
        tanks.push_back(makeTank(i, seed, plant.id, tankCreatedAt, ids));
    }

    const SiteClock clock{seed, options.perDay, options.tanks, created};
    const Weather weather = makeWeather(seed, firstDay, days);

    JsonWriter out;
    const std::size_t roundReadings =
        static_cast<std::size_t>(options.tanks) * days * static_cast<std::size_t>(options.perDay);
    // Round readings take about 230 bytes each; the rest (charts, receipts with their readings)
    // fits in the margin, so that the text is never copied to grow.
    out.reserve(roundReadings * 260 + static_cast<std::size_t>(options.tanks) * 50'000 + 1'000'000);
    out.beginObject();
    out.key("format").value(kBackupFormat);
    out.key("version").value(kBackupVersion);
    out.key("app").value(kVersion);
    out.key("created").value(toDateTime(created).toIso());
    out.key("data").beginObject();
    out.key("settings");
    settings.toJson(out);
    out.key("plants").beginArray();
    plant.toJson(out);
    out.endArray();
    out.key("tanks").beginArray();
    for (const TankModel& model : tanks)
        model.tank.toJson(out);
    out.endArray();

    // Tank by tank, each written as soon as it is simulated; the receipts wait for the end.
    DemoSite result;
    std::vector<PendingReceipt> receipts;
    std::vector<DayReading> dayReadings;
    out.key("readings").beginObject();
    for (int i = 0; i < options.tanks; ++i) {
        TankModel& model = tanks[static_cast<std::size_t>(i)];
        TankSimulation simulation(model, i, clock, weather, firstDay, seed, ids);
        out.key(model.tank.id).beginArray();
        for (std::int64_t day = firstDay; day <= lastDay; ++day) {
            dayReadings.clear();
            simulation.simulateDay(day, dayReadings, receipts);
            for (const DayReading& entry : dayReadings)
                entry.reading.toJson(out);
            result.readings += dayReadings.size();
        }
        out.endArray();
    }
    out.endObject();

    // The store holds receipts in the order they were saved, and each kind continues its own
    // form numbers from the newest one.
    std::stable_sort(
        receipts.begin(), receipts.end(),
        [](const PendingReceipt& a, const PendingReceipt& b) { return a.savedAt < b.savedAt; });
    std::string receiptNo = "RR/" + zeroPadded(site.integer(100, 900), 5);
    std::string transferNo = "TR/" + zeroPadded(site.integer(10, 90), 5);
    out.key("receipts").beginArray();
    for (PendingReceipt& entry : receipts) {
        std::string& number = entry.receipt.kind == ReceiptKind::receipt ? receiptNo : transferNo;
        entry.receipt.formNo = number;
        number = nextFormNo(number);
        entry.receipt.toJson(out);
    }
    out.endArray();
    out.endObject();
    out.endObject();

    result.tanks = tanks.size();
    result.receipts = receipts.size();
    result.backup = out.take();
    return result;
}

} // namespace korvane::cli
