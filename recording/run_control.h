// Monitoring run control: Start (preparation, then the loop of the record mode), Pause, Continue,
// Stop, the end of the program during a run, and the per-slot Reset. A run executes inside Start,
// which returns when the run has ended; its waits block in the event loop, so the operator's
// Pause, Stop and Reset, and the links' data callbacks, run while it waits.
#pragma once

#include "core/station.h"

namespace vantorel::recording {

class RunControl {
  public:
    explicit RunControl(core::Station& st);

    // The Start item: runs the whole run and returns when it has ended or its preparation failed.
    void Start();
    void Pause();
    void Continue();
    void Stop();
    // The program is ending (main window closed, SIGTERM): the run ends at its next check.
    void Quit();
    // The Reset button of a slot: its statistics start again, its displays show 0.
    void Reset(int slot);

    [[nodiscard]] core::RunStatus Status() const { return m_status; }
    [[nodiscard]] bool Active() const { return m_status.state != core::RunState::Idle; }

  private:
    core::Station& m_st;
    core::RunStatus m_status;
};

}  // namespace vantorel::recording
