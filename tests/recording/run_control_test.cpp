// Monitoring runs against the sensor simulator over loopback TCP and a real pseudo-terminal: the
// connection set-up and its question, the interval and triggered loops, Pause, Continue and Stop,
// and the Start steps that must not touch sensors or files.
#include <gtest/gtest.h>

#include <csignal>

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "core/station.h"
#include "recording/run_control.h"
#include "sensorlink/tcp_link.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ScriptedView;
using vantorel::testing::SimProcess;

namespace {

// Records, besides what ScriptedView keeps, the sequence number (reply word 13) of every reply shown.
class SequenceView : public ScriptedView {
  public:
    explicit SequenceView(core::Station& st) : m_st(st) {}
    void ShowLive(int slot, const core::LiveDisplay& display) override {
        ScriptedView::ShowLive(slot, display);
        sequence[slot].push_back(m_st.s().databuf[13]);
        liveAt[slot].push_back(core::Timer());
    }
    void Clear() {
        static_cast<ScriptedView&>(*this) = ScriptedView();
        for (int n = 0; n < 9; ++n) {
            sequence[n].clear();
            liveAt[n].clear();
        }
    }
    std::vector<int> sequence[9];
    std::vector<double> liveAt[9];

  private:
    core::Station& m_st;
};

class RunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        core::InitSharedState(st.s());
        st.s().proj_dir = dir.path().toStdString();
        st.view = &view;
        st.config.output.saveData = 1;
        st.config.output.directory = dir.path().toStdString();
        st.config.output.automaticName = 1;
        st.config.output.saveColumn[6] = 1;  // GF
        st.config.output.saveColumn[9] = 1;  // TEMP
        st.config.record.mode = 0;
        st.config.record.interval = 1;
        st.config.record.values = 3;
    }

    void TcpSlot(int n, int port, const std::string& name) {
        st.config.sensor[n] = vantorel::testing::SimTcpSensor(port, name, 5.0, 1.0);
    }

    void SerialSlot(int n, const std::string& device, const std::string& name) {
        const int comPort = 10 + n;
        m_ports.Set(comPort, device);
        st.serial.SetPortMap(m_ports);
        st.config.sensor[n] = vantorel::testing::SimSerialSensor(comPort, name, 5.0, 1.0);
    }

    recording::StartOutcome Run() {
        config::ApplyToDisplays(st);
        return run.Start();
    }

    QByteArray File(const std::string& name) {
        QFile f(dir.path() + "/_" + QString::fromStdString(name) + ".dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static int DataLines(const QByteArray& file) {
        // Header: title, empty, Sensor:, empty, column names; then one line per reply.
        return std::max<int>(0, file.count("\r\n") - 5);
    }

    QTemporaryDir dir;
    core::Station st;
    SequenceView view{st};
    recording::RunControl run{st};

  private:
    sensorlink::ComPortMap m_ports;
};

}  // namespace

TEST_F(RunTest, SlotThatDoesNotAnswerIsDroppedOnYesAndEndsTheStartOnNo) {
    for (const bool proceed : {true, false}) {
        SCOPED_TRACE(proceed ? "Yes" : "No");
        view.Clear();
        SimProcess silent({"--tcp", "0", "--silent", "--quiet"});
        SimProcess good({"--tcp", "0", "--quiet"});
        ASSERT_TRUE(silent.ok() && good.ok());
        TcpSlot(2, silent.tcpPort(0), "Left");
        TcpSlot(5, good.tcpPort(0), "Right");
        st.config.record.values = 1;
        view.confirmAnswers = {proceed};

        const recording::StartOutcome outcome = Run();

        ASSERT_GE(view.statusLog.size(), 2u);
        EXPECT_EQ(view.statusLog[0], std::make_pair(2, std::string("TRY")));
        EXPECT_EQ(view.statusLog[1], std::make_pair(2, std::string("CONNECTION FAILURE")));
        ASSERT_EQ(view.confirms.size(), 1u);
        EXPECT_EQ(view.confirms[0].title, "ATTENTION!");
        EXPECT_EQ(
            view.confirms[0].text,
            "Can not establish connection to Sensor:\nLeft\nPlease check connection or disable sensor.\n\n"
            "Do you want to proceed anyway?");
        const bool slot5Contacted = std::any_of(view.statusLog.begin(), view.statusLog.end(),
                                                [](const auto& e) { return e.first == 5; });
        if (proceed) {
            EXPECT_EQ(outcome, recording::StartOutcome::Ran);
            EXPECT_TRUE(slot5Contacted);
            EXPECT_EQ(view.liveCount[5], 1);
            EXPECT_EQ(view.liveCount[2], 0);
        } else {
            EXPECT_EQ(outcome, recording::StartOutcome::Failed);
            EXPECT_FALSE(slot5Contacted);
            ASSERT_FALSE(view.messages.empty());
            EXPECT_EQ(view.messages.back().text, "Recording aborted.");
        }
        EXPECT_EQ(run.Status().state, core::RunState::Idle);
        sensorlink::DisconnectTcpIp(st);  // as closing the product parameter panel would
    }
}

TEST_F(RunTest, CountedRunSendsThreeCommandsAndReadsThreeTimes) {
    // Both sensors send 50 bytes a reply: 36 of the frame and 14 more.
    SimProcess sim({"--channels", "count", "--extra-data", "14", "--quiet", "--tcp", "0", "--pty"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    TcpSlot(1, sim.tcpPort(0), "Net");
    SerialSlot(3, sim.device(1), "Line");
    st.config.record.values = 3;

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_EQ(st.s().anzRecValues, 3);
    for (int slot : {1, 3}) {
        SCOPED_TRACE(slot);
        // Each reply carries its sequence number: three replies, one per command, none skipped.
        // Exactly the first 36 bytes of each are decoded; the rest never shifts a later reply.
        EXPECT_EQ(view.sequence[slot], (std::vector<int>{0, 1, 2}));
        EXPECT_EQ(view.liveCount[slot], 3);
        EXPECT_DOUBLE_EQ(view.lastLive[slot].value, 5.0);
    }
    EXPECT_EQ(DataLines(File("Net")), 3);
    EXPECT_EQ(DataLines(File("Line")), 3);
}

TEST_F(RunTest, ReplyLaterThanTheIntervalIsMissed) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        view.Clear();
        SimProcess sim(serial ? QStringList{"--pty", "--delay", "2500", "--quiet"}
                              : QStringList{"--tcp", "0", "--delay", "2500", "--quiet"});
        ASSERT_TRUE(sim.ok());
        st.config.sensor[1] = config::SensorConfig{};
        if (serial) {
            SerialSlot(1, sim.device(0), "Slow");
        } else {
            TcpSlot(1, sim.tcpPort(0), "Slow");
        }
        st.config.record.interval = 2;
        st.config.record.values = 1;
        st.config.output.saveData = 0;
        // The identification comes 2.5 s late too, within the check's 3.0 s; the data reply
        // comes after the 2 s interval and is not there when the slot is read.
        EXPECT_EQ(Run(), recording::StartOutcome::Ran);
        EXPECT_EQ(view.liveCount[1], 0);
        EXPECT_TRUE(view.noData[1]);
        // A TCP slot without its reply leaves the run; a serial one stays.
        EXPECT_EQ(st.s().slot[1].enableSensor, serial ? 1 : 0);
    }
}

TEST_F(RunTest, StopDuringTheWaitReadsOnceMoreThenEnds) {
    SimProcess sim({"--tcp", "0", "--pty", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Net");
    SerialSlot(2, sim.device(1), "Line");
    st.config.record.mode = 1;  // continuous: only Stop ends it
    st.config.record.interval = 30;
    double stoppedAt = 0.0;
    QTimer::singleShot(1500, [&] {
        stoppedAt = core::Timer();
        run.Stop();
    });

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_LT(core::Timer() - stoppedAt, 1.0);
    EXPECT_EQ(st.s().anzRecValues, 1);
    EXPECT_EQ(view.liveCount[1], 1);
    EXPECT_EQ(view.liveCount[2], 1);
    EXPECT_EQ(run.Status().state, core::RunState::Idle);
    EXPECT_TRUE(view.runStatuses.back().startEnabled);
    EXPECT_FALSE(view.runStatuses.back().stopEnabled);
    // Stop closed the conversation.
    EXPECT_EQ(st.s().link[1].tcpcon, 0);
}

TEST_F(RunTest, DisconnectDuringTriggeredRecordingRemovesOnlyThatSlot) {
    SimProcess sim({"--rate", "40", "--quiet", "--tcp", "0", "--close-after", "6", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Leaving");
    TcpSlot(2, sim.tcpPort(1), "Staying");
    st.config.record.mode = 2;
    int frames2AtDisconnect = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (frames2AtDisconnect < 0 && st.s().slot[1].enableSensor == 0) {
            frames2AtDisconnect = view.liveCount[2];
        }
        if (frames2AtDisconnect >= 0 && view.liveCount[2] >= frames2AtDisconnect + 10) {
            run.Stop();
        }
    });
    watch.start(20);
    QTimer::singleShot(15000, [&] { run.Stop(); });

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_EQ(view.lastStatus[1], "Sensor is Disconnected.");
    EXPECT_GE(frames2AtDisconnect, 0);
    EXPECT_GE(view.liveCount[2], frames2AtDisconnect + 10);
    // The identification and five data replies were sent on slot 1 before its sensor closed; the
    // ones read before the disconnect came are consecutive.
    ASSERT_GE(view.liveCount[1], 3);
    for (std::size_t i = 0; i < view.sequence[1].size(); ++i) {
        EXPECT_EQ(view.sequence[1][i], static_cast<int>(i));
    }
}

// The pseudo-terminal of slot 1 goes away during the run (its simulator is killed, as a USB
// adapter is pulled): the slot says so once, with the port and the system's reason, and leaves the
// run; the event loop goes back to sleeping between events instead of turning on the dead port;
// slot 2 is recorded in full, before and after.
TEST_F(RunTest, SerialPortThatGoesAwayLeavesTheRunAndTheOtherSlotRecordsOn) {
    for (const uint16_t mode : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(mode == 2 ? "triggered" : "interval");
        view.Clear();
        QFile::remove(dir.path() + "/_Goes.dat");
        QFile::remove(dir.path() + "/_Stays.dat");
        SimProcess going({"--pty", "--rate", "40", "--quiet"});
        SimProcess staying({"--pty", "--rate", "40", "--quiet"});
        ASSERT_TRUE(going.ok() && staying.ok());
        const std::string goneDevice = going.device(0);
        SerialSlot(1, goneDevice, "Goes");
        SerialSlot(2, staying.device(0), "Stays");
        st.config.record.mode = mode;
        st.config.record.interval = 1;

        bool killed = false;
        double goneShownAt = -1.0;
        int wakes = 0;  // times the event loop went to sleep in the second after the slot left
        int liveAtGone = 0;
        QMetaObject::Connection countWakes = QObject::connect(
            QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, [&] {
                if (goneShownAt >= 0.0 && core::Timer() - goneShownAt < 1.0) {
                    ++wakes;
                }
            });
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!killed && view.liveCount[1] >= 2 && view.liveCount[2] >= 2) {
                killed = true;
                going.stop(SIGKILL);
            }
            if (goneShownAt < 0.0 && st.s().slot[1].enableSensor == 0) {
                goneShownAt = core::Timer();
                liveAtGone = view.liveCount[2];
            }
            if (goneShownAt >= 0.0 && core::Timer() - goneShownAt > 1.0 &&
                view.liveCount[2] >= liveAtGone + 2) {
                run.Stop();
            }
        });
        watch.start(20);
        QTimer::singleShot(20000, [&] { run.Stop(); });

        EXPECT_EQ(Run(), recording::StartOutcome::Ran);
        QObject::disconnect(countWakes);

        ASSERT_TRUE(killed);
        ASSERT_GE(goneShownAt, 0.0);
        std::vector<std::string> slot1Status;
        for (const auto& [slot, text] : view.statusLog) {
            if (slot == 1 && text.find("gone") != std::string::npos) {
                slot1Status.push_back(text);
            }
        }
        EXPECT_EQ(slot1Status,
                  std::vector<std::string>{"COM11 (" + goneDevice + ") gone: Input/output error"});
        EXPECT_TRUE(view.noData[1]);
        EXPECT_TRUE(st.serial.IsGone(11));
        // Turning on a hung-up terminal wakes the loop many thousand times a second; the run's own
        // timers, slot 2's frames and the test's watch make some hundred at most.
        EXPECT_LT(wakes, 1000);
        EXPECT_EQ(DataLines(File("Goes")), view.liveCount[1]);

        // Slot 2: every reply its sensor sent, in order, on display and in the file.
        ASSERT_GE(view.liveCount[2], liveAtGone + 2);
        const std::vector<int>& seq = view.sequence[2];
        for (std::size_t i = 0; i < seq.size(); ++i) {
            ASSERT_EQ(seq[i], static_cast<int>(i));
        }
        if (mode == 1) {
            EXPECT_EQ(view.liveCount[2], st.s().anzRecValues);
        }
        EXPECT_EQ(DataLines(File("Stays")), view.liveCount[2]);
    }
}

TEST_F(RunTest, PauseInTriggeredRecordingKeepsOneSerialFrameOfTheBacklog) {
    SimProcess sim({"--pty", "--rate", "50", "--quiet"});
    ASSERT_TRUE(sim.ok());
    SerialSlot(1, sim.device(0), "Line");
    st.config.record.mode = 2;
    std::size_t shownAtPause = 0;
    std::size_t shownAtContinue = 0;
    double continuedAt = 0.0;
    QTimer::singleShot(500, [&] {
        run.Pause();
        shownAtPause = view.sequence[1].size();
    });
    QTimer::singleShot(1700, [&] {
        shownAtContinue = view.sequence[1].size();
        continuedAt = core::Timer();
        run.Continue();
    });
    QTimer::singleShot(2300, [&] { run.Stop(); });

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    // The pass under way when Pause came may still take a frame; then nothing is read.
    EXPECT_LE(shownAtContinue - shownAtPause, 1u);
    const std::vector<int>& seq = view.sequence[1];
    ASSERT_GT(seq.size(), shownAtContinue + 2);
    // About 60 frames were sent during the pause. The first pass after Continue takes the oldest of
    // them and discards the rest, so the next frame shown is a new one, far ahead.
    const int first = seq[shownAtContinue];
    const int second = seq[shownAtContinue + 1];
    EXPECT_GE(second - first, 20);
    EXPECT_LT(view.liveAt[1][shownAtContinue] - continuedAt, 0.2);
}

TEST_F(RunTest, ForbiddenSignInAFixedParameterContactsNoSensor) {
    SimProcess sim({"--tcp", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Net");
    st.config.product.enable[1] = 1;
    st.config.product.text[1] = "A.1";

    EXPECT_EQ(Run(), recording::StartOutcome::Failed);

    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, "Don't use the signs / \\ : . * ? \" < > | for Parameter 1");
    EXPECT_TRUE(view.statusLog.empty());
    EXPECT_EQ(st.s().link[1].tcpcon, 0);
    EXPECT_EQ(run.Status().state, core::RunState::Idle);
}

TEST_F(RunTest, NoToTheExistingFileQuestionChangesNoFile) {
    SimProcess sim({"--tcp", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Net");
    const QString path = dir.path() + "/_Net.dat";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("earlier run\r\n");
    }
    view.confirmAnswers = {false};

    EXPECT_EQ(Run(), recording::StartOutcome::Failed);

    ASSERT_EQ(view.confirms.size(), 1u);
    EXPECT_NE(view.confirms[0].text.find(path.toStdString()), std::string::npos);
    EXPECT_EQ(view.messages.back().text,
              "No file name or an existing file name was selected. \nRecording will not be done.");
    EXPECT_EQ(File("Net"), QByteArray("earlier run\r\n"));
}

// Stop, or the end of the program, while the Start is still setting up the sensors ends the Start
// after the step under way: no run loop, the menus back to idle.
TEST_F(RunTest, StopOrQuitDuringPreparationEndsTheStart) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "quit" : "stop");
        view.Clear();
        SimProcess silent({"--tcp", "0", "--silent", "--quiet"});
        SimProcess good({"--tcp", "0", "--quiet"});
        ASSERT_TRUE(silent.ok() && good.ok());
        TcpSlot(1, silent.tcpPort(0), "Mute");
        TcpSlot(2, good.tcpPort(0), "Fine");
        st.config.record.mode = 1;  // a continuous run would never end on its own
        view.confirmAnswers = {true};
        QTimer::singleShot(700, [&] { quit ? run.Quit() : run.Stop(); });
        // Should the run loop start anyway, end it so the test fails instead of hanging.
        QTimer safety;
        safety.setSingleShot(true);
        QObject::connect(&safety, &QTimer::timeout, [&] { st.s().recordPoll = 0; });
        safety.start(10000);
        const double t0 = core::Timer();

        EXPECT_EQ(Run(), recording::StartOutcome::Abandoned);

        EXPECT_LT(core::Timer() - t0, 5.0);
        EXPECT_EQ(st.s().recordPoll, 0);
        EXPECT_EQ(view.liveCount[2], 0);
        EXPECT_EQ(run.Status().state, core::RunState::Idle);
        EXPECT_TRUE(view.runStatuses.back().startEnabled);
    }
}
