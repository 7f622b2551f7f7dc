// What the links work with: the shared state (ports, handles, reply buffers, status texts), the
// serial and TCP libraries, and the callbacks through which they report what became of a slot (a
// notice for its status, the run's lost conversation and slot event). The links show, write and
// log nothing themselves. The station's context builds on it, so the links reach neither the
// configuration, the view nor the recording above them.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "core/shared_state.h"
#include "sensorlink/frame_sync.h"
#include "sensorlink/serial_ports.h"
#include "sensorlink/tcp_clients.h"

namespace vantorel::sensorlink {

// What a link has to tell about a slot beside its replies; the layer above shows it.
enum class LinkNotice {
    Disconnected,  // the sensor closed the conversation and the slot is no longer connected
    Unaligned,     // the slot's replies have no recurring head: they cannot be checked for alignment
};

struct LinkContext {
    // The shared state is large (per-slot histories); it lives on the heap.
    std::unique_ptr<core::SharedState> state = std::make_unique<core::SharedState>();
    // Where the links tell what became of a slot, at any time (set by the station's context).
    std::function<void(int slot, LinkNotice notice)> notice;
    // Set while a run reconnects dropped sensors: called when the conversation of a slot is lost,
    // true when the slot stays in the run (it is being reconnected).
    std::function<bool(int slot)> slotLost;
    // Set while a run records: where the links report what became of a slot (the run log).
    std::function<void(int slot, const std::string& event)> slotEvent;
    SerialPorts serial;
    TcpClients tcp;
    // Triggered recording: where each slot's replies begin in its byte stream ([1..8]).
    std::array<ReplyFramer, core::kSlotCount + 1> framers;
    // A link whose sensor closed the TCP conversation during a run while it still held replies
    // the run has not read; the slot leaves the run (or is connected again) once they are read.
    std::array<bool, core::kSlotCount + 1> peerClosed{};

    [[nodiscard]] core::SharedState& s() { return *state; }
};

}  // namespace vantorel::sensorlink
