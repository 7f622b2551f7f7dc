// libFuzzer target for what a sensor sends. The input is a sensor's byte stream cut into pieces,
// with read passes between them; it reaches the station over a real loopback TCP conversation or a
// real pseudo-terminal and goes through the slot's read path: reply assembly (or the serial input
// queue), frame decoding, evaluation and the data line in a file of a temporary directory, in
// interval or triggered recording. After every step the invariants are checked:
//   - nothing is written to the slot's receive buffer or the shared reply buffer beyond 36 bytes;
//   - every decoded reply is 36 bytes that the sensor sent one after the other (in interval
//     recording: after the cycle's command), so no reply is made of a frame that was not complete;
//   - the missing-byte count stays within 0..36, dropped bytes within what was sent, and the file
//     holds exactly one whole line per reply shown.
//
// Input: byte 0 chooses the link (bit 0: serial) and the mode (bit 1: triggered). Then, repeated:
// a byte b >= 0xF0 is a read pass (in interval recording also the end of the cycle and the next
// command); any other b is a piece of (b % 40) + 1 bytes taken from what follows.
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "config/display_copy.h"
#include "core/event_wait.h"
#include "recording/output_files.h"
#include "recording/polling.h"
#include "recording/record_vars.h"
#include "sensorlink/frame.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"
#include "station/station.h"

namespace {

using namespace vantorel;

constexpr int kSlot = 1;
constexpr int kComPort = 21;
constexpr uint8_t kCanary = 0xC5;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

// Checks every reply shown against the bytes the sensor sent.
class CheckingView : public core::StationView {
  public:
    explicit CheckingView(station::Station& st) : m_st(st) {}
    std::string sent;  // bytes a reply may be taken from: this cycle's, or the whole stream
    int shown = 0;

    void ShowLive(int slot, const core::LiveDisplay& d) override {
        Check(slot == kSlot, "reply shown on another slot");
        const uint8_t* reply = m_st.s().szReadBuf.data();
        const std::string frame(reinterpret_cast<const char*>(reply), core::kFrameBytes);
        if (sent.find(frame) == std::string::npos) {
            const auto hex = [](const std::string& bytes) {
                std::string out;
                char two[3];
                for (const char c : bytes) {
                    std::snprintf(two, sizeof two, "%02x", static_cast<uint8_t>(c));
                    out += two;
                }
                return out;
            };
            std::fprintf(stderr, "reply %s\nsent  %s\n", hex(frame).c_str(), hex(sent).c_str());
            Check(false, "reply not sent as 36 bytes in a row");
        }
        Check(d.chart != nullptr, "chart without history");
        ++shown;
    }
    void ShowSlotStatus(int, const std::string&) override {}
    void ShowNoData(int, bool) override {}
    void ShowTestReply(const std::string&) override {}
    void ShowChartCleared(int, const std::array<double, core::kChartHistory>&) override {}
    void ShowRunStatus(const core::RunStatus&) override {}
    void SetWaitCursor(bool) override {}
    void Message(const std::string&, const std::string&) override {}
    bool Confirm(const std::string&, const std::string&) override { return true; }
    std::string Prompt(const std::string&, const std::string&, int) override { return {}; }
    core::FileChoice SelectFile(const core::FileSelectRequest&) override { return {}; }
    core::DirChoice SelectDirectory(const std::string&, const std::string&) override { return {}; }

  private:
    station::Station& m_st;
};

struct Harness {
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir dir;
    station::Station st;
    CheckingView view{st};
    int listener = -1;
    int listenPort = 0;
    int ptyMaster = -1;
    int ptyWatch = -1;  // the terminal opened once more, only to see when bytes have arrived
    std::string ptyDevice;

    Harness() {
        static int argc = 1;
        static char name[] = "wire_fuzz";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);

        listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        Check(bind(listener, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(listener, 4) == 0 &&
                  getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len) == 0,
              "loopback listener");
        listenPort = ntohs(addr.sin_port);

        ptyMaster = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        Check(ptyMaster >= 0 && grantpt(ptyMaster) == 0 && unlockpt(ptyMaster) == 0, "pseudo-terminal");
        ptyDevice = ptsname(ptyMaster);
        ptyWatch = open(ptyDevice.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);

        core::InitSharedState(st.s());
        st.view = &view;
        st.s().proj_dir = dir.path().toStdString();
        sensorlink::ComPortMap map;
        map.Set(kComPort, ptyDevice);
        st.serial.SetPortMap(map);
        st.config.output.saveData = 1;
        st.config.output.directory = dir.path().toStdString();
        st.config.output.automaticName = 1;
        for (int k = 1; k <= 9; ++k) {
            st.config.output.saveColumn[k] = 1;
        }
        config::SensorConfig& sc = st.config.sensor[kSlot];
        sc.enable = 1;
        sc.name = "Fuzz";
        sc.ipAddress = "127.0.0.1";
        sc.portNumber = std::to_string(listenPort);
        sc.comPort = kComPort;
        sc.baudRate = 4;
        sc.setValue = 5.0;
        sc.tolerance = 1.0;
    }

    void DrainMaster() const {
        char scratch[512];
        while (read(ptyMaster, scratch, sizeof scratch) > 0) {
        }
    }
};

Harness& H() {
    static Harness* h = new Harness();  // lives as long as the process; Qt objects end with it
    return *h;
}

void FillCanaries(core::SharedState& s) {
    std::fill(s.slot[kSlot].szReadBufTCP.begin() + core::kFrameBytes, s.slot[kSlot].szReadBufTCP.end(),
              kCanary);
    std::fill(s.szReadBuf.begin() + core::kFrameBytes, s.szReadBuf.end(), kCanary);
}

void CheckState(Harness& h, std::size_t sentTotal) {
    core::SharedState& s = h.st.s();
    const auto intact = [](const auto& buffer) {
        return std::all_of(buffer.begin() + core::kFrameBytes, buffer.end(),
                           [](uint8_t b) { return b == kCanary; });
    };
    Check(intact(s.slot[kSlot].szReadBufTCP), "write beyond the slot's 36-byte reply area");
    Check(intact(s.szReadBuf), "write beyond the shared 36-byte reply area");
    Check(s.link[kSlot].bytesToRead >= 0 && s.link[kSlot].bytesToRead <= core::kFrameBytes,
          "missing-byte count outside 0..36");
    Check(s.slot[kSlot].droppedBytes <= sentTotal, "more bytes dropped than sent");
    Check(h.view.shown * core::kFrameBytes <= static_cast<int>(sentTotal), "more replies than sent");
    Check(s.slot[kSlot].anzDataSens <= h.view.shown, "statistics count more replies than shown");
}

// Sends one piece and lets the station's side take it in: for TCP the bytes are in the receiving
// socket when send() returns, and the event loop delivers them; for the terminal, the watch
// descriptor tells when they have passed the line discipline.
void SendPiece(Harness& h, bool serial, int peer, const uint8_t* data, std::size_t size) {
    if (serial) {
        Check(write(h.ptyMaster, data, size) == static_cast<ssize_t>(size), "terminal write");
        pollfd p{h.ptyWatch, POLLIN, 0};
        poll(&p, 1, 50);
    } else {
        Check(send(peer, data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size), "loopback send");
    }
    core::ProcessSystemEvents();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    Harness& h = H();
    station::Station& st = h.st;
    core::SharedState& s = st.s();
    const bool serial = (data[0] & 1) != 0;
    const bool triggered = (data[0] & 2) != 0;

    config::SensorConfig& sc = st.config.sensor[kSlot];
    sc.protocol = serial ? 0 : 1;
    st.config.record.mode = triggered ? 2 : 1;
    config::ApplyToDisplays(st.config, st.s());
    recording::GetDataRecVariables(st);
    recording::InitDataRecVariables(st);
    Check(recording::InitOutputPath(st) == 1 && recording::WriteFileHeaders(st) == 1, "output file");
    h.view.sent.clear();
    h.view.shown = 0;

    int peer = -1;
    s.aktSensor = kSlot;
    s.comprotocol = sc.protocol;
    s.comport = sc.comPort;
    s.baudrate = sc.baudRate;
    if (serial) {
        if (!st.serial.IsOpen(kComPort)) {
            sensorlink::InitRS232(st);
            Check(s.ret >= 0, "terminal open");
        }
        h.DrainMaster();
        st.serial.FlushInQ(kComPort);
    } else {
        sensorlink::InitTCP_IP(st);
        Check(s.link[kSlot].tcpcon == 1, "loopback connect");
        peer = accept(h.listener, nullptr, nullptr);
        Check(peer >= 0, "accept");
        // Every piece leaves at once: without this, TCP holds a small piece back until the last
        // one is acknowledged, and bytes sent before a command would arrive after it, where no
        // station can tell them from the reply.
        const int on = 1;
        setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    s.slot[kSlot].enableSensor = 1;
    s.recordPoll = 1;

    const uint16_t command = triggered ? sensorlink::kCmdAutoSend : sensorlink::kCmdDataRequest;
    s.order = command;
    sensorlink::FillTxBuf(s, command, triggered ? 1 : 0);
    if (triggered) {
        recording::KeepInStep(st, true);
    }
    recording::WriteOrderToSensors(st);
    FillCanaries(s);

    std::size_t sentTotal = 0;
    std::size_t at = 1;
    recording::RunOutputs outputs(st);
    const auto readPass = [&] {
        if (s.slot[kSlot].enableSensor == 1) {
            recording::ReadDataFromSensor(st, kSlot, outputs);
        }
        CheckState(h, sentTotal);
    };
    while (at < size) {
        const uint8_t op = data[at++];
        if (op >= 0xF0) {
            readPass();
            if (!triggered && s.slot[kSlot].enableSensor == 1) {
                // The next cycle: its command, and only bytes sent after it may form its reply.
                h.DrainMaster();
                recording::WriteOrderToSensors(st);
                h.view.sent.clear();
            }
            continue;
        }
        const std::size_t piece = std::min<std::size_t>(op % 40 + 1, size - at);
        if (piece == 0) {
            break;
        }
        SendPiece(h, serial, peer, data + at, piece);
        h.view.sent.append(reinterpret_cast<const char*>(data + at), piece);
        at += piece;
        sentTotal += piece;
        CheckState(h, sentTotal);
    }
    readPass();

    if (triggered) {
        recording::KeepInStep(st, false);
    }
    s.recordPoll = 0;
    if (!serial) {
        sensorlink::DisconnectTcpIp(st);
        close(peer);
        // The closed conversation's socket goes with its deferred delete, inside this input.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    h.DrainMaster();

    // One whole line per reply shown, after the header's five lines.
    QFile file(QString::fromStdString(s.slot[kSlot].recordFileNameSens));
    Check(file.open(QIODevice::ReadOnly), "output file readable");
    const QByteArray bytes = file.readAll();
    Check(bytes.isEmpty() || bytes.endsWith("\r\n"), "output file ends inside a line");
    Check(bytes.count("\r\n") == 5 + h.view.shown, "one line per reply");
    return 0;
}
