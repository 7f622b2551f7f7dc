// The sensor faults matrix against the station's windows: a faulty or hostile sensor in slot 1, a
// sound one in slot 2, a run started and stopped from the Run menu in interval and in triggered
// recording. Whatever slot 1 does, the windows stay responsive (the event loop keeps turning), the
// memory stays bounded, slot 1's display shows what became of it (recorded, no data, dropped with
// its status), and slot 2 is recorded in full and shows its newest reply.
#include <QAction>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>
#include <csignal>
#include <memory>

#include "recording/run_control.h"
#include "sensorlink/com_port_map.h"
#include "tests/support/ci.h"
#include "tests/support/hostile_sensor.h"
#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

// Interval recording (a cycle a second): the run is stopped in the third cycle's wait. A Stop
// during a cycle's wait still reads that cycle: what has come is recorded (a reply still on its way
// is left alone). So the Stop comes once the replies of the slots that are to record every cycle
// are in, so that each has its 3 lines, and well before a reply that comes 2.5 s late: the first
// cycle's, which would be read at the end of the third.
constexpr int kIntervalCycles = 3;
// Triggered recording: the run is stopped this long after slot 2's first reply.
constexpr double kTriggeredSeconds = 2.0;
// The longest the event loop may stand still during a run: the windows answer the operator.
constexpr double kLongestGapSeconds = 0.5;
// How much the resident memory of the test process (windows, station and the hostile sensors
// played here) may grow over a run. Measured: 4 to 6.5 MiB in every case, most of it what the
// first run of a process allocates for painting the displays and charts; the triggered garbage
// flood pushes some 400 MiB through the station in its 2 s without adding to it. A buffer without
// a bound would grow by far more than the limit under that flood. A build with AddressSanitizer
// keeps freed memory in quarantine: 18 to 86 MiB there, the most with the garbage.
#if defined(__SANITIZE_ADDRESS__)
constexpr long kGrowthLimitKiB = 256 * 1024;
#else
constexpr long kGrowthLimitKiB = 24 * 1024;
#endif
// A run that does not end this long after Start has hung.
constexpr double kRunLimitSeconds = 30.0;

QString OutputFile(const QString& dir, const QString& name) {
    QDirIterator it(dir, {"*" + name + ".dat"}, QDir::Files);
    return it.hasNext() ? it.next() : QString();
}

class SensorFaultsWindowTest : public StationFixture,
                               public ::testing::WithParamInterface<std::tuple<Fault, bool>> {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
            SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
        }
    }
};

TEST_P(SensorFaultsWindowTest, WindowsStayResponsiveAndRecordTheOtherSlotInFull) {
    const auto& [fault, triggered] = GetParam();
    const Slot1 expected = triggered ? fault.triggered : fault.interval;
    const bool failsCheck = std::string(fault.status) == kConnectionFailure;

    // Slot 1: the fault; slot 2: a sound serial sensor that numbers its replies.
    std::unique_ptr<SimProcess> sim1;
    std::unique_ptr<HostileSensor> hostile;
    config::SensorConfig faulty;
    sensorlink::ComPortMap ports;
    if (fault.hostile != Hostile::None) {
        hostile = std::make_unique<HostileSensor>(fault.hostile);
        faulty = SimTcpSensor(hostile->port(), "Faulty", 5.0, 1.0);
    } else {
        sim1 = std::make_unique<SimProcess>(FaultySimArguments(fault));
        ASSERT_TRUE(sim1->ok()) << sim1->errors().toStdString();
        const SimSensor& s = sim1->sensors().at(0);
        if (s.tcp) {
            faulty = SimTcpSensor(s.port, "Faulty", 5.0, 1.0);
        } else {
            ports.Set(11, s.device);
            faulty = SimSerialSensor(11, "Faulty", 5.0, 1.0);
        }
    }
    SimProcess sim2({"--pty", "--channels", "count", "--rate", "20", "--quiet"});
    ASSERT_TRUE(sim2.ok()) << sim2.errors().toStdString();
    ports.Set(12, sim2.device(0));

    Load();
    St().serial.SetPortMap(ports);
    config::Configuration& c = St().config;
    c.sensor[1] = faulty;
    c.sensor[2] = SimSerialSensor(12, "Sound", 5.0, 1.0);
    c.output.saveData = 1;
    c.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    c.output.automaticName = 1;
    c.output.saveColumn[1] = 1;  // CH_REF: the reply's number
    c.output.saveColumn[6] = 1;  // GF: the value the displays show
    c.record.mode = triggered ? core::RecordMode::Triggered
                              : core::RecordMode::Continuous;  // triggered, or continuous interval recording
    c.record.interval = 1;
    W().ShowConfiguration();

    // The question about a sensor that does not answer is answered Yes in its pop-up.
    ModalAnswerer answers;
    if (failsCheck) {
        answers.confirmAnswers = {true};
    }
    QAction* start = W().Menus().Item(ui::kItemStart);
    QAction* stop = W().Menus().Item(ui::kItemStop);
    ASSERT_NE(start, nullptr);
    ASSERT_NE(stop, nullptr);
    const ui::SlotWidgets& one = W().Slot(1).W();
    const ui::SlotWidgets& two = W().Slot(2).W();

    // Whether slot n's reply to the cycle's command is in: a TCP reply is gathered as it comes, a
    // serial one waits whole in the port's input queue.
    const auto ReplyIn = [&](int n) {
        const core::SharedState& s = St().s();
        return St().config.sensor[n].protocol == core::Protocol::Tcp
                   ? s.link[n].bytesToRead == 0
                   : St().serial.GetInQLen(s.slot[n].compPortSens) >= 36;
    };
    // Every 20 ms: the gap since the last tick, the memory, the simulator's end, and the Stop.
    const long residentBefore = vantorel::testing::ProcessMemoryKiB("self", "VmRSS");
    long residentMost = residentBefore;
    double longestGap = 0.0;
    const double startedAt = core::Timer();
    double last = startedAt;
    double firstReplyAt = 0.0;
    double stoppedAt = 0.0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const double now = core::Timer();
        longestGap = std::max(longestGap, now - last);
        last = now;
        residentMost = std::max(residentMost, vantorel::testing::ProcessMemoryKiB("self", "VmRSS"));
        // The pseudo-terminal goes as soon as both slots are set up, before slot 1's first reply.
        if (fault.killSimDuringRun && sim1 && two.status->text().startsWith("VANTOREL")) {
            sim1->stop(SIGKILL);
            sim1.reset();
        }
        if (stoppedAt > 0.0) {
            return;
        }
        const double replies = St().s().slot[2].anzDataSens;
        if (replies > 0.0 && firstReplyAt == 0.0) {
            firstReplyAt = now;
        }
        const bool done = triggered ? firstReplyAt > 0.0 && now - firstReplyAt >= kTriggeredSeconds
                                    : replies >= kIntervalCycles - 1 &&
                                          App().Runs().Phase() == recording::RunPhase::IntervalWait &&
                                          ReplyIn(2) && (expected != Slot1::Recorded || ReplyIn(1));
        if (done || now - startedAt > kRunLimitSeconds) {
            stoppedAt = now;
            EXPECT_FALSE(ui::IsMenuDimmed(stop));
            stop->trigger();
        }
    });
    tick.start(20);
    start->trigger();  // returns once the run is under way
    WaitForRunEnd();
    const double returnedAt = core::Timer();
    longestGap = std::max(longestGap, returnedAt - last);
    tick.stop();
    // The displays are painted within one repaint interval of the last reply.
    EXPECT_TRUE(WaitFor([&] { return !W().RepaintPending(); }, 2.0));
    residentMost = std::max(residentMost, vantorel::testing::ProcessMemoryKiB("self", "VmRSS"));
    const double runSeconds = returnedAt - startedAt;

    ASSERT_GT(stoppedAt, 0.0) << "the run ended before the Stop";
    ASSERT_LT(stoppedAt - startedAt, kRunLimitSeconds) << "slot 2 did not record in time";
    EXPECT_LT(returnedAt - stoppedAt, 1.0) << "the run went on after the Stop";
    EXPECT_FALSE(App().Runs().Active());
    EXPECT_FALSE(ui::IsMenuDimmed(start));
    EXPECT_LT(longestGap, kLongestGapSeconds);
    EXPECT_GT(residentBefore, 0);
    EXPECT_LT(residentMost - residentBefore, kGrowthLimitKiB);
    RecordProperty("run_ms", static_cast<int>(runSeconds * 1000));
    RecordProperty("longest_gap_ms", static_cast<int>(longestGap * 1000));
    RecordProperty("rss_growth_kib", static_cast<int>(residentMost - residentBefore));
    std::printf("run %.2f s, longest gap %.0f ms, resident memory %ld KiB, grown by %ld KiB\n", runSeconds,
                longestGap * 1000, residentBefore, residentMost - residentBefore);
    if (fault.hostile == Hostile::Garbage) {
        // The flood ran through the run, from the same event loop as the windows.
        std::printf("garbage sent: %lld MiB\n", static_cast<long long>(hostile->flooded() >> 20));
        EXPECT_GT(hostile->flooded(), 1 << 20);
    }

    // The one pop-up: the question about slot 1, where its sensor fails the connection check.
    std::vector<std::string> popups;
    for (const ModalAnswerer::Seen& s : answers.seen) {
        popups.push_back(s.title + ": " + s.text);
    }
    if (failsCheck) {
        ASSERT_EQ(popups.size(), 1u) << ::testing::PrintToString(popups);
        EXPECT_NE(popups[0].find("Do you want to proceed anyway?"), std::string::npos) << popups[0];
        EXPECT_NE(popups[0].find("Faulty"), std::string::npos) << popups[0];
    } else {
        EXPECT_TRUE(popups.empty()) << ::testing::PrintToString(popups);
    }

    // Slot 2: every reply in order from the first, and the newest on its displays.
    const FileLines sound = ReadLines(OutputFile(Dir(), "Sound"));
    ASSERT_TRUE(sound.exists);
    EXPECT_TRUE(sound.whole);
    if (triggered) {
        EXPECT_GE(sound.numbers.size(), 10u);
    } else {
        EXPECT_EQ(sound.numbers.size(), static_cast<std::size_t>(kIntervalCycles));
    }
    for (std::size_t i = 0; i < sound.numbers.size(); ++i) {
        ASSERT_EQ(sound.numbers[i], static_cast<int>(i)) << "slot 2 lost a reply";
    }
    ASSERT_GE(sound.last.size(), 4);  // date, time, CH_REF, GF
    EXPECT_EQ(two.value->text(), ui::DisplayNumber(sound.last[3].toDouble()));
    EXPECT_EQ(two.mainValue->text(), two.value->text());
    EXPECT_EQ(St().s().slot[2].anzDataSens, static_cast<double>(sound.numbers.size()));
    EXPECT_FALSE(ui::IsVisible(two.noData));

    // Slot 1, as its fault decides.
    const FileLines faultyLines = ReadLines(OutputFile(Dir(), "Faulty"));
    EXPECT_TRUE(faultyLines.whole);
    switch (expected) {
        case Slot1::Recorded:
            if (triggered) {
                EXPECT_GE(faultyLines.numbers.size(), 10u);
            } else {
                EXPECT_EQ(faultyLines.numbers.size(), static_cast<std::size_t>(kIntervalCycles));
            }
            for (std::size_t i = 0; i < faultyLines.numbers.size(); ++i) {
                ASSERT_EQ(faultyLines.numbers[i], static_cast<int>(i));
            }
            EXPECT_EQ(one.value->text(), ui::DisplayNumber(faultyLines.last.value(3).toDouble()));
            EXPECT_FALSE(ui::IsVisible(one.noData));
            break;
        case Slot1::NoData:
            EXPECT_TRUE(faultyLines.numbers.empty());
            EXPECT_TRUE(ui::IsVisible(one.noData));
            EXPECT_TRUE(ui::IsVisible(one.mainNoData));
            break;
        case Slot1::Dropped:
            EXPECT_TRUE(ui::IsVisible(one.status));
            EXPECT_TRUE(one.status->text().contains(QString::fromUtf8(fault.status)))
                << one.status->text().toStdString();
            break;
        case Slot1::Unchecked:
            if (triggered) {
                EXPECT_GE(faultyLines.numbers.size(), 10u);
                EXPECT_TRUE(one.status->text().contains("Replies cannot be checked for alignment"))
                    << one.status->text().toStdString();
            } else {
                EXPECT_EQ(faultyLines.numbers.size(), static_cast<std::size_t>(kIntervalCycles));
            }
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(Matrix, SensorFaultsWindowTest, ::testing::ValuesIn(SensorFaultCases()),
                         [](const auto& info) { return SensorFaultCaseName(info.param); });

}  // namespace
}  // namespace vantorel::testing
