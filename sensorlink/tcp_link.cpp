#include "sensorlink/tcp_link.h"

#include <algorithm>
#include <limits>

#include "core/event_wait.h"
#include "sensorlink/slot_framing.h"

namespace vantorel::sensorlink {

namespace {

void CloseLink(LinkContext& st, int linkIndex) {
    core::LinkState& link = st.s().link[linkIndex];
    if (link.tcpcon != 0 || st.peerClosed[linkIndex]) {
        st.tcp.DisconnectFromTCPServer(link.tcp_hconversation);
        link.tcpcon = 0;
        st.peerClosed[linkIndex] = false;
    }
}

}  // namespace

int32_t PortNumberFromText(std::string_view text) {
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            break;
        }
        value = std::min(value * 10 + (c - '0'), kMax);
    }
    return static_cast<int32_t>(value);
}

namespace {

// Leaves a finished connect's outcome where the callers of InitTCP_IP look for it.
void TakeConnectResult(LinkContext& st, int n, int result, int handle) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[n];
    if (result == 0) {
        link.tcp_hconversation = handle;
        st.tcp.SetTCPDisconnectMode(handle, 0);
    }
    st.ui().SetWaitCursor(false);
    s.ret = static_cast<int16_t>(result);
    if (result < 0) {
        s.szStatus = core::Bounded(TcpErrorText(result), core::kStatusMax);
        if (n != core::kTestLink) {
            link.tcpcon = 0;
            s.slot[n].enableSensor = 0;
        }
    } else {
        link.tcpcon = 1;
    }
}

}  // namespace

int BeginTcpConnect(LinkContext& st, std::function<void()> done) {
    core::SharedState& s = st.s();
    const int n = s.aktSensor;
    if (n == core::kTestLink) {
        // A test from the connection test panel ends every conversation, slots' included.
        DisconnectTcpIp(st);
    } else if (core::IsSlot(n)) {
        // A slot is always connected afresh.
        CloseLink(st, n);
    } else {
        return -1;
    }

    const std::string& address = n == core::kTestLink ? s.ipBuf : s.slot[n].ipBufSens;
    const int port = n == core::kTestLink ? s.portNum : s.slot[n].portNumSens;

    st.ui().SetWaitCursor(true);
    const int id = st.tcp.ConnectAsync(
        port, address, [&st, n](int h, int event, int error) { return ClientTCPCB(st, n, h, event, error); },
        kConnectTimeoutMs,
        [&st, n, done = std::move(done)](int result, int handle) {
            TakeConnectResult(st, n, result, handle);
            done();
        });
    if (id < 0) {
        TakeConnectResult(st, n, id, 0);
        return -1;
    }
    return id;
}

void CancelTcpConnect(LinkContext& st, int id) {
    if (id >= 0) {
        st.tcp.CancelConnect(id);
        st.ui().SetWaitCursor(false);
    }
}

void InitTCP_IP(LinkContext& st) {
    bool finished = false;
    if (BeginTcpConnect(st, [&finished] { finished = true; }) >= 0) {
        core::WaitUntil(std::numeric_limits<double>::infinity(), [&finished] { return finished; });
    }
}

void ReadPendingReply(LinkContext& st, int linkIndex) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[linkIndex];
    if (link.tcpcon != 1 && !st.peerClosed[linkIndex]) {
        return;
    }
    // The next byte always goes to offset 36 - count; a count outside 0..36 (never armed, or
    // damaged) must not move that position outside the reply area.
    const int count = std::clamp(link.bytesToRead, 0, core::kFrameBytes);
    if (count == 0) {
        return;  // no reply expected; the bytes wait with the connection
    }
    uint8_t* buffer = s.ReceiveBuffer(linkIndex);
    if (core::IsSlot(linkIndex) && s.slot[linkIndex].inStep) {
        // Replies follow each other without a command between them: the slot's framer finds them.
        GatherSlotReply(
            st, linkIndex,
            [&](uint8_t* into, int wanted) {
                s.bytesRead =
                    st.tcp.ClientTCPRead(link.tcp_hconversation, into, wanted, kRequestWriteTimeoutMs);
                return s.bytesRead;
            },
            st.peerClosed[linkIndex]);
        return;
    }
    const int n = st.tcp.ClientTCPRead(link.tcp_hconversation, buffer + core::kFrameBytes - count, count,
                                       kRequestWriteTimeoutMs);
    s.bytesRead = n;
    if (n > 0) {
        link.bytesToRead = count - n;
    }
}

int ClientTCPCB(LinkContext& st, int linkIndex, int handle, int event, int /*error*/) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[linkIndex];
    if (event == kTcpEventDataReady) {
        ReadPendingReply(st, linkIndex);
    } else if (event == kTcpEventDisconnected) {
        if (linkIndex == core::kTestLink) {
            if (handle == link.tcp_hconversation) {
                // A reply that came with the close still counts; then the conversation is let go.
                st.peerClosed[linkIndex] = true;
                ReadPendingReply(st, linkIndex);
                CloseLink(st, linkIndex);
            } else {
                st.tcp.DisconnectFromTCPServer(handle);
            }
        } else {
            link.tcpcon = 0;
            st.peerClosed[linkIndex] = true;
            // Every byte that came before the close belongs to the run. What completes the reply
            // under way is taken now. Triggered recording reads the whole replies the conversation
            // still holds before the slot leaves the run or is connected again. In interval
            // recording the cycle's reply waits in the slot's buffer: a reconnect begins at once,
            // while leaving the run waits for the cycle's read.
            ReadPendingReply(st, linkIndex);
            const bool inRun = static_cast<bool>(st.slotEvent);
            const bool readFirst = s.slot[linkIndex].inStep ? link.bytesToRead == 0 : !st.slotLost;
            if (!inRun || !readFirst) {
                TakeSensorClose(st, linkIndex);
            }
        }
    }
    return 0;
}

void TakeSensorClose(LinkContext& st, int slot) {
    core::SharedState& s = st.s();
    core::LinkState& link = s.link[slot];
    if (st.peerClosed[slot]) {
        // Bytes behind the last whole reply that no read wanted: the rest of an over-long reply in
        // interval recording.
        const int rest = st.tcp.BytesAvailable(link.tcp_hconversation);
        if (rest > 0 && st.slotEvent) {
            st.slotEvent(slot, std::to_string(rest) + " stale bytes discarded");
        }
        st.tcp.DisconnectFromTCPServer(link.tcp_hconversation);
        st.peerClosed[slot] = false;
    }
    link.tcpcon = 0;
    if (st.slotLost && st.slotLost(slot)) {
        return;  // stays in the run while it is connected again
    }
    const int partial = DropPartialReply(st, slot);
    if (partial > 0 && st.slotEvent) {
        st.slotEvent(slot, "partial frame of " + std::to_string(partial) + " bytes lost");
    }
    st.ui().ShowNoData(slot, true);
    st.ui().ShowSlotStatus(slot, "Sensor is Disconnected.");
    s.slot[slot].enableSensor = 0;
    if (st.slotEvent) {
        st.slotEvent(slot, "disconnected, leaves the run");
    }
}

void DisconnectTcpIp(LinkContext& st) {
    for (int n = core::kTestLink; n <= core::kSlotCount; ++n) {
        CloseLink(st, n);
    }
}

}  // namespace vantorel::sensorlink
