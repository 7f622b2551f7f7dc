// A window the operator opens during a run (a modal dialog, a context menu) runs an event loop of
// its own. The run must go on inside it: every cycle and every reply recorded while it is open,
// each at the time it was read, not held until the window closes.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <limits>
#include <vector>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "recording/run_control.h"
#include "sensorlink/com_port_map.h"
#include "station/station.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::SimProcess;

namespace {

// Keeps when each reply was shown (monotonic and wall clock) and its sequence number.
class TimedView : public vantorel::testing::ScriptedView {
  public:
    explicit TimedView(station::Station& st) : m_st(st) {}
    void ShowLive(int slot, const core::LiveDisplay& display) override {
        ScriptedView::ShowLive(slot, display);
        shown[slot].push_back({core::Timer(), QDateTime::currentDateTime(), m_st.s().databuf[13]});
    }
    struct Shown {
        double at;
        QDateTime wall;
        int sequence;
    };
    std::vector<Shown> shown[9];

  private:
    station::Station& m_st;
};

// Opens the window from a timer, as the operator would in the middle of a run, and closes it
// `seconds` later from another timer.
void OpenDuringRun(QObject* context, bool menu, double seconds, bool& wasOpen, double& openedAt,
                   double& closedAt) {
    QTimer::singleShot(1500, context, [=, &wasOpen, &openedAt, &closedAt] {
        openedAt = core::Timer();
        if (menu) {
            QMenu popup;
            popup.addAction(QStringLiteral("Copy"));
            popup.addAction(QStringLiteral("Select all"));
            QTimer::singleShot(static_cast<int>(seconds * 1000), &popup, [&popup] { popup.close(); });
            wasOpen = true;
            popup.exec(QPoint(100, 100));
        } else {
            QDialog about;
            about.setWindowTitle(QStringLiteral("About"));
            QTimer::singleShot(static_cast<int>(seconds * 1000), &about, [&about] { about.accept(); });
            wasOpen = true;
            about.exec();
        }
        closedAt = core::Timer();
    });
}

// The data lines' times (HH:MM:SS, the second column) of an output file.
std::vector<QTime> LineTimes(const QString& path) {
    QFile f(path);
    std::vector<QTime> times;
    if (!f.open(QIODevice::ReadOnly)) {
        return times;
    }
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].trimmed().split('\t');
        if (fields.size() >= 2) {
            times.push_back(QTime::fromString(QString::fromLatin1(fields[1]), QStringLiteral("HH:mm:ss")));
        }
    }
    return times;
}

struct Case {
    const char* name;
    int mode;  // 1 continuous interval recording, 2 triggered
    bool menu;
};

}  // namespace

class ModalDuringRun : public ::testing::TestWithParam<Case> {};

TEST_P(ModalDuringRun, EveryReplyIsRecordedWhileTheWindowIsOpenAtTheTimeItWasRead) {
    const Case c = GetParam();
    // Slot 1 over TCP, slot 2 over a pseudo-terminal; 20 replies a second when triggered.
    SimProcess sim({"--quiet", "--rate", "20", "--tcp", "0", "--pty"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    station::Station st;
    TimedView view(st);
    st.view = &view;
    core::InitSharedState(st.s());
    st.s().proj_dir = dir.path().toStdString();
    st.config.output.saveData = 1;
    st.config.output.directory = dir.path().toStdString();
    st.config.output.automaticName = 1;
    st.config.output.saveColumn[6] = 1;
    st.config.record.mode = core::RecordModeFromStored(c.mode);
    st.config.record.interval = 1;
    st.config.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tcp", 5.0, 1.0);
    sensorlink::ComPortMap ports;
    ports.Set(12, sim.device(1));
    st.serial.SetPortMap(ports);
    st.config.sensor[2] = vantorel::testing::SimSerialSensor(12, "Serial", 5.0, 1.0);
    config::ApplyToDisplays(st.config, st.s());

    recording::RunControl run(st);
    bool ended = false;
    QObject::connect(&run, &recording::RunControl::ended, [&](recording::StartOutcome o) {
        EXPECT_EQ(o, recording::StartOutcome::Ran);
        ended = true;
    });
    bool wasOpen = false;
    double openedAt = 0.0;
    double closedAt = 0.0;
    const double open = 3.0;
    OpenDuringRun(&run, c.menu, open, wasOpen, openedAt, closedAt);
    QTimer::singleShot(6000, &run, [&] { run.Stop(); });
    run.Start();
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 30.0, [&] { return ended; }));
    ASSERT_TRUE(wasOpen);
    // Coarse timers may end the window up to 5 % early.
    ASSERT_GE(closedAt - openedAt, open * 0.9);

    for (int slot : {1, 2}) {
        SCOPED_TRACE(slot);
        const auto& shown = view.shown[slot];
        ASSERT_GE(shown.size(), c.mode == 2 ? 60u : 4u);
        int duringWindow = 0;
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if (shown[i].at > openedAt && shown[i].at < closedAt) {
                ++duringWindow;
            }
            if (i == 0) {
                continue;
            }
            // Every reply in order, none lost.
            EXPECT_EQ(shown[i].sequence, shown[i - 1].sequence + 1) << "reply " << i;
            const double gap = shown[i].at - shown[i - 1].at;
            if (c.mode == 2) {
                EXPECT_LT(gap, 0.5) << "reply " << i << " came " << gap << " s after the one before";
            } else {
                // The last read is the one after the Stop, which ends the interval early.
                if (i + 1 < shown.size()) {
                    EXPECT_GT(gap, 0.8) << "cycle " << i;
                }
                EXPECT_LT(gap, 1.5) << "cycle " << i;
            }
        }
        EXPECT_GE(duringWindow, c.mode == 2 ? 40 : 2) << "replies read while the window was open";

        // The file has a line for every reply shown, with the time at which it was read.
        const std::vector<QTime> times = LineTimes(
            dir.path() + (slot == 1 ? QStringLiteral("/_Tcp.dat") : QStringLiteral("/_Serial.dat")));
        ASSERT_EQ(times.size(), shown.size());
        for (std::size_t i = 0; i < times.size(); ++i) {
            const int apart = std::abs(times[i].secsTo(shown[i].wall.time()));
            EXPECT_LE(apart, 1) << "line " << i << " says " << times[i].toString().toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, ModalDuringRun,
                         ::testing::Values(Case{"IntervalDialog", 1, false}, Case{"IntervalMenu", 1, true},
                                           Case{"TriggeredDialog", 2, false}, Case{"TriggeredMenu", 2, true}),
                         [](const auto& info) { return std::string(info.param.name); });
