// A TCP sensor that closes its connection right after sending: the replies it sent before the
// close (the data before the FIN) are the run's, in triggered and interval recording, whether the
// slot then leaves the run or is connected again.
#include <gtest/gtest.h>

#include <QTimer>
#include <numeric>

#include "tests/recording/run_fixture.h"

namespace vantorel::recording_test {
namespace {

class ClosingSensorTest : public RunTest {};

std::vector<int> Upto(int n) {
    std::vector<int> all(static_cast<std::size_t>(n));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

}  // namespace

// Regression: of a burst of 8 replies sent in one piece before the close, 1 was recorded and 7
// were lost without a word; in interval recording the reply that came with the close was lost
// when the slot left the run.
TEST_F(ClosingSensorTest, EveryReplySentBeforeTheCloseIsRecorded) {
    const struct {
        bool triggered;
        bool reconnect;
        int expected;  // replies recorded: the sensor's sequence numbers 0..expected-1
    } cases[] = {
        // Triggered: the identification is the first frame on the first connection, then a burst
        // of 8 replies at once and the close; after a reconnect, bursts of 9.
        {true, false, 8},
        {true, true, 8 + 9 + 9},
        // Interval, one second a cycle: the identification and 2 replies, the second with the
        // close; after a reconnect 3 replies a connection, the third with the close.
        {false, false, 2},
        {false, true, 5},
    };
    int index = 0;
    for (const auto& c : cases) {
        // A name of its own for each case, so that no run finds the file of another.
        const std::string name = "Closing" + std::to_string(++index);
        SCOPED_TRACE(std::string(c.triggered ? "triggered" : "interval") +
                     (c.reconnect ? ", reconnect" : ""));
        view.Clear();
        // Replies that do not begin 00 55 00 05: nothing but their own shape says where they begin.
        SimProcess sim({"--quiet", "--channels", "count", "--rate", "0", "--head", "1234,abcd", "--tcp", "0",
                        "--close-after", c.triggered ? "9" : "3"});
        ASSERT_TRUE(sim.ok());
        TcpSlot(1, sim.tcpPort(0), name);
        st.config.record.mode = c.triggered ? core::RecordMode::Triggered : core::RecordMode::Counted;
        st.config.record.values = static_cast<uint16_t>(c.reconnect ? 5 : 3);
        st.options.reconnect = c.reconnect;
        st.options.runLog = true;
        // A triggered run ends once the replies are in, or once the slot has left the run.
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (c.triggered && (view.liveCount[1] >= c.expected || st.s().slot[1].enableSensor == 0)) {
                run.Stop();
            }
        });
        watch.start(20);
        const StopAtTheLatest safety(run, 20000);

        ASSERT_EQ(Run(), recording::StartOutcome::Ran);

        EXPECT_EQ(view.sequence[1], Upto(c.expected));
        EXPECT_EQ(DataLines(File(name)), c.expected);
        const std::vector<std::string> lines = LogLines(run.Journal().Path());
        if (!c.reconnect) {
            EXPECT_EQ(view.lastStatus[1], "Sensor is Disconnected.");
            EXPECT_EQ(
                std::count(lines.begin(), lines.end(), "Slot 1 " + name + "\tdisconnected, leaves the run"),
                1)
                << ::testing::PrintToString(lines);
        } else {
            EXPECT_GE(
                std::count(lines.begin(), lines.end(), "Slot 1 " + name + "\treconnected after 1 attempt(s)"),
                1)
                << ::testing::PrintToString(lines);
        }
        for (const std::string& line : lines) {
            EXPECT_EQ(line.find("partial frame"), std::string::npos) << line;
            EXPECT_EQ(line.find("head differs"), std::string::npos) << line;
            EXPECT_EQ(line.find("misaligned"), std::string::npos) << line;
        }
    }
}

}  // namespace vantorel::recording_test
