#include "plant/plant_view.h"

#include <QHostAddress>

namespace vantorel::plant {

PlantView::PlantView(station::Station& st, core::StationView& inner, const ModbusSettings& settings,
                     ServerLimits limits)
    : ForwardingView(inner),
      m_st(st),
      m_settings(settings),
      m_map(settings.wordOrder),
      m_server(m_map, limits) {
    m_server.SetBeforeAnswer([this] { UpdateSlotStates(); });
    // The run cannot be commanded from here: every coil write is refused.
    m_server.SetCoilWrite([](const QHostAddress&, int, bool) { return kIllegalFunction; });
    m_heartbeat.setInterval(1000);
    QObject::connect(&m_heartbeat, &QTimer::timeout, [this] { m_map.SetHeartbeat(++m_beats); });
    m_heartbeat.start();
}

PlantView::~PlantView() = default;

bool PlantView::Start(std::string* error) {
    QHostAddress address;
    if (!address.setAddress(QString::fromStdString(m_settings.listenAddress))) {
        if (error) {
            *error = "\"" + m_settings.listenAddress + "\" is not an IP address";
        }
        return false;
    }
    return m_server.Listen(address, static_cast<quint16>(m_settings.port), error);
}

void PlantView::ShowNoData(int slot, bool visible) {
    if (slot >= 1 && slot <= core::kSlotCount) {
        m_noData[slot] = visible;
    }
    m_inner.ShowNoData(slot, visible);
}

void PlantView::ShowRunStatus(const core::RunStatus& status) {
    if (status.state == core::RunState::Preparing && m_state == core::RunState::Idle) {
        // A Start: the counts and the slots' values begin again.
        m_map.StartRun();
        m_cycles = 0;
        m_lastCycles = status.cycles;
        m_inRun.fill(false);
        m_noData.fill(false);
        m_outOfControl.fill(false);
    }
    const bool recording = status.state == core::RunState::Running ||
                           status.state == core::RunState::Paused || status.state == core::RunState::Ending;
    if (recording && m_state == core::RunState::Preparing) {
        // The slots that made it through the preparation are the run's.
        for (int n = 1; n <= core::kSlotCount; ++n) {
            m_inRun[n] = m_st.s().slot[n].enableSensor == 1;
        }
    }
    if (recording && status.mode != core::RecordMode::Triggered) {
        m_cycles += static_cast<uint16_t>(status.cycles - m_lastCycles);
        m_lastCycles = status.cycles;
    }
    m_map.SetCycles(status.mode == core::RecordMode::Triggered ? 0 : m_cycles);
    m_map.SetRunState(status.state, status.mode);
    m_state = status.state;
    m_inner.ShowRunStatus(status);
}

void PlantView::OnReading(const recording::Reading& reading) {
    if (reading.slot >= 1 && reading.slot <= core::kSlotCount) {
        m_noData[reading.slot] = false;
        // Out of control while its latest reading completes a run rule (control charts on).
        m_outOfControl[reading.slot] = reading.chartOn && reading.chart.rules != 0;
    }
    m_map.Put(reading);
}

void PlantView::UpdateSlotStates() {
    const core::SharedState& s = m_st.s();
    const bool running = m_state != core::RunState::Idle && m_state != core::RunState::Preparing;
    for (int n = 1; n <= core::kSlotCount; ++n) {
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
    if (!settings.enabled) {
        return nullptr;
    }
    ServerLimits limits;
    limits.maxClients = settings.maxClients;
    auto view = std::make_unique<PlantView>(st, inner, settings, limits);
    if (!view->Start(error)) {
        return nullptr;
    }
    return view;
}

}  // namespace vantorel::plant
