// Monitoring run control: Start (preparation, then the loop of the record mode), Pause, Continue,
// Stop, the end of the program during a run, and the per-slot Reset. The run is a state machine
// on timers, arriving bytes and the operator's commands: Start returns as soon as the run is under
// way, every wait is a state that returns to the event loop, and `ended` says how the run ended.
// No event loop is ever nested, so a window the operator opens (About, a message, a file dialog,
// a popup menu) never holds a cycle; only the operator's own questions during the preparation are
// modal, and nothing records while they are asked.
#pragma once

#include <QObject>

#include "core/async_wait.h"
#include "recording/polling.h"
#include "recording/reconnect.h"
#include "recording/run_journal.h"
#include "recording/run_outputs.h"
#include "station/station.h"

namespace vantorel::recording {

// How a Start ended.
enum class StartOutcome {
    Ran,        // the record loop ran and has ended
    Failed,     // a preparation step failed or the operator declined (its message was shown)
    Abandoned,  // Stop or the end of the program came during the preparation
};

// Where the engine is. A cycle of interval recording goes Sending (within the step that starts it)
// → IntervalWait → PausedWait (passed at once unless paused) → Reading; a pass of triggered
// recording goes Reading → TriggeredWait (or TriggeredPaused).
enum class RunPhase {
    Idle,
    Preparing,        // the steps of the preparation that ask the operator or open files
    Connecting,       // the connection set-up of the enabled slots
    IntervalWait,     // the interval after a cycle's command
    PausedWait,       // paused after the interval, before the cycle's replies are read
    Reading,          // reading, evaluating, showing and writing the replies of a cycle or pass
    TriggeredWait,    // triggered recording: until a reply is complete (at most 0.25 s)
    TriggeredPaused,  // triggered recording, paused
};

class RunControl : public QObject {
    Q_OBJECT
  public:
    explicit RunControl(station::Station& st);
    ~RunControl() override;

    // The Start item: prepares the run and returns once it is under way (or its preparation has
    // failed; `ended` has then been emitted already). Ignored during a run.
    void Start();
    void Pause();
    void Continue();
    void Stop();
    // The program is ending (main window closed, SIGTERM): the run ends at its next step.
    void Quit();
    // The Reset button of a slot: its statistics start again, its displays show 0.
    void Reset(int slot);

    [[nodiscard]] core::RunStatus Status() const { return m_status; }
    [[nodiscard]] bool Active() const { return m_status.state != core::RunState::Idle; }
    [[nodiscard]] RunPhase Phase() const { return m_phase; }
    // The tallies, summary and log of the current or last run.
    [[nodiscard]] const RunJournal& Journal() const { return m_journal; }
    // Where each Reading goes: the displays, the output file and the run log, then what the front
    // end adds (the publisher).
    [[nodiscard]] RunOutputs& Outputs() { return m_outputs; }

  signals:
    // The run is over: the menus are back in their idle state.
    void ended(vantorel::recording::StartOutcome outcome);

  private:
    void AfterConnections(int result);
    void BeginRecording();
    void BeginInterval();
    void Cycle();
    void AfterInterval();
    void ReadCycle();
    void BeginTriggered();
    void Pass();
    void AwaitReplies();
    void EndTriggered();
    void EndRun();
    void Finish(StartOutcome outcome);
    // Slots 1..8 in order, each only while it is enabled.
    void ReadEnabledSlots();
    void Publish(core::RunState state);
    // Stop or Quit: a preparation under way is given up at once; a run ends at its next step.
    void Abandon();

    station::Station& m_st;
    core::RunStatus m_status;
    RunPhase m_phase = RunPhase::Idle;
    RunJournal m_journal;
    Reconnector m_reconnect{m_st};
    ConnectionSetUp m_setUp{m_st};
    RunOutputs m_outputs{m_st};
    core::Wait m_wait;
    bool m_abandon = false;  // Stop or Quit while the Start was still preparing
};

}  // namespace vantorel::recording
