// Triggered recording stays in step with the frames the sensors send, fed as real lines feed it:
// a serial sensor on a pseudo-terminal whose bytes arrive one after another at the line's pace with
// the frames back to back, and TCP sensors over loopback whose replies carry extra bytes and come in
// pieces. The simulator's sequence word and counting channels are the oracle: every reply shown
// must be the next one the sensor sent, and decoded from its own bytes.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "recording/run_control.h"
#include "station/station.h"
#include "tests/support/run_to_end.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ScriptedView;
using vantorel::testing::SimProcess;

namespace {

// Checks every reply as it is shown and stops the run once `wanted` replies were shown.
class OracleView : public ScriptedView {
  public:
    OracleView(station::Station& st, recording::RunControl& run, int wanted)
        : m_st(st), m_run(run), m_wanted(wanted) {}

    void ShowLive(int slot, const core::LiveDisplay& display) override {
        ScriptedView::ShowLive(slot, display);
        const auto& w = m_st.s().databuf;
        // Word 0 = 0x0055, word 1 = 5; the counting channels (words 2..6, 8..10, 12) hold the
        // reply's own sequence number (word 13); GF is the constant 5.0.
        const bool own = w[0] == 0x55 && w[1] == 5 && w[2] == w[13] && w[6] == w[13] && w[12] == w[13] &&
                         w[7] == 50 && w[11] == 10;
        if (!own) {
            ++misread[slot];
        }
        if (!sequence[slot].empty() && w[13] != static_cast<uint16_t>(sequence[slot].back() + 1)) {
            ++gaps[slot];
        }
        sequence[slot].push_back(w[13]);
        if (Shown() >= m_wanted) {
            m_run.Stop();
        }
    }

    int Shown() const {
        int total = 0;
        for (int n = 1; n <= 8; ++n) {
            total += liveCount[n];
        }
        return total;
    }

    std::vector<uint16_t> sequence[9];
    int misread[9] = {};
    int gaps[9] = {};

  private:
    station::Station& m_st;
    recording::RunControl& m_run;
    int m_wanted;
};

std::string DroppedText(uint64_t n) {
    return "Out of step: " + std::to_string(n) + (n == 1 ? " byte dropped" : " bytes dropped");
}

struct Recording {
    QTemporaryDir dir;
    station::Station st;
    recording::RunControl run{st};
    OracleView view;
    sensorlink::ComPortMap ports;

    explicit Recording(int wanted) : view(st, run, wanted) {
        core::InitSharedState(st.s());
        st.s().proj_dir = dir.path().toStdString();
        st.view = &view;
        st.config.output.saveData = 1;
        st.config.output.directory = dir.path().toStdString();
        st.config.output.automaticName = 1;
        st.config.output.saveColumn[1] = 1;
        st.config.output.saveColumn[6] = 1;
        st.config.record.mode = core::RecordMode::Triggered;
    }

    void Serial(int n, const std::string& device, uint16_t baudIndex) {
        ports.Set(10 + n, device);
        st.serial.SetPortMap(ports);
        st.config.sensor[n] =
            vantorel::testing::SimSerialSensor(10 + n, "Line" + std::to_string(n), 5.0, 1.0);
        st.config.sensor[n].baudRate = baudIndex;
    }

    void Tcp(int n, int port) {
        st.config.sensor[n] = vantorel::testing::SimTcpSensor(port, "Net" + std::to_string(n), 5.0, 1.0);
    }

    recording::StartOutcome Run() {
        config::ApplyToDisplays(st.config, st.s());
        QTimer::singleShot(30000, &run, [this] { run.Stop(); });  // a safety net only
        return vantorel::testing::RunToEnd(run);
    }
};

}  // namespace

// Regression: the read took 36 bytes as soon as 36 were queued and flushed the rest, so with frames
// back to back the next read began inside a frame and most values recorded were never sent.
TEST(TriggeredInStep, SerialLineFullOfBackToBackFramesIsRecordedFrameByFrame) {
    const struct {
        const char* baud;
        uint16_t index;
        int frames;
        const char* extra;  // bytes after every data reply
        int dropsPerFrame;
    } cases[] = {
        {"115200", 4, 400, "0", 0},
        {"19200", 1, 80, "0", 0},
        {"115200", 4, 300, "3", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.baud) + " baud, extra " + c.extra);
        SimProcess sim({"--quiet", "--channels", "count", "--rate", "0", "--pty", "--baud", c.baud,
                        "--bytewise", "--extra-data", c.extra});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        Recording rec(c.frames);
        rec.Serial(1, sim.device(0), c.index);
        EXPECT_EQ(rec.Run(), recording::StartOutcome::Ran);

        const OracleView& v = rec.view;
        EXPECT_GE(v.liveCount[1], c.frames);
        EXPECT_EQ(v.misread[1], 0);
        EXPECT_EQ(v.gaps[1], 0) << "every frame on the line is recorded";
        const uint64_t dropped = rec.st.s().slot[1].droppedBytes;
        // The first reply may be caught half way (its bytes are dropped), the others lose only
        // their extra bytes.
        EXPECT_GE(dropped, static_cast<uint64_t>(c.dropsPerFrame) * (v.liveCount[1] - 1));
        EXPECT_LE(dropped, static_cast<uint64_t>(c.dropsPerFrame + 1) * (v.liveCount[1] + 1) + 36);
        if (dropped > 0) {
            EXPECT_EQ(v.lastStatus[1], DroppedText(dropped));
        }
    }
}

// Regression: in triggered recording over TCP nothing kept the slot in step, so extra bytes after
// a reply shifted every later one (GF 1.0, 0.0, 0.0, 0.5, 4369.0 ... while 1.0, 1.1, 1.2 was sent).
TEST(TriggeredInStep, TcpRepliesWithExtraBytesInPiecesStayInStep) {
    SimProcess sim({"--quiet", "--channels", "count", "--rate", "200", "--extra-data", "4", "--tcp", "0",
                    "--split", "10,20", "--gap", "1", "--tcp", "0", "--split", "3,1,1,38", "--gap", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Recording rec(300);
    rec.Tcp(1, sim.tcpPort(0));
    rec.Tcp(2, sim.tcpPort(1));
    EXPECT_EQ(rec.Run(), recording::StartOutcome::Ran);

    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        const OracleView& v = rec.view;
        EXPECT_GE(v.liveCount[n], 50);
        EXPECT_EQ(v.misread[n], 0);
        EXPECT_EQ(v.gaps[n], 0);
        // Four bytes after each reply taken; the last ones may still wait on the link.
        const uint64_t dropped = rec.st.s().slot[n].droppedBytes;
        EXPECT_GE(dropped, 4u * (v.liveCount[n] - 1));
        EXPECT_LE(dropped, 4u * v.liveCount[n]);
        EXPECT_EQ(v.lastStatus[n], DroppedText(dropped));
    }
}
