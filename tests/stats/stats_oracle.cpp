// Writes a few thousand simulated readings and, for each, what the statistics library makes of
// them, for tests/stats/check_stats.py to compute again with numpy and compare.
//
// The readings are normal (mean 50, sigma 1.5) in steps of 0.1 as the wire carries them, with a
// shift of 1.5 sigma from reading 2500 and a drift from reading 3500, so the rules have something
// to find. The normal deviates come from a Box-Muller transform of the raw Mersenne Twister, the
// same on every standard library.
//
// Output, one line per reading, fields separated by blanks, "nan" for an undefined figure:
//   value | window (newest 1000): mean s MR-bar Cp Cpk Pp Ppk | whole run: mean s MR-bar Cp Cpk Pp Ppk
//   | CL UCL LCL MR-limit | rules (mask)
// and a last line "histogram observed-below-ppm observed-above-ppm expected-below-ppm
// expected-above-ppm" over the last window.
#include <cmath>
#include <cstdio>
#include <deque>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "stats/capability.h"
#include "stats/control_chart.h"
#include "stats/histogram.h"

using namespace vantorel::stats;

namespace {

constexpr int kReadings = 4000;
constexpr int kWindow = 1000;
constexpr double kSetValue = 50.0;
constexpr double kTolerance = 4.0;

double Uniform(std::mt19937_64& random) {
    return (static_cast<double>(random() >> 11) + 0.5) / 9007199254740992.0;  // (0, 1)
}

void Put(const std::optional<double>& value) {
    if (value) {
        std::printf(" %.17g", *value);
    } else {
        std::printf(" nan");
    }
}

}  // namespace

int main() {
    std::mt19937_64 random(20240611);
    const Band band = ToleranceBand(kSetValue, kTolerance);
    ControlChart chart;  // baseline 25, N1, N2, N3, N5
    RunningSpread whole;
    std::deque<double> window;
    std::vector<double> windowValues;
    for (int i = 0; i < kReadings; ++i) {
        const double z =
            std::sqrt(-2.0 * std::log(Uniform(random))) * std::cos(2.0 * std::numbers::pi * Uniform(random));
        double mean = 50.0;
        if (i >= 2500) {
            mean += 1.5 * 1.5;
        }
        if (i >= 3500) {
            mean += 1.5 * 4.0 * (i - 3499) / 1000.0;
        }
        const double value = std::round((mean + 1.5 * z) * 10.0) / 10.0;

        window.push_front(value);  // newest first, as a slot keeps its history
        if (window.size() > kWindow) {
            window.pop_back();
        }
        windowValues.assign(window.begin(), window.end());
        const Spread w = SpreadOf(windowValues);
        const Capability wc = CapabilityOf(w, band);
        whole.add(value);
        const Spread r = whole.spread();
        const Capability rc = CapabilityOf(r, band);
        const ChartPoint p = chart.add(value);

        std::printf("%.17g", value);
        for (const auto& f : {w.mean, w.deviation, w.meanMovingRange, wc.cp, wc.cpk, wc.pp, wc.ppk, r.mean,
                              r.deviation, r.meanMovingRange, rc.cp, rc.cpk, rc.pp, rc.ppk}) {
            Put(f);
        }
        for (const auto& f : {p.limits ? std::optional(p.limits->centre) : std::nullopt,
                              p.limits ? std::optional(p.limits->upper) : std::nullopt,
                              p.limits ? std::optional(p.limits->lower) : std::nullopt,
                              p.limits ? std::optional(p.limits->rangeUpper) : std::nullopt}) {
            Put(f);
        }
        std::printf(" %d\n", static_cast<int>(p.rules));
    }
    const Histogram h = HistogramOf(windowValues, kSetValue, band);
    std::printf("histogram");
    for (const auto& f : {h.observedBelowPpm, h.observedAbovePpm, h.expectedBelowPpm, h.expectedAbovePpm}) {
        Put(f);
    }
    std::printf("\n");
    return 0;
}
