// Monitoring runs against the sensor simulator over loopback TCP and a real pseudo-terminal: the
// connection set-up and its question, the interval and triggered loops, Pause, Continue and Stop,
// and the Start steps that must not touch sensors or files.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <algorithm>
#include <csignal>

#include "core/event_wait.h"
#include "sensorlink/tcp_link.h"
#include "tests/recording/run_fixture.h"

namespace vantorel::recording_test {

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
        EXPECT_EQ(view.statusLog[1],
                  std::make_pair(2, "CONNECTION FAILURE: no reply from 127.0.0.1:" +
                                        std::to_string(silent.tcpPort(0)) + " within 3 s"));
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
    st.config.record.mode = core::RecordMode::Continuous;  // continuous: only Stop ends it
    st.config.record.interval = 30;
    // Stop once both replies of the first cycle are waiting, well inside its 30 s wait.
    double stoppedAt = 0.0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (run.Status().state == core::RunState::Running && st.s().link[1].bytesToRead == 0 &&
            st.serial.GetInQLen(st.s().slot[2].compPortSens) >= 36) {
            watch.stop();
            stoppedAt = core::Timer();
            run.Stop();
        }
    });
    watch.start(10);
    RunWatchdog watchdog(st, 20000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_FALSE(watchdog.fired);
    ASSERT_GT(stoppedAt, 0.0);
    EXPECT_LT(core::Timer() - stoppedAt, 10.0);  // not the rest of the 30 s wait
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
    st.config.record.mode = core::RecordMode::Triggered;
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
    QTimer::singleShot(15000, &run, [&] { run.Stop(); });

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
        st.config.record.mode = core::RecordModeFromStored(mode);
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
        QTimer::singleShot(20000, &run, [&] { run.Stop(); });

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
    st.config.record.mode = core::RecordMode::Triggered;
    std::size_t shownAtPause = 0;
    std::size_t shownAtContinue = 0;
    double continuedAt = 0.0;
    // Pause after five frames; Continue once some 25 frames have queued up during the pause; Stop
    // three frames after that.
    const int port = st.config.sensor[1].comPort;
    QTimer backlog;
    QObject::connect(&backlog, &QTimer::timeout, [&] {
        if (st.serial.GetInQLen(port) >= 25 * 36) {
            backlog.stop();
            shownAtContinue = view.sequence[1].size();
            continuedAt = core::Timer();
            run.Continue();
        }
    });
    view.onReply = [&](int) {
        if (view.sequence[1].size() == 5) {
            Post([&] {
                run.Pause();
                shownAtPause = view.sequence[1].size();
                backlog.start(10);
            });
        } else if (continuedAt > 0.0 && view.sequence[1].size() == shownAtContinue + 3) {
            Post([&] { run.Stop(); });
        }
    };
    RunWatchdog watchdog(st, 20000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    ASSERT_GT(continuedAt, 0.0);
    // The pass under way when Pause came may still take a frame; then nothing is read.
    EXPECT_LE(shownAtContinue - shownAtPause, 1u);
    const std::vector<int>& seq = view.sequence[1];
    ASSERT_GT(seq.size(), shownAtContinue + 2);
    // Some 25 frames were sent during the pause. The first pass after Continue takes the oldest of
    // them and discards the rest, so the next frame shown is a new one, far ahead.
    const int first = seq[shownAtContinue];
    const int second = seq[shownAtContinue + 1];
    EXPECT_GE(second - first, 20);
    EXPECT_LT(view.liveAt[1][shownAtContinue] - continuedAt, 2.0);  // a sanity bound
    EXPECT_FALSE(watchdog.fired);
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
        st.config.record.mode = core::RecordMode::Continuous;  // a continuous run would never end on its own
        view.confirmAnswers = {true};
        // Stop or Quit while slot 1's check waits for its answer.
        view.onSlotStatus = [&](int slot, const std::string& text) {
            if (slot == 1 && text == "TRY") {
                Post([&] { quit ? run.Quit() : run.Stop(); });
            }
        };
        // Should the run loop start anyway, end it so the test fails instead of hanging.
        RunWatchdog watchdog(st, 15000);

        EXPECT_EQ(Run(), recording::StartOutcome::Abandoned);

        EXPECT_FALSE(watchdog.fired);
        EXPECT_EQ(st.s().recordPoll, 0);
        // The Start went no further than the slot under way: slot 2 was never contacted.
        for (const auto& [slot, text] : view.statusLog) {
            EXPECT_EQ(slot, 1) << text;
        }
        EXPECT_EQ(view.liveCount[2], 0);
        EXPECT_EQ(run.Status().state, core::RunState::Idle);
        EXPECT_TRUE(view.runStatuses.back().startEnabled);
    }
}

// A triggered run ended by Stop: the TCP conversations are closed first, so only the serial sensor
// gets the stop command; a sensor left sending would spoil the next connection check.
TEST_F(RunTest, TriggeredRunEndsWithTheStopCommandToSerialSensorsOnly) {
    SimProcess sim({"--rate", "50", "--pty", "--tcp", "0"});  // logs every command on stderr
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    SimLog log(sim);
    SerialSlot(1, sim.device(0), "Line");
    TcpSlot(2, sim.tcpPort(1), "Net");
    st.config.record.mode = core::RecordMode::Triggered;
    st.config.output.saveData = 0;
    bool stopPosted = false;
    view.onReply = [&](int) {
        if (!stopPosted && view.liveCount[1] >= 5 && view.liveCount[2] >= 5) {
            stopPosted = true;
            Post([&] { run.Stop(); });
        }
    };
    RunWatchdog watchdog(st, 20000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);
    EXPECT_FALSE(watchdog.fired);

    const qsizetype serialOn = log.WaitFor("sensor 1: command 50, automatic sending on");
    const qsizetype tcpOn = log.WaitFor("sensor 2: command 50, automatic sending on");
    ASSERT_GE(serialOn, 0) << log.Text().toStdString();
    ASSERT_GE(tcpOn, 0) << log.Text().toStdString();
    EXPECT_GE(log.WaitFor("sensor 1: command 50, automatic sending off", serialOn), 0)
        << log.Text().toStdString();
    const qsizetype tcpClosed = log.WaitFor("sensor 2: connection closed", tcpOn);
    EXPECT_GE(tcpClosed, 0) << log.Text().toStdString();
    // Nothing reached the TCP sensor after its start command.
    EXPECT_EQ(log.Text().indexOf("sensor 2: command", tcpOn + 1), -1) << log.Text().toStdString();
}

// With an interval of 0 the wait is gone, yet every cycle gives the operator's commands their turn;
// a record mode of 3 runs as continuous recording (its count of 3 values does not end it).
TEST_F(RunTest, ZeroIntervalInModeThreeStillNoticesPauseAndStop) {
    SimProcess sim({"--pty", "--quiet"});
    ASSERT_TRUE(sim.ok());
    SerialSlot(1, sim.device(0), "Line");
    st.config.record.mode = core::RecordModeFromStored(3);
    st.config.record.interval = 0;
    st.config.record.values = 3;
    st.config.output.saveData = 0;
    int cyclesAtPause = -1;
    int cyclesAtContinue = -1;
    int modeWhileRunning = -1;  // the stored number
    bool pausePosted = false;
    view.onRunStatus = [&](const core::RunStatus& status) {
        if (status.state == core::RunState::Running) {
            modeWhileRunning = core::Stored(status.mode);
        }
        if (status.state == core::RunState::Running && status.cycles >= 10 && !pausePosted) {
            pausePosted = true;
            Post([&] { run.Pause(); });
        } else if (status.state == core::RunState::Paused) {
            cyclesAtPause = st.s().anzRecValues;
            Post([&] { run.Continue(); });
        } else if (status.state == core::RunState::Running && cyclesAtPause >= 0 && cyclesAtContinue < 0) {
            cyclesAtContinue = st.s().anzRecValues;
            Post([&] { run.Stop(); });
        }
    };
    RunWatchdog watchdog(st, 20000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_FALSE(watchdog.fired) << "Pause or Stop went unnoticed";
    EXPECT_EQ(modeWhileRunning, 3);
    ASSERT_GE(cyclesAtPause, 10);
    // Continue came in the pause, Stop ended the run within the cycle after it. (That no cycle runs
    // during a longer pause is shown with an interval, below.)
    EXPECT_EQ(cyclesAtContinue, cyclesAtPause);
    EXPECT_GE(st.s().anzRecValues, cyclesAtContinue);
    EXPECT_LE(st.s().anzRecValues, cyclesAtContinue + 2);
    EXPECT_EQ(run.Status().state, core::RunState::Idle);
}

// Pause in interval recording holds the cycles: nothing is sent or read while paused, and after
// Continue the replies to the command sent before the pause are read. A Reset during the pause
// starts the slot's history again with the next reply.
TEST_F(RunTest, PauseContinueAndResetInIntervalRecording) {
    SimProcess sim({"--channels", "count", "--gf", "ramp:1:1", "--pty", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    SimLog log(sim);
    SerialSlot(1, sim.device(0), "Line");
    TcpSlot(2, sim.tcpPort(1), "Net");
    st.config.record.mode = core::RecordMode::Continuous;
    st.config.output.saveData = 0;
    // The pause lasts two and a half intervals, from the moment it shows: long enough for cycles to
    // have run, had the pause not held them.
    constexpr int kPauseMs = 2500;
    int cyclesAtPause = -1;
    int cyclesAtContinue = -1;
    std::size_t shownAtPause = 0;
    std::size_t shownAtContinue = 0;
    core::LiveDisplay afterReset;
    bool chartZero = false;
    bool pausePosted = false;
    view.onRunStatus = [&](const core::RunStatus& status) {
        if (status.state == core::RunState::Running && status.cycles == 2 && !pausePosted) {
            pausePosted = true;
            Post([&] { run.Pause(); });
        } else if (status.state == core::RunState::Paused) {
            cyclesAtPause = st.s().anzRecValues;
            shownAtPause = view.sequence[1].size();
            Post([&] {
                view.recordReplies = false;
                run.Reset(1);
                view.recordReplies = true;
                afterReset = view.lastLive[1];
                chartZero = afterReset.chart != nullptr &&
                            std::all_of(afterReset.chart->begin(), afterReset.chart->end(),
                                        [](double v) { return v == 0.0; });
            });
            QTimer::singleShot(kPauseMs, &run, [&] {
                cyclesAtContinue = st.s().anzRecValues;
                shownAtContinue = view.sequence[1].size();
                run.Continue();
            });
        } else if (status.state == core::RunState::Running && cyclesAtContinue >= 0 &&
                   status.cycles == cyclesAtContinue + 2) {
            Post([&] { run.Stop(); });
        }
    };
    RunWatchdog watchdog(st, 30000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_FALSE(watchdog.fired);
    ASSERT_EQ(cyclesAtPause, 2);
    EXPECT_EQ(cyclesAtContinue, cyclesAtPause);
    EXPECT_EQ(shownAtContinue, shownAtPause);
    // One data request per cycle and sensor, none while paused.
    const int cycles = st.s().anzRecValues;
    core::WaitUntil(core::Timer() + 5.0,
                    [&] { return log.Text().count("command 5, data request") >= 2 * cycles; });
    EXPECT_EQ(log.Text().count("command 5, data request"), 2 * cycles) << log.Text().toStdString();
    // Every command's reply was read, the one sent before the pause included: none is skipped. (The
    // reply to the last command may come after the Stop that ends the wait.)
    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        const std::vector<int>& seq = view.sequence[slot];
        ASSERT_GE(static_cast<int>(seq.size()), cyclesAtContinue + 2);
        ASSERT_LE(static_cast<int>(seq.size()), cycles);
        for (std::size_t i = 0; i < seq.size(); ++i) {
            EXPECT_EQ(seq[i], static_cast<int>(i));
        }
    }
    // The Reset: zeros in green on light grey, three flat traces at 0.
    EXPECT_EQ(afterReset.value, 0.0);
    EXPECT_EQ(afterReset.mean, 0.0);
    EXPECT_EQ(afterReset.deviation, 0.0);
    EXPECT_EQ(afterReset.percentOut, 0.0);
    EXPECT_EQ(afterReset.valueColour, core::kGreen);
    EXPECT_EQ(afterReset.meanColour, core::kGreen);
    EXPECT_EQ(afterReset.plotColour, core::kLightGrey);
    EXPECT_TRUE(chartZero);
    // GF runs 1, 2, 3, ...: after the Reset slot 1's history starts with the reply read after
    // Continue (3.0, mean 3.0), while slot 2 keeps its history (mean of 1, 2, 3).
    ASSERT_GT(view.means[1].size(), 2u);
    EXPECT_DOUBLE_EQ(view.means[1][2], 3.0);
    EXPECT_DOUBLE_EQ(view.means[2][2], 2.0);
    EXPECT_EQ(st.s().slot[1].anzDataSens, view.sequence[1].size() - 2.0);
    EXPECT_EQ(st.s().slot[2].anzDataSens, static_cast<double>(view.sequence[2].size()));
}

// The output directory of automatic naming does not exist: the headers cannot be created, the
// Start ends with its message after the sensors were set up, and no run takes place.
TEST_F(RunTest, HeaderThatCannotBeCreatedEndsTheStart) {
    SimProcess sim({"--tcp", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Net");
    st.config.output.directory = (dir.path() + "/missing").toStdString();

    EXPECT_EQ(Run(), recording::StartOutcome::Failed);

    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "ATTENTION!");
    EXPECT_EQ(view.messages[0].text, "Can not create Output File.\n" + st.config.output.directory +
                                         "/_Net.dat: No such file or directory");
    EXPECT_EQ(view.statusLog.front(), std::make_pair(1, std::string("TRY")));
    EXPECT_TRUE(view.confirms.empty());
    EXPECT_EQ(view.liveCount[1], 0);
    EXPECT_EQ(st.s().anzRecValues, 0);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(run.Status().state, core::RunState::Idle);
    EXPECT_TRUE(view.runStatuses.back().startEnabled);
}

// GF values 5.0, 5.6, 6.2, 6.8, 7.4 on slot 1 against 5 ± 1: out from the third value to the end.
// Mean 6.2, s = sqrt(3.6 / 4) = 0.9487, Pp = 2 / (6 s) = 0.351, Ppk = (6 - 6.2) / (3 s) = -0.070;
// moving ranges all 0.6, within sigma = 0.6 / 1.128 = 0.5319, Cp = 0.627, Cpk = -0.125.
TEST_F(RunTest, RunLogOfAShortRunLineByLine) {
    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "ramp:5.0:0.6", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Ramp");
    TcpSlot(2, sim.tcpPort(1), "Steady");
    st.config.record.values = 5;
    st.s().configFile = "/etc/station/line.cfg";  // as a load of that file leaves it
    st.options.runLog = true;
    // Pause after the first reply and Continue 0.2 s later, both well before the third reply.
    double pausedAt = -1.0;
    bool continued = false;
    // The log as another program reads it during the run, right after the Pause.
    std::vector<std::string> whilePaused;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (pausedAt < 0.0 && view.liveCount[1] >= 1) {
            pausedAt = core::Timer();
            run.Pause();
            whilePaused = LogLines(run.Journal().Path());
        } else if (pausedAt >= 0.0 && !continued && core::Timer() - pausedAt >= 0.2) {
            continued = true;
            run.Continue();
        }
    });
    watch.start(20);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    const std::string base = dir.path().toStdString() + "/";
    EXPECT_EQ(run.Journal().Path(), base + "_run.log");
    const std::string tcp1 = "TCP 127.0.0.1:" + std::to_string(sim.tcpPort(0));
    const std::string tcp2 = "TCP 127.0.0.1:" + std::to_string(sim.tcpPort(1));
    const std::vector<std::string> expected = {
        "Start\tconfiguration /etc/station/line.cfg\tcounted interval recording\tinterval 1 s\tvalues 5",
        "Slot 1 Ramp\tset value 5.0000\ttolerance 1.0000\t" + tcp1 + "\tfile " + base + "_Ramp.dat",
        "Slot 2 Steady\tset value 5.0000\ttolerance 1.0000\t" + tcp2 + "\tfile " + base + "_Steady.dat",
        "Pause",
        "Continue",
        "Slot 1 Ramp\tout of tolerance\t6.2000\tband 4.0000 .. 6.0000",
        "Slot 1 Ramp\tout of tolerance until Stop\tafter 3 values\textreme 7.4000",
        "Stop",
        "Summary\tSlot 1 Ramp\treplies 5\tmean 6.2000\tdeviation 0.9487\tsmallest 5.0000\tlargest 7.4000"
        "\tout of tolerance 60.00 %\tCp 0.627\tCpk -0.125\tPp 0.351\tPpk -0.070",
        "Summary\tSlot 2 Steady\treplies 5\tmean 5.0000\tdeviation 0.0000\tsmallest 5.0000\tlargest 5.0000"
        "\tout of tolerance 0.00 %\tCp -\tCpk -\tPp -\tPpk -",
    };
    EXPECT_EQ(LogLines(run.Journal().Path()), expected);
    // Written as things happen: the lines up to the Pause were in the file while the run went on.
    EXPECT_EQ(whilePaused, std::vector<std::string>(expected.begin(), expected.begin() + 4));
    ASSERT_EQ(run.Journal().Summary().size(), 2u);
    EXPECT_EQ("Summary\t" + run.Journal().Summary()[0], expected[8]);
}

// Run-log lines that only some runs have: the product parameters after Start, and the stale bytes
// of over-long replies (40 bytes: the 4 behind the 36 read wait in the connection until the next
// cycle discards them before its command; the last reply's wait for no further cycle).
TEST_F(RunTest, RunLogHasTheProductParametersAndEachCyclesStaleBytes) {
    SimProcess sim({"--quiet", "--tcp", "0", "--extra-data", "4"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Long");
    st.config.record.values = 4;
    st.options.runLog = true;
    st.config.product.enable[1] = 1;
    st.config.product.text[1] = "LOT-42";
    st.config.product.enable[6] = 1;
    st.config.product.text[6] = "Batch";
    view.promptAnswers.push_back("B-17");

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    ASSERT_GE(lines.size(), 3u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[1], "Parameter 1\tLOT-42");
    // The label says what the answer is, as in the output file.
    EXPECT_EQ(lines[2], "Parameter 6\tBatch = B-17");
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "Slot 1 Long\t4 stale bytes discarded"), 3)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(run.Journal().Tally(1).replies, 4u);
}

// The control charts in the run log: a sensor whose process shifts by 6 sigma after 30 readings
// (limits from the first 25) goes out of control at once and stays there to the Stop; the log
// says so with the rule, the value and the limits, and the summary counts the readings per rule.
TEST_F(RunTest, RunLogSaysWhenASlotGoesOutOfControl) {
    SimProcess sim({"--quiet", "--tcp", "0", "--rate", "100", "--gf", "normal:50:1:7", "--shift-after", "30",
                    "--shift", "6"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Shift");
    st.config.sensor[1].setValue = 50.0;
    st.config.sensor[1].tolerance = 10.0;
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.runLog = true;
    st.options.controlCharts = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, &run, [&] {
        if (view.liveCount[1] >= 40) {
            run.Stop();
        }
    });
    watch.start(10);
    const StopAtTheLatest safety(run, 20000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    const auto starting = [&](const std::string& head) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const std::string& l) { return l.rfind(head, 0) == 0; });
    };
    // The first episode that N1 begins: at reading 31, about 56, beyond UCL (about 53).
    const auto n1 = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
        return l.rfind("Slot 1 Shift\tout of control\tN1", 0) == 0;
    });
    ASSERT_NE(n1, lines.end()) << ::testing::PrintToString(lines);
    const QStringList fields = QString::fromStdString(*n1).split('\t');
    ASSERT_EQ(fields.size(), 5) << *n1;
    EXPECT_GT(fields[3].toDouble(), 53.0);
    const QStringList limits = fields[4].split(' ');
    ASSERT_EQ(limits.size(), 4) << *n1;  // "limits LCL .. UCL"
    EXPECT_NEAR(limits[1].toDouble(), 47.0, 1.5);
    EXPECT_NEAR(limits[3].toDouble(), 53.0, 1.5);
    // Still out at the Stop: every reading after the shift is beyond UCL.
    const auto untilStop = starting("Slot 1 Shift\tout of control until Stop\tafter ");
    ASSERT_NE(untilStop, lines.end()) << ::testing::PrintToString(lines);
    EXPECT_GE(
        std::stoi(untilStop->substr(std::string("Slot 1 Shift\tout of control until Stop\tafter ").size())),
        10);
    const auto summary = starting("Summary\tSlot 1 Shift\treplies ");
    ASSERT_NE(summary, lines.end());
    const QRegularExpressionMatch counts =
        QRegularExpression("\trule violations N1 (\\d+), N2 (\\d+), N3 (\\d+), N5 (\\d+)$")
            .match(QString::fromStdString(*summary));
    ASSERT_TRUE(counts.hasMatch()) << *summary;
    EXPECT_GE(counts.captured(1).toInt(), 10);
}

TEST_F(RunTest, EpisodesDisconnectsAndNoLogWhenTheOptionIsOff) {
    // A sensor that goes out of tolerance and back, and one whose connection closes after two data
    // replies (the identification and two replies make three frames).
    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "ramp:5.5:0.4", "--tcp", "0", "--close-after", "3"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Rising");
    TcpSlot(2, sim.tcpPort(1), "Closing");
    st.config.sensor[1].setValue = 6.0;  // band 5.0 .. 7.0 around the values 5.5 5.9 6.3 6.7 7.1
    st.config.sensor[1].tolerance = 1.0;
    st.config.record.values = 5;
    st.options.runLog = true;
    ASSERT_EQ(Run(), recording::StartOutcome::Ran) << ::testing::PrintToString(view.statusLog);
    std::vector<std::string> lines = LogLines(run.Journal().Path());
    const auto has = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    };
    // The close comes with the second reply: the slot leaves at the disconnect, or at the read of
    // a cycle whose reply the close cut short.
    EXPECT_TRUE(has("Slot 2 Closing\tdisconnected, leaves the run") ||
                has("Slot 2 Closing\tno reply, leaves the run"))
        << ::testing::PrintToString(lines);
    EXPECT_TRUE(has("Slot 1 Rising\tout of tolerance\t7.1000\tband 5.0000 .. 7.0000"));
    // The second reply and the close come together; the close may be handled before the read.
    EXPECT_GE(run.Journal().Tally(2).replies, 1u);
    EXPECT_LE(run.Journal().Tally(2).replies, 2u);

    // The option off: no log, but the summary is still there for the recorder.
    const std::string path = run.Journal().Path();
    QFile::remove(QString::fromStdString(path));
    st.options.runLog = false;
    st.config.sensor[2].enable = 0;
    st.config.record.values = 1;
    st.config.output.saveData = 0;  // no question about the existing files
    ASSERT_EQ(Run(), recording::StartOutcome::Ran);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(path)));
    ASSERT_EQ(run.Journal().Summary().size(), 1u);
    EXPECT_EQ(run.Journal().Summary()[0].rfind("Slot 1 Rising\treplies 1\tmean ", 0), 0u);
}

// A Stop while the sensors are still answering the cycle's request: the read after the Stop finds
// no reply yet, which is no fault of the sensors; they keep their lamps, their places in the
// configuration and a clean log.
TEST_F(RunTest, StopBeforeTheRepliesCameLeavesTheSensorsAsTheyWere) {
    // Replies 1.5 s after each command: soon enough for the connection check, late for the Stop.
    // The simulator logs every command it takes: the Stop comes once both have their request.
    SimProcess sim({"--delay", "1500", "--tcp", "0", "--pty"});
    ASSERT_TRUE(sim.ok());
    SimLog log(sim);
    TcpSlot(1, sim.tcpPort(0), "Net");
    SerialSlot(2, sim.device(1), "Line");
    st.config.record.mode = core::RecordMode::Continuous;
    st.config.record.interval = 30;
    st.options.runLog = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (run.Phase() == recording::RunPhase::IntervalWait &&
            log.Text().contains("sensor 1: command 5, data request") &&
            log.Text().contains("sensor 2: command 5, data request")) {
            watch.stop();
            run.Stop();
        }
    });
    watch.start(10);
    RunWatchdog watchdog(st, 20000);

    EXPECT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_FALSE(watchdog.fired);
    EXPECT_EQ(view.liveCount[1] + view.liveCount[2], 0);
    EXPECT_FALSE(view.noData[1]);
    EXPECT_FALSE(view.noData[2]);
    EXPECT_EQ(st.s().slot[1].enableSensor, 1);
    EXPECT_EQ(st.s().slot[2].enableSensor, 1);
    for (const std::string& line : LogLines(run.Journal().Path())) {
        EXPECT_EQ(line.find("no reply"), std::string::npos) << line;
    }
}

}  // namespace vantorel::recording_test
