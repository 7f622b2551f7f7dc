// The Modbus server as an output of the run: every Reading goes into the register map, and a
// StationView around the real view (windows or recorder) passes everything on unchanged and,
// besides, takes the run state, the cycles and the slots' no-data events into the map. The run
// never waits for a client: a request is answered from the map as it stands.
#pragma once

#include <QTimer>
#include <array>
#include <memory>
#include <string>

#include "core/forwarding_view.h"
#include "plant/modbus_server.h"
#include "plant/plant_settings.h"
#include "plant/register_map.h"
#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::plant {

class PlantView : public core::ForwardingView, public recording::ReadingOutput {
  public:
    PlantView(station::Station& st, core::StationView& inner, const ModbusSettings& settings,
              ServerLimits limits);
    ~PlantView() override;

    // Starts listening; false and the reason when it cannot (the view still passes everything on).
    bool Start(std::string* error);

    [[nodiscard]] ModbusServer& Server() { return m_server; }
    [[nodiscard]] const RegisterMap& Map() const { return m_map; }
    [[nodiscard]] const ModbusSettings& Settings() const { return m_settings; }

    void ShowNoData(int slot, bool visible) override;
    void ShowRunStatus(const core::RunStatus& status) override;

    void OnReading(const recording::Reading& reading) override;

  private:
    // The slots' states as the run has them now, into the map.
    void UpdateSlotStates();

    station::Station& m_st;
    ModbusSettings m_settings;
    RegisterMap m_map;
    ModbusServer m_server;
    QTimer m_heartbeat;
    uint32_t m_beats = 0;
    core::RunState m_state = core::RunState::Idle;
    uint32_t m_cycles = 0;      // the run's own count, which does not wrap at 65536
    uint16_t m_lastCycles = 0;  // the run's 16-bit count as last seen
    std::array<bool, core::kSlotCount + 1> m_inRun{};
    std::array<bool, core::kSlotCount + 1> m_noData{};
    std::array<bool, core::kSlotCount + 1> m_outOfControl{};  // the latest reading completed a rule
};

// nullptr when the server is off, or when it cannot listen (the reason is in `error`, to be said
// once); the front end then goes on without it. Otherwise a view around `inner` that serves.
[[nodiscard]] std::unique_ptr<PlantView> StartPlant(station::Station& st, core::StationView& inner,
                                                    const ModbusSettings& settings, std::string* error);

}  // namespace vantorel::plant
