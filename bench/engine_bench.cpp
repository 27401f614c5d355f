// Speed of the measurement engine's hot paths: the rounding rule (called a few dozen times per
// reading), one full evaluation of a sample, as the calculator does on every keystroke, and a
// chart read from its text.
#include "engine/calculator.h"
#include "engine/chart_import.h"
#include "engine/number_text.h"
#include "engine/quantity.h"
#include "engine/rounding.h"

#include <benchmark/benchmark.h>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace korvane;

struct Sample {
    double value;
    int decimals;
};

// Values of the kind the tables and quantities round: densities, VCFs, K factors, litres, tons.
std::vector<Sample> typicalSamples() {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> density(800, 1075), vcf(0.9, 1.05), k(3e-4, 7e-4),
        litres(0, 200000), tons(0, 200);
    std::vector<Sample> out;
    while (out.size() < 4096) { // a power of two, for the index mask below
        out.push_back({density(rng), 1});
        out.push_back({vcf(rng), 6});
        out.push_back({k(rng), 7});
        out.push_back({litres(rng), 0});
        out.push_back({tons(rng), 3});
        out.push_back({vcf(rng), 4});
    }
    out.resize(4096);
    return out;
}

void BM_roundHalfUp(benchmark::State& state) {
    const auto samples = typicalSamples();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i++ & (samples.size() - 1)];
        benchmark::DoNotOptimize(roundHalfUp(s.value, s.decimals));
    }
}
BENCHMARK(BM_roundHalfUp);

void BM_roundHalfUpByText(benchmark::State& state) {
    const auto samples = typicalSamples();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i++ & (samples.size() - 1)];
        benchmark::DoNotOptimize(detail::roundHalfUpByText(s.value, s.decimals));
    }
}
BENCHMARK(BM_roundHalfUpByText);

void BM_fullEvaluation(benchmark::State& state) {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> density(820, 1050), temperature(-10, 100),
        volume(0, 150000);
    struct Input {
        double density, temperature, volume;
    };
    std::vector<Input> inputs;
    for (int i = 0; i < 1024; ++i) {
        // Readings as typed: density to 0.1 kg/m³, temperature on the 0.25 °C grid.
        inputs.push_back({roundHalfUp(density(rng), 1), roundHalfUp(temperature(rng) * 4, 0) / 4,
                          roundHalfUp(volume(rng), 0)});
    }
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& in = inputs[i++ & 1023];
        const auto d = DensityCalculator::calculate(in.density, in.temperature);
        const auto q = Quantity::calculate(*d.density15, in.volume, *d.vcf, kDefaultWcfOffset);
        benchmark::DoNotOptimize(q);
    }
}
BENCHMARK(BM_fullEvaluation);

void BM_fixedDecimals(benchmark::State& state) {
    const auto samples = typicalSamples();
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& s = samples[i++ & (samples.size() - 1)];
        benchmark::DoNotOptimize(fixedDecimals(s.value, s.decimals));
    }
}
BENCHMARK(BM_fixedDecimals);

// A chart read from its text: range(0) 0 is a large real chart, 20,001 rows (20 m at 1 mm);
// 1 is a line of 10 million commas, which no chart has but a damaged or hostile file may.
void BM_parseChart(benchmark::State& state) {
    std::string text = "Tank name,HFO Tank 01\nDip (mm),Volume (L)\n";
    if (state.range(0) == 0) {
        for (int dip = 0; dip <= 20000; ++dip)
            text += std::to_string(dip) + "," + fixedDecimals(dip * 189.5, 1) + "\n";
    } else {
        text += std::string(10'000'000, ',') + "\n";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(parseChartCsv(text));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_parseChart)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
