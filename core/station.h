// The station's process-wide state in one aggregate that every operation receives: the shared
// state, the working configuration, the serial and TCP libraries, and the view through which the
// system shows things and asks questions.
#pragma once

#include <functional>
#include <memory>

#include "config/configuration.h"
#include "config/station_options.h"
#include "core/shared_state.h"
#include "core/station_view.h"
#include "sensorlink/serial_ports.h"
#include "sensorlink/tcp_clients.h"

namespace vantorel::recording {
class RunJournal;
}

namespace vantorel::core {

struct Station {
    // The shared state is large (per-slot histories); it lives on the heap.
    std::unique_ptr<SharedState> state = std::make_unique<SharedState>();
    config::Configuration config;
    config::StationOptions options;  // from "Station.cfg"; all off without it
    StationView* view = nullptr;
    recording::RunJournal* journal = nullptr;  // set while a run records
    // Set while a run reconnects dropped sensors: called when the conversation of a slot is lost,
    // true when the slot stays in the run (it is being reconnected).
    std::function<bool(int slot)> slotLost;
    // Set while a run records: where the links report what became of a slot (the run log).
    std::function<void(int slot, const std::string& event)> slotEvent;
    sensorlink::SerialPorts serial;
    sensorlink::TcpClients tcp;

    [[nodiscard]] SharedState& s() { return *state; }
    [[nodiscard]] StationView& ui() { return *view; }
};

}  // namespace vantorel::core
