/*
 * Stands between the run and the real view. Each ShowRunStatus, ShowNoData and OnReading updates
 * the per-slot flags and the register map, then passes the call on to the inner view. The server's
 * before-answer hook turns those flags into slot states just before each request. Coil writes go
 * through OnCoilWrite, which checks the peer against the settings and hands allowed commands to
 * the front end's commander. From StartFromClient until the run leaves Preparing, the question
 * methods answer No instead of asking the inner view. A one-second timer counts a heartbeat into
 * the map.
 */
#include "plant/plant_view.h"

#include <QHostAddress>

namespace vantorel::plant {

// Members are built in declaration order, so m_map exists before m_server, which is given a
// reference to it.
PlantView::PlantView(station::Station& st, core::StationView& inner, const ModbusSettings& settings,
                     ServerLimits limits)
    : ForwardingView(inner),
      m_st(st),
      m_settings(settings),
      m_map(settings.wordOrder),
      m_server(m_map, limits) {
    // Both hooks capture `this`; the server is a member, so it cannot outlive them.
    m_server.SetBeforeAnswer([this] { UpdateSlotStates(); });
    m_server.SetCoilWrite(
        [this](const QHostAddress& peer, int coil, bool on) { return OnCoilWrite(peer, coil, on); });
    m_heartbeat.setInterval(1000);
    // The heartbeat counts from construction, even before Start listens, and wraps as a 32-bit
    // count.
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { m_map.SetHeartbeat(++m_beats); });
    m_heartbeat.start();
}

PlantView::~PlantView() = default;

const char* RunCommandName(RunCommand command) {
    switch (command) {
        case RunCommand::Start:
            return "Start";
        case RunCommand::Pause:
            return "Pause";
        case RunCommand::Continue:
            return "Continue";
        case RunCommand::Stop:
            return "Stop";
    }
    // Reached only for a value outside the four commands.
    return "?";
}

bool MayControl(const ModbusSettings& settings, const QHostAddress& peer) {
    if (!settings.allowControl) {
        return false;
    }
    for (const std::string& client : settings.controlClients) {
        const QHostAddress allowed(QString::fromStdString(client));
        if (!allowed.isNull() && allowed.isEqual(peer, QHostAddress::ConvertV4MappedToIPv4)) {
            return true;
        }
    }
    return false;
}

uint8_t PlantView::OnCoilWrite(const QHostAddress& peer, int coil, bool on) {
    if (!MayControl(m_settings, peer)) {
        // A peer without control gets 0x01, which the server counts as a refused write.
        return kIllegalFunction;
    }
    if (!on) {
        return 0;  // writing 0 does nothing
    }
    if (!m_commander) {
        return kServerFailure;
    }
    // The coil number is the command: coil 2 is Continue.
    return m_commander(static_cast<RunCommand>(coil));
}

void PlantView::StartFromClient(const std::function<void()>& start) {
    // Set before `start` runs, so the questions its preparation asks while it runs are answered
    // No.
    m_remoteStart = true;
    start();
    // A Start that failed before its preparation said so, or that never began, answers no more.
    if (m_state != core::RunState::Preparing) {
        m_remoteStart = false;
    }
}

void PlantView::AnsweredNo(const std::string& question) {
    if (m_notice) {
        // Only the first line of the question goes into the notice.
        const std::string first = question.substr(0, question.find_first_of("\r\n"));
        m_notice("Modbus Start: \"" + first + "\" answered No");
    }
}

bool PlantView::Confirm(const std::string& title, const std::string& text) {
    if (m_remoteStart) {
        AnsweredNo(text);
        return false;
    }
    return m_inner.Confirm(title, text);
}

std::string PlantView::Prompt(const std::string& title, const std::string& message, int maxLength) {
    if (m_remoteStart) {
        AnsweredNo(title + ": " + message);
        return {};
    }
    return m_inner.Prompt(title, message, maxLength);
}

core::FileChoice PlantView::SelectFile(const core::FileSelectRequest& request) {
    if (m_remoteStart) {
        AnsweredNo(request.title);
        return {};
    }
    return m_inner.SelectFile(request);
}

core::DirChoice PlantView::SelectDirectory(const std::string& defaultDirectory, const std::string& title) {
    if (m_remoteStart) {
        AnsweredNo(title);
        return {};
    }
    return m_inner.SelectDirectory(defaultDirectory, title);
}

bool PlantView::Start(std::string* error) {
    QHostAddress address;
    // The address is checked here, before the server tries to listen. The port was already limited
    // to 0..65535 when loaded or parsed, so the cast keeps its value.
    if (!address.setAddress(QString::fromStdString(m_settings.listenAddress))) {
        if (error) {
            *error = "\"" + m_settings.listenAddress + "\" is not an IP address";
        }
        return false;
    }
    return m_server.Listen(address, static_cast<quint16>(m_settings.port), error);
}

void PlantView::ShowNoData(int slot, bool visible) {
    // Flags are kept only for slots 1..kSlotCount, but the inner view is told about every slot.
    if (slot >= 1 && slot <= core::kSlotCount) {
        m_noData[slot] = visible;
    }
    m_inner.ShowNoData(slot, visible);
}

void PlantView::ShowRunStatus(const core::RunStatus& status) {
    // Only the step from Idle to Preparing counts as a Start.
    if (status.state == core::RunState::Preparing && m_state == core::RunState::Idle) {
        // A Start: the counts and the slots' values begin again.
        m_map.StartRun();
        m_cycles = 0;
        // Counting starts from the run's count at this moment, not from 0.
        m_lastCycles = status.cycles;
        m_inRun.fill(false);
        m_noData.fill(false);
        m_outOfControl.fill(false);
    }
    const bool recording = status.state == core::RunState::Running ||
                           status.state == core::RunState::Paused || status.state == core::RunState::Ending;
    // The run's slots are taken once, as the run leaves Preparing, from each slot's enableSensor.
    if (recording && m_state == core::RunState::Preparing) {
        // The slots that made it through the preparation are the run's.
        for (int n = 1; n <= core::kSlotCount; ++n) {
            m_inRun[n] = m_st.s().slot[n].enableSensor == 1;
        }
    }
    if (recording && status.mode != core::RecordMode::Triggered) {
        // The 16-bit subtraction wraps: from 65530 to 4 adds 10, while m_cycles goes on past
        // 65535.
        m_cycles += static_cast<uint16_t>(status.cycles - m_lastCycles);
        m_lastCycles = status.cycles;
    }
    // A triggered run reports 0 cycles.
    m_map.SetCycles(status.mode == core::RecordMode::Triggered ? 0 : m_cycles);
    m_map.SetRunState(status.state, status.mode);
    if (status.state != core::RunState::Preparing) {
        m_remoteStart = false;  // the preparation is over, whichever way
    }
    // Updated only after the comparisons above, which need the previous state.
    m_state = status.state;
    m_inner.ShowRunStatus(status);
}

void PlantView::OnReading(const recording::Reading& reading) {
    if (reading.slot >= 1 && reading.slot <= core::kSlotCount) {
        m_noData[reading.slot] = false;
        // Out of control while its latest reading completes a run rule (control charts on).
        m_outOfControl[reading.slot] = reading.chartOn && reading.chart.rules != 0;
    }
    // A reading for a slot out of range still goes to the map.
    m_map.Put(reading);
}

void PlantView::UpdateSlotStates() {
    const core::SharedState& s = m_st.s();
    // Idle and Preparing count as not running, so every slot then shows NotInRun.
    const bool running = m_state != core::RunState::Idle && m_state != core::RunState::Preparing;
    for (int n = 1; n <= core::kSlotCount; ++n) {
        // The first condition that holds decides the state: reconnecting, then gone, then no data,
        // then out of control, then recording.
        SlotState state = SlotState::NotInRun;
        if (running && m_inRun[n]) {
            if (s.link[n].reconnecting) {
                state = SlotState::Reconnecting;
            } else if (s.slot[n].enableSensor != 1) {
                state = SlotState::Gone;
            } else if (m_noData[n]) {
                state = SlotState::NoData;
            } else if (m_outOfControl[n]) {
                state = SlotState::OutOfControl;
            } else {
                state = SlotState::Recording;
            }
        }
        m_map.SetSlotState(n, state);
    }
}

std::unique_ptr<PlantView> StartPlant(station::Station& st, core::StationView& inner,
                                      const ModbusSettings& settings, std::string* error) {
    // An off server gives nullptr without setting `error`.
    if (!settings.enabled) {
        return nullptr;
    }
    ServerLimits limits;
    // Only the client limit comes from the settings; the unread and idle limits keep their
    // defaults.
    limits.maxClients = settings.maxClients;
    auto view = std::make_unique<PlantView>(st, inner, settings, limits);
    // On failure the view is destroyed with its server, and `error` holds the reason.
    if (!view->Start(error)) {
        return nullptr;
    }
    return view;
}

}  // namespace vantorel::plant
