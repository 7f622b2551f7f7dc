// The histogram of a slot's readings with its tolerance band and set value, the normal curve fitted
// to them (their mean and sample deviation) and the share beyond each limit: observed, and expected
// from the curve, in parts per million.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "stats/capability.h"

namespace vantorel::stats {

struct HistogramBin {
    double from = 0.0;  // the bin holds from <= x < to (the last bin also its upper edge)
    double to = 0.0;
    int64_t count = 0;
    std::optional<double> expected;  // readings the fitted curve puts in the bin
};

struct Histogram {
    std::vector<HistogramBin> bins;  // equal widths, covering the readings and both limits
    int64_t count = 0;
    double setValue = 0.0;
    Band band;
    std::optional<double> mean;
    std::optional<double> deviation;  // s: the fitted curve's, none below two readings or with no spread
    // Beyond a limit is strictly outside it, as the tolerance judgement counts a reading on a limit
    // as in tolerance.
    int64_t observedBelow = 0;
    int64_t observedAbove = 0;
    std::optional<double> observedBelowPpm;  // none without readings
    std::optional<double> observedAbovePpm;
    std::optional<double> expectedBelowPpm;  // 1e6 * P(X < lower) for X normal (mean, s)
    std::optional<double> expectedAbovePpm;
};

struct HistogramOptions {
    int bins = 0;             // 0: the square root of the count, within 5..50
    double resolution = 0.0;  // the readings' step (0.1 on the wire); > 0 puts each step mid-bin
};

[[nodiscard]] Histogram HistogramOf(std::span<const double> values, double setValue, Band band,
                                    HistogramOptions options = {});

// The density of the normal distribution at x; 0 unless the deviation is above 0.
[[nodiscard]] double NormalDensity(double x, double mean, double deviation);
// P(X < x) for X normal (mean, deviation), exact in the far tails (from erfc).
[[nodiscard]] double NormalBelow(double x, double mean, double deviation);
// P(X > x), as exact.
[[nodiscard]] double NormalAbove(double x, double mean, double deviation);

}  // namespace vantorel::stats
