// The store on a large site: `korvane demo --tanks 40 --years 10 --per-day 2`, about 292,000
// readings and 64 MB of JSON, restored into a real database. Measures opening the store against
// simdjson's bare parse of the same stored texts, a durable addReading and durable corrections
// (a reading's first, and a reading's next) on a tank with 7,300 readings, stockOn, the site's
// daily stock series and its consumption, exportBackup and BackupInfo::parse, and the parse of a
// backup of many tanks.
//
// `store_bench --peak-memory` instead opens the store once and prints the process's peak
// resident memory with everything loaded.

#include "cli/demo_site.h"
#include "data/store.h"
#include "data/trends.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <simdjson.h>
#include <string>
#include <unistd.h>

namespace {

using namespace korvane;
namespace fs = std::filesystem;

struct Site {
    fs::path folder;
    std::string backup;
    std::string busiestTank;
};

// Made once per process: the demo document, and a database holding it.
const Site& site() {
    static const Site made = [] {
        Site s;
        s.folder = fs::temp_directory_path() / ("korvane-store-bench-" + std::to_string(getpid()));
        fs::remove_all(s.folder);
        s.backup = cli::makeDemoBackup({.tanks = 40, .years = 10, .perDay = 2, .seed = 7});
        auto store = AppStore::open(PrefsBackend::open(s.folder));
        store->restoreBackup(BackupInfo::parse(s.backup));
        std::size_t most = 0;
        for (const auto& tank : store->tanks()) {
            const std::size_t n = store->readingsOf(tank.id).size();
            if (n > most) {
                most = n;
                s.busiestTank = tank.id;
            }
        }
        std::atexit([] { fs::remove_all(site().folder); });
        return s;
    }();
    return made;
}

void BM_openStore(benchmark::State& state) {
    const Site& s = site();
    std::size_t readings = 0;
    for (auto _ : state) {
        auto store = AppStore::open(PrefsBackend::open(s.folder));
        readings = store->readingCount();
        state.PauseTiming(); // closing the store is not part of opening it
        store.reset();
        state.ResumeTiming();
    }
    state.counters["readings"] = static_cast<double>(readings);
}
// The readings are parsed on several threads: the CPU column counts them all.
BENCHMARK(BM_openStore)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

// The yardstick for opening: simdjson parsing every stored text once, nothing else.
void BM_simdjsonParseOfStoredTexts(benchmark::State& state) {
    std::vector<simdjson::padded_string> texts;
    std::size_t bytes = 0;
    {
        auto backend = PrefsBackend::open(site().folder);
        for (const auto& key : backend->keys()) {
            if (key == "kv1.safety")
                continue; // opening reads only the safety copy's time
            const auto text = backend->read(key);
            bytes += text->size();
            texts.emplace_back(*text);
        }
    }
    simdjson::dom::parser parser;
    for (auto _ : state) {
        for (const auto& text : texts) {
            simdjson::dom::element root;
            if (parser.parse(text).get(root))
                state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(root);
        }
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_simdjsonParseOfStoredTexts)->Unit(benchmark::kMillisecond);

void BM_addReadingDurable(benchmark::State& state) {
    const Site& s = site();
    auto store = AppStore::open(PrefsBackend::open(s.folder));
    const Reading* latest = store->latestReading(s.busiestTank);
    Reading reading = *latest;
    std::int64_t n = 0;
    for (auto _ : state) {
        reading.id = "bench" + std::to_string(++n);
        reading.at = reading.at.addMicros(60'000'000);
        store->addReading(reading);
    }
    state.counters["tank readings"] = static_cast<double>(store->readingsOf(s.busiestTank).size());
}
BENCHMARK(BM_addReadingDurable)->Unit(benchmark::kMillisecond)->Iterations(50);

// A correction, as the reading editor saves one: each iteration corrects another of the busiest
// tank's readings, newest first.
void BM_updateReadingDurable(benchmark::State& state) {
    const Site& s = site();
    auto store = AppStore::open(PrefsBackend::open(s.folder));
    const std::vector<const Reading*> newestFirst = store->readingsOf(s.busiestTank);
    std::vector<std::string> ids;
    for (const Reading* reading : newestFirst)
        ids.push_back(reading->id);
    // Each iteration corrects a reading that this run has not corrected yet, across the
    // repetitions too: a second correction that leaves the tank's text the same length is
    // overwritten in place by SQLite, a far cheaper write than the first correction of a reading.
    static std::size_t next = 0;
    for (auto _ : state) {
        Reading reading = *store->readingById(s.busiestTank, ids[next++ % ids.size()]);
        reading.temp += 0.5;
        reading.editedAt = Clock::now();
        reading.editReason = "Thermometer replaced; reading repeated";
        store->updateReading(reading);
    }
    state.counters["tank readings"] = static_cast<double>(ids.size());
}
BENCHMARK(BM_updateReadingDurable)->Unit(benchmark::kMillisecond)->Iterations(50);

// A reading corrected again and again, its figures keeping their length: the tank's readings
// text keeps its length, and each correction adds a version.
void BM_correctAgainDurable(benchmark::State& state) {
    const Site& s = site();
    auto store = AppStore::open(PrefsBackend::open(s.folder));
    const std::string id = store->readingsOf(s.busiestTank).back()->id; // the oldest
    int n = 0;
    auto correct = [&] {
        Reading reading = *store->readingById(s.busiestTank, id);
        reading.temp = ++n % 2 ? 20.5 : 21.5;
        reading.editedAt = Clock::now();
        reading.editReason = "Thermometer replaced; reading repeated";
        store->updateReading(reading);
    };
    correct(); // the first correction is BM_updateReadingDurable's
    for (auto _ : state)
        correct();
    state.counters["versions"] =
        static_cast<double>(store->readingById(s.busiestTank, id)->versions.size());
}
BENCHMARK(BM_correctAgainDurable)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_stockOn(benchmark::State& state) {
    auto store = AppStore::open(PrefsBackend::open(site().folder));
    const DateTime day = DateTime::local(2026, 6, 15, 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(store->stockOn(day));
}
BENCHMARK(BM_stockOn)->Unit(benchmark::kMillisecond);

// The site's daily stock over its ten years worked out afresh, as the stock screen's trend does
// it (in short steps) when the page is first shown.
void BM_siteSeries(benchmark::State& state) {
    auto store = AppStore::open(PrefsBackend::open(site().folder));
    const DateTime through = DateTime::local(2026, 12, 31, 12);
    std::size_t days = 0;
    for (auto _ : state) {
        const TrendSeries series = siteSeries(*store, through);
        days = series.points.size();
        benchmark::DoNotOptimize(series);
    }
    state.counters["days"] = static_cast<double>(days);
    state.counters["tanks"] = static_cast<double>(store->activeTanks().size());
}
BENCHMARK(BM_siteSeries)->Unit(benchmark::kMillisecond);

// The same kept by the stock screen's cache and asked again after one new reading, each time of
// another tank (the save is not timed; the store keeps its data in memory here): that tank is
// worked out again and the days summed.
void BM_siteSeriesAfterNewReading(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(BackupInfo::parse(site().backup));
    const DateTime through = DateTime::local(2026, 12, 31, 12);
    const std::vector<const Tank*> tanks = store->activeTanks();
    SiteSeriesCache cache;
    benchmark::DoNotOptimize(cache.advance(*store, through, std::chrono::nanoseconds::max()));
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string& tankId = tanks[n++ % tanks.size()]->id;
        Reading reading = *store->latestReading(tankId);
        reading.id = "bench-series-" + std::to_string(n);
        reading.at = reading.at.addMicros(60'000'000);
        reading.vol -= 1000;
        store->addReading(reading);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.advance(*store, through, std::chrono::nanoseconds::max()));
    }
}
BENCHMARK(BM_siteSeriesAfterNewReading)->Unit(benchmark::kMillisecond)->Iterations(100);

// The busiest tank's readings as the history's trend takes them.
void BM_tankSeries(benchmark::State& state) {
    auto store = AppStore::open(PrefsBackend::open(site().folder));
    for (auto _ : state)
        benchmark::DoNotOptimize(tankSeries(*store, site().busiestTank));
}
BENCHMARK(BM_tankSeries)->Unit(benchmark::kMillisecond);

// Every tank's consumption and days left and the site's, worked out afresh as `korvane stock`
// does (and the stock screen on its first show).
void BM_siteConsumption(benchmark::State& state) {
    auto store = AppStore::open(PrefsBackend::open(site().folder));
    const DateTime day = DateTime::local(2026, 6, 15, 12);
    for (auto _ : state)
        benchmark::DoNotOptimize(siteConsumption(*store, day));
}
BENCHMARK(BM_siteConsumption)->Unit(benchmark::kMillisecond);

// The same kept by the stock screen's cache and asked again after one new reading, each time of
// another tank (the save is not timed; the store keeps its data in memory here): only that tank
// is worked out again.
void BM_siteConsumptionAfterNewReading(benchmark::State& state) {
    auto store = AppStore::open(std::make_unique<MemoryBackend>());
    store->restoreBackup(BackupInfo::parse(site().backup));
    const DateTime day = DateTime::local(2026, 6, 15, 12);
    const std::vector<const Tank*> tanks = store->activeTanks();
    ConsumptionCache cache;
    benchmark::DoNotOptimize(cache.on(*store, day));
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const std::string& tankId = tanks[n++ % tanks.size()]->id;
        Reading reading = *store->latestReading(tankId, day);
        reading.id = "bench-consumption-" + std::to_string(n);
        reading.at = reading.at.addMicros(60'000'000);
        reading.vol -= 1000;
        store->addReading(reading);
        state.ResumeTiming();
        benchmark::DoNotOptimize(cache.on(*store, day));
    }
}
BENCHMARK(BM_siteConsumptionAfterNewReading)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_exportBackup(benchmark::State& state) {
    auto store = AppStore::open(PrefsBackend::open(site().folder));
    for (auto _ : state)
        benchmark::DoNotOptimize(store->exportBackup());
}
BENCHMARK(BM_exportBackup)->Unit(benchmark::kMillisecond);

void BM_parseBackup(benchmark::State& state) {
    const std::string& text = site().backup;
    for (auto _ : state)
        benchmark::DoNotOptimize(BackupInfo::parse(text));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_parseBackup)->Unit(benchmark::kMillisecond);

// A backup of many tanks without readings (range(0) tanks, 2 MB at 64,000): pairing the tanks
// with their reading lists must stay linear. With range(1) set, an escaped key among the lists
// makes the reader take the document whole instead of list by list.
void BM_parseBackupOfManyTanks(benchmark::State& state) {
    const auto tanks = static_cast<std::size_t>(state.range(0));
    std::string text = R"({"format":"korvane-backup","version":1,"data":{"tanks":[)";
    for (std::size_t i = 0; i < tanks; ++i)
        text += (i ? "," : "") + std::string(R"({"id":"t)") + std::to_string(i) + R"("})";
    text += R"(],"readings":{)";
    if (state.range(1) != 0)
        text += R"("\u0074x":[],)";
    for (std::size_t i = 0; i < tanks; ++i)
        text += (i ? ",\"t" : "\"t") + std::to_string(i) + "\":[]";
    text += "}}}";
    for (auto _ : state)
        benchmark::DoNotOptimize(BackupInfo::parse(text));
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_parseBackupOfManyTanks)
    ->ArgsProduct({{64'000, 128'000}, {0, 1}})
    ->ArgNames({"tanks", "whole"})
    ->Unit(benchmark::kMillisecond);

long peakResidentKiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("VmHWM:"))
            return std::stol(line.substr(6));
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--peak-memory") == 0) {
        // Run on a folder made by an earlier `korvane data import`, so that making the demo
        // does not count.
        auto store = AppStore::open(PrefsBackend::open(argv[2]));
        std::printf("%zu readings loaded; peak resident memory %.1f MB\n", store->readingCount(),
                    static_cast<double>(peakResidentKiB()) / 1024.0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
