// Monitoring run control: Start (preparation, then the loop of the record mode), Pause, Continue,
// Stop, the end of the program during a run, and the per-slot Reset. A run executes inside Start,
// which returns when the run has ended; its waits block in the event loop, so the operator's
// Pause, Stop and Reset, and the links' data callbacks, run while it waits.
#pragma once

#include "core/station.h"
#include "recording/reconnect.h"
#include "recording/run_journal.h"

namespace vantorel::recording {

// How a Start ended.
enum class StartOutcome {
    Ran,        // the record loop ran and has ended
    Failed,     // a preparation step failed or the operator declined (its message was shown)
    Abandoned,  // Stop or the end of the program came during the preparation
};

class RunControl {
  public:
    explicit RunControl(core::Station& st);

    // The Start item: runs the whole run and returns when it has ended or its preparation failed.
    StartOutcome Start();
    void Pause();
    void Continue();
    void Stop();
    // The program is ending (main window closed, SIGTERM): the run ends at its next check.
    void Quit();
    // The Reset button of a slot: its statistics start again, its displays show 0.
    void Reset(int slot);

    [[nodiscard]] core::RunStatus Status() const { return m_status; }
    [[nodiscard]] bool Active() const { return m_status.state != core::RunState::Idle; }
    // The tallies, summary and log of the current or last run.
    [[nodiscard]] const RunJournal& Journal() const { return m_journal; }

  private:
    StartOutcome Prepare();
    void StartIntervalRecording();
    void StartTriggeredRecording();
    // Slots 1..8 in order, each only while it is enabled.
    void ReadEnabledSlots();
    void Publish(core::RunState state);

    core::Station& m_st;
    core::RunStatus m_status;
    RunJournal m_journal;
    Reconnector m_reconnect{m_st};
    bool m_abandon = false;  // Stop or Quit while the Start was still preparing
};

}  // namespace vantorel::recording
