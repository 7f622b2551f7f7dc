// Capability: both pairs of indices worked out by hand, when they are undefined, the band's lower
// limit at 0, and the running whole-run figures against the window's.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "stats/capability.h"

using namespace vantorel::stats;

namespace {

// 9.8, 10.2, 10.0, 10.4, 9.6: mean 10.0; squared deviations 0.04 + 0.04 + 0 + 0.16 + 0.16 = 0.4,
// s = sqrt(0.4 / 4); moving ranges 0.4, 0.2, 0.4, 0.8, MR-bar = 1.8 / 4 = 0.45.
const std::vector<double> kFive = {9.8, 10.2, 10.0, 10.4, 9.6};
const double kS = std::sqrt(0.1);
const double kWithin = 0.45 / 1.128;

void ExpectIndex(const std::optional<double>& actual, double expected, const char* name) {
    ASSERT_TRUE(actual.has_value()) << name;
    EXPECT_NEAR(*actual, expected, 1e-12) << name;
}

}  // namespace

TEST(Capability, HandWorkedIndicesAgainstTheBand) {
    struct Case {
        const char* why;
        double set;
        double tolerance;
        double cp, cpk, pp, ppk;
    };
    const Case cases[] = {
        {"centred: Cpk = Cp", 10.0, 1.0, 2.0 / (6 * kWithin), 1.0 / (3 * kWithin), 2.0 / (6 * kS),
         1.0 / (3 * kS)},
        {"off centre: the nearer limit 9.2 decides", 10.2, 1.0, 2.0 / (6 * kWithin), 0.8 / (3 * kWithin),
         2.0 / (6 * kS), 0.8 / (3 * kS)},
        // set 9.0, tolerance 10: the band is 0 .. 19, 19 wide and not 20; the mean is 10 from 0.
        {"lower limit held at 0", 9.0, 10.0, 19.0 / (6 * kWithin), 9.0 / (3 * kWithin), 19.0 / (6 * kS),
         9.0 / (3 * kS)},
        {"mean outside the band: negative Cpk", 12.0, 1.0, 2.0 / (6 * kWithin), -1.0 / (3 * kWithin),
         2.0 / (6 * kS), -1.0 / (3 * kS)},
    };
    const Spread spread = SpreadOf(kFive);
    ASSERT_EQ(spread.count, 5);
    EXPECT_NEAR(*spread.mean, 10.0, 1e-12);
    EXPECT_NEAR(*spread.deviation, kS, 1e-12);
    EXPECT_NEAR(*spread.meanMovingRange, 0.45, 1e-12);
    EXPECT_NEAR(*spread.withinDeviation, kWithin, 1e-12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Capability cap = CapabilityOf(spread, ToleranceBand(c.set, c.tolerance));
        ExpectIndex(cap.cp, c.cp, "cp");
        ExpectIndex(cap.cpk, c.cpk, "cpk");
        ExpectIndex(cap.pp, c.pp, "pp");
        ExpectIndex(cap.ppk, c.ppk, "ppk");
    }
}

TEST(Capability, UndefinedRatherThanZero) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* why;
        std::vector<double> values;
        bool hasMean;
    };
    const Case cases[] = {
        {"no values", {}, false},
        {"one value: a mean and nothing else", {5.0}, true},
        {"all equal: no spread", {5.0, 5.0, 5.0, 5.0}, true},
        {"a NaN among the values", {5.0, nan, 5.2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Spread spread = SpreadOf(c.values);
        EXPECT_EQ(spread.mean.has_value(), c.hasMean);
        const Capability cap = CapabilityOf(spread, ToleranceBand(5.0, 1.0));
        EXPECT_FALSE(cap.cp || cap.cpk || cap.pp || cap.ppk);
        RunningSpread running;
        for (const double v : c.values) {
            running.add(v);
        }
        const Capability whole = CapabilityOf(running.spread(), ToleranceBand(5.0, 1.0));
        EXPECT_FALSE(whole.cp || whole.cpk || whole.pp || whole.ppk);
    }
}

// Values near 1e6 that differ in the third decimal (kFive's pattern at a 1/1024 step, so each value
// is exact in binary): a sum of squares taken about 0, the textbook one-pass formula, loses every
// digit of the spread here. s = sqrt(2.5) steps, MR-bar = 2.25 steps.
TEST(Capability, KeepsPrecisionFarFromZero) {
    const double step = 1.0 / 1024.0;
    std::vector<double> values;
    for (const double k : {-1.0, 1.0, 0.0, 2.0, -2.0}) {
        values.push_back(1e6 + k * step);
    }
    RunningSpread running;
    for (const double v : values) {
        running.add(v);
    }
    for (const Spread& s : {SpreadOf(values), running.spread()}) {
        EXPECT_EQ(*s.mean, 1e6);
        EXPECT_NEAR(*s.deviation / (std::sqrt(2.5) * step), 1.0, 1e-12);
        EXPECT_NEAR(*s.meanMovingRange / (2.25 * step), 1.0, 1e-12);
    }
}

// The whole-run accumulator gives what the window gives over the same values, over a long run
// with a mean far from zero.
TEST(Capability, RunningSpreadAgreesWithTheWindowOverTheSameValues) {
    std::mt19937_64 random(17);
    std::normal_distribution<double> normal(250000.0, 0.03);
    std::vector<double> values;
    RunningSpread running;
    for (int i = 0; i < 200000; ++i) {
        values.push_back(normal(random));
        running.add(values.back());
    }
    const Spread whole = running.spread();
    const Spread window = SpreadOf(values);
    EXPECT_EQ(whole.count, window.count);
    EXPECT_NEAR(*whole.mean, *window.mean, 1e-9 * *window.deviation);
    EXPECT_NEAR(*whole.deviation / *window.deviation, 1.0, 1e-9);
    EXPECT_NEAR(*whole.meanMovingRange / *window.meanMovingRange, 1.0, 1e-9);

    running.reset();
    running.add(3.0);
    EXPECT_EQ(running.spread().count, 1);
    EXPECT_FALSE(running.spread().meanMovingRange);
}
