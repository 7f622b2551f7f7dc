// The statistics of a selection, worked out by hand: the judgement by the band in force at each
// reading, the indices against the band at the end, time bounds inclusive to the second, and
// several files taken as one series. check_review_stats.py compares larger series with numpy.
#include <gtest/gtest.h>

#include "review/run_log.h"
#include "review/selection.h"
#include "review/selection_stats.h"
#include "tests/review/review_files.h"

using namespace vantorel::review;
using vantorel::testing::Header;
using vantorel::testing::kGoodLines;

namespace {

RecordedFile Gf(const std::string& lines, const std::string& path = "f.dat") {
    return ParseRecordedFile(Header("Tank A", "GF\t", "") + lines, path);
}

TEST(SelectionStats, ThreeReadingsWorkedByHand) {
    const RecordedFile file =
        ParseRecordedFile(Header("Tank A", "GF\tPP\t") + std::string(kGoodLines), "f.dat");
    // 5.0, 5.2, 4.9 against 5 +- 0.1: mean 5.033333, s = sqrt(0.046667 / 2), moving ranges 0.2 and
    // 0.3, so sigma within = 0.25 / 1.128; 5.2 is out, 4.9 on the lower limit is in.
    const SelectionStats s = StatsOf(file, 0, SelectAll(file), BandTrack(Band{5.0, 0.1}));
    EXPECT_EQ(s.count, 3);
    EXPECT_NEAR(*s.mean, 5.0333333333, 1e-9);
    EXPECT_NEAR(*s.deviation, 0.1527525232, 1e-9);
    EXPECT_EQ(*s.smallest, 4.9);
    EXPECT_EQ(*s.largest, 5.2);
    EXPECT_NEAR(*s.percentOut, 100.0 / 3.0, 1e-9);
    EXPECT_NEAR(*s.capability.cp, 0.2 * 1.128 / 1.5, 1e-9);
    EXPECT_NEAR(*s.capability.cpk, (5.1 - 5.0333333333) * 1.128 / 0.75, 1e-9);
    EXPECT_NEAR(*s.capability.pp, 0.2182178902, 1e-9);
    EXPECT_NEAR(*s.capability.ppk, 0.1454785935, 1e-9);
    EXPECT_EQ(IsoText(*s.first), "2026-12-12T19:10:44");
    EXPECT_EQ(IsoText(*s.last), "2026-12-12T19:10:45");
    // The PP column, all but equal: no moving range spread is not the same as no readings.
    const SelectionStats pp = StatsOf(file, 1, SelectIndices(file, 0, 2), BandTrack(Band{1.2, 0.1}));
    EXPECT_EQ(pp.count, 2);
    EXPECT_EQ(*pp.deviation, 0.0);
    EXPECT_FALSE(pp.capability.cp);
    EXPECT_FALSE(pp.capability.pp);
    EXPECT_EQ(*pp.percentOut, 0.0);
}

TEST(SelectionStats, WhatIsUndefinedStaysEmpty) {
    const RecordedFile file = Gf("12-12-2026\t19:10:44\t5.0\t\r\n");
    const SelectionStats one = StatsOf(file, 0, SelectAll(file), BandTrack());
    EXPECT_EQ(one.count, 1);
    EXPECT_EQ(*one.mean, 5.0);
    EXPECT_FALSE(one.deviation);
    EXPECT_FALSE(one.percentOut);  // no band
    EXPECT_FALSE(one.capability.cpk);
    const SelectionStats none = StatsOf(file, 0, Selection{}, BandTrack(Band{5, 1}));
    EXPECT_EQ(none.count, 0);
    EXPECT_FALSE(none.mean || none.smallest || none.percentOut || none.first);
    EXPECT_EQ(StatsOf(file, 3, SelectAll(file), BandTrack()).count, 0);  // a column it does not hold
}

// The run log moved the set value from 10 to 12 between the readings: 12.1 is in the new band,
// 10.1 was in the old one, so nothing is out; the indices use the band at the end (12 +- 0.3).
TEST(SelectionStats, JudgedByTheBandInForceWhenTheReadingCame) {
    const RunLog log = ParseRunLog(
        "2026-12-12 10:00:00.000\tSlot 1 Tank A\tset value 10.0000\ttolerance 0.3000\tCOM 1\tfile /d/_Tank "
        "A.dat\r\n"
        "2026-12-12 10:00:05.000\tSlot 1 Tank A\tset value 10.0000 -> 12.0000\tband 11.7000 .. 12.3000\r\n",
        "/d/_run.log");
    const RecordedFile file =
        Gf("12-12-2026\t10:00:01\t10.1\t\r\n12-12-2026\t10:00:02\t9.9\t\r\n"
           "12-12-2026\t10:00:06\t12.1\t\r\n12-12-2026\t10:00:07\t11.9\t\r\n",
           "/d/_Tank A.dat");
    const SelectionStats s = StatsOf(file, 0, SelectAll(file), BandTrack(*SlotForFile(log, file)));
    EXPECT_EQ(*s.percentOut, 0.0);
    EXPECT_EQ(s.band, (Band{12.0, 0.3}));
    // The same readings against the first band alone: the last two are out.
    EXPECT_EQ(*StatsOf(file, 0, SelectAll(file), BandTrack(Band{10.0, 0.3})).percentOut, 50.0);
    // Mean moving range (0.2 + 2.2 + 0.2) / 3 against the width 0.6 of the last band.
    const SelectionStats sel = StatsOf(file, 0, SelectAll(file), BandTrack(*SlotForFile(log, file)));
    EXPECT_NEAR(*sel.capability.cp, 0.6 / (6.0 * (2.6 / 3.0) / 1.128), 1e-9);
}

// Both bounds take their whole second; after a clock step back a second can come twice, and every
// reading within the bounds counts, in file order.
TEST(SelectionStats, TimeBoundsInclusiveAcrossAClockStep) {
    const RecordedFile file =
        Gf("12-12-2026\t03:00:00\t1\t\r\n"
           "12-12-2026\t03:00:01\t2\t\r\n"
           "12-12-2026\t03:00:01\t3\t\r\n"
           "12-12-2026\t03:00:02\t4\t\r\n"
           "12-12-2026\t03:00:03\t5\t\r\n"
           "12-12-2026\t02:00:00\t6\t\r\n"  // the clock went back an hour
           "12-12-2026\t03:00:01\t7\t\r\n");
    const auto at = [](const char* text) { return *ParseTimeArgument(text); };
    const Selection sel = SelectTime(file, TimeRange{at("2026-12-12 03:00:01"), at("2026-12-12T03:00:02")});
    EXPECT_EQ(sel, (Selection{IndexRange{1, 4}, IndexRange{6, 7}}));
    const SelectionStats s = StatsOf(file, 0, sel, BandTrack());
    EXPECT_EQ(s.count, 4);
    EXPECT_EQ(*s.mean, 4.0);  // 2, 3, 4, 7
    EXPECT_EQ(SelectTime(file, TimeRange{at("2026-12-12 03:00:04"), std::nullopt}), Selection{});
    EXPECT_EQ(CountOf(SelectTime(file, TimeRange{std::nullopt, at("2026-12-12 02:59:59")})), 1u);
    EXPECT_EQ(CountOf(SelectTime(file, TimeRange{})), 7u);
}

// Two runs of a slot, one after the other, are one series: the same figures as one file holding
// both; each run judged by its own band.
TEST(SelectionStats, SeveralFilesAsOneSeries) {
    const RecordedFile first = Gf("12-12-2026\t10:00:00\t5.0\t\r\n12-12-2026\t10:00:01\t5.4\t\r\n");
    const RecordedFile second = Gf("12-13-2026\t10:00:00\t5.1\t\r\n12-13-2026\t10:00:01\t4.8\t\r\n");
    const RecordedFile both =
        Gf("12-12-2026\t10:00:00\t5.0\t\r\n12-12-2026\t10:00:01\t5.4\t\r\n"
           "12-13-2026\t10:00:00\t5.1\t\r\n12-13-2026\t10:00:01\t4.8\t\r\n");
    const std::vector<FileSelection> parts = {
        {&first, SelectAll(first), BandTrack(Band{5.0, 0.5})},
        {&second, SelectAll(second), BandTrack(Band{5.0, 0.1})},
    };
    const SelectionStats s = StatsOf(parts, "GF");
    const SelectionStats one = StatsOf(both, 0, SelectAll(both), BandTrack(Band{5.0, 0.1}));
    EXPECT_EQ(s.count, 4);
    EXPECT_DOUBLE_EQ(*s.mean, *one.mean);
    EXPECT_DOUBLE_EQ(*s.deviation, *one.deviation);
    EXPECT_DOUBLE_EQ(*s.capability.cpk, *one.capability.cpk);
    EXPECT_EQ(*s.percentOut, 25.0);    // only 4.8, out of the second run's band
    EXPECT_EQ(*one.percentOut, 50.0);  // 5.4 too, against the narrow band
    EXPECT_EQ(IsoText(*s.last), "2026-12-13T10:00:01");
}

TEST(SelectionStats, ReadingsOfASecondSpreadWithinIt) {
    const RecordedFile file =
        Gf("12-12-2026\t10:00:00\t1\t\r\n12-12-2026\t10:00:00\t1\t\r\n12-12-2026\t10:00:00\t1\t\r\n"
           "12-12-2026\t10:00:00\t1\t\r\n12-12-2026\t10:00:01\t1\t\r\n12-12-2026\t09:59:59\t1\t\r\n");
    const double base = static_cast<double>(file.seconds[0]);
    const std::vector<double> spread = AxisValues(file, TimeAxis::SpreadSeconds);
    EXPECT_EQ(spread, (std::vector<double>{base, base + 0.25, base + 0.5, base + 0.75, base + 1, base - 1}));
    EXPECT_EQ(AxisValues(file, TimeAxis::ReadingNumber), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST(SelectionStats, BandAndTimeArguments) {
    EXPECT_EQ(ParseBandArgument("10.5,0.3"), (Band{10.5, 0.3}));
    EXPECT_EQ(ParseBandArgument("4, 5"), (Band{4, 5}));
    EXPECT_EQ(ParseBandArgument("4,5")->Limits().lower, 0.0);
    for (const char* bad :
         {"", "10", "10,", ",1", "10;0.3", "1e1,1", "10,-1", "10,0.3,1", "nan,1", "10,0x1"}) {
        EXPECT_FALSE(ParseBandArgument(bad)) << bad;
    }
    EXPECT_EQ(IsoText(*ParseTimeArgument("2028-02-29 23:59:59")), "2028-02-29T23:59:59");
    for (const char* bad : {"2026-02-29 00:00:00", "2026-12-12 24:00:00", "2026-12-12", "2026-12-12 1:00:00",
                            "2026-12-12X10:00:00", "12-12-2026 10:00:00", "2026-12-12 10:00:00.5"}) {
        EXPECT_FALSE(ParseTimeArgument(bad)) << bad;
    }
}

}  // namespace
