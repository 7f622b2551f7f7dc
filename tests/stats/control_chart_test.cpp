// The I-MR chart of a slot: limits worked out by hand from a baseline, none before it, fixed after
// it, frozen and cleared from outside; moving ranges; episodes and the count of violations.
#include <gtest/gtest.h>

#include <vector>

#include "stats/control_chart.h"

using namespace vantorel::stats;

namespace {

// 10.0, 10.4, 9.8, 10.2, 10.1: CL = 50.5 / 5 = 10.1; moving ranges 0.4, 0.6, 0.4, 0.1, MR-bar =
// 1.5 / 4 = 0.375; sigma = 0.375 / 1.128; MR limit 3.267 * 0.375 = 1.225125.
const std::vector<double> kBaseline = {10.0, 10.4, 9.8, 10.2, 10.1};
constexpr double kSigma = 0.375 / 1.128;

ChartSettings Settings(int baseline, const char* rules = "N1,N2,N3,N5") {
    ChartSettings s;
    s.baseline = baseline;
    s.rules = *ParseRuleSet(rules).set;
    return s;
}

}  // namespace

TEST(ControlChart, LimitsFromTheBaselineWorkedByHand) {
    const auto limits = LimitsOf(kBaseline);
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->centre, 10.1, 1e-12);
    EXPECT_NEAR(limits->meanMovingRange, 0.375, 1e-12);
    EXPECT_NEAR(limits->sigma, kSigma, 1e-12);
    EXPECT_NEAR(limits->upper, 10.1 + 3 * kSigma, 1e-12);
    EXPECT_NEAR(limits->lower, 10.1 - 3 * kSigma, 1e-12);
    EXPECT_NEAR(limits->upper, 11.097340425531915, 1e-12);
    EXPECT_NEAR(limits->rangeUpper, 1.225125, 1e-12);

    EXPECT_FALSE(LimitsOf(std::vector<double>{10.0}));
    EXPECT_FALSE(LimitsOf(std::vector<double>{10.0, 10.0, 10.0}));
    EXPECT_FALSE(MakeLimits(10.0, 0.0));
    EXPECT_FALSE(MakeLimits(10.0, -1.0));
}

TEST(ControlChart, NoLimitsNorRulesUntilTheBaselineThenFixed) {
    ControlChart chart(Settings(5));
    std::vector<ChartPoint> points;
    for (const double v : kBaseline) {
        points.push_back(chart.add(v));
    }
    EXPECT_FALSE(points[0].movingRange);
    EXPECT_NEAR(*points[1].movingRange, 0.4, 1e-12);
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(points[i].limits) << i;
        EXPECT_FALSE(points[i].checked) << i;
    }
    // The fifth reading completes the baseline: the limits exist from it on, the rules look at the
    // readings after it.
    ASSERT_TRUE(points[4].limits);
    EXPECT_FALSE(points[4].checked);
    EXPECT_NEAR(points[4].limits->centre, 10.1, 1e-12);
    EXPECT_EQ(chart.limitsSource(), LimitsSource::Baseline);

    // Far readings later do not move them; one beyond UCL flags N1, a jump flags the MR chart.
    const ChartPoint high = chart.add(11.2);
    EXPECT_TRUE(high.checked);
    EXPECT_EQ(high.rules, 0b0001);
    EXPECT_FALSE(high.rangeBeyond);  // 1.1 <= 1.225125
    const ChartPoint low = chart.add(9.9);
    EXPECT_TRUE(low.rangeBeyond);  // 1.3
    EXPECT_EQ(low.rules, 0);
    EXPECT_NEAR(low.limits->centre, 10.1, 1e-12);
    EXPECT_NEAR(chart.limits()->upper, 11.097340425531915, 1e-12);
}

TEST(ControlChart, ABaselineWithoutSpreadIsTakenAgain) {
    ControlChart chart(Settings(3));
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(chart.add(5.0).limits);
    }
    chart.add(5.0);
    chart.add(5.2);
    const ChartPoint third = chart.add(5.0);
    ASSERT_TRUE(third.limits);
    EXPECT_NEAR(third.limits->centre, 15.2 / 3, 1e-12);
    EXPECT_NEAR(third.limits->meanMovingRange, 0.2, 1e-12);
}

TEST(ControlChart, FrozenLimitsAndBackToTheBaseline) {
    ControlChart chart(Settings(5));
    const ImrLimits frozen = *MakeLimits(0.0, 1.128);  // sigma 1
    chart.freeze(frozen);
    EXPECT_EQ(chart.limitsSource(), LimitsSource::Frozen);
    // Checked from the first reading on, while the baseline is collected behind them.
    const ChartPoint first = chart.add(10.0);
    EXPECT_TRUE(first.checked);
    EXPECT_EQ(first.rules, 0b0001);
    for (std::size_t i = 1; i < kBaseline.size(); ++i) {
        EXPECT_NEAR(chart.add(kBaseline[i]).limits->centre, 0.0, 0.0);
    }
    chart.unfreeze();
    EXPECT_EQ(chart.limitsSource(), LimitsSource::Baseline);
    EXPECT_NEAR(chart.limits()->centre, 10.1, 1e-12);  // 10.0 + the rest of kBaseline

    // A reset forgets the baseline but keeps frozen limits; without them there are none.
    chart.freeze(frozen);
    chart.reset();
    EXPECT_EQ(chart.limitsSource(), LimitsSource::Frozen);
    EXPECT_EQ(chart.readings(), 0);
    chart.unfreeze();
    EXPECT_EQ(chart.limitsSource(), LimitsSource::None);
    EXPECT_FALSE(chart.add(1.0).checked);
}

// An episode starts at the first flagged reading and ends at the first that completes no rule.
TEST(ControlChart, EpisodesAndViolationCounts) {
    ControlChart chart(Settings(25, "N1,N5"));
    chart.freeze(*MakeLimits(0.0, 1.128));
    const std::vector<double> values = {0.0, 3.5, 2.5, 0.0, 0.0, -4.0, 0.0};
    std::vector<ChartPoint> p;
    for (const double v : values) {
        p.push_back(chart.add(v));
    }
    EXPECT_EQ(p[1].rules, 0b0001);  // N1
    EXPECT_TRUE(p[1].episodeBegins);
    EXPECT_EQ(p[2].rules, 0b1'0000);  // N5: 3.5 and 2.5 beyond 2 sigma
    EXPECT_FALSE(p[2].episodeBegins);
    ASSERT_TRUE(p[3].episodeEnded);
    EXPECT_EQ(p[3].episodeEnded->first, 2);
    EXPECT_EQ(p[3].episodeEnded->last, 3);
    EXPECT_EQ(p[3].episodeEnded->readings, 2);
    EXPECT_FALSE(p[4].episodeEnded);
    EXPECT_TRUE(p[5].episodeBegins);
    ASSERT_TRUE(p[6].episodeEnded);
    EXPECT_EQ(p[6].episodeEnded->first, 6);
    EXPECT_EQ(p[6].episodeEnded->readings, 1);
    EXPECT_FALSE(chart.episode());

    EXPECT_TRUE(chart.add(5.0).episodeBegins);
    ASSERT_TRUE(chart.episode());
    EXPECT_EQ(chart.episode()->first, 8);
    EXPECT_EQ(chart.episodes(), 3);
    EXPECT_EQ(chart.violations()[0], 3);
    EXPECT_EQ(chart.violations()[4], 1);
}
