// Frozen control limits in a run: a Start or a slot's Reset gives the slot's chart the frozen limits
// only while its sensor name and set value are the ones they were frozen with, and the readings are
// then judged against them from the first one on; otherwise the chart takes its baseline.
#include <gtest/gtest.h>

#include "recording/live_eval.h"
#include "recording/record_vars.h"
#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

class FrozenLimitsRun : public StationTest {
  protected:
    FrozenLimitsRun() {
        st.options.controlCharts = true;
        st.options.controlBaseline = 5;
        s().slot[2].displayName = "Tank A";
        s().slot[2].displaySetValue = 10.0;
        s().slot[2].displayTolerance = 1.0;
        // CL 10, MR-bar 0.1128: sigma 0.1, control limits 9.7 .. 10.3.
        config::FrozenLimits entry;
        entry.sensorName = "Tank A";
        entry.setValue = 10.0;
        entry.centre = 10.0;
        entry.meanMovingRange = 0.1128;
        st.frozenLimits[2] = entry;
    }
    recording::Reading Reply(double gf) {
        s().record.dataGfDouble = gf;
        return recording::EvaluateReply(st, 2);
    }
};

TEST_F(FrozenLimitsRun, MatchingSlotIsJudgedAgainstTheFrozenLimitsFromItsFirstReading) {
    recording::InitDataRecVariables(st);
    EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::Frozen);
    EXPECT_EQ(st.charts[1].limitsSource(), stats::LimitsSource::None);  // no entry: the baseline

    // 10.35 is inside the tolerance band but beyond the frozen UCL of 10.3: rule 1 on reading 1,
    // which a baseline would only have collected.
    const recording::Reading r = Reply(10.35);
    ASSERT_TRUE(r.chart.limits);
    EXPECT_DOUBLE_EQ(r.chart.limits->upper, 10.3);
    EXPECT_DOUBLE_EQ(r.chart.limits->lower, 9.7);
    EXPECT_TRUE(r.inTolerance);
    EXPECT_EQ(r.chart.rules, 0b1);
    EXPECT_TRUE(r.chart.episodeBegins);

    // A Reset keeps them while name and set value still match.
    recording::ResetSlot(st, 2);
    EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::Frozen);
    EXPECT_EQ(Reply(10.0).chart.number, 1);
}

TEST_F(FrozenLimitsRun, AnotherNameOrSetValueTakesTheBaselineAtStartAndAtReset) {
    struct Case {
        const char* name;
        double setValue;
        const char* why;
    } cases[] = {{"Tank B", 10.0, "another sensor in the slot"}, {"Tank A", 10.5, "another set value"}};
    for (const Case& c : cases) {
        s().slot[2].displayName = c.name;
        s().slot[2].displaySetValue = c.setValue;
        recording::InitDataRecVariables(st);
        EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::None) << c.why;
        EXPECT_FALSE(Reply(10.35).chart.limits) << c.why;
        EXPECT_TRUE(st.frozenLimits[2]) << "the entry stays for its own product: " << c.why;
    }

    // The operator changes the set value back during the run: the next Reset applies the limits,
    // and a change away from it takes them off at the Reset after.
    s().slot[2].displayName = "Tank A";
    s().slot[2].displaySetValue = 10.0;
    recording::ResetSlot(st, 2);
    EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::Frozen);
    s().slot[2].displaySetValue = 10.2;
    recording::ResetSlot(st, 2);
    EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::None);
    for (double v : {10.0, 10.2, 10.1, 10.3, 10.0}) {
        Reply(v);
    }
    EXPECT_EQ(st.charts[2].limitsSource(), stats::LimitsSource::Baseline);
}

}  // namespace
}  // namespace vantorel::recording_test
