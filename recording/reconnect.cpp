#include "recording/reconnect.h"

#include <algorithm>
#include <string>

#include "recording/run_journal.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/serial_ports.h"
#include "sensorlink/slot_framing.h"
#include "sensorlink/tcp_clients.h"
#include "sensorlink/tcp_link.h"

namespace vantorel::recording {

namespace {

void Note(station::Station& st, int slot, const std::string& text) {
    if (st.journal) {
        st.journal->SlotEvent(st, slot, text);
    }
}

}  // namespace

Reconnector::Reconnector(station::Station& st) : m_st(st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        auto& timer = m_slots[n].timer;
        timer = std::make_unique<QTimer>();
        timer->setSingleShot(true);
        connect(timer.get(), &QTimer::timeout, this, [this, n] { Attempt(n); });
    }
}

Reconnector::~Reconnector() {
    End();
}

void Reconnector::Begin() {
    if (!m_st.options.reconnect) {
        return;
    }
    m_active = true;
    m_st.slotLost = [this](int slot) { return Lost(slot); };
}

void Reconnector::End() {
    if (!m_active) {
        return;
    }
    m_active = false;
    m_st.slotLost = nullptr;
    core::SharedState& s = m_st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        SlotState& state = m_slots[n];
        state.timer->stop();
        if (state.connectId >= 0) {
            m_st.tcp.CancelConnect(state.connectId);
            state.connectId = -1;
        }
        core::LinkState& link = s.link[n];
        const bool serial = s.slot[n].comProtocolSens == core::Protocol::Rs232;
        const bool away = serial ? !m_st.serial.IsOpen(s.slot[n].compPortSens) : link.tcpcon == 0;
        if (link.reconnecting && away) {
            // Still away when the run ends: it leaves the run as a slot without reconnect would.
            s.slot[n].enableSensor = 0;
            m_st.ui().ShowSlotStatus(n, serial ? state.goneText : std::string("Sensor is Disconnected."));
            Note(m_st, n, "still disconnected at the end of the run");
        }
        link.reconnecting = false;
        state.attempt = 0;
        state.pause = kFirstReconnectPause;
    }
}

bool Reconnector::Lost(int slot) {
    core::SharedState& s = m_st.s();
    if (!m_active || !core::IsSlot(slot) || s.slot[slot].enableSensor != 1) {
        return false;
    }
    const core::Protocol protocol = s.slot[slot].comProtocolSens;
    if (!core::IsKnown(protocol)) {
        return false;
    }
    core::LinkState& link = s.link[slot];
    // A complete reply that came before the close is still read; a partial one is dropped.
    const int partial = sensorlink::DropPartialReply(m_st, slot);
    if (partial > 0) {
        Note(m_st, slot, "partial frame of " + std::to_string(partial) + " bytes lost");
    }
    SlotState& state = m_slots[slot];
    std::string how = "disconnected";
    if (protocol == core::Protocol::Rs232) {
        // The dead port is let go at once: a hung-up device is never polled, and the port's number
        // is free to be opened again on whatever device comes back under its name.
        const int port = s.slot[slot].compPortSens;
        state.goneText = sensorlink::GonePortText(m_st, port);
        how += ": " + state.goneText;
        m_st.serial.CloseCom(port);
    } else {
        link.tcpcon = 0;
    }
    link.reconnecting = true;
    state.attempt = 0;
    state.pause = kFirstReconnectPause;
    Note(m_st, slot, how);
    // Its last reading stays on the displays; the lamp says it is no longer the sensor's now. The
    // next reading puts it out.
    m_st.ui().ShowNoData(slot, true);
    m_st.ui().ShowSlotStatus(slot, "reconnecting (1)");
    state.timer->start(static_cast<int>(state.pause * 1000));
    return true;
}

void Reconnector::Attempt(int slot) {
    if (!m_active) {
        return;
    }
    core::SharedState& s = m_st.s();
    SlotState& state = m_slots[slot];
    // The status already names this attempt: it was shown when the one before failed.
    ++state.attempt;
    Note(m_st, slot, "reconnecting (" + std::to_string(state.attempt) + ")");
    const core::SensorSlot& sl = s.slot[slot];
    if (sl.comProtocolSens == core::Protocol::Rs232) {
        // Opening a device file does not wait on the sensor: it is there again or it is not.
        const int result = sensorlink::OpenSensorPort(m_st, sl.compPortSens, sl.baudRateSens);
        if (result < 0) {
            Failed(slot, std::string(sensorlink::SerialErrorText(result)) + " (" +
                             m_st.serial.LastOpenError() + ")");
        } else {
            Connected(slot, -1);
        }
        return;
    }
    station::Station& st = m_st;
    const int id = m_st.tcp.ConnectAsync(
        sl.portNumSens, sl.ipBufSens,
        [&st, slot](int h, int event, int error) {
            return sensorlink::ClientTCPCB(st, slot, h, event, error);
        },
        sensorlink::kConnectTimeoutMs,
        [this, slot](int result, int handle) {
            m_slots[slot].connectId = -1;
            if (result < 0) {
                Failed(slot, sensorlink::TcpErrorText(result));
            } else {
                Connected(slot, handle);
            }
        });
    if (id < 0) {
        Failed(slot, sensorlink::TcpErrorText(id));
        return;
    }
    state.connectId = id;
}

void Reconnector::Failed(int slot, const std::string& reason) {
    SlotState& state = m_slots[slot];
    Note(m_st, slot, "reconnect failed: " + reason);
    state.pause = std::min(state.pause * 2.0, kLongestReconnectPause);
    m_st.ui().ShowSlotStatus(slot, "reconnecting (" + std::to_string(state.attempt + 1) + ")");
    state.timer->start(static_cast<int>(state.pause * 1000));
}

void Reconnector::Connected(int slot, int handle) {
    core::SharedState& s = m_st.s();
    core::LinkState& link = s.link[slot];
    SlotState& state = m_slots[slot];
    const bool serial = s.slot[slot].comProtocolSens == core::Protocol::Rs232;
    if (!serial) {
        link.tcp_hconversation = handle;
        link.tcpcon = 1;
        m_st.tcp.SetTCPDisconnectMode(handle, 0);
    }
    if (link.bytesToRead != 0) {
        link.bytesToRead = core::kFrameBytes;
    }
    Note(m_st, slot, "reconnected after " + std::to_string(state.attempt) + " attempt(s)");
    m_st.ui().ShowSlotStatus(slot, "reconnected");
    state.attempt = 0;
    state.pause = kFirstReconnectPause;
    if (s.recordMode == core::RecordMode::Triggered) {
        // The sensor forgot the start command with its connection; the frame buffer holds it.
        link.reconnecting = false;
        if (serial) {
            const int written = sensorlink::SendFrameSerial(m_st, s.slot[slot].compPortSens);
            if (written < 0) {
                Note(m_st, slot,
                     std::string("start command not sent: ") + sensorlink::SerialErrorText(written));
            }
        } else {
            const int written = m_st.tcp.ClientTCPWrite(handle, s.szWriteBuf.data(), 2 * s.anzframe,
                                                        sensorlink::kRequestWriteTimeoutMs);
            if (written < 0) {
                Note(m_st, slot, std::string("start command not sent: ") + sensorlink::TcpErrorText(written));
            }
        }
    }
    // Interval recording: the slot stays marked until the next cycle sends it its request, so
    // that the cycle under way does not count the reply it never asked for as missing.
}

}  // namespace vantorel::recording
