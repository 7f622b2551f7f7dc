// The live evaluation of replies: band, colours, statistics over the rolling history, the chart
// history and its range, and the Reset of a slot.
#include "recording/live_eval.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "recording/capability.h"
#include "stats/control_chart.h"
#include "support/array_shift.h"
#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

constexpr int kSlot = 3;

class LiveEval : public StationTest {
  protected:
    void Band(double setValue, double tolerance) {
        s().slot[kSlot].displaySetValue = setValue;
        s().slot[kSlot].displayTolerance = tolerance;
    }
    const core::LiveDisplay& Reply(double gf, double pp = 0.0, uint16_t vector = 0) {
        s().record.dataGfDouble = gf;
        s().record.dataPPDouble = pp;
        s().record.dataVec = vector;
        recording::SetDataSensor(st, kSlot);
        return view.lastLive[kSlot];
    }
    const std::array<double, core::kChartHistory>& Chart() { return s().slot[kSlot].gfTolBufSens; }
};

TEST_F(LiveEval, FirstReplyIsShownOnceWithItsStatisticsAndChart) {
    Band(5.0, 0.5);
    const core::LiveDisplay& d = Reply(5.0, 1.5, 77);

    EXPECT_EQ(view.liveCount[kSlot], 1);
    EXPECT_EQ(s().slot[kSlot].anzDataSens, 1.0);
    EXPECT_EQ(d.value, 5.0);
    EXPECT_EQ(d.pp, 1.5);
    EXPECT_EQ(d.vector, 77);
    EXPECT_EQ(d.mean, 5.0);
    EXPECT_EQ(d.deviation, 0.0);
    EXPECT_EQ(d.percentOut, 0.0);
    EXPECT_EQ(d.valueColour, core::kGreen);
    EXPECT_EQ(d.meanColour, core::kGreen);
    EXPECT_EQ(d.plotColour, core::kLightGrey);
    EXPECT_EQ(d.yMin, 2.5);
    EXPECT_EQ(d.yMax, 7.5);
    ASSERT_EQ(d.chart, &Chart());
    EXPECT_EQ(Chart()[2997], 5.0);
    EXPECT_EQ(Chart()[2998], 5.5);
    EXPECT_EQ(Chart()[2999], 4.5);
    EXPECT_EQ(Chart()[2996], 0.0);
    EXPECT_EQ(s().slot[kSlot].gfBufSens[0], 5.0);
}

// One reply against a band; the band is closed, and its lower limit never goes below 0.
TEST_F(LiveEval, BandLimitsAndColours) {
    struct Case {
        double setValue, tolerance, gf;
        double upper, lower;
        uint32_t colour;  // value, mean and (red or grey) plot area agree for a single reply
    } cases[] = {
        {5.0, 0.5, 5.5, 5.5, 4.5, core::kGreen},  // on the upper limit
        {5.0, 0.5, 4.5, 5.5, 4.5, core::kGreen},  // on the lower limit
        {5.0, 0.5, 5.6, 5.5, 4.5, core::kRed},   {5.0, 0.5, 4.4, 5.5, 4.5, core::kRed},
        {1.0, 3.0, 0.0, 4.0, 0.0, core::kGreen},  // lower limit clipped at 0, not -2
        {-5.0, 1.0, 0.0, -4.0, 0.0, core::kRed},  // upper below lower: nothing is inside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << "set " << c.setValue << " tol " << c.tolerance << " gf " << c.gf);
        s().slot[kSlot] = core::SensorSlot{};
        Band(c.setValue, c.tolerance);
        const core::LiveDisplay& d = Reply(c.gf);
        EXPECT_EQ(Chart()[2998], c.upper);
        EXPECT_EQ(Chart()[2999], c.lower);
        EXPECT_EQ(d.valueColour, c.colour);
        EXPECT_EQ(d.meanColour, c.colour);
        EXPECT_EQ(d.plotColour, c.colour == core::kGreen ? core::kLightGrey : core::kRed);
        EXPECT_EQ(d.percentOut, c.colour == core::kGreen ? 0.0 : 100.0);
        EXPECT_EQ(d.yMin, std::min({c.gf, c.upper, c.lower}) - 2.0);
    }
}

TEST_F(LiveEval, ChartRangeStartsAtTenThousandAndZero) {
    struct Case {
        double gf, setValue, tolerance, yMin, yMax;
    } cases[] = {
        {5.0, 5.0, 0.5, 2.5, 7.5},
        {10005.0, 10005.0, 1.0, 9998.0, 10008.0},  // everything above 10000: min stays 10000
        {0.0, 0.0, 0.0, -2.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gf);
        s().slot[kSlot] = core::SensorSlot{};
        Band(c.setValue, c.tolerance);
        const core::LiveDisplay& d = Reply(c.gf);
        EXPECT_EQ(d.yMin, c.yMin);
        EXPECT_EQ(d.yMax, c.yMax);
    }
}

TEST_F(LiveEval, TwoValuesOutsideWithAMeanInside) {
    Band(5.0, 0.5);
    Reply(4.0);
    const core::LiveDisplay& d = Reply(6.0);
    EXPECT_EQ(d.mean, 5.0);
    EXPECT_EQ(d.meanColour, core::kGreen);
    EXPECT_EQ(d.plotColour, core::kLightGrey);
    EXPECT_EQ(d.valueColour, core::kRed);
    EXPECT_EQ(d.percentOut, 100.0);
    EXPECT_DOUBLE_EQ(d.deviation, std::sqrt(2.0));
    EXPECT_EQ(s().slot[kSlot].gfBufSens[0], 6.0);
    EXPECT_EQ(s().slot[kSlot].gfBufSens[1], 4.0);
    // Chart history, oldest first.
    EXPECT_EQ(Chart()[2994], 4.0);
    EXPECT_EQ(Chart()[2997], 6.0);
}

TEST_F(LiveEval, HistoryRollsAfterAThousandValues) {
    Band(5.0, 0.5);
    Reply(100.0);  // the oldest value, an outlier
    for (int i = 0; i < 999; ++i) {
        Reply(5.0);
    }
    const core::LiveDisplay before = view.lastLive[kSlot];
    EXPECT_EQ(s().slot[kSlot].anzDataSens, 1000.0);
    EXPECT_NEAR(before.percentOut, 0.1, 1e-12);
    EXPECT_NEAR(before.mean, 5.095, 1e-9);
    EXPECT_EQ(before.yMax, 102.0);
    EXPECT_EQ(s().slot[kSlot].gfBufSens[999], 100.0);
    EXPECT_EQ(Chart()[0], 100.0);

    const core::LiveDisplay& after = Reply(5.0);
    EXPECT_EQ(s().slot[kSlot].anzDataSens, 1000.0);
    EXPECT_EQ(after.percentOut, 0.0);
    EXPECT_EQ(after.mean, 5.0);
    EXPECT_EQ(after.deviation, 0.0);
    EXPECT_EQ(after.yMax, 7.5);
    EXPECT_EQ(s().slot[kSlot].gfBufSens[999], 5.0);
    EXPECT_EQ(Chart()[0], 5.0);
}

TEST_F(LiveEval, NewBandRejudgesTheHistoryButNotTheChart) {
    Band(5.0, 0.5);
    Reply(5.0);
    Reply(5.0);
    Band(10.0, 0.5);  // the operator edits the set value during the run
    const core::LiveDisplay& d = Reply(10.0);
    EXPECT_NEAR(d.percentOut, 200.0 / 3.0, 1e-9);
    EXPECT_EQ(d.valueColour, core::kGreen);
    EXPECT_EQ(d.meanColour, core::kRed);
    EXPECT_EQ(d.plotColour, core::kRed);
    const double expected[] = {5.0, 5.5, 4.5, 5.0, 5.5, 4.5, 10.0, 10.5, 9.5};
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Chart()[2991 + i], expected[i]) << i;
    }
    EXPECT_EQ(d.yMin, 2.5);
    EXPECT_EQ(d.yMax, 12.5);
}

TEST_F(LiveEval, ResetZeroesTheSlotAndStartsANewHistory) {
    Band(5.0, 0.5);
    Reply(9.0, 3.0, 4);
    Reply(9.5);
    recording::ResetSlot(st, kSlot);

    const core::SensorSlot& sl = s().slot[kSlot];
    EXPECT_EQ(sl.anzDataSens, 0.0);
    for (double v : sl.gfBufSens) {
        ASSERT_EQ(v, 0.0);
    }
    for (double v : sl.gfTolBufSens) {
        ASSERT_EQ(v, 0.0);
    }
    const core::LiveDisplay& d = view.lastLive[kSlot];
    EXPECT_EQ(view.liveCount[kSlot], 3);
    EXPECT_EQ(d.value, 0.0);
    EXPECT_EQ(d.pp, 0.0);
    EXPECT_EQ(d.mean, 0.0);
    EXPECT_EQ(d.deviation, 0.0);
    EXPECT_EQ(d.percentOut, 0.0);
    EXPECT_EQ(d.valueColour, core::kGreen);
    EXPECT_EQ(d.meanColour, core::kGreen);
    EXPECT_EQ(d.plotColour, core::kLightGrey);
    EXPECT_EQ(d.yMin, -2.0);
    EXPECT_EQ(d.yMax, 2.0);
    EXPECT_EQ(d.chart, &sl.gfTolBufSens);

    const core::LiveDisplay& next = Reply(5.0);
    EXPECT_EQ(sl.anzDataSens, 1.0);
    EXPECT_EQ(next.mean, 5.0);
    EXPECT_EQ(view.liveCount[2] + view.liveCount[4], 0);  // other slots untouched
}

// Regression: the rounding of the sum carried the mean of identical values lying on the upper limit
// just above it, so the mean showed red while every value was green.
TEST_F(LiveEval, MeanOfValuesOnALimitStaysInside) {
    Band(3.2, 0.1);  // upper limit 3.2 + 0.1, which the value 3.3 meets
    for (int i = 1; i <= 1000; ++i) {
        const core::LiveDisplay& d = Reply(33 / 10.0);
        ASSERT_EQ(d.valueColour, core::kGreen) << "reply " << i;
        ASSERT_EQ(d.meanColour, core::kGreen) << "reply " << i;
        ASSERT_EQ(d.mean, 3.3) << "reply " << i;
    }
}

TEST(ArrayShift, MovesAndFillsWithZero) {
    struct Case {
        int places;
        std::array<double, 5> expected;
    } cases[] = {
        {0, {1, 2, 3, 4, 5}}, {1, {0, 1, 2, 3, 4}}, {-3, {4, 5, 0, 0, 0}},
        {4, {0, 0, 0, 0, 1}}, {5, {0, 0, 0, 0, 0}}, {-2147483647 - 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        std::array<double, 5> a{1, 2, 3, 4, 5};
        support::Shift(a, c.places);
        EXPECT_EQ(a, c.expected) << c.places;
    }
}

}  // namespace
}  // namespace vantorel::recording_test

namespace vantorel::recording_test {
namespace {

// Worked by hand: band 10 ± 0.3 (9.7..10.3), values 10.0, 10.2, 9.9, 10.1. Mean 10.05; squared
// deviations 0.0025 + 0.0225 + 0.0225 + 0.0025 = 0.05, s = sqrt(0.05 / 3) = 0.1290994.
// Cp = 0.6 / (6 s) = 0.7745967; Cpk = min(10.3 - 10.05, 10.05 - 9.7) / (3 s) = 0.25 / 0.3872983
// = 0.6454972.
// Cp and Cpk from the within deviation (mean moving range / 1.128), Pp and Ppk from the overall
// sample deviation, against the band the reply is judged by.
TEST_F(LiveEval, CapabilityOfAHandWorkedExample) {
    st.options.capability = true;
    Band(10.0, 0.3);
    const core::LiveDisplay& first = Reply(10.0);
    EXPECT_TRUE(first.capabilityOn);
    EXPECT_FALSE(first.capabilityValid);  // one value has no spread
    Reply(10.2);
    Reply(9.9);
    // 10.0 10.2 9.9 10.1: mean 10.05, s = 0.1290994, moving ranges 0.2 0.3 0.2, MR = 0.2333333,
    // within sigma = MR / 1.128 = 0.2068558.
    const core::LiveDisplay& d = Reply(10.1);
    ASSERT_TRUE(d.capabilityValid);
    EXPECT_NEAR(d.deviation, 0.1290994, 1e-7);
    EXPECT_NEAR(d.ppIndex, 0.6 / (6.0 * 0.1290994449), 1e-7);      // 0.7745967
    EXPECT_NEAR(d.ppk, 0.25 / (3.0 * 0.1290994449), 1e-7);         // 0.6454972
    EXPECT_NEAR(d.cp, 0.6 / (6.0 * (0.7 / 3.0 / 1.128)), 1e-9);    // 0.4834286
    EXPECT_NEAR(d.cpk, 0.25 / (3.0 * (0.7 / 3.0 / 1.128)), 1e-9);  // 0.4028571

    // The band is taken as it is at this reply, like the judgement of the value.
    Band(10.0, 1.0);
    const core::LiveDisplay& wide = Reply(10.05);  // the mean stays 10.05
    EXPECT_NEAR(wide.mean, 10.05, 1e-12);
    const double dev = std::sqrt((0.05 + 0.0) / 4.0);
    EXPECT_NEAR(wide.ppIndex, 2.0 / (6.0 * dev), 1e-9);
    EXPECT_NEAR(wide.ppk, 0.95 / (3.0 * dev), 1e-9);
    EXPECT_NEAR(wide.cp, 2.0 / (6.0 * (0.1875 / 1.128)), 1e-9);  // ranges 0.05 0.2 0.3 0.2
    EXPECT_NEAR(wide.cpk, 0.95 / (3.0 * (0.1875 / 1.128)), 1e-9);

    // A mean outside the band gives negative Cpk and Ppk.
    s().slot[kSlot] = core::SensorSlot{};
    Band(10.0, 0.3);
    Reply(10.5);
    const core::LiveDisplay& off = Reply(10.7);  // mean 10.6, s = 0.1414214, MR = 0.2
    EXPECT_NEAR(off.ppk, (10.3 - 10.6) / (3.0 * std::sqrt(0.02)), 1e-9);
    EXPECT_NEAR(off.cpk, (10.3 - 10.6) / (3.0 * (0.2 / 1.128)), 1e-9);

    // A lower limit held at 0: the band is 0 .. 4, not 6 wide.
    s().slot[kSlot] = core::SensorSlot{};
    Band(1.0, 3.0);
    Reply(1.0);
    Reply(1.4);
    const core::LiveDisplay& low = Reply(0.8);  // mean 1.0667, s = 0.3055050, MR = 0.5
    EXPECT_NEAR(low.ppIndex, 4.0 / (6.0 * 0.3055050463), 1e-8);
    EXPECT_NEAR(low.cp, 4.0 / (6.0 * (0.5 / 1.128)), 1e-9);
    EXPECT_NEAR(low.cpk, (3.2 / 3.0) / (3.0 * (0.5 / 1.128)), 1e-9);  // nearer the lower limit 0
}

// Once more than 1000 values have come, the indices are over the newest 1000 only: the history
// rolls, and the values that left it count no more.
TEST_F(LiveEval, CapabilityOverTheNewestThousandAfterTheHistoryRollsOver) {
    st.options.capability = true;
    Band(5.0, 1.0);
    std::vector<double> sent;
    for (int i = 0; i < 1250; ++i) {
        // Wide at first, then a narrow pattern: the first 250 must drop out of the figures.
        const double value = i < 250 ? (i % 2 == 0 ? 4.1 : 5.9) : 5.0 + 0.1 * ((i * 7) % 5 - 2);
        sent.push_back(value);
        Reply(value);
    }
    const std::vector<double> newest(sent.end() - core::kValueHistory, sent.end());
    double mean = 0.0;
    for (const double v : newest) {
        mean += v;
    }
    mean /= static_cast<double>(newest.size());
    double squares = 0.0;
    double ranges = 0.0;
    for (std::size_t i = 0; i < newest.size(); ++i) {
        squares += (newest[i] - mean) * (newest[i] - mean);
        ranges += i > 0 ? std::fabs(newest[i] - newest[i - 1]) : 0.0;
    }
    const double s = std::sqrt(squares / (static_cast<double>(newest.size()) - 1.0));
    const double within = ranges / (static_cast<double>(newest.size()) - 1.0) / 1.128;
    const core::LiveDisplay& d = view.lastLive[kSlot];
    ASSERT_TRUE(d.capabilityValid);
    EXPECT_NEAR(d.mean, mean, 1e-9);
    EXPECT_NEAR(d.ppIndex, 2.0 / (6.0 * s), 1e-9);
    EXPECT_NEAR(d.ppk, std::min(6.0 - mean, mean - 4.0) / (3.0 * s), 1e-9);
    EXPECT_NEAR(d.cp, 2.0 / (6.0 * within), 1e-9);
    EXPECT_NEAR(d.cpk, std::min(6.0 - mean, mean - 4.0) / (3.0 * within), 1e-9);
}

TEST_F(LiveEval, CapabilityBlankWithoutSpreadAndAbsentWhenTheOptionIsOff) {
    st.options.capability = true;
    Band(5.0, 0.5);
    Reply(5.0);
    const core::LiveDisplay& same = Reply(5.0);
    EXPECT_TRUE(same.capabilityOn);
    EXPECT_FALSE(same.capabilityValid);  // s = 0 would divide by zero

    recording::ResetSlot(st, kSlot);
    EXPECT_TRUE(view.lastLive[kSlot].capabilityOn);
    EXPECT_FALSE(view.lastLive[kSlot].capabilityValid);

    st.options.capability = false;
    Reply(4.0);
    const core::LiveDisplay& off = Reply(6.0);
    EXPECT_FALSE(off.capabilityOn);
    EXPECT_FALSE(off.capabilityValid);
}

// With the control charts on, each Reading carries the slot's chart point: no limits until the
// baseline is complete, then the limits it gave, and the rule a reading completes on that very
// reading. Baseline 10.0 10.2 9.9 10.1 10.0: CL 10.04, MR-bar 0.2, sigma 0.2 / 1.128, UCL 10.572.
TEST_F(LiveEval, ControlChartPointsWithEachReadingAndAResetStartsOver) {
    st.options.controlCharts = true;
    stats::ChartSettings settings;
    settings.baseline = 5;
    settings.rules = *stats::ParseRuleSet("N1,N2").set;
    st.charts[kSlot] = stats::ControlChart(settings);
    Band(10.0, 1.0);
    const auto add = [&](double value) {
        s().record.dataGfDouble = value;
        return recording::EvaluateReply(st, kSlot);
    };
    for (const double v : {10.0, 10.2, 9.9, 10.1}) {
        const recording::Reading r = add(v);
        ASSERT_TRUE(r.chartOn);
        EXPECT_FALSE(r.chart.limits);
        EXPECT_EQ(r.chart.rules, 0);
    }
    const recording::Reading fifth = add(10.0);
    ASSERT_TRUE(fifth.chart.limits);
    EXPECT_NEAR(fifth.chart.limits->centre, 10.04, 1e-12);
    EXPECT_NEAR(fifth.chart.limits->upper, 10.04 + 3.0 * 0.2 / 1.128, 1e-12);
    EXPECT_NEAR(fifth.chart.limits->lower, 10.04 - 3.0 * 0.2 / 1.128, 1e-12);
    EXPECT_EQ(add(10.5).chart.rules, 0);  // inside the limits
    const recording::Reading beyond = add(10.6);
    EXPECT_EQ(beyond.chart.rules, 1);  // N1 on the reading beyond UCL
    EXPECT_TRUE(beyond.chart.episodeBegins);
    EXPECT_EQ(beyond.ruleFamily, stats::RuleFamily::Nelson);
    const recording::Reading back = add(10.1);
    EXPECT_EQ(back.chart.rules, 0);
    ASSERT_TRUE(back.chart.episodeEnded);
    EXPECT_EQ(back.chart.episodeEnded->readings, 1);

    recording::ResetSlot(st, kSlot);
    EXPECT_FALSE(add(12.0).chart.limits) << "a Reset starts a new baseline";

    st.options.controlCharts = false;
    EXPECT_FALSE(add(10.0).chartOn);
}

TEST(Capability, ColourThresholdsAndInvalidInputs) {
    struct Case {
        double index;
        uint32_t colour;
    } cases[] = {
        {2.0, core::kGreen},  {1.33, core::kGreen}, {1.3299, core::kYellow},
        {1.0, core::kYellow}, {0.9999, core::kRed}, {-0.5, core::kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(recording::CapabilityColour(c.index), c.colour);
    }
    EXPECT_FALSE(recording::ComputeCapability(1, 5.0, 0.1, 0.5, 4.5, 5.5).valid);
    EXPECT_FALSE(recording::ComputeCapability(5, 5.0, 0.0, 0.5, 4.5, 5.5).valid);
    EXPECT_FALSE(recording::ComputeCapability(5, 5.0, std::nan(""), 0.5, 4.5, 5.5).valid);
    EXPECT_FALSE(recording::ComputeCapability(5, 5.0, 0.1, 0.0, 4.5, 5.5).valid);  // no moving range
    EXPECT_TRUE(recording::ComputeCapability(2, 5.0, 0.1, 0.5, 4.5, 5.5).valid);
}

}  // namespace
}  // namespace vantorel::recording_test
