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

// A safety net for the triggered wait; arriving bytes and the operator's commands end it earlier.
constexpr double kTriggeredWaitSeconds = 0.25;

}  // namespace

RunControl::RunControl(station::Station& st) : m_st(st) {}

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

RunControl::~RunControl() {
    m_wait.Cancel();
    m_setUp.Cancel();
}

void RunControl::Start() {
    if (Active()) {
        return;  // Start is dimmed during a run; a second one never begins inside the first
    }
    m_abandon = false;
    m_phase = RunPhase::Preparing;
    // The record settings are taken first, so that the status line names the mode and the number
    // of values of the run being prepared, not those of the run before.
    GetDataRecVariables(m_st);
    m_st.s().anzRecValues = 0;
    Publish(core::RunState::Preparing);

    core::SharedState& s = m_st.s();
    s.recordPause = 0;
    InitDataRecVariables(m_st);
    m_status.mode = s.recordMode;
    if (InitProductParameters(m_st) != 1) {
        Finish(StartOutcome::Failed);
        return;
    }
    // Names that cannot become file names stop the Start before any sensor is contacted.
    if (CheckOutputNames(m_st) != 1) {
        Finish(StartOutcome::Failed);
        return;
    }
    if (m_abandon) {
        Finish(StartOutcome::Abandoned);
        return;
    }
    m_phase = RunPhase::Connecting;
    m_setUp.Start([this](int result) { AfterConnections(result); });
}

void RunControl::AfterConnections(int result) {
    core::StationView& ui = m_st.ui();
    m_phase = RunPhase::Preparing;
    if (result != 1) {
        ui.Message("INFO!", "Recording aborted.");
        Finish(StartOutcome::Failed);
        return;
    }
    bool explained = false;
    if (InitOutputPath(m_st, &explained) != 1) {
        // A refused name or path has had its own message; a second one would say the wrong thing.
        if (!explained) {
            ui.Message("ATTENTION!",
                       "No file name or an existing file name was selected. \nRecording will not be done.");
        }
        Finish(StartOutcome::Failed);
        return;
    }
    if (m_abandon) {
        Finish(StartOutcome::Abandoned);
        return;
    }
    std::string headerFailure;
    if (WriteFileHeaders(m_st, &headerFailure) != 1) {
        ui.Message("ATTENTION!", "Can not create Output File.\n" + headerFailure);
        Finish(StartOutcome::Failed);
        return;
    }
    if (m_abandon) {
        Finish(StartOutcome::Abandoned);
        return;
    }
    BeginRecording();
}

void RunControl::BeginRecording() {
    if (!m_journal.Begin(m_st)) {
        m_st.ui().Message("ATTENTION!", "The run log " + m_journal.Path() + " cannot be created (" +
                                            m_journal.Problem() + "); the run goes on without it.");
    }
    m_st.journal = &m_journal;
    m_st.slotEvent = [this](int slot, const std::string& event) { m_journal.SlotEvent(m_st, slot, event); };
    m_reconnect.Begin();
    if (m_st.s().recordMode == core::RecordMode::Triggered) {
        BeginTriggered();
    } else {
        BeginInterval();
    }
}

void RunControl::EndRun() {
    m_wait.Cancel();
    ShowFinalLostData(m_st);
    m_reconnect.End();
    m_st.journal = nullptr;
    m_st.slotEvent = nullptr;
    m_journal.End(m_st);
    Finish(StartOutcome::Ran);
}

void RunControl::Finish(StartOutcome outcome) {
    m_phase = RunPhase::Idle;
    Publish(core::RunState::Idle);
    emit ended(outcome);
}

void RunControl::ReadEnabledSlots() {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (m_st.s().slot[n].enableSensor == 1) {
            ReadDataFromSensor(m_st, n, m_outputs);
        }
    }
}

void RunControl::BeginInterval() {
    core::SharedState& s = m_st.s();
    s.anzRecValues = 0;
    s.recordPoll = 1;
    s.order = sensorlink::kCmdDataRequest;
    sensorlink::FillTxBuf(s, sensorlink::kCmdDataRequest, 0);
    Publish(s.recordPause == 1 ? core::RunState::Paused : core::RunState::Running);
    Cycle();
}

void RunControl::Cycle() {
    core::SharedState& s = m_st.s();
    if (s.recordPoll != 1) {
        EndRun();
        return;
    }
    s.recstart = core::Timer();
    WriteOrderToSensors(m_st);
    // The interval: until recordInterval seconds after recstart, ended at once by a Stop. Without
    // an interval the wait still passes through the event loop, so Pause and Stop get their turn.
    s.tdiff = 0.0;
    m_phase = RunPhase::IntervalWait;
    m_wait.Start(
        s.recstart + s.recordInterval, [&s] { return s.recordPoll == 0; }, [this](bool) { AfterInterval(); });
}

void RunControl::AfterInterval() {
    core::SharedState& s = m_st.s();
    s.tdiff = core::Timer() - s.recstart;
    // A Pause holds the cycle here, after its command and before its replies are read.
    m_phase = RunPhase::PausedWait;
    m_wait.Start(
        std::numeric_limits<double>::infinity(), [&s] { return s.recordPause != 1 || s.recordPoll == 0; },
        [this](bool) { ReadCycle(); });
}

void RunControl::ReadCycle() {
    core::SharedState& s = m_st.s();
    m_phase = RunPhase::Reading;
    ReadEnabledSlots();
    s.anzRecValues = static_cast<uint16_t>(s.anzRecValues + 1);
    if (s.recordMode == core::RecordMode::Counted && s.anzRecValues == s.recordValues) {
        s.recordPoll = 0;
    }
    m_status.cycles = s.anzRecValues;
    m_st.ui().ShowRunStatus(m_status);
    Cycle();
}

void RunControl::BeginTriggered() {
    core::SharedState& s = m_st.s();
    s.anzRecValues = 0;
    s.recordPoll = 1;
    s.order = sensorlink::kCmdAutoSend;
    sensorlink::FillTxBuf(s, sensorlink::kCmdAutoSend, 1);
    // The replies follow each other without commands between them: each slot's stream is kept in
    // step with the frame structure from the first reply on.
    KeepInStep(m_st, true);
    WriteOrderToSensors(m_st);
    Publish(s.recordPause == 1 ? core::RunState::Paused : core::RunState::Running);
    Pass();
}

void RunControl::Pass() {
    core::SharedState& s = m_st.s();
    if (s.recordPoll != 1) {
        EndTriggered();
        return;
    }
    m_phase = RunPhase::Reading;
    ReadEnabledSlots();
    if (s.recordPause == 1) {
        m_phase = RunPhase::TriggeredPaused;
        m_wait.Start(
            std::numeric_limits<double>::infinity(), [&s] { return s.recordPause != 1 || s.recordPoll == 0; },
            [this](bool) {
                // What the serial sensors sent meanwhile is reduced to one reply.
                DiscardBacklogAtNextRead(m_st);
                AwaitReplies();
            });
        return;
    }
    AwaitReplies();
}

void RunControl::AwaitReplies() {
    core::SharedState& s = m_st.s();
    // Events get their turn once per pass; when no reply is complete yet, the engine sleeps until
    // bytes arrive or the operator acts instead of polling the links in a circle.
    m_phase = RunPhase::TriggeredWait;
    m_wait.Start(
        core::Timer() + kTriggeredWaitSeconds,
        [this, &s] { return s.recordPoll == 0 || s.recordPause == 1 || AnyReplyWaiting(m_st); },
        [this](bool) { Pass(); });
}

void RunControl::EndTriggered() {
    core::SharedState& s = m_st.s();
    KeepInStep(m_st, false);
    s.order = sensorlink::kCmdAutoSend;
    sensorlink::FillTxBuf(s, sensorlink::kCmdAutoSend, 0);
    WriteOrderToSensors(m_st);
    EndRun();
}

void RunControl::Abandon() {
    if (m_setUp.Active()) {
        // The set-up is given up where it is: no connect, pause or reply wait outlives the Start.
        m_setUp.Cancel();
        Finish(StartOutcome::Abandoned);
        return;
    }
    if (m_phase == RunPhase::Preparing) {
        return;  // the step under way looks at the flag when it is done
    }
    // The wait under way reads the flags again now, so the run ends without waiting for its
    // deadline.
    m_wait.Poke();
}

void RunControl::Pause() {
    if (m_status.state != core::RunState::Running && m_status.state != core::RunState::Preparing) {
        return;
    }
    m_st.s().recordPause = 1;
    m_journal.RunEvent("Pause");
    Publish(core::RunState::Paused);
    m_wait.Poke();
}

void RunControl::Continue() {
    if (m_status.state != core::RunState::Paused) {
        return;
    }
    m_st.s().recordPause = 0;
    m_journal.RunEvent("Continue");
    Publish(m_st.s().recordPoll == 1 ? core::RunState::Running : core::RunState::Preparing);
    m_wait.Poke();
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
    Abandon();
}

void RunControl::Quit() {
    core::SharedState& s = m_st.s();
    s.recordPoll = 0;
    m_reconnect.End();
    sensorlink::DisconnectTcpIp(m_st);
    if (Active()) {
        m_abandon = true;
        Abandon();
    }
}

void RunControl::Reset(int slot) {
    if (core::IsSlot(slot)) {
        ResetSlot(m_st, slot);
    }
}

}  // namespace vantorel::recording
