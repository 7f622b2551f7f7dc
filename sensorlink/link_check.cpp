#include "sensorlink/link_check.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>

#include "core/event_wait.h"
#include "sensorlink/frame.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"

namespace vantorel::sensorlink {

namespace {

int FrameBytes(const core::SharedState& s) {
    return 2 * s.anzframe;
}

// Writes the built frame to the current link's TCP conversation: the test link's, or a slot's if
// that slot is still enabled. Returns false when nothing was written.
bool WriteToCurrentTcpLink(LinkContext& st, int timeoutMs) {
    core::SharedState& s = st.s();
    const int n = s.aktSensor;
    if (n != core::kTestLink && !(core::IsSlot(n) && s.slot[n].enableSensor == 1)) {
        return false;
    }
    // Written without looking at the open flag: a closed conversation just gives an error.
    s.nBytesW = static_cast<int16_t>(
        st.tcp.ClientTCPWrite(s.link[n].tcp_hconversation, s.szWriteBuf.data(), FrameBytes(s), timeoutMs));
    return true;
}

// Bytes the current link's conversation holds from before the identification request: data frames
// of a sensor that was sending on its own until the stop command. Left there, the first 36 of them
// would be taken as the identification; they go, as a serial port's input queue is flushed.
void DiscardWaitingTcpBytes(LinkContext& st) {
    const core::SharedState& s = st.s();
    if (s.aktSensor < core::kTestLink || s.aktSensor > core::kSlotCount || s.link[s.aktSensor].tcpcon != 1) {
        return;
    }
    const int handle = s.link[s.aktSensor].tcp_hconversation;
    std::array<uint8_t, 256> scratch{};
    while (st.tcp.BytesAvailable(handle) > 0 &&
           st.tcp.ClientTCPRead(handle, scratch.data(), static_cast<int>(scratch.size()), 0) > 0) {
    }
}

}  // namespace

std::string LinkFailureReason(const LinkContext& st, int slot) {
    const core::SharedState& s = *st.state;
    const core::SensorSlot& sl = s.slot[slot];
    std::string where;
    if (sl.comProtocolSens == core::Protocol::Rs232) {
        if (s.ret < 0) {
            return ": " + s.szStatus + " (" + st.serial.LastOpenError() + ")";
        }
        where =
            "COM" + std::to_string(sl.compPortSens) + " = " + st.serial.PortMap().DevicePath(sl.compPortSens);
    } else if (sl.comProtocolSens == core::Protocol::Tcp) {
        if (s.ret < 0) {
            return ": " + s.szStatus + " (" + st.tcp.LastConnectError() + ")";
        }
        where = sl.ipBufSens + ":" + std::to_string(sl.portNumSens);
    } else {
        return ": communication protocol " + std::to_string(core::Stored(sl.comProtocolSens)) +
               " is neither 0 (RS-232) nor 1 (TCP/IP)";
    }
    const int missing = s.link[slot].bytesToRead;
    const int seconds = static_cast<int>(kReplyTimeoutSeconds);
    if (missing >= core::kFrameBytes) {
        return ": no reply from " + where + " within " + std::to_string(seconds) + " s";
    }
    if (missing > 0) {
        return ": only " + std::to_string(core::kFrameBytes - missing) + " of 36 bytes from " + where +
               " within " + std::to_string(seconds) + " s";
    }
    return ": " + std::to_string(core::kFrameBytes - missing) + " bytes instead of 36 from " + where;
}

std::string IdentificationText(const std::array<uint8_t, core::kFrameBytes>& version) {
    const auto* begin = reinterpret_cast<const char*>(version.data());
    const std::size_t length = strnlen(begin, version.size());
    return std::string(begin, length);
}

void StopAutoSend(LinkContext& st) {
    core::SharedState& s = st.s();
    s.order = kCmdAutoSend;
    FillTxBuf(s, kCmdAutoSend, 0);
    if (s.comprotocol == core::Protocol::Rs232) {
        st.serial.FlushInQ(s.comport);
        st.serial.FlushOutQ(s.comport);
        s.nBytesW = static_cast<int16_t>(st.serial.ComWrt(s.comport, s.szWriteBuf.data(), FrameBytes(s)));
    } else if (s.comprotocol == core::Protocol::Tcp) {
        WriteToCurrentTcpLink(st, kStopWriteTimeoutMs);
    }
}

LinkCheck::LinkCheck(LinkContext& st) : m_st(st) {}

void LinkCheck::Start(std::function<void(int missing)> done) {
    core::SharedState& s = m_st.s();
    m_done = std::move(done);
    StopAutoSend(m_st);

    // A sensor that was sending on its own gets a moment to stop before it is asked who it is.
    s.tstart = core::Timer();
    s.tdiff = 0.0;
    m_wait.Start(
        s.tstart + kStopPauseSeconds, [] { return false; }, [this](bool) { Ask(); });
}

void LinkCheck::Cancel() {
    m_wait.Cancel();
    m_done = nullptr;
}

void LinkCheck::Ask() {
    core::SharedState& s = m_st.s();
    s.tdiff = core::Timer() - s.tstart;
    s.order = kCmdIdentify;
    FillTxBuf(s, kCmdIdentify, 0);
    if (s.comprotocol == core::Protocol::Rs232) {
        m_st.serial.FlushInQ(s.comport);
        m_st.serial.FlushOutQ(s.comport);
        s.dataSize = 0;
        s.nBytesW = static_cast<int16_t>(m_st.serial.ComWrt(s.comport, s.szWriteBuf.data(), FrameBytes(s)));
        s.tstart = core::Timer();
        // The queue is measured at once, and again whenever events (arriving bytes) came in.
        m_wait.Start(
            s.tstart + kReplyTimeoutSeconds,
            [this] {
                core::SharedState& state = m_st.s();
                state.dataSize = m_st.serial.GetInQLen(state.comport);
                state.tdiff = core::Timer() - state.tstart;
                return state.dataSize >= core::kFrameBytes;
            },
            [this](bool) { TakeSerialReply(); });
    } else if (s.comprotocol == core::Protocol::Tcp) {
        DiscardWaitingTcpBytes(m_st);
        for (core::LinkState& link : s.link) {
            link.bytesToRead = core::kFrameBytes;
        }
        s.tstart = core::Timer();
        const int n = s.aktSensor;
        if (!WriteToCurrentTcpLink(m_st, kRequestWriteTimeoutMs)) {
            Finish();
            return;
        }
        m_wait.Start(
            s.tstart + kReplyTimeoutSeconds,
            [this, n] {
                core::SharedState& state = m_st.s();
                state.tdiff = core::Timer() - state.tstart;
                return state.link[n].bytesToRead <= 0;
            },
            [this](bool) { Finish(); });
    } else {
        // No link is selected, so nothing can answer: the check fails, and no count or reply left
        // by an earlier check (another slot's) can pass for this one's.
        s.bytesToRead() = core::kFrameBytes;
        if (core::IsSlot(s.aktSensor)) {
            s.link[s.aktSensor].bytesToRead = core::kFrameBytes;
        }
        Finish();
    }
}

void LinkCheck::TakeSerialReply() {
    core::SharedState& s = m_st.s();
    if (s.dataSize > 0) {
        // Everything queued is read; the buffer holds a whole input queue, and never more.
        const int n = std::min<int>(s.dataSize, static_cast<int>(s.szReadBuf.size()));
        m_st.serial.ComRd(s.comport, s.szReadBuf.data(), n);
    }
    s.bytesToRead() = core::kFrameBytes - s.dataSize;
    if (core::IsSlot(s.aktSensor)) {
        s.link[s.aktSensor].bytesToRead = s.bytesToRead();
    }
    Finish();
}

void LinkCheck::Finish() {
    core::SharedState& s = m_st.s();
    m_reply = "TIMEOUT";
    if (s.bytesToRead() == 0) {
        std::copy_n(s.szReadBuf.begin(), core::kFrameBytes, s.version.begin());
        m_reply = IdentificationText(s.version);
    }
    const int missing = core::IsSlot(s.aktSensor) ? s.link[s.aktSensor].bytesToRead : s.bytesToRead();
    if (auto done = std::move(m_done)) {
        m_done = nullptr;
        done(missing);
    }
}

int CheckConfComLine(LinkContext& st, std::string* reply) {
    LinkCheck check(st);
    std::optional<int> missing;
    check.Start([&missing](int m) { missing = m; });
    core::WaitUntil(std::numeric_limits<double>::infinity(), [&missing] { return missing.has_value(); });
    if (reply != nullptr) {
        *reply = check.Reply();
    }
    return *missing;
}

}  // namespace vantorel::sensorlink
