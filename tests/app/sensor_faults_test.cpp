// The sensor faults matrix: the headless recorder runs with a faulty or hostile sensor in slot 1
// and a sound one in slot 2, in interval and in triggered recording. Whatever slot 1 does, the
// recorder must not crash or hang, its memory stays bounded, slot 1 is handled as the link rules
// say (recorded, left without data, or dropped with its status), and slot 2 is recorded in full:
// its sensor numbers its replies (channel CH_REF), and the file holds them all, in order.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <memory>

#include "config/config_file.h"
#include "core/event_wait.h"
#include "core/shared_state.h"
#include "sensorlink/tcp_link.h"
#include "station/station.h"
#include "tests/support/hostile_sensor.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using namespace vantorel::testing;

namespace {

class SensorFaultsTest : public ::testing::TestWithParam<std::tuple<Fault, bool>> {
  protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QTemporaryDir dir;
};

constexpr int kIntervalCycles = 2;
constexpr double kTriggeredSeconds = 1.5;
// A recorder built with AddressSanitizer keeps freed memory in quarantine and carries shadow memory.
// Besides the peak, what the run adds once it records: a fault that makes the recorder keep what
// it receives (a queue that never drains) grows without bound, well beyond this in a few seconds.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kMemoryLimitKiB = 600 * 1024;
constexpr long kGrowthLimitKiB = 160 * 1024;
#else
constexpr long kMemoryLimitKiB = 200 * 1024;
constexpr long kGrowthLimitKiB = 32 * 1024;
#endif

TEST_P(SensorFaultsTest, RecorderSurvivesAndRecordsTheOtherSlotInFull) {
    const auto& [fault, triggered] = GetParam();
    const Slot1 expected = triggered ? fault.triggered : fault.interval;

    // Slot 1: the fault; slot 2: a sound serial sensor that numbers its replies.
    std::unique_ptr<SimProcess> sim1;
    std::unique_ptr<HostileSensor> hostile;
    config::Configuration cfg;
    sensorlink::ComPortMap ports;
    if (fault.hostile != Hostile::None) {
        hostile = std::make_unique<HostileSensor>(fault.hostile);
        cfg.sensor[1] = vantorel::testing::SimTcpSensor(hostile->port(), "Faulty", 5.0, 1.0);
    } else {
        sim1 = std::make_unique<SimProcess>(FaultySimArguments(fault));
        ASSERT_TRUE(sim1->ok()) << sim1->errors().toStdString();
        const vantorel::testing::SimSensor& s = sim1->sensors().at(0);
        if (s.tcp) {
            cfg.sensor[1] = vantorel::testing::SimTcpSensor(s.port, "Faulty", 5.0, 1.0);
        } else {
            ports.Set(11, s.device);
            cfg.sensor[1] = vantorel::testing::SimSerialSensor(11, "Faulty", 5.0, 1.0);
        }
    }
    SimProcess sim2({"--pty", "--channels", "count", "--rate", "20", "--quiet"});
    ASSERT_TRUE(sim2.ok());
    ports.Set(12, sim2.device(0));
    cfg.sensor[2] = vantorel::testing::SimSerialSensor(12, "Sound", 5.0, 1.0);

    cfg.output.saveData = 1;
    cfg.output.directory = dir.path().toStdString();
    cfg.output.automaticName = 1;
    cfg.output.saveColumn[1] = 1;  // CH_REF: the reply's number
    cfg.record.mode = triggered ? core::RecordMode::Triggered : core::RecordMode::Counted;
    cfg.record.interval = 1;
    cfg.record.values = kIntervalCycles;

    // The recorder finds the pseudo-terminals through the COM port map of its program directory;
    // a copy of the recorder in a directory of its own keeps the tests apart.
    const QString programDir = dir.path() + "/bin";
    ASSERT_TRUE(QDir().mkpath(programDir));
    ASSERT_TRUE(QFile::copy(ProgramPath("vantorel-recorder"), programDir + "/vantorel-recorder"));
    {
        QFile map(programDir + "/ComPorts.cfg");
        ASSERT_TRUE(map.open(QIODevice::WriteOnly));
        map.write(QString("[COM Ports]\r\nCOM11 = \"%1\"\r\nCOM12 = \"%2\"\r\n")
                      .arg(QString::fromStdString(ports.DevicePath(11)),
                           QString::fromStdString(ports.DevicePath(12)))
                      .toUtf8());
    }
    auto state = std::make_unique<core::SharedState>();
    state->file_name = (dir.path() + "/run.cfg").toStdString();
    ASSERT_EQ(config::SaveConfigurationFileToDisk(*state, cfg), 0);

    QProcess recorder;
    recorder.start(programDir + "/vantorel-recorder",
                   {"--proceed", "--overwrite", QString::fromStdString(state->file_name)});
    ASSERT_TRUE(recorder.waitForStarted(5000));
    const qint64 pid = recorder.processId();
    long peakKiB = 0;
    long atRunStartKiB = 0;  // resident when the first line of the run was written
    bool runStarted = false;
    double runStartedAt = 0.0;
    QString err;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        peakKiB = std::max(peakKiB, vantorel::testing::ProcessMemoryKiB(QString::number(pid), "VmHWM"));
        err += QString::fromUtf8(recorder.readAllStandardError());
        // The pseudo-terminal goes as soon as both slots are set up, before slot 1's first reply.
        if (fault.killSimDuringRun && sim1 && err.contains("slot 2: VANTOREL")) {
            sim1->stop(SIGKILL);
            sim1.reset();
        }
        const FileLines sound = ReadLines(dir.path() + "/_Sound.dat");
        if (!runStarted && !sound.numbers.empty()) {
            atRunStartKiB = vantorel::testing::ProcessMemoryKiB(QString::number(pid), "VmRSS");
            runStarted = true;
            runStartedAt = core::Timer();
        }
        if (triggered && runStarted && core::Timer() - runStartedAt > kTriggeredSeconds &&
            recorder.state() == QProcess::Running) {
            ::kill(static_cast<pid_t>(pid), SIGTERM);
        }
    });
    watch.start(50);
    const bool ended =
        core::WaitUntil(core::Timer() + 30.0, [&] { return recorder.state() == QProcess::NotRunning; });
    watch.stop();
    if (!ended) {
        recorder.kill();
        recorder.waitForFinished(2000);
    }
    err += QString::fromUtf8(recorder.readAllStandardError());

    ASSERT_TRUE(ended) << "the recorder hung\n" << err.toStdString();
    ASSERT_EQ(recorder.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(recorder.exitCode(), 0) << err.toStdString();
    RecordProperty("recorder_peak_kib", static_cast<int>(peakKiB));
    EXPECT_GT(peakKiB, 0);
    EXPECT_LT(peakKiB, kMemoryLimitKiB);
    ASSERT_GT(atRunStartKiB, 0) << "the run never wrote slot 2's first line\n" << err.toStdString();
    RecordProperty("recorder_growth_kib", static_cast<int>(peakKiB - atRunStartKiB));
    EXPECT_LT(peakKiB - atRunStartKiB, kGrowthLimitKiB) << "memory grew during the run";

    const FileLines sound = ReadLines(dir.path() + "/_Sound.dat");
    EXPECT_TRUE(sound.whole);
    if (triggered) {
        EXPECT_GE(sound.numbers.size(), 10u) << err.toStdString();
    } else {
        EXPECT_EQ(sound.numbers.size(), static_cast<std::size_t>(kIntervalCycles)) << err.toStdString();
    }
    for (std::size_t i = 0; i < sound.numbers.size(); ++i) {
        ASSERT_EQ(sound.numbers[i], static_cast<int>(i)) << "slot 2 lost a reply\n" << err.toStdString();
    }

    const FileLines faulty = ReadLines(dir.path() + "/_Faulty.dat");
    EXPECT_TRUE(faulty.whole);
    switch (expected) {
        case Slot1::Recorded:
            if (triggered) {
                EXPECT_GE(faulty.numbers.size(), 10u) << err.toStdString();
            } else {
                EXPECT_EQ(faulty.numbers.size(), static_cast<std::size_t>(kIntervalCycles))
                    << err.toStdString();
            }
            for (std::size_t i = 0; i < faulty.numbers.size(); ++i) {
                ASSERT_EQ(faulty.numbers[i], static_cast<int>(i)) << err.toStdString();
            }
            break;
        case Slot1::NoData:
            EXPECT_TRUE(faulty.numbers.empty());
            break;
        case Slot1::Dropped: {
            // Said once, on slot 1's status.
            int said = 0;
            for (const QString& line : err.split('\n')) {
                said += line.startsWith("slot 1: ") && line.contains(fault.status) ? 1 : 0;
            }
            EXPECT_EQ(said, 1) << err.toStdString();
            break;
        }
        case Slot1::Unchecked: {
            if (triggered) {
                EXPECT_GE(faulty.numbers.size(), 10u) << err.toStdString();
            } else {
                EXPECT_EQ(faulty.numbers.size(), static_cast<std::size_t>(kIntervalCycles))
                    << err.toStdString();
            }
            // Said once in triggered recording, where the stream is cut without a check.
            int said = 0;
            for (const QString& line : err.split('\n')) {
                said +=
                    line.startsWith("slot 1: ") && line.contains("Replies cannot be checked for alignment")
                        ? 1
                        : 0;
            }
            EXPECT_EQ(said, triggered ? 1 : 0) << err.toStdString();
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, SensorFaultsTest, ::testing::ValuesIn(SensorFaultCases()),
                         [](const auto& info) { return SensorFaultCaseName(info.param); });

// A sensor that accepts and closes, a thousand times: every connect ends with the slot out of the
// run and its conversation closed (whether the close came before or after the connect was seen),
// and nothing is left behind (file descriptors, sockets).
TEST(SensorFaults, ThousandConnectsToASensorThatClosesLeaveNothingBehind) {
    HostileSensor closing(Hostile::CloseAtOnce);
    station::Station st;
    core::InitSharedState(st.s());
    vantorel::testing::ScriptedView view;
    st.view = &view;
    st.s().slot[1].ipBufSens = "127.0.0.1";
    st.s().slot[1].portNumSens = closing.port();
    const auto openFiles = [] {
        return QDir("/proc/self/fd").entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size();
    };
    int before = 0;
    int connected = 0;
    for (int i = 0; i < 1000; ++i) {
        if (i == 10) {
            before = openFiles();  // after the first few, once Qt's own descriptors are in place
        }
        st.s().aktSensor = 1;
        st.s().slot[1].enableSensor = 1;
        sensorlink::InitTCP_IP(st);
        connected += st.s().link[1].tcpcon;
        core::WaitUntil(core::Timer() + 2.0, [&] { return st.s().link[1].tcpcon == 0; });
        ASSERT_EQ(st.s().link[1].tcpcon, 0) << "close " << i << " not noticed";
        ASSERT_EQ(st.s().slot[1].enableSensor, 0);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_LE(openFiles(), before + 2);
    EXPECT_EQ(closing.accepted(), 1000);
    // Most conversations were open, and their end was noticed as a disconnect.
    EXPECT_GT(connected, 500);
    EXPECT_EQ(view.lastStatus[1], "Sensor is Disconnected.");
    std::printf("connects seen as open before the close: %d of 1000\n", connected);
}

}  // namespace
