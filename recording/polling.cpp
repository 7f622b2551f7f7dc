#include "recording/polling.h"

#include <algorithm>
#include <limits>

#include "core/event_wait.h"
#include "recording/output_files.h"
#include "recording/run_journal.h"
#include "sensorlink/frame.h"
#include "sensorlink/link_check.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/slot_framing.h"
#include "sensorlink/tcp_clients.h"
#include "sensorlink/tcp_link.h"

namespace vantorel::recording {

// The cycle drives the links; their operations read best unqualified here.
using namespace sensorlink;

namespace {

bool Enabled(const core::SharedState& s, int n) {
    return s.slot[n].enableSensor == 1;
}

bool IsTcpSlot(const core::SharedState& s, int n) {
    return s.slot[n].comProtocolSens == core::Protocol::Tcp;
}

bool IsSerialSlot(const core::SharedState& s, int n) {
    return s.slot[n].comProtocolSens == core::Protocol::Rs232;
}

// Bytes a TCP conversation holds from before the current command: the rest of an over-long reply,
// or a reply that came too late. They would shift every later reply, so they go before each send,
// just as a serial port's input queue is flushed before each command.
void DiscardStaleTcpBytes(station::Station& st, int n) {
    const core::LinkState& link = st.s().link[n];
    std::array<uint8_t, 256> scratch{};
    int discarded = 0;
    while (st.tcp.BytesAvailable(link.tcp_hconversation) > 0) {
        const int got =
            st.tcp.ClientTCPRead(link.tcp_hconversation, scratch.data(), static_cast<int>(scratch.size()), 0);
        if (got <= 0) {
            break;
        }
        discarded += got;
    }
    if (discarded > 0 && st.journal) {
        st.journal->SlotEvent(st, n, std::to_string(discarded) + " stale bytes discarded");
    }
}

// How often, at most, a growing count of dropped bytes is shown again on the slot's status.
constexpr double kDroppedShowSeconds = 1.0;
// Replies a pause can leave queued: the input queue and the operating system's buffer behind it.
constexpr int kMostBacklogReplies = (kQueueBytes + 8192) / core::kFrameBytes;

// Gathers the serial slot's next reply from its input queue through the slot's framer. A port
// that went away delivers no more than it holds, so that is cut into replies at once. Returns
// whether a whole reply is gathered.
bool GatherSerialInStep(station::Station& st, int n) {
    core::SharedState& s = st.s();
    const int port = s.slot[n].compPortSens;
    return GatherSlotReply(
        st, n,
        [&](uint8_t* into, int wanted) {
            s.dataSize = st.serial.GetInQLen(port);
            if (s.dataSize <= 0) {
                return 0;
            }
            return st.serial.ComRd(port, into, std::min(wanted, s.dataSize));
        },
        st.serial.IsGone(port));
}

// A conversation the sensor closed is given up once the run has read every whole reply it held
// (triggered recording), or the reply of the cycle (interval recording). Returns whether it was.
bool TakeCloseOnceRead(station::Station& st, int n) {
    const core::SharedState& s = st.s();
    if (!st.peerClosed[n] || (s.slot[n].inStep && s.link[n].bytesToRead == 0)) {
        return false;
    }
    TakeSensorClose(st, n);
    return true;
}

// A serial slot whose port went away during the run (adapter pulled, the other end of a
// pseudo-terminal closed) says so once on its status, with the port and the system's reason, and
// leaves the run: nothing reads a dead port again, and the other slots record on. With reconnect
// on, it stays in the run instead while its port is opened again. Returns whether the slot is done
// with for this read.
bool HandleGonePort(station::Station& st, int n) {
    core::SharedState& s = st.s();
    const int port = s.slot[n].compPortSens;
    if (!IsSerialSlot(s, n) || !st.serial.IsGone(port)) {
        return false;
    }
    st.ui().ShowNoData(n, true);
    if (st.slotLost && st.slotLost(n)) {
        return true;
    }
    st.ui().ShowSlotStatus(n, GonePortText(st, port));
    s.slot[n].enableSensor = 0;
    return true;
}

// Triggered recording: takes the slot's next reply, gathered in step, and arms the next one.
void ReadInStep(station::Station& st, int n) {
    core::SharedState& s = st.s();
    core::SensorSlot& sl = s.slot[n];
    core::LinkState& link = s.link[n];
    if (IsSerialSlot(s, n)) {
        GatherSerialInStep(st, n);
    }
    if (link.bytesToRead != 0) {
        return;
    }
    s.dataReceived = 1;
    std::copy_n(sl.szReadBufTCP.begin(), core::kFrameBytes, s.szReadBuf.begin());
    link.bytesToRead = core::kFrameBytes;
    if (IsTcpSlot(s, n)) {
        // Bytes of the next reply may be waiting already; no new data-ready event would announce
        // them, so they are taken now.
        ReadPendingReply(st, n);
    } else if (sl.discardBacklog) {
        // The replies that queued up during a pause are not recorded: one was taken, the whole
        // ones behind it go; a reply still arriving is kept, so the stream stays in step.
        // Bounded, so that a sensor sending faster than it can be read cannot hold the loop.
        sl.discardBacklog = false;
        for (int i = 0; i < kMostBacklogReplies && GatherSerialInStep(st, n); ++i) {
            link.bytesToRead = core::kFrameBytes;
        }
    }
}

}  // namespace

ConnectionSetUp::ConnectionSetUp(station::Station& st) : m_st(st), m_check(st) {}

ConnectionSetUp::~ConnectionSetUp() {
    Cancel();
}

void ConnectionSetUp::Start(std::function<void(int)> done) {
    Cancel();
    m_done = std::move(done);
    m_slot = 0;
    NextSlot();
}

void ConnectionSetUp::Cancel() {
    m_check.Cancel();
    if (m_connectId >= 0) {
        CancelTcpConnect(m_st, m_connectId);
        m_st.ui().SetWaitCursor(false);
    }
    m_connectId = -1;
    m_done = nullptr;
}

void ConnectionSetUp::NextSlot() {
    core::SharedState& s = m_st.s();
    do {
        ++m_slot;
    } while (m_slot <= core::kSlotCount && !Enabled(s, m_slot));
    if (m_slot > core::kSlotCount) {
        End(1);
        return;
    }
    const int n = m_slot;
    m_st.ui().ShowSlotStatus(n, "TRY");
    core::SensorSlot& slot = s.slot[n];
    s.comprotocol = slot.comProtocolSens;
    s.comport = slot.compPortSens;
    s.baudrate = slot.baudRateSens;
    s.aktSensor = n;
    if (s.comprotocol == core::Protocol::Rs232) {
        InitRS232(m_st);
    } else if (s.comprotocol == core::Protocol::Tcp) {
        // The wait cursor shows while the connect is under way.
        m_st.ui().SetWaitCursor(true);
        m_connectId = BeginTcpConnect(m_st, [this] {
            m_connectId = -1;
            m_st.ui().SetWaitCursor(false);
            Check();
        });
        if (m_connectId >= 0) {
            return;  // the check follows the connect
        }
        m_st.ui().SetWaitCursor(false);
    } else {
        s.szStatus = core::Bounded("No link: protocol " + std::to_string(core::Stored(s.comprotocol)),
                                   core::kStatusMax);
    }
    Check();
}

void ConnectionSetUp::Check() {
    m_check.Start([this](int) {
        // The identification, or "TIMEOUT", shows in the connection test panel's reply display.
        m_st.ui().ShowTestReply(m_check.Reply());
        Judge();
    });
}

void ConnectionSetUp::Judge() {
    core::SharedState& s = m_st.s();
    const int n = m_slot;
    core::SensorSlot& slot = s.slot[n];
    if (s.link[n].bytesToRead != 0) {
        m_st.ui().ShowSlotStatus(n, "CONNECTION FAILURE" + LinkFailureReason(m_st, n));
        m_st.ui().ShowNoData(n, true);
        const std::string question =
            "Can not establish connection to Sensor:\n" + slot.displayName +
            "\nPlease check connection or disable sensor.\n\nDo you want to proceed anyway?";
        // The one wait of the set-up that stays modal: the operator's answer. Nothing records
        // meanwhile; a Stop given while the question is open is seen once it is answered.
        const bool proceed = m_st.ui().Confirm("ATTENTION!", question);
        if (!m_done) {
            return;  // given up while the question was open
        }
        if (!proceed) {
            End(0);
            return;
        }
        slot.enableSensor = 0;
        NextSlot();
        return;
    }
    if (IsTcpSlot(s, n)) {
        std::copy_n(slot.szReadBufTCP.begin(), core::kFrameBytes, s.version.begin());
    }
    m_st.ui().ShowSlotStatus(n, IdentificationText(s.version));
    NextSlot();
}

void ConnectionSetUp::End(int result) {
    if (auto done = std::move(m_done)) {
        m_done = nullptr;
        done(result);
    }
}

void WriteOrderToSensors(station::Station& st) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!Enabled(s, n)) {
            continue;
        }
        if (IsSerialSlot(s, n)) {
            core::LinkState& link = s.link[n];
            // A port that went away is sent nothing until it is open again; from that send on the
            // slot is polled as usual.
            if (!link.reconnecting || st.serial.IsOpen(s.slot[n].compPortSens)) {
                SendFrameSerial(st, s.slot[n].compPortSens);
                link.reconnecting = false;
            }
        } else if (IsTcpSlot(s, n)) {
            core::LinkState& link = s.link[n];
            // A close that came after the cycle's read is taken before the next command.
            if (st.peerClosed[n]) {
                TakeSensorClose(st, n);
                if (!Enabled(s, n)) {
                    continue;
                }
            }
            if (link.tcpcon == 1) {
                DiscardStaleTcpBytes(st, n);
            }
            link.bytesToRead = core::kFrameBytes;
            if (link.tcpcon == 1) {
                const int written = st.tcp.ClientTCPWrite(link.tcp_hconversation, s.szWriteBuf.data(),
                                                          2 * s.anzframe, kRequestWriteTimeoutMs);
                // A link connected again after a drop is polled as usual from this send on.
                link.reconnecting = false;
                if (written < 0 && st.journal) {
                    st.journal->SlotEvent(st, n, std::string("command not sent: ") + TcpErrorText(written));
                }
            }
        }
    }
}

void ReadDataFromSensor(station::Station& st, int slot, RunOutputs& outputs) {
    core::SharedState& s = st.s();
    core::SensorSlot& sl = s.slot[slot];
    s.dataReceived = 0;
    if (sl.inStep) {
        ReadInStep(st, slot);
    } else if (IsSerialSlot(s, slot)) {
        s.dataSize = st.serial.GetInQLen(sl.compPortSens);
        if (s.dataSize >= core::kFrameBytes) {
            st.serial.ComRd(sl.compPortSens, s.szReadBuf.data(), core::kFrameBytes);
            if (s.recordMode == core::RecordMode::Triggered) {
                st.serial.FlushInQ(sl.compPortSens);
                if (s.dataSize > core::kFrameBytes && st.journal) {
                    st.journal->SlotEvent(st, slot,
                                          std::to_string(s.dataSize - core::kFrameBytes) + " bytes dropped");
                }
            }
            s.dataReceived = 1;
        }
    } else if (IsTcpSlot(s, slot)) {
        core::LinkState& link = s.link[slot];
        if (link.bytesToRead == 0) {
            s.dataReceived = 1;
            std::copy_n(sl.szReadBufTCP.begin(), core::kFrameBytes, s.szReadBuf.begin());
            if (s.recordMode == core::RecordMode::Triggered) {
                link.bytesToRead = core::kFrameBytes;
                // Bytes of the next reply may be waiting already; no new data-ready event would
                // announce them, so they are taken now.
                ReadPendingReply(st, slot);
            }
        }
    }

    if (sl.droppedBytes != sl.droppedShown &&
        (sl.droppedShown == 0 || core::Timer() - sl.droppedShownAt >= kDroppedShowSeconds)) {
        ShowLostData(st, slot);
    }
    if (s.dataReceived != 1 && HandleGonePort(st, slot)) {
        return;  // what the port delivered before it went has been read
    }
    if (s.dataReceived == 1) {
        GetRxBufData(s);
        CopyDatatoVars(s);
        outputs.Deliver(slot);
        TakeCloseOnceRead(st, slot);
        return;
    }
    if (TakeCloseOnceRead(st, slot)) {
        return;  // the sensor had closed the conversation, and nothing whole was left of it
    }
    if (s.recordMode != core::RecordMode::Triggered) {
        if (s.recordPoll == 0) {
            // The read after a Stop takes what has come; a reply still on its way is no fault of
            // the sensor, which keeps its lamp, its place in the configuration and a clean log.
            return;
        }
        st.ui().ShowNoData(slot, true);
        if (s.link[slot].reconnecting) {
            return;  // away, and being connected again: it stays in the run
        }
        if (IsTcpSlot(s, slot)) {
            sl.enableSensor = 0;
        }
        if (st.journal) {
            st.journal->SlotEvent(st, slot, IsTcpSlot(s, slot) ? "no reply, leaves the run" : "no reply");
        }
    }
}

bool AnyReplyWaiting(station::Station& st) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!Enabled(s, n)) {
            continue;
        }
        if (IsSerialSlot(s, n) && st.serial.IsGone(s.slot[n].compPortSens)) {
            return true;  // read at once, so the slot says so and leaves
        }
        if (s.slot[n].inStep && IsSerialSlot(s, n)) {
            GatherSerialInStep(st, n);
        }
        if ((s.slot[n].inStep || IsTcpSlot(s, n)) && s.link[n].bytesToRead == 0) {
            return true;
        }
        if (!s.slot[n].inStep && IsSerialSlot(s, n) &&
            st.serial.GetInQLen(s.slot[n].compPortSens) >= core::kFrameBytes) {
            return true;
        }
    }
    return false;
}

void KeepInStep(station::Station& st, bool on) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        core::SensorSlot& sl = s.slot[n];
        const bool wanted = on && Enabled(s, n) && (IsSerialSlot(s, n) || IsTcpSlot(s, n));
        if (!on && sl.inStep && sl.droppedBytes != sl.droppedShown) {
            ShowLostData(st, n);  // the final count
        }
        sl.inStep = wanted;
        sl.discardBacklog = false;
        if (wanted) {
            s.link[n].bytesToRead = core::kFrameBytes;
            st.framers[n].Restart();
        }
    }
}

void DiscardBacklogAtNextRead(station::Station& st) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (s.slot[n].inStep && IsSerialSlot(s, n)) {
            s.slot[n].discardBacklog = true;
        }
    }
}

}  // namespace vantorel::recording
