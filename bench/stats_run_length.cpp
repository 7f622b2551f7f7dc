// Average run lengths of the run rules, in process: readings from a shift of the mean to the first
// flag, averaged over many simulated runs, and the share of in-control readings flagged (false
// alarms). The limits are the process's true ones (CL = mean, sigma known, given as frozen
// limits), as the textbook figures assume; the shift is there from the first reading on. Beside
// them, the exact run length of the beyond-3-sigma rule alone, 1 / P(beyond).
//
// Usage: stats_run_length [RUNS]   (default 4000 runs per cell)
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <random>
#include <vector>

#include "stats/capability.h"
#include "stats/control_chart.h"

using namespace vantorel::stats;

namespace {

constexpr int64_t kCap = 1'000'000;  // a run that never flags (a rule set that cannot) stops here

// Box-Muller on the raw generator, as the simulator draws its normal noise.
struct Normal {
    std::mt19937_64 random;
    explicit Normal(uint64_t seed) : random(seed) {}
    double operator()() {
        const double u = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
        const double w = (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;
        return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * w);
    }
};

ControlChart Chart(RuleSet rules) {
    ChartSettings settings;
    settings.rules = rules;
    ControlChart chart(settings);
    chart.freeze(*MakeLimits(0.0, kD2));  // CL 0, sigma 1
    return chart;
}

double AverageRunLength(RuleSet rules, double shift, int runs, Normal& normal) {
    double total = 0.0;
    for (int r = 0; r < runs; ++r) {
        ControlChart chart = Chart(rules);
        int64_t n = 0;
        while (n < kCap) {
            ++n;
            if (chart.add(shift + normal()).rules != 0) {
                break;
            }
        }
        total += static_cast<double>(n);
    }
    return total / runs;
}

double FalseAlarmShare(RuleSet rules, int64_t readings, Normal& normal) {
    ControlChart chart = Chart(rules);
    int64_t flagged = 0;
    for (int64_t i = 0; i < readings; ++i) {
        flagged += chart.add(normal()).rules != 0 ? 1 : 0;
    }
    return static_cast<double>(flagged) / static_cast<double>(readings);
}

double ShewhartRunLength(double shift) {
    const auto below = [](double z) { return 0.5 * std::erfc(-z / std::numbers::sqrt2); };
    return 1.0 / (below(-3.0 - shift) + 1.0 - below(3.0 - shift));
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 4000;
    const char* sets[] = {"N1", "N1,N2,N3,N5", "N1,N2,N3,N4,N5,N6,N7,N8", "WE1,WE2,WE3,WE4"};
    const double shifts[] = {0.0, 1.0, 1.5, 2.0};
    Normal normal(2024);
    std::printf("average run length (readings to the first flag), %d runs a cell; shift in sigma\n", runs);
    std::printf("%-26s %9s %9s %9s %9s %14s\n", "rules", "0", "1", "1.5", "2", "false alarms");
    for (const char* text : sets) {
        const RuleSet rules = *ParseRuleSet(text).set;
        std::printf("%-26s", text);
        for (const double shift : shifts) {
            std::printf(" %9.1f", AverageRunLength(rules, shift, runs, normal));
        }
        std::printf(" %13.3f%%\n", 100.0 * FalseAlarmShare(rules, 2'000'000, normal));
    }
    std::printf("%-26s", "N1 exact (1 / P(beyond))");
    for (const double shift : shifts) {
        std::printf(" %9.1f", ShewhartRunLength(shift));
    }
    std::printf(" %13.3f%%\n", 100.0 / ShewhartRunLength(0.0));
    return 0;
}
