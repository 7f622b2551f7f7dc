// The Modbus server as an output of the run: every Reading goes into the register map, and a
// StationView around the real view (windows or recorder) passes everything on unchanged and,
// besides, takes the run state, the cycles and the slots' no-data events into the map. The run
// never waits for a client: a request is answered from the map as it stands.
#pragma once

#include <QHostAddress>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/forwarding_view.h"
#include "plant/modbus_server.h"
#include "plant/plant_settings.h"
#include "plant/register_map.h"
#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::plant {

// The run commands of coils 0-3, in coil order: the Run menu's Start, Pause, Continue and Stop.
enum class RunCommand { Start = 0, Pause = 1, Continue = 2, Stop = 3 };

[[nodiscard]] const char* RunCommandName(RunCommand command);

// Carries out a command from a client exactly as the front end's own item would: 0 when it is
// taken, kServerFailure when the run's state (or the front end) refuses it. A Start may only be
// taken here and begun a moment later; it must then go through StartFromClient().
using RunCommander = std::function<uint8_t(RunCommand command)>;

// What the front end shows of the remote control, on its status line or stderr.
using ControlNotice = std::function<void(const std::string& text)>;

// Whether `peer` may command the run: control allowed and the address one of the control clients
// (an IPv4 client seen through an IPv6 socket counts as its IPv4 address).
[[nodiscard]] bool MayControl(const ModbusSettings& settings, const QHostAddress& peer);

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

    // While a Start from a client prepares, nobody stands at the station to answer: each question
    // is answered No where it arises (a run-time parameter, a file to choose), and said.
    bool Confirm(const std::string& title, const std::string& text) override;
    std::string Prompt(const std::string& title, const std::string& message, int maxLength) override;
    core::FileChoice SelectFile(const core::FileSelectRequest& request) override;
    core::DirChoice SelectDirectory(const std::string& defaultDirectory, const std::string& title) override;

    // The front end's side of coils 0-3; without a commander every allowed write gives 0x04.
    void SetRunCommander(RunCommander commander) { m_commander = std::move(commander); }
    void SetControlNotice(ControlNotice notice) { m_notice = std::move(notice); }
    // Runs `start` (the front end's Start) with the questions of its preparation answered No, until
    // the preparation is over.
    void StartFromClient(const std::function<void()>& start);
    [[nodiscard]] bool AnsweringForClient() const { return m_remoteStart; }

    void OnReading(const recording::Reading& reading) override;

  private:
    // The slots' states as the run has them now, into the map.
    void UpdateSlotStates();
    uint8_t OnCoilWrite(const QHostAddress& peer, int coil, bool on);
    void AnsweredNo(const std::string& question);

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
    RunCommander m_commander;
    ControlNotice m_notice;
    bool m_remoteStart = false;  // a client's Start is preparing: questions are answered No
};

// nullptr when the server is off, or when it cannot listen (the reason is in `error`, to be said
// once); the front end then goes on without it. Otherwise a view around `inner` that serves.
[[nodiscard]] std::unique_ptr<PlantView> StartPlant(station::Station& st, core::StationView& inner,
                                                    const ModbusSettings& settings, std::string* error);

}  // namespace vantorel::plant
