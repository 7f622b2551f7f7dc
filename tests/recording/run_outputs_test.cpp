// The outputs of a run, each on its own with Readings made by hand, and the order a run hands a
// Reading to them: display, output file, run log, then what the front end added.
#include "recording/run_outputs.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "recording/run_journal.h"
#include "tests/recording/station_fixture.h"

using namespace vantorel;

namespace {

// A reply of 12.3 against 10 ± 2, read at 2026-03-04 05:06:07 local time.
recording::Reading HandMade(int slot) {
    // Builds one reading whose band of 8 .. 12 is 10 ± 2. The value 12.3 lies above 12, so the
    // value, the mean of this single reply and all of it as percent out (1 of 1) are out of
    // tolerance.
    recording::Reading r;
    r.slot = slot;
    std::tm tm{};
    tm.tm_year = 2026 - 1900;
    tm.tm_mon = 2;
    tm.tm_mday = 4;
    tm.tm_hour = 5;
    tm.tm_min = 6;
    tm.tm_sec = 7;
    // With -1, mktime works out for itself whether daylight saving applies, so the result is
    // 05:06:07 local time whatever the season.
    tm.tm_isdst = -1;
    r.time = std::mktime(&tm);
    // The 250 ms make timeMs differ from the whole second; the file line keeps only whole seconds.
    r.timeMs = static_cast<int64_t>(r.time) * 1000 + 250;
    r.channels.dataChRef = 4321;
    r.channels.dataTemp = 25;
    r.channels.dataGfDouble = 12.3;
    r.channels.dataPPDouble = 0.5;
    r.gf = 12.3;
    r.pp = 0.5;
    r.setValue = 10.0;
    r.tolerance = 2.0;
    r.lower = 8.0;
    r.upper = 12.0;
    r.inTolerance = false;
    r.count = 1;
    r.mean = 12.3;
    r.meanInTolerance = false;
    r.percentOut = 100.0;
    return r;
}

class RunOutputsTest : public recording_test::StationTest {
  protected:
    // Columns 1, 6 and 9 are chosen, so a file line holds CH_REF, GF and TEMP in that order; PP is
    // left out.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        s().saveData = 1;
        s().saveDataColumn[1] = 1;  // CH_REF
        s().saveDataColumn[6] = 1;  // GF
        s().saveDataColumn[9] = 1;  // TEMP
        s().slot[1].recordFileNameSens = (dir.path() + "/_Tank.dat").toStdString();
    }
    // An empty array means the file was never created, which the order test relies on before
    // anything is written.
    QByteArray File() {
        QFile f(dir.path() + "/_Tank.dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QTemporaryDir dir;
};

// Looks at the other outputs at the moment each output is reached.
class OrderView : public vantorel::testing::ScriptedView {
  public:
    // The base is called first, so liveCount and lastLive already hold this reply when the hook
    // looks at the other outputs.
    void ShowLive(int slot, const core::LiveDisplay& d) override {
        ScriptedView::ShowLive(slot, d);
        if (onLive) {
            onLive();
        }
    }
    std::function<void()> onLive;
};

class LastOutput : public recording::ReadingOutput {
  public:
    void OnReading(const recording::Reading& r) override {
        seen.push_back(r.slot);
        if (onReading) {
            onReading();
        }
    }
    std::vector<int> seen;
    std::function<void()> onReading;
};

}  // namespace

TEST_F(RunOutputsTest, TheFileLineIsTheReadingsWithTheTimeItWasRead) {
    recording::WriteReading(st, HandMade(1));
    // Date as MM-DD-YYYY, then the time, then 4321, 12.300000 and 25 for the chosen columns,
    // ending in CR LF; the 0.5 of PP does not appear.
    EXPECT_EQ(File(), QByteArray("03-04-2026\t05:06:07\t4321\t12.300000\t25\r\n"));
}

TEST_F(RunOutputsTest, TheDisplayShowsTheReadingsJudgement) {
    recording::Reading r = HandMade(1);
    recording::ShowReading(st, r);
    ASSERT_EQ(view.liveCount[1], 1);
    EXPECT_DOUBLE_EQ(view.lastLive[1].value, 12.3);
    EXPECT_EQ(view.lastLive[1].valueColour, core::kRed);
    EXPECT_EQ(view.lastLive[1].meanColour, core::kRed);
    // 11.0 lies inside 8 .. 12, so both colours turn from red to green.
    r.gf = r.mean = 11.0;
    r.inTolerance = r.meanInTolerance = true;
    recording::ShowReading(st, r);
    EXPECT_EQ(view.lastLive[1].valueColour, core::kGreen);
    EXPECT_EQ(view.lastLive[1].meanColour, core::kGreen);
    EXPECT_EQ(view.lastLive[1].plotColour, core::kLightGrey);
}

TEST_F(RunOutputsTest, TheRunLogTalliesTheReadingAgainstItsOwnBand) {
    recording::RunJournal journal;
    recording::Reading r = HandMade(3);
    journal.OnReading(st, r);
    // 9.0 is out of tolerance against a set value of 100 but inside the reading's 8 .. 12. Only
    // the first reply, 12.3, counts as out.
    r.gf = 9.0;  // inside the reading's own band, whatever the slot shows now
    s().slot[3].displaySetValue = 100.0;
    journal.OnReading(st, r);
    EXPECT_EQ(journal.Tally(3).replies, 2u);
    EXPECT_EQ(journal.Tally(3).outOfTolerance, 1u);
}

TEST_F(RunOutputsTest, DisplayThenFileThenLogThenTheAddedOutputs) {
    OrderView order;
    st.view = &order;
    recording::RunJournal journal;
    st.journal = &journal;
    recording::RunOutputs outputs(st);
    LastOutput publisher;
    outputs.Add(&publisher);
    // Adding the same output twice still delivers to it once, as publisher.seen holding a single 1
    // shows.
    outputs.Add(&publisher);  // once only

    std::vector<std::string> seen;
    order.onLive = [&] {
        seen.push_back("display: file " + std::to_string(File().size()) + " bytes, log " +
                       std::to_string(journal.Tally(1).replies));
    };
    publisher.onReading = [&] {
        seen.push_back("publisher: file " + std::to_string(File().size()) + " bytes, log " +
                       std::to_string(journal.Tally(1).replies));
    };
    // Set before delivery so the check below can show that a reading clears it.
    order.noData[1] = true;
    outputs.Deliver(HandMade(1));
    // The journal is local to this test while the station lives in the fixture, so the pointer is
    // cleared before the journal goes out of scope.
    st.journal = nullptr;

    const std::string line =
        std::to_string(QByteArray("03-04-2026\t05:06:07\t4321\t12.300000\t25\r\n").size());
    // The display saw an empty file and no tally, so it ran first. The publisher saw the whole
    // line and one reply, so it ran after the file and the log.
    EXPECT_EQ(seen, (std::vector<std::string>{"display: file 0 bytes, log 0",
                                              "publisher: file " + line + " bytes, log 1"}));
    EXPECT_EQ(publisher.seen, std::vector<int>{1});
    EXPECT_FALSE(order.noData[1]) << "a reading puts the no-data lamp out";

    outputs.Remove(&publisher);
    // After Remove, only the display gets the second reading: liveCount rises to 2 while
    // publisher.seen stays at 1.
    outputs.Deliver(HandMade(1));
    EXPECT_EQ(publisher.seen.size(), 1u);
    EXPECT_EQ(order.liveCount[1], 2);
}

TEST_F(RunOutputsTest, EvaluationBuildsTheReadingFromTheReplyAndTheSlotsBand) {
    s().slot[2].displaySetValue = 1.0;
    // 1 - 2 = -1 is clipped to 0 and 1 + 2 = 3, so the band is 0 .. 3.
    s().slot[2].displayTolerance = 2.0;  // lower limit clipped at 0
    s().record.dataGfDouble = 2.5;
    s().record.dataPPDouble = 0.7;
    s().record.dataTemp = 31;
    // The system clock, as the evaluation reads it: std::time() reads a coarser clock that can be a
    // few milliseconds behind it at a second's turn.
    const auto Now = [] { return std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()); };
    const std::time_t before = Now();
    const recording::Reading a = recording::EvaluateReply(st, 2);
    s().record.dataGfDouble = 3.5;
    // 3.5 exceeds 3. The mean of 2.5 and 3.5 is 3.0, which still counts as in tolerance, so the
    // upper limit is inclusive. Squared deviations of 0.25 + 0.25 divided by n - 1 = 1 give
    // sqrt(0.5). One of two replies out gives 50 percent.
    const recording::Reading b = recording::EvaluateReply(st, 2);
    EXPECT_GE(a.time, before);
    EXPECT_LE(a.time, Now());
    // The millisecond time and the second time agree on the second.
    EXPECT_EQ(a.timeMs / 1000, static_cast<int64_t>(a.time));
    EXPECT_EQ(a.channels.dataTemp, 31);
    EXPECT_DOUBLE_EQ(a.gf, 2.5);
    EXPECT_DOUBLE_EQ(a.pp, 0.7);
    EXPECT_DOUBLE_EQ(a.lower, 0.0);
    EXPECT_DOUBLE_EQ(a.upper, 3.0);
    EXPECT_TRUE(a.inTolerance);
    EXPECT_EQ(b.count, 2);
    EXPECT_FALSE(b.inTolerance);
    EXPECT_DOUBLE_EQ(b.mean, 3.0);
    EXPECT_DOUBLE_EQ(b.deviation, std::sqrt(0.5));
    EXPECT_DOUBLE_EQ(b.percentOut, 50.0);
    EXPECT_TRUE(b.meanInTolerance);
    EXPECT_EQ(view.liveCount[2], 0) << "evaluating shows nothing";
}
