// The cost of the control-chart statistics per reading of one slot: the window's capability pairs
// over the newest 1000 values (as a slot keeps them, newest first), the whole-run accumulator and
// the I-MR chart with every Nelson rule, beside keeping the history alone.
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "stats/capability.h"
#include "stats/control_chart.h"

using namespace vantorel::stats;

namespace {

constexpr int kHistory = 1000;

// Readings on the wire's 0.1 steps around 50, a few thousand of them cycled through.
std::vector<double> Readings() {
    std::mt19937_64 random(5);
    std::normal_distribution<double> normal(50.0, 1.5);
    std::vector<double> values(4096);
    for (double& v : values) {
        v = std::round(normal(random) * 10.0) / 10.0;
    }
    return values;
}

// The slot's history as the station keeps it: newest first, shifted by one per reading.
struct History {
    std::array<double, kHistory> values{};
    int count = 0;
    void add(double v) {
        std::memmove(values.data() + 1, values.data(), (kHistory - 1) * sizeof(double));
        values[0] = v;
        count = count < kHistory ? count + 1 : kHistory;
    }
};

void BM_HistoryOnly(benchmark::State& state) {
    const std::vector<double> readings = Readings();
    History history;
    std::size_t i = 0;
    for (auto _ : state) {
        history.add(readings[i++ & 4095]);
        benchmark::DoNotOptimize(history.values.data());
    }
}

void BM_WindowCapability(benchmark::State& state) {
    const std::vector<double> readings = Readings();
    History history;
    const Band band = ToleranceBand(50.0, 4.0);
    std::size_t i = 0;
    for (const double v : readings) {
        history.add(v);
    }
    for (auto _ : state) {
        history.add(readings[i++ & 4095]);
        const Capability c =
            CapabilityOf(SpreadOf({history.values.data(), std::size_t(history.count)}), band);
        benchmark::DoNotOptimize(c);
    }
}

void BM_ChartAllNelsonRules(benchmark::State& state) {
    const std::vector<double> readings = Readings();
    ChartSettings settings;
    settings.rules = *ParseRuleSet("N1,N2,N3,N4,N5,N6,N7,N8").set;
    ControlChart chart(settings);
    std::size_t i = 0;
    for (auto _ : state) {
        const ChartPoint p = chart.add(readings[i++ & 4095]);
        benchmark::DoNotOptimize(p);
    }
}

// Everything a reading costs with control charts and capability on: the history, both capability
// pairs over the window, the whole-run accumulator and its pairs, the chart with every rule.
void BM_ReadingAllOn(benchmark::State& state) {
    const std::vector<double> readings = Readings();
    History history;
    const Band band = ToleranceBand(50.0, 4.0);
    RunningSpread whole;
    ChartSettings settings;
    settings.rules = *ParseRuleSet("N1,N2,N3,N4,N5,N6,N7,N8").set;
    ControlChart chart(settings);
    std::size_t i = 0;
    for (const double v : readings) {
        history.add(v);
    }
    for (auto _ : state) {
        const double v = readings[i++ & 4095];
        history.add(v);
        const Capability window =
            CapabilityOf(SpreadOf({history.values.data(), std::size_t(history.count)}), band);
        whole.add(v);
        const Capability run = CapabilityOf(whole.spread(), band);
        const ChartPoint p = chart.add(v);
        benchmark::DoNotOptimize(window);
        benchmark::DoNotOptimize(run);
        benchmark::DoNotOptimize(p);
    }
}

}  // namespace

BENCHMARK(BM_HistoryOnly);
BENCHMARK(BM_WindowCapability);
BENCHMARK(BM_ChartAllNelsonRules);
BENCHMARK(BM_ReadingAllOn);
BENCHMARK_MAIN();
