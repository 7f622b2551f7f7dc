// Stand-in for the run control until recording/run_control.cpp is on this branch: a run that only
// waits for Stop, so the windows can be built and tried. Not compiled once the real one exists.
#include "core/event_wait.h"
#include "recording/run_control.h"

namespace vantorel::recording {

RunControl::RunControl(core::Station& st) : m_st(st) {}

void RunControl::Start() {
    core::SharedState& s = m_st.s();
    m_status = {core::RunState::Running, m_st.config.record.mode, 0, false, true, false, true, true, true};
    m_st.ui().ShowRunStatus(m_status);
    s.recordPoll = 1;
    s.recordPause = 0;
    core::WaitUntil(1e18, [&] { return s.recordPoll == 0; });
    m_status = core::RunStatus{};
    m_st.ui().ShowRunStatus(m_status);
}

void RunControl::Pause() {
    m_st.s().recordPause = 1;
    m_status.state = core::RunState::Paused;
    m_status.pauseEnabled = false;
    m_status.continueEnabled = true;
    m_status.printDimmed = false;
    m_st.ui().ShowRunStatus(m_status);
}

void RunControl::Continue() {
    m_st.s().recordPause = 0;
    m_status.state = core::RunState::Running;
    m_status.pauseEnabled = true;
    m_status.continueEnabled = false;
    m_status.printDimmed = true;
    m_st.ui().ShowRunStatus(m_status);
}

void RunControl::Stop() {
    m_st.s().recordPause = 0;
    m_st.s().recordPoll = 0;
}

void RunControl::Quit() {
    Stop();
}

void RunControl::Reset(int) {}

}  // namespace vantorel::recording
