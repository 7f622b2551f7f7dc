// The operator's commands in each state of the run engine: Stop and the end of the program end the
// run at once wherever it waits (a connection check, an interval, a pause, the triggered wait), and
// Pause holds the reading until Continue.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimer>
#include <optional>
#include <vector>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "recording/run_control.h"
#include "station/station.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using recording::RunPhase;
using recording::StartOutcome;
using vantorel::testing::SimProcess;

namespace {

enum class Command { Stop, Quit, Pause };

struct Row {
    const char* name;
    int mode;         // record mode: 1 continuous interval recording, 2 triggered
    RunPhase phase;   // the command comes the first time the engine is here
    bool afterPause;  // the engine is paused first (the phase is one of the paused ones)
    Command command;
    StartOutcome outcome;
    int readsAfterCommand;  // read passes after a Stop or Quit: 1 in interval recording
};

class ReplyCounter : public vantorel::testing::ScriptedView {
  public:
    void ShowLive(int slot, const core::LiveDisplay& display) override {
        ScriptedView::ShowLive(slot, display);
        ++replies;
        times.push_back(core::Timer());
    }
    int replies = 0;
    std::vector<double> times;
};

}  // namespace

class EngineCommands : public ::testing::TestWithParam<Row> {};

TEST_P(EngineCommands, ActsInThatState) {
    const Row row = GetParam();
    // A silent sensor holds the connection check in its 3 s reply wait; the others answer.
    const bool silent = row.phase == RunPhase::Connecting;
    SimProcess sim(silent ? QStringList{"--quiet", "--silent", "--tcp", "0"}
                          : QStringList{"--quiet", "--rate", "20", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    QTemporaryDir dir;
    station::Station st;
    ReplyCounter view;
    st.view = &view;
    core::InitSharedState(st.s());
    st.s().proj_dir = dir.path().toStdString();
    st.config.record.mode = core::RecordModeFromStored(row.mode);
    st.config.record.interval = 2;  // long enough that a Stop inside it is told from its end
    st.config.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 1.0);
    config::ApplyToDisplays(st.config, st.s());

    recording::RunControl run(st);
    std::optional<StartOutcome> outcome;
    double endedAt = 0.0;
    QObject::connect(&run, &recording::RunControl::ended, [&](StartOutcome o) {
        outcome = o;
        endedAt = core::Timer();
    });

    // Watches the engine's state as the operator's clicks would come: from the event loop.
    double commandAt = 0.0;
    int repliesAtCommand = 0;
    double continuedAt = 0.0;
    int repliesAtContinue = 0;
    bool paused = false;
    QTimer watch;
    watch.setInterval(1);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (commandAt > 0.0) {
            // After Continue, Stop once the replies have come again.
            if (continuedAt > 0.0 && view.replies > repliesAtContinue) {
                watch.stop();
                run.Stop();
            }
            return;
        }
        const bool recording = row.phase == RunPhase::Connecting || view.replies > 0;
        if (row.afterPause && !paused && recording) {
            run.Pause();
            paused = true;
            return;
        }
        if (!recording || run.Phase() != row.phase) {
            return;
        }
        // In interval recording the cycle's reply is in before the command, so that the read a
        // Stop still makes has something to read.
        if (row.mode == 1 && row.readsAfterCommand > 0 && st.s().link[1].bytesToRead != 0) {
            return;
        }
        commandAt = core::Timer();
        repliesAtCommand = view.replies;
        switch (row.command) {
            case Command::Stop:
                run.Stop();
                break;
            case Command::Quit:
                run.Quit();
                break;
            case Command::Pause:
                run.Pause();
                QTimer::singleShot(3000, &run, [&] {
                    continuedAt = core::Timer();
                    repliesAtContinue = view.replies;
                    run.Continue();
                });
                break;
        }
    });
    watch.start();
    QTimer::singleShot(20000, &run, [&] { run.Stop(); });  // a run that missed its command still ends

    run.Start();
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 30.0, [&] { return outcome.has_value(); }));
    ASSERT_GT(commandAt, 0.0) << "the engine never reached the state";
    EXPECT_EQ(*outcome, row.outcome);
    EXPECT_EQ(run.Status().state, core::RunState::Idle);
    EXPECT_EQ(run.Phase(), RunPhase::Idle);

    if (row.command == Command::Pause) {
        // Nothing is read while paused (a triggered pass under way at the Pause finishes its
        // read); after Continue the replies come again at once.
        EXPECT_LE(repliesAtContinue - repliesAtCommand, row.mode == 2 ? 1 : 0);
        ASSERT_GT(view.replies, repliesAtContinue);
        EXPECT_LT(view.times[repliesAtContinue] - continuedAt, 0.5);
        return;
    }
    // Ended at once, not at the end of the wait it was in.
    EXPECT_LT(endedAt - commandAt, 0.5);
    EXPECT_EQ(view.replies - repliesAtCommand, row.readsAfterCommand);
}

INSTANTIATE_TEST_SUITE_P(
    Table, EngineCommands,
    ::testing::Values(
        Row{"StopWhileChecking", 1, RunPhase::Connecting, false, Command::Stop, StartOutcome::Abandoned, 0},
        Row{"QuitWhileChecking", 1, RunPhase::Connecting, false, Command::Quit, StartOutcome::Abandoned, 0},
        Row{"StopInTheInterval", 1, RunPhase::IntervalWait, false, Command::Stop, StartOutcome::Ran, 1},
        Row{"QuitInTheInterval", 1, RunPhase::IntervalWait, false, Command::Quit, StartOutcome::Ran, 1},
        Row{"PauseInTheInterval", 1, RunPhase::IntervalWait, false, Command::Pause, StartOutcome::Ran, 0},
        Row{"StopWhilePaused", 1, RunPhase::PausedWait, true, Command::Stop, StartOutcome::Ran, 1},
        Row{"QuitWhilePaused", 1, RunPhase::PausedWait, true, Command::Quit, StartOutcome::Ran, 1},
        Row{"StopWhileTriggered", 2, RunPhase::TriggeredWait, false, Command::Stop, StartOutcome::Ran, 0},
        Row{"QuitWhileTriggered", 2, RunPhase::TriggeredWait, false, Command::Quit, StartOutcome::Ran, 0},
        Row{"PauseWhileTriggered", 2, RunPhase::TriggeredWait, false, Command::Pause, StartOutcome::Ran, 0},
        Row{"StopWhileTriggeredPaused", 2, RunPhase::TriggeredPaused, true, Command::Stop, StartOutcome::Ran,
            0}),
    [](const auto& info) { return std::string(info.param.name); });
