// Triggered recording stays in step with the frames the sensors send, fed as real lines feed it:
// a serial sensor on a pseudo-terminal whose bytes arrive one after another at the line's pace with
// the frames back to back, and TCP sensors over loopback whose replies carry extra bytes and come in
// pieces. The simulator's sequence word and counting channels are the oracle: every reply shown
// must be the next one the sensor sent, and decoded from its own bytes.
#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>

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
        // Words 0 and 1 as the sensor sends them; the counting channels (words 2..6, 8..10, 12)
        // hold the reply's own sequence number (word 13); GF is the constant 5.0.
        const bool own = w[0] == head[0] && w[1] == head[1] && w[2] == w[13] && w[6] == w[13] &&
                         w[12] == w[13] && w[7] == 50 && w[11] == 10;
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

    uint16_t head[2] = {0x0055, 5};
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
    } cases[] = {
        {"115200", 4, 400, "0"},
        {"19200", 1, 80, "0"},
        {"115200", 4, 300, "3"},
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
        EXPECT_EQ(v.sequence[1].front(), 0);
        EXPECT_EQ(v.misread[1], 0);
        EXPECT_EQ(v.gaps[1], 0) << "every frame on the line is recorded";
        // Extra bytes after every reply are the sensor's shape: skipped, not dropped as strays.
        EXPECT_EQ(rec.st.s().slot[1].droppedBytes, 0u);
    }
}

// Regression: in triggered recording over TCP nothing kept the slot in step, so extra bytes after
// a reply shifted every later one (GF 1.0, 0.0, 0.0, 0.5, 4369.0 ... while 1.0, 1.1, 1.2 was sent).
// Later: the extra bytes were counted as "out of step" forever, though they are the sensor's shape.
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
        EXPECT_EQ(rec.st.s().slot[n].droppedBytes, 0u);
        EXPECT_EQ(v.lastStatus[n].find("Out of step"), std::string::npos) << v.lastStatus[n];
    }
}

// Regression: only replies that began 00 55 00 05 were taken, so a sensor that echoes the start
// command (00 55 00 32) or uses words 0 and 1 otherwise recorded nothing, and replies longer than
// 36 bytes were counted as "out of step" forever. Whatever the sensor puts at the head of its
// replies and however long they are, every reply is recorded once, in order, from its own bytes;
// stray bytes cost no reply either. Serial bytes come one after another at 115200 baud's pace.
TEST(TriggeredInStep, AnyHeadAndReplyLengthIsRecordedAsSent) {
    const struct {
        bool serial;
        uint16_t head0, head1;
        int extra;          // bytes after the 36 of each reply
        const char* stray;  // every K-th reply followed by N stray bytes ("K,N"), or none
    } cases[] = {
        {false, 0x0055, 0x0005, 0, "7,3"},  {false, 0x0055, 0x0032, 14, nullptr},
        {false, 0x0000, 0x0000, 14, "5,3"}, {false, 0x1234, 0xABCD, 0, "4,1"},
        {true, 0x0055, 0x0005, 14, "6,2"},  {true, 0x0055, 0x0032, 0, "5,3"},
        {true, 0x0000, 0x0000, 0, nullptr}, {true, 0x1234, 0xABCD, 14, "3,5"},
    };
    constexpr int kWanted = 120;
    for (const auto& c : cases) {
        const QString head =
            QStringLiteral("%1,%2").arg(c.head0, 4, 16, QChar('0')).arg(c.head1, 4, 16, QChar('0'));
        SCOPED_TRACE(std::string(c.serial ? "serial" : "TCP") + ", head " + head.toStdString() + ", " +
                     std::to_string(36 + c.extra) + " bytes, stray " + (c.stray ? c.stray : "none"));
        QStringList args = {
            "--quiet", "--channels", "count", "--head", head, "--extra-data", QString::number(c.extra)};
        if (c.stray) {
            args << "--stray" << c.stray;
        }
        if (c.serial) {
            args << "--pty"
                 << "--baud"
                 << "115200"
                 << "--bytewise"
                 << "--rate"
                 << "0";
        } else {
            args << "--tcp"
                 << "0"
                 << "--rate"
                 << "300"
                 << "--split"
                 << "5,9,13"
                 << "--gap"
                 << "0";
        }
        SimProcess sim(args);
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        Recording rec(kWanted);
        rec.st.options.runLog = true;
        rec.view.head[0] = c.head0;
        rec.view.head[1] = c.head1;
        if (c.serial) {
            rec.Serial(1, sim.device(0), 4);
        } else {
            rec.Tcp(1, sim.tcpPort(0));
        }
        EXPECT_EQ(rec.Run(), recording::StartOutcome::Ran);

        const OracleView& v = rec.view;
        ASSERT_GE(v.liveCount[1], kWanted);
        EXPECT_EQ(v.sequence[1].front(), 0) << "the first replies are recorded too";
        EXPECT_EQ(v.misread[1], 0);
        EXPECT_EQ(v.gaps[1], 0);
        const uint64_t dropped = rec.st.s().slot[1].droppedBytes;
        QFile log(QString::fromStdString(rec.run.Journal().Path()));
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        const QByteArray logText = log.readAll();
        const qsizetype misses = logText.count("\thead differs from the learned head\r\n");
        // Every byte passed over is in the run log as well, as it was dropped.
        uint64_t logged = 0;
        static const QRegularExpression droppedLine("\tSlot 1 [^\t]*\t(\\d+) bytes? dropped\r\n");
        for (auto it = droppedLine.globalMatch(QString::fromLatin1(logText)); it.hasNext();) {
            logged += it.next().captured(1).toULongLong();
        }
        EXPECT_EQ(logged, dropped);
        if (c.stray) {
            EXPECT_GT(dropped, 0u);
            EXPECT_EQ(v.lastStatus[1], DroppedText(dropped));
            EXPECT_GE(misses, 1);
        } else {
            EXPECT_EQ(misses, 0);
            EXPECT_EQ(dropped, 0u) << "a longer reply is the sensor's shape, not bytes out of step";
            EXPECT_EQ(v.lastStatus[1].find("Out of step"), std::string::npos) << v.lastStatus[1];
        }
    }
}

// Replies of 300 bytes: their head does not recur within 768 bytes, so they cannot be checked for
// alignment. The slot says so once, on its status and in the run log, and records 36-byte pieces
// of the stream without throwing a byte away.
TEST(TriggeredInStep, AStreamThatCannotBeCheckedIsSaidOnceAndLosesNothing) {
    SimProcess sim({"--quiet", "--channels", "count", "--extra-data", "264", "--tcp", "0", "--rate", "200"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    Recording rec(100);
    rec.st.options.runLog = true;
    rec.Tcp(1, sim.tcpPort(0));
    EXPECT_EQ(rec.Run(), recording::StartOutcome::Ran);

    const OracleView& v = rec.view;
    EXPECT_GE(v.liveCount[1], 100);
    EXPECT_EQ(std::count(v.statusLog.begin(), v.statusLog.end(),
                         std::make_pair(1, std::string("Replies cannot be checked for alignment"))),
              1);
    EXPECT_EQ(rec.st.s().slot[1].droppedBytes, 0u);
    QFile log(QString::fromStdString(rec.run.Journal().Path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll().count("\treplies cannot be checked for alignment: "), 1);
    // The first reply begins the stream and is read whole; what follows is cut 36 bytes at a time.
    ASSERT_FALSE(v.sequence[1].empty());
    EXPECT_EQ(v.sequence[1].front(), 0);
}
