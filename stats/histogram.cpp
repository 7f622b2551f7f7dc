/*
 * Builds a slot's histogram and the normal curve fitted to its readings. HistogramOf takes the
 * mean and sample deviation from SpreadOf and counts the readings strictly outside the band. It
 * sizes equal bins to cover every finite reading and both limits, optionally aligned to the
 * reading step. It fills the bin counts and, when a deviation exists, the expected counts from
 * differences of NormalBelow. Non-finite readings are left out of the bins and the band counts,
 * yet they still count in the total.
 */
#include "stats/histogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace vantorel::stats {

namespace {

constexpr int kMinBins = 5;
constexpr int kMaxBins = 50;
constexpr double kPpm = 1e6;

}  // namespace

double NormalDensity(double x, double mean, double deviation) {
    if (!(deviation > 0.0)) {
        return 0.0;
    }
    const double z = (x - mean) / deviation;
    return std::exp(-0.5 * z * z) / (deviation * std::sqrt(2.0 * std::numbers::pi));
}

// erfc keeps far-tail probabilities from rounding to 0, as 1 minus a distribution function would.
// At x equal to the mean, both functions give 0.5. HistogramOf calls them only with a deviation
// above 0.
double NormalBelow(double x, double mean, double deviation) {
    return 0.5 * std::erfc(-(x - mean) / (deviation * std::numbers::sqrt2));
}

double NormalAbove(double x, double mean, double deviation) {
    return 0.5 * std::erfc((x - mean) / (deviation * std::numbers::sqrt2));
}

Histogram HistogramOf(std::span<const double> values, double setValue, Band band, HistogramOptions options) {
    Histogram h;
    h.count = static_cast<int64_t>(values.size());
    h.setValue = setValue;
    h.band = band;
    const Spread spread = SpreadOf(values);
    h.mean = spread.mean;
    // A deviation of 0, as when all readings are equal, stays empty, so no expected ppm and no
    // expected bin counts are produced.
    if (spread.deviation && *spread.deviation > 0.0) {
        h.deviation = spread.deviation;
    }

    // The range starts at the band, so the bins reach both limits even when every reading lies
    // inside them.
    double low = std::min(band.lower, band.upper);
    double high = std::max(band.lower, band.upper);
    for (const double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        low = std::min(low, v);
        high = std::max(high, v);
        h.observedBelow += v < band.lower ? 1 : 0;
        h.observedAbove += v > band.upper ? 1 : 0;
    }
    if (h.count > 0) {
        // The ppm are taken against the total count, which includes non-finite readings.
        h.observedBelowPpm = kPpm * static_cast<double>(h.observedBelow) / static_cast<double>(h.count);
        h.observedAbovePpm = kPpm * static_cast<double>(h.observedAbove) / static_cast<double>(h.count);
    }
    if (h.mean && h.deviation) {
        h.expectedBelowPpm = kPpm * NormalBelow(band.lower, *h.mean, *h.deviation);
        h.expectedAbovePpm = kPpm * NormalAbove(band.upper, *h.mean, *h.deviation);
    }

    // Examples: 100 readings give ceil(sqrt 100) = 10 bins; 4 readings give 2, raised to 5; 10000
    // readings give 100, cut to 50. An explicit bin count is only capped at 500.
    int bins = options.bins > 0
                   ? options.bins
                   : std::clamp(static_cast<int>(std::ceil(std::sqrt(static_cast<double>(h.count)))),
                                kMinBins, kMaxBins);
    bins = std::min(bins, 10 * kMaxBins);
    double width = (high - low) / bins;
    double from = low;
    if (options.resolution > 0.0) {
        // Whole steps per bin, the edges half a step off the steps, so no reading sits on an edge.
        const double step = options.resolution;
        // With step 0.1, low 9.8, high 10.3 and 10 bins, the width of 0.05 rounds up to one step
        // of 0.1. from becomes 9.75 and bins becomes ceil(5.5) = 6, so each reading sits mid-bin.
        // The 1e-9 slack keeps rounding error from adding a step or a bin.
        width = std::max(1.0, std::ceil(width / step - 1e-9)) * step;
        from = (std::floor(low / step + 1e-9) - 0.5) * step;
        bins = std::max(1, static_cast<int>(std::ceil((high - from) / width - 1e-9)));
    } else if (!(width > 0.0)) {
        width = 1.0;  // every reading and both limits at one point
        // One bin of width 1 centred on the point: all readings at 10 with a band of 10..10 give
        // the bin 9.5..10.5.
        from = low - 0.5;
        bins = 1;
    }
    h.bins.resize(static_cast<std::size_t>(bins));
    for (int b = 0; b < bins; ++b) {
        h.bins[b].from = from + b * width;
        h.bins[b].to = from + (b + 1) * width;
    }
    for (const double v : values) {
        if (!std::isfinite(v)) {
            continue;
        }
        // The clamp puts a reading equal to high, which lies on the top edge, into the last bin
        // instead of past it.
        const int b = std::clamp(static_cast<int>(std::floor((v - from) / width)), 0, bins - 1);
        ++h.bins[b].count;
    }
    if (h.mean && h.deviation) {
        for (HistogramBin& bin : h.bins) {
            // The expected count is the total times the curve's probability between the bin edges:
            // 100 readings and a bin holding 20% of the curve expect 20.
            bin.expected = static_cast<double>(h.count) * (NormalBelow(bin.to, *h.mean, *h.deviation) -
                                                           NormalBelow(bin.from, *h.mean, *h.deviation));
        }
    }
    return h;
}

}  // namespace vantorel::stats
