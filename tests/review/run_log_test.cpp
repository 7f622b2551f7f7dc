// Reading a run log back: the slots' bands and their changes, episodes as spans, events, and
// which log and slot belong to an output file.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "review/file_bands.h"
#include "review/run_log.h"
#include "tests/review/review_files.h"

using namespace vantorel::review;
using vantorel::testing::Header;

namespace {

// A run as the station logs it: a change of set value and one of tolerance, an episode that ends
// and one that lasts until the Stop, a link event.
const std::string kLog =
    "2026-12-12 19:40:01.204\tStart\tconfiguration /data/Line2.cfg\ttriggered recording\tinterval 1 "
    "s\tvalues 1000\r\n"
    "2026-12-12 19:40:01.204\tParameter 1\tBatch7\r\n"
    "2026-12-12 19:40:01.204\tSlot 1 Tank A\tset value 10.0000\ttolerance 0.3000\tTCP 10.0.0.7:10001\tfile "
    "/data/Batch7_Tank A.dat\r\n"
    "2026-12-12 19:40:01.204\tSlot 2 Tank B\tset value 4.0000\ttolerance 5.0000\tCOM 11\tfile "
    "/data/Batch7_Tank B.dat\r\n"
    "2026-12-12 19:40:03.517\tSlot 1 Tank A\tdisconnected\r\n"
    "2026-12-12 19:40:09.112\tSlot 1 Tank A\tout of tolerance\t10.4000\tband 9.7000 .. 10.3000\r\n"
    "2026-12-12 19:40:09.712\tSlot 1 Tank A\tback in tolerance\tafter 6 values\textreme 10.6000\r\n"
    "2026-12-12 19:40:31.500\tSlot 1 Tank A\tset value 10.0000 -> 10.2000\tband 9.9000 .. 10.5000\r\n"
    "2026-12-12 19:40:44.381\tSlot 1 Tank A\ttolerance 0.3000 -> 0.2000\tband 10.0000 .. 10.4000\r\n"
    "2026-12-12 19:40:50.000\tSlot 1 Tank A\tout of tolerance\t9.8000\tband 10.0000 .. 10.4000\r\n"
    "2026-12-12 19:40:55.000\tPause\r\n"
    "2026-12-12 19:41:00.003\tSlot 1 Tank A\tout of tolerance until Stop\tafter 4 values\textreme 9.7000\r\n"
    "2026-12-12 19:41:00.003\tStop\r\n"
    "2026-12-12 19:41:00.003\tSummary\tSlot 1 Tank A\treplies 583\tmean 10.0125\r\n";

TEST(RunLog, BandsEpisodesAndEventsOfEachSlot) {
    const RunLog log = ParseRunLog(kLog, "run.log");
    EXPECT_TRUE(log.problems.empty());
    EXPECT_EQ(log.headerLines.size(), 4u);
    ASSERT_TRUE(log.start && log.stop);
    EXPECT_EQ(MillisText(*log.start), "2026-12-12 19:40:01.204");
    ASSERT_EQ(log.slotLogs.size(), 2u);
    const RunLogSlot& a = log.slotLogs[0];
    EXPECT_EQ(a.name, "Tank A");
    EXPECT_EQ(a.file, "/data/Batch7_Tank A.dat");
    EXPECT_EQ(a.link, "TCP 10.0.0.7:10001");
    ASSERT_EQ(a.bands.size(), 3u);
    EXPECT_EQ(a.bands[0].band, (Band{10.0, 0.3}));
    EXPECT_EQ(a.bands[1].band, (Band{10.2, 0.3}));
    EXPECT_EQ(a.bands[2].band, (Band{10.2, 0.2}));
    EXPECT_EQ(MillisText(a.bands[2].time), "2026-12-12 19:40:44.381");
    ASSERT_EQ(a.outOfTolerance.size(), 2u);
    EXPECT_EQ(*a.outOfTolerance[0].end - a.outOfTolerance[0].begin, 600);
    EXPECT_FALSE(a.outOfTolerance[0].untilStop);
    EXPECT_TRUE(a.outOfTolerance[1].untilStop);
    ASSERT_EQ(a.events.size(), 1u);
    EXPECT_EQ(a.events[0].text, "disconnected");
    EXPECT_EQ(a.summary, "replies 583\tmean 10.0125");
    EXPECT_EQ(log.slotLogs[1].bands[0].band.Limits().lower, 0.0);  // 4 - 5 is held at 0
    ASSERT_EQ(log.events.size(), 3u);                              // Start, Pause, Stop
    EXPECT_EQ(log.events[1].text, "Pause");
}

// A killed run leaves an episode open and may tear its last line; unknown lines stay events.
TEST(RunLog, AKilledRunAndLinesItDoesNotKnow) {
    const RunLog log = ParseRunLog(
        "2026-12-12 19:40:01.204\tSlot 3 Oven\tset value 1.0000\ttolerance 0.1000\tCOM 1\tfile "
        "/x/_Oven.dat\r\n"
        "2026-12-12 19:40:02.000\tSlot 3 Oven\tout of tolerance\t1.5000\tband 0.9000 .. 1.1000\r\n"
        "2026-12-12 19:40:02.500\tSomething new\tx\r\n"
        "garbage\r\n"
        "2026-12-12 19:40:03.000\tSlot 3 Oven\tback in tol",
        "run.log");
    ASSERT_EQ(log.slotLogs.size(), 1u);
    ASSERT_EQ(log.slotLogs[0].outOfTolerance.size(), 1u);
    EXPECT_FALSE(log.slotLogs[0].outOfTolerance[0].end);
    EXPECT_EQ(log.events.back().text, "Something new\tx");
    ASSERT_EQ(log.problems.size(), 2u);
    EXPECT_EQ(ProblemText(log.problems[0]).rfind("run.log:4: no time stamp", 0), 0u);
    EXPECT_EQ(ProblemText(log.problems[1]).rfind("run.log:5: torn last line", 0), 0u);
}

// A change applies from its moment: readings of its own second are placed within the second as
// the time axis spreads them (here four readings at .000, .250, .500, .750 of 19:40:31, and the
// set value changes at .500).
TEST(RunLog, EachReadingIsJudgedByTheBandInForce) {
    const RunLog log = ParseRunLog(kLog, "run.log");
    const RecordedFile file = ParseRecordedFile(Header("Tank A", "GF\t") +
                                                    "12-12-2026\t19:40:30\t1\t\r\n"
                                                    "12-12-2026\t19:40:31\t2\t\r\n"
                                                    "12-12-2026\t19:40:31\t3\t\r\n"
                                                    "12-12-2026\t19:40:31\t4\t\r\n"
                                                    "12-12-2026\t19:40:31\t5\t\r\n"
                                                    "12-12-2026\t19:40:45\t6\t\r\n"
                                                    "12-12-2026\t19:40:40\t7\t\r\n",  // a clock step back
                                                "/elsewhere/Batch7_Tank A.dat");
    const RunLogSlot* slot = SlotForFile(log, file);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->number, 1);
    const std::vector<Band> bands = BandTrack(*slot).PerReading(file);
    const Band start{10.0, 0.3};
    const Band moved{10.2, 0.3};
    const Band narrowed{10.2, 0.2};
    EXPECT_EQ(bands, (std::vector<Band>{start, start, start, moved, moved, narrowed, narrowed}));
}

TEST(RunLog, WhereTheLogOfAFileLies) {
    struct Case {
        std::string path;
        std::string sensor;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"/data/Batch7_Tank A.dat", "Tank A", "/data/Batch7_run.log"},  // automatic, a parameter in the name
        {"/data/A12_X_Tank A.dat", "Tank A", "/data/A12_X_run.log"},
        {"/data/_Tank A.dat", "Tank A", "/data/_run.log"},              // automatic, no parameter
        {"/runs/batch7_Tank A.txt", "Tank A", "/runs/batch7_run.log"},  // manual naming, another extension
        {"/data/runs_Tank A.dat", "Tank A", "/data/runs_run.log"},      // manual, cut in the directory name
        {"rel/x_S.", "S", "rel/x_run.log"},                             // an empty extension
        {"/data/renamed.dat", "Tank A", ""},                            // not named by the station
        {"/data/xTank A.dat", "Tank A", ""},
        {"/data.d/Tank A", "Tank A", ""},
    };
    for (const Case& c : cases) {
        RecordedFile file;
        file.path = c.path;
        file.sensorName = c.sensor;
        EXPECT_EQ(RunLogPathFor(file), c.log) << c.path;
    }
}

TEST(RunLog, ALogThatCannotBeOpened) {
    QTemporaryDir dir;
    const RunLog log = ReadRunLog(dir.path().toStdString());
    EXPECT_FALSE(log.read);
    ASSERT_EQ(log.problems.size(), 1u);
    EXPECT_EQ(log.problems[0].reason, "cannot be opened");
}

// The run log first, then the band given, then the configuration's slot of that sensor name.
TEST(RunLog, WhereAFilesBandComesFrom) {
    const RunLog log = ParseRunLog(kLog, "run.log");
    RecordedFile tankA;
    tankA.path = "/data/Batch7_Tank A.dat";
    tankA.sensorName = "Tank A";
    RecordedFile other;
    other.path = "/data/_Tank C.dat";
    other.sensorName = "Tank C";
    ConfiguredBands configured;
    configured.read = true;
    configured.slotLogs[4] = ConfiguredSlot{"Tank C", false, Band{3.0, 0.5}};
    configured.slotLogs[6] = ConfiguredSlot{"Tank C", true, Band{7.0, 0.5}};

    EXPECT_EQ(ChooseBands(tankA, &log, Band{1, 1}, &configured).origin, BandOrigin::RunLog);
    EXPECT_EQ(ChooseBands(other, &log, Band{1, 1}, &configured).origin, BandOrigin::Given);
    const FileBands fromConfig = ChooseBands(other, &log, std::nullopt, &configured);
    EXPECT_EQ(fromConfig.origin, BandOrigin::Configuration);
    EXPECT_EQ(fromConfig.track.Last(), (Band{7.0, 0.5}));  // the enabled slot of that name
    EXPECT_EQ(ChooseBands(other, nullptr, std::nullopt, nullptr).origin, BandOrigin::None);
}

}  // namespace
