// The run journal on its own: out-of-tolerance episodes that end inside the run, with the value
// furthest from the set value on either side, and a streak of failed writes reported once.
#include "recording/run_journal.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

class Journal : public StationTest {
  protected:
    std::vector<std::string> Events() {
        QFile f(QString::fromStdString(journal.Path()));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        std::vector<std::string> events;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const int tab = line.indexOf('\t');
            if (tab > 0) {
                events.push_back(line.mid(tab + 1).chopped(1).toStdString());  // no stamp, no CR
            }
        }
        return events;
    }
    QTemporaryDir dir;
    recording::RunJournal journal;
};

TEST_F(Journal, EpisodesEndWithTheirExtremeAndFailedWritesAreReportedOnce) {
    st.options.runLog = true;
    s().outputBase = dir.path().toStdString() + "/Batch7_";
    s().slot[4].enableSensor = 1;
    s().slot[4].displayName = "Gap";
    ASSERT_TRUE(journal.Begin(st));
    EXPECT_EQ(journal.Path(), dir.path().toStdString() + "/Batch7_run.log");
    // Band 9 .. 11 around 10: out high (11.5, 12.0), in, out low (8.0, then 8.5 and 11.9: the
    // extreme is 8.0, 2.0 from the set value, not 11.9), in.
    for (double v : {10.0, 11.5, 12.0, 10.5, 8.0, 8.5, 11.9, 10.0}) {
        journal.Reply(st, 4, v, 10.0, 9.0, 11.0);
    }
    for (bool written : {true, false, false, false, true}) {
        journal.WriteResult(st, 4, written);
    }
    journal.End(st);
    const std::vector<std::string> events = Events();
    const std::vector<std::string> expected = {
        "Slot 4 Gap\tout of tolerance\t11.5000\tband 9.0000 .. 11.0000",
        "Slot 4 Gap\tback in tolerance\tafter 2 values\textreme 12.0000",
        "Slot 4 Gap\tout of tolerance\t8.0000\tband 9.0000 .. 11.0000",
        "Slot 4 Gap\tback in tolerance\tafter 3 values\textreme 8.0000",
        "Slot 4 Gap\twrite to the output file failed",
        "Slot 4 Gap\twrites to the output file resume, 3 lines lost",
        "Stop",
    };
    ASSERT_GE(events.size(), expected.size() + 2);
    EXPECT_EQ(std::vector<std::string>(events.begin() + 2, events.begin() + 2 + expected.size()), expected);
    EXPECT_EQ(journal.Tally(4).replies, 8u);
    EXPECT_EQ(journal.Tally(4).outOfTolerance, 5u);
}

TEST_F(Journal, LogThatCannotBeCreatedLeavesTheRunWithoutIt) {
    st.options.runLog = true;
    s().outputBase = dir.path().toStdString() + "/missing/dir/";
    EXPECT_FALSE(journal.Begin(st));
    EXPECT_FALSE(journal.Problem().empty());
    journal.Reply(st, 1, 1.0, 1.0, 0.0, 2.0);  // no log: still tallied, nothing written
    journal.End(st);
    EXPECT_EQ(journal.Tally(1).replies, 1u);
}

}  // namespace
}  // namespace vantorel::recording_test
