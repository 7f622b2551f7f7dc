#include "recording/run_control.h"

#include <limits>

#include "core/event_wait.h"
#include "recording/live_eval.h"
#include "recording/output_files.h"
#include "recording/polling.h"
#include "recording/record_vars.h"
#include "sensorlink/frame.h"
#include "sensorlink/tcp_link.h"

namespace vantorel::recording {

namespace {

constexpr uint16_t kCountedMode = 0;
constexpr uint16_t kTriggeredMode = 2;
// A safety net for the triggered wait; arriving bytes and the operator's commands end it earlier.
constexpr double kTriggeredWaitSeconds = 0.25;

}  // namespace

RunControl::RunControl(core::Station& st) : m_st(st) {}

void RunControl::Publish(core::RunState state) {
    m_status.state = state;
    m_status.mode = m_st.s().recordMode;
    m_status.cycles = m_st.s().anzRecValues;
    switch (state) {
        case core::RunState::Idle:
            m_status.startEnabled = true;
            m_status.pauseEnabled = m_status.continueEnabled = m_status.stopEnabled = false;
            m_status.configMenusDimmed = m_status.printDimmed = false;
            break;
        case core::RunState::Preparing:
        case core::RunState::Running:
            m_status.startEnabled = false;
            m_status.pauseEnabled = true;
            m_status.continueEnabled = false;
            m_status.stopEnabled = true;
            m_status.configMenusDimmed = m_status.printDimmed = true;
            break;
        case core::RunState::Paused:
            m_status.startEnabled = false;
            m_status.pauseEnabled = false;
            m_status.continueEnabled = true;
            m_status.stopEnabled = true;
            m_status.configMenusDimmed = true;
            m_status.printDimmed = false;
            break;
        case core::RunState::Ending:
            break;  // Stop changes no menu; the end of Start does
    }
    m_st.ui().ShowRunStatus(m_status);
}

StartOutcome RunControl::Start() {
    if (Active()) {
        return StartOutcome::Failed;  // Start is dimmed during a run; a second one never nests
    }
    m_abandon = false;
    // The record settings are taken first, so that the status line names the mode and the number
    // of values of the run being prepared, not those of the run before.
    GetDataRecVariables(m_st);
    m_st.s().anzRecValues = 0;
    Publish(core::RunState::Preparing);
    const StartOutcome outcome = Prepare();
    if (outcome == StartOutcome::Ran) {
        if (!m_journal.Begin(m_st)) {
            m_st.ui().Message("ATTENTION!", "The run log " + m_journal.Path() + " cannot be created (" +
                                                m_journal.Problem() + "); the run goes on without it.");
        }
        m_st.journal = &m_journal;
        m_reconnect.Begin();
        if (m_st.s().recordMode == kTriggeredMode) {
            StartTriggeredRecording();
        } else {
            StartIntervalRecording();
        }
        ShowFinalLostData(m_st);
        m_reconnect.End();
        m_st.journal = nullptr;
        m_journal.End(m_st);
    }
    Publish(core::RunState::Idle);
    return outcome;
}

StartOutcome RunControl::Prepare() {
    core::SharedState& s = m_st.s();
    core::StationView& ui = m_st.ui();
    s.recordPause = 0;
    InitDataRecVariables(m_st);
    m_status.mode = s.recordMode;
    if (InitProductParameters(m_st) != 1) {
        return StartOutcome::Failed;
    }
    // Names that cannot become file names stop the Start before any sensor is contacted.
    if (CheckOutputNames(m_st) != 1) {
        return StartOutcome::Failed;
    }
    if (m_abandon) {
        return StartOutcome::Abandoned;
    }
    if (recording::EstablishConnectionToSensors(m_st, [this] { return m_abandon; }) != 1) {
        if (m_abandon) {
            return StartOutcome::Abandoned;
        }
        ui.Message("INFO!", "Recording aborted.");
        return StartOutcome::Failed;
    }
    if (m_abandon) {
        return StartOutcome::Abandoned;
    }
    bool explained = false;
    if (InitOutputPath(m_st, &explained) != 1) {
        // A refused name or path has had its own message; a second one would say the wrong thing.
        if (!explained) {
            ui.Message("ATTENTION!",
                       "No file name or an existing file name was selected. \nRecording will not be done.");
        }
        return StartOutcome::Failed;
    }
    if (m_abandon) {
        return StartOutcome::Abandoned;
    }
    std::string headerFailure;
    if (WriteFileHeaders(m_st, &headerFailure) != 1) {
        ui.Message("ATTENTION!", "Can not create Output File.\n" + headerFailure);
        return StartOutcome::Failed;
    }
    if (m_abandon) {
        return StartOutcome::Abandoned;
    }
    return StartOutcome::Ran;
}

void RunControl::ReadEnabledSlots() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (m_st.s().slot[n].enableSensor == 1) {
            recording::ReadDataFromSensor(m_st, n);
        }
    }
}

void RunControl::StartIntervalRecording() {
    core::SharedState& s = m_st.s();
    s.anzRecValues = 0;
    s.recordPoll = 1;
    s.order = sensorlink::kCmdDataRequest;
    sensorlink::FillTxBuf(s, sensorlink::kCmdDataRequest, 0);
    Publish(s.recordPause == 1 ? core::RunState::Paused : core::RunState::Running);
    while (s.recordPoll == 1) {
        s.recstart = core::Timer();
        recording::WriteOrderToSensors(m_st);
        recording::SlowDown(m_st);
        ReadEnabledSlots();
        s.anzRecValues = static_cast<uint16_t>(s.anzRecValues + 1);
        if (s.recordMode == kCountedMode && s.anzRecValues == s.recordValues) {
            s.recordPoll = 0;
        }
        m_status.cycles = s.anzRecValues;
        m_st.ui().ShowRunStatus(m_status);
    }
}

void RunControl::StartTriggeredRecording() {
    core::SharedState& s = m_st.s();
    s.anzRecValues = 0;
    s.recordPoll = 1;
    s.order = sensorlink::kCmdAutoSend;
    sensorlink::FillTxBuf(s, sensorlink::kCmdAutoSend, 1);
    // The replies follow each other without commands between them: each slot's stream is kept in
    // step with the frame structure from the first reply on.
    recording::KeepInStep(m_st, true);
    recording::WriteOrderToSensors(m_st);
    Publish(s.recordPause == 1 ? core::RunState::Paused : core::RunState::Running);
    while (s.recordPoll == 1) {
        ReadEnabledSlots();
        const bool paused = s.recordPause == 1;
        core::WaitUntil(std::numeric_limits<double>::infinity(),
                        [&] { return s.recordPause != 1 || s.recordPoll == 0; });
        if (paused) {
            // What the serial sensors sent meanwhile is reduced to one reply.
            recording::DiscardBacklogAtNextRead(m_st);
        }
        // Events get their turn once per pass; when no reply is complete yet, the loop sleeps until
        // bytes arrive or the operator acts instead of polling the links in a circle.
        core::ProcessSystemEvents();
        core::WaitUntil(core::Timer() + kTriggeredWaitSeconds, [&] {
            return s.recordPoll == 0 || s.recordPause == 1 || recording::AnyReplyWaiting(m_st);
        });
    }
    recording::KeepInStep(m_st, false);
    s.order = sensorlink::kCmdAutoSend;
    sensorlink::FillTxBuf(s, sensorlink::kCmdAutoSend, 0);
    recording::WriteOrderToSensors(m_st);
}

void RunControl::Pause() {
    if (m_status.state != core::RunState::Running && m_status.state != core::RunState::Preparing) {
        return;
    }
    m_st.s().recordPause = 1;
    m_journal.RunEvent("Pause");
    Publish(core::RunState::Paused);
}

void RunControl::Continue() {
    if (m_status.state != core::RunState::Paused) {
        return;
    }
    m_st.s().recordPause = 0;
    m_journal.RunEvent("Continue");
    Publish(m_st.s().recordPoll == 1 ? core::RunState::Running : core::RunState::Preparing);
}

void RunControl::Stop() {
    if (!Active()) {
        return;
    }
    core::SharedState& s = m_st.s();
    // No conversation may come back after the Stop closed them.
    m_reconnect.End();
    sensorlink::DisconnectTcpIp(m_st);
    s.recordPause = 0;
    s.recordPoll = 0;
    // During the preparation the run loop has not set its flag yet; without this it would start
    // anyway after the step under way, and a continuous run would then never end.
    m_abandon = true;
    Publish(core::RunState::Ending);
}

void RunControl::Quit() {
    core::SharedState& s = m_st.s();
    s.recordPoll = 0;
    m_reconnect.End();
    sensorlink::DisconnectTcpIp(m_st);
    if (Active()) {
        m_abandon = true;
    }
}

void RunControl::Reset(int slot) {
    if (core::IsSlot(slot)) {
        ResetSlot(m_st, slot);
    }
}

}  // namespace vantorel::recording
