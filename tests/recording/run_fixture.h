// What the run tests share: a station with a scripted view that notes every reply's sequence
// number, a run engine and a temporary output directory, slots on the sensor simulator, the
// simulator's log, guards that end a run that does not end by itself, and the run log's lines.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "recording/run_control.h"
#include "station/station.h"
#include "tests/support/run_to_end.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

namespace vantorel::recording_test {

using vantorel::testing::ScriptedView;
using vantorel::testing::SimProcess;

// Records, besides what ScriptedView keeps, the sequence number (reply word 13) of every reply shown,
// and lets a test act on what the run reports, at the moment it reports it.
class SequenceView : public ScriptedView {
  public:
    explicit SequenceView(station::Station& st) : m_st(st) {}
    void ShowLive(int slot, const core::LiveDisplay& display) override {
        ScriptedView::ShowLive(slot, display);
        if (!recordReplies) {
            return;  // a Reset's zeroed display, not a reply
        }
        sequence[slot].push_back(m_st.s().databuf[13]);
        liveAt[slot].push_back(core::Timer());
        means[slot].push_back(display.mean);
        if (onReply) {
            onReply(slot);
        }
    }
    void ShowRunStatus(const core::RunStatus& status) override {
        ScriptedView::ShowRunStatus(status);
        if (onRunStatus) {
            onRunStatus(status);
        }
    }
    void ShowSlotStatus(int slot, const std::string& text) override {
        ScriptedView::ShowSlotStatus(slot, text);
        if (onSlotStatus) {
            onSlotStatus(slot, text);
        }
    }
    void Clear() {
        static_cast<ScriptedView&>(*this) = ScriptedView();
        for (int n = 0; n < 9; ++n) {
            sequence[n].clear();
            liveAt[n].clear();
            means[n].clear();
        }
        onReply = nullptr;
        onRunStatus = nullptr;
        onSlotStatus = nullptr;
        recordReplies = true;
    }
    std::vector<int> sequence[9];
    std::vector<double> liveAt[9];
    std::vector<double> means[9];
    bool recordReplies = true;
    // Called as the run reports; whatever they want the run to notice they post (QTimer with 0 ms),
    // so it comes through the run's own event processing, as the operator's commands do.
    std::function<void(int slot)> onReply;
    std::function<void(const core::RunStatus&)> onRunStatus;
    std::function<void(int slot, const std::string&)> onSlotStatus;

  private:
    station::Station& m_st;
};

// The simulator's log (its stderr), gathered as it comes.
class SimLog {
  public:
    explicit SimLog(SimProcess& sim) : m_sim(sim) {}
    const QString& Text() {
        m_text += m_sim.errors();
        return m_text;
    }
    // Waits (processing events) until `line` is in the log after position `from`; its position or -1.
    qsizetype WaitFor(const QString& line, qsizetype from = 0, double seconds = 10.0) {
        core::WaitUntil(core::Timer() + seconds, [&] { return Text().indexOf(line, from) >= 0; });
        return Text().indexOf(line, from);
    }

  private:
    SimProcess& m_sim;
    QString m_text;
};

// Ends a run that does not end by itself, so that the test fails instead of hanging. A run that no
// longer processes events at all cannot be reached by a timer; that one ends the test program
// with a message a little later.
class RunWatchdog {
  public:
    RunWatchdog(station::Station& st, int ms) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [this, &st] {
            fired = true;
            st.s().recordPause = 0;
            st.s().recordPoll = 0;
        });
        m_timer.start(ms);
        m_last = std::thread([this, ms] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (!m_done.wait_for(lock, std::chrono::milliseconds(ms + 10000), [this] { return m_ended; })) {
                std::fprintf(stderr, "FATAL: the run processed no events for %d ms and never ended\n",
                             ms + 10000);
                std::_Exit(1);
            }
        });
    }
    ~RunWatchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_ended = true;
        }
        m_done.notify_one();
        m_last.join();
    }
    RunWatchdog(const RunWatchdog&) = delete;
    RunWatchdog& operator=(const RunWatchdog&) = delete;
    bool fired = false;

  private:
    QTimer m_timer;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_ended = false;
    std::thread m_last;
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
        st.config.record.mode = core::RecordMode::Counted;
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
        config::ApplyToDisplays(st.config, st.s());
        return vantorel::testing::RunToEnd(run);
    }

    QByteArray File(const std::string& name) {
        QFile f(dir.path() + "/_" + QString::fromStdString(name) + ".dat");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static int DataLines(const QByteArray& file) {
        // Header: title, empty, Sensor:, empty, column names; then one line per reply.
        return std::max<int>(0, file.count("\r\n") - 5);
    }

    // Posts `action` to run when the run next processes events; it goes with the case's engine,
    // so a post the run never took cannot fire in a later case.
    void Post(const std::function<void()>& action) { QTimer::singleShot(0, &run, action); }

    QTemporaryDir dir;
    station::Station st;
    SequenceView view{st};
    recording::RunControl run{st};

  private:
    sensorlink::ComPortMap m_ports;
};

// The log's lines without their time stamps; each line must start with one and end with CR LF.
inline std::vector<std::string> LogLines(const std::string& path) {
    QFile f(QString::fromStdString(path));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path;
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    std::vector<std::string> lines;
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\t"));
    for (const QByteArray& raw : bytes.split('\n')) {
        if (raw.isEmpty()) {
            continue;
        }
        EXPECT_TRUE(raw.endsWith('\r')) << raw.toStdString();
        const QString line = QString::fromUtf8(raw.chopped(1));
        const QRegularExpressionMatch m = stamp.match(line);
        EXPECT_TRUE(m.hasMatch()) << line.toStdString();
        lines.push_back(line.mid(m.capturedLength()).toStdString());
    }
    return lines;
}

// Stops the run after `ms` should the test's own condition never do so. A scoped timer, so it
// cannot outlive its test or fire in a later run.
class StopAtTheLatest {
  public:
    StopAtTheLatest(recording::RunControl& run, int ms) {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, [&run] { run.Stop(); });
        m_timer.start(ms);
    }

  private:
    QTimer m_timer;
};

}  // namespace vantorel::recording_test
