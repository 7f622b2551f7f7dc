// The histogram: bins that cover the readings and both limits, the share beyond each limit counted
// as the tolerance judgement counts it, and the fitted normal curve's expected share.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "stats/histogram.h"

using namespace vantorel::stats;

TEST(Histogram, CountsBinsAndTheShareBeyondEachLimit) {
    // Band 9.5 .. 10.5: 9.4 is below, 10.5 on the upper limit is in tolerance, 10.6 above.
    const std::vector<double> values = {9.4, 9.9, 10.0, 10.0, 10.1, 10.5, 10.6, 10.0};
    const Histogram h = HistogramOf(values, 10.0, ToleranceBand(10.0, 0.5), {0, 0.1});
    EXPECT_EQ(h.count, 8);
    EXPECT_EQ(h.observedBelow, 1);
    EXPECT_EQ(h.observedAbove, 1);
    EXPECT_DOUBLE_EQ(*h.observedBelowPpm, 125000.0);
    EXPECT_DOUBLE_EQ(*h.observedAbovePpm, 125000.0);

    // Five bins (the least) of whole 0.1 steps from 9.35: each value mid-bin, all counted once.
    ASSERT_EQ(h.bins.size(), 5U);
    EXPECT_NEAR(h.bins.front().from, 9.35, 1e-9);
    EXPECT_NEAR(h.bins[0].to - h.bins[0].from, 0.3, 1e-9);
    EXPECT_GE(h.bins.back().to, 10.6);
    const std::vector<int64_t> counts = {1, 1, 4, 1, 1};  // 9.35-9.65-9.95-10.25-10.55-10.85
    for (std::size_t b = 0; b < counts.size(); ++b) {
        EXPECT_EQ(h.bins[b].count, counts[b]) << b;
    }

    // The curve: mean 10.0625, s from the values; its expected counts add up to nearly all.
    ASSERT_TRUE(h.mean && h.deviation);
    EXPECT_NEAR(*h.mean, 10.0625, 1e-12);
    double expected = 0.0;
    for (const HistogramBin& bin : h.bins) {
        expected += *bin.expected;
    }
    EXPECT_NEAR(expected, 8.0, 0.5);
}

TEST(Histogram, ExpectedPpmFromTheNormalCurve) {
    // Mean 0 and s 1 by construction (-1, 1 and 0 twice give s = sqrt(2/3); scale to 1).
    const double k = 1.0 / std::sqrt(2.0 / 3.0);
    const std::vector<double> values = {-k, k, 0.0, 0.0};
    // Band 3 sigma above and, with set value 2 and tolerance 5, 0 below: P(X > 3) = 1349.898 ppm,
    // P(X < 0) = half.
    const Histogram h = HistogramOf(values, 0.0, Band{-3.0, 3.0});
    EXPECT_NEAR(*h.expectedAbovePpm, 1349.898031630, 1e-6);
    EXPECT_NEAR(*h.expectedBelowPpm, 1349.898031630, 1e-6);
    const Histogram tail = HistogramOf(values, 2.0, ToleranceBand(2.0, 5.0));
    EXPECT_NEAR(*tail.expectedBelowPpm, 500000.0, 1e-6);
    // 7 sigma: far in the tail, still a figure and not 0 from cancellation.
    EXPECT_NEAR(*tail.expectedAbovePpm, 1.279812543885835e-6, 1e-15);

    // No curve without spread; the bins still hold the readings.
    const Histogram flat = HistogramOf(std::vector<double>{5.0, 5.0}, 5.0, Band{5.0, 5.0});
    EXPECT_FALSE(flat.deviation || flat.expectedAbovePpm);
    ASSERT_FALSE(flat.bins.empty());
    int64_t total = 0;
    for (const HistogramBin& bin : flat.bins) {
        total += bin.count;
    }
    EXPECT_EQ(total, 2);
    EXPECT_EQ(*flat.observedAbovePpm, 0.0);
}
