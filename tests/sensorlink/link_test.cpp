// The serial and TCP links against the sensor simulator, over a real pseudo-terminal and loopback:
// the connection check, reply assembly, connect and open failures, and a server that goes away.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/event_wait.h"
#include "sensorlink/frame.h"
#include "sensorlink/link_check.h"
#include "sensorlink/serial_link.h"
#include "sensorlink/tcp_link.h"
#include "station/station.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ScriptedView;
using vantorel::testing::SimProcess;

namespace {

constexpr int kSimComPort = 3;

class LinkTest : public ::testing::Test {
  protected:
    void SetUp() override {
        core::InitSharedState(st.s());
        st.view = &view;
    }

    // The serial working set of slot `slot`, on COM port 3 mapped to the simulator's terminal.
    void UseSerial(const SimProcess& sim, int slot) {
        sensorlink::ComPortMap map;
        map.Set(kSimComPort, sim.device(0));
        st.serial.SetPortMap(map);
        core::SharedState& s = st.s();
        s.aktSensor = slot;
        s.comprotocol = core::Protocol::Rs232;
        s.comport = kSimComPort;
        s.baudrate = 1;
        if (core::IsSlot(slot)) {
            s.slot[slot].enableSensor = 1;
        }
    }

    void UseTcp(int port, int slot) {
        core::SharedState& s = st.s();
        s.aktSensor = slot;
        s.comprotocol = core::Protocol::Tcp;
        if (slot == core::kTestLink) {
            s.ipBuf = "127.0.0.1";
            s.portNum = port;
        } else {
            s.slot[slot].enableSensor = 1;
            s.slot[slot].comProtocolSens = core::Protocol::Tcp;
            s.slot[slot].ipBufSens = "127.0.0.1";
            s.slot[slot].portNumSens = port;
        }
    }

    // The connection check, waiting for its end; its reply text is left in `reply`.
    int Check() { return sensorlink::CheckConfComLine(st, &reply); }

    station::Station st;
    ScriptedView view;
    std::string reply;
};

const std::string kId = "PROBE 0042 READY                    ";  // 36 bytes

}  // namespace

TEST_F(LinkTest, SerialCheckThatPassesLeavesTheIdentification) {
    SimProcess sim({"--pty", "--id", QString::fromStdString(kId)});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseSerial(sim, 2);
    sensorlink::InitRS232(st);
    ASSERT_GE(st.s().ret, 0) << st.s().szStatus;
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(st.s().bytesToRead(), 0);
    EXPECT_EQ(st.s().link[2].bytesToRead, 0);
    EXPECT_EQ(sensorlink::IdentificationText(st.s().version), kId);
    EXPECT_EQ(reply, kId);
}

TEST_F(LinkTest, TcpCheckThatPassesOnTheTestLink) {
    SimProcess sim({"--tcp", "0", "--id", QString::fromStdString(kId)});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseTcp(sim.tcpPort(0), core::kTestLink);
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(st.s().ret, 0) << st.s().szStatus;
    EXPECT_EQ(st.s().tcpcon(), 1);
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(sensorlink::IdentificationText(st.s().version), kId);
    EXPECT_EQ(reply, kId);
}

// A sensor that never answers: the stop command, 0.1 s, then 3.0 s of waiting.
TEST_F(LinkTest, NoAnswerTimesOutAfterAboutThreeSeconds) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        SimProcess sim(serial ? QStringList{"--pty", "--silent"} : QStringList{"--tcp", "0", "--silent"});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        if (serial) {
            UseSerial(sim, 1);
            sensorlink::InitRS232(st);
        } else {
            UseTcp(sim.tcpPort(0), 1);
            sensorlink::InitTCP_IP(st);
        }
        const double t0 = core::Timer();
        EXPECT_EQ(Check(), 36);
        const double took = core::Timer() - t0;
        EXPECT_GE(took, 3.05);
        EXPECT_LT(took, 30.0);  // a sanity bound; the timing itself is measured in bench/
        EXPECT_EQ(st.s().link[1].bytesToRead, 36);
        EXPECT_EQ(reply, "TIMEOUT");
        sensorlink::DisconnectTcpIp(st);
    }
}

TEST_F(LinkTest, SerialReplyOfFortyBytesFailsTheCheck) {
    SimProcess sim({"--pty", "--extra", "4"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseSerial(sim, 1);
    sensorlink::InitRS232(st);
    // The extra bytes follow the reply at once, but may still be on their way when 36 are queued.
    int count = Check();
    for (int attempt = 0; attempt < 5 && count == 0; ++attempt) {
        count = Check();
    }
    EXPECT_EQ(count, -4);
    EXPECT_EQ(reply, "TIMEOUT");
}

TEST_F(LinkTest, TcpReplyInPiecesIsAssembledContiguously) {
    SimProcess sim({"--tcp", "0", "--id", QString::fromStdString(kId), "--split", "10,20", "--gap", "80"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseTcp(sim.tcpPort(0), 4);
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(st.s().link[4].tcpcon, 1);
    EXPECT_EQ(Check(), 0);
    const auto& buf = st.s().slot[4].szReadBufTCP;
    EXPECT_EQ(std::string(buf.begin(), buf.begin() + 36), kId);
    // On a slot the reply display looks at the test link's count, which no reply reached.
    EXPECT_EQ(reply, "TIMEOUT");
}

TEST_F(LinkTest, ConnectToAClosedPortFailsAndDisablesTheSlot) {
    // A port bound without listening refuses every connection, and as it stays bound no other test
    // can be given it meanwhile.
    const int bound = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(bound, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(bound, reinterpret_cast<sockaddr*>(&address), length), 0);
    ASSERT_EQ(::getsockname(bound, reinterpret_cast<sockaddr*>(&address), &length), 0);
    UseTcp(ntohs(address.sin_port), 6);
    sensorlink::InitTCP_IP(st);
    ::close(bound);
    // Refused at once, not timed out.
    EXPECT_EQ(st.s().ret, sensorlink::kTcpFailedToConnect) << st.s().szStatus;
    EXPECT_EQ(st.s().szStatus, "FailedToConnect");
    EXPECT_EQ(st.s().link[6].tcpcon, 0);
    EXPECT_EQ(st.s().slot[6].enableSensor, 0);
    // The check then finds the slot disabled: nothing is written and its count stays 36.
    EXPECT_EQ(Check(), 36);
}

// A sensor left sending on its own (a run that ended without its stop command, another program)
// is stopped by the check's first command; the identification that follows is read clean of the
// data frames that were still on their way.
TEST_F(LinkTest, CheckPassesAgainstASensorThatIsSendingOnItsOwn) {
    for (const bool serial : {true, false}) {
        SCOPED_TRACE(serial ? "serial" : "tcp");
        view = ScriptedView();
        reply.clear();
        SimProcess sim(serial
                           ? QStringList{"--pty", "--rate", "50", "--id", QString::fromStdString(kId)}
                           : QStringList{"--tcp", "0", "--rate", "50", "--id", QString::fromStdString(kId)});
        ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
        core::SharedState& s = st.s();
        if (serial) {
            UseSerial(sim, 7);
            sensorlink::InitRS232(st);
        } else {
            UseTcp(sim.tcpPort(0), 7);
            sensorlink::InitTCP_IP(st);
            ASSERT_EQ(s.link[7].tcpcon, 1);
        }
        // Start automatic sending and wait until several data frames have come.
        s.link[7].bytesToRead = 0;  // no reply expected: the frames wait with the connection
        sensorlink::FillTxBuf(s, sensorlink::kCmdAutoSend, 1);
        if (serial) {
            sensorlink::SendFrameSerial(st, kSimComPort);
        } else {
            st.tcp.ClientTCPWrite(s.link[7].tcp_hconversation, s.szWriteBuf.data(), 36, 3000);
        }
        ASSERT_TRUE(core::WaitUntil(core::Timer() + 10.0, [&] {
            return (serial ? st.serial.GetInQLen(kSimComPort)
                           : st.tcp.BytesAvailable(s.link[7].tcp_hconversation)) >= 5 * 36;
        }));

        EXPECT_EQ(Check(), 0);
        EXPECT_EQ(s.link[7].bytesToRead, 0);
        // A slot's identification is in its own receive buffer on TCP, in `version` on RS-232.
        const uint8_t* reply = serial ? s.version.data() : s.slot[7].szReadBufTCP.data();
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(reply), 36), kId);
        sensorlink::DisconnectTcpIp(st);
    }
}

// A test from the connection test panel ends the slots' conversations that a run left open, so a
// sensor that serves one connection at a time is free for the test.
TEST_F(LinkTest, ConnectingTheTestLinkClosesTheSlotsConversationsFirst) {
    QTcpServer slotSensor;
    ASSERT_TRUE(slotSensor.listen(QHostAddress::LocalHost));
    SimProcess sim({"--tcp", "0", "--id", QString::fromStdString(kId)});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    core::SharedState& s = st.s();
    UseTcp(slotSensor.serverPort(), 3);
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(s.link[3].tcpcon, 1);
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 5.0, [&] { return slotSensor.hasPendingConnections(); }));
    QTcpSocket* slotSide = slotSensor.nextPendingConnection();

    UseTcp(sim.tcpPort(0), core::kTestLink);
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(s.tcpcon(), 1);
    EXPECT_EQ(s.link[3].tcpcon, 0);
    // The slot's sensor sees its connection end.
    EXPECT_TRUE(core::WaitUntil(core::Timer() + 5.0,
                                [&] { return slotSide->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(Check(), 0);
    EXPECT_EQ(reply, kId);
    sensorlink::DisconnectTcpIp(st);
}

TEST_F(LinkTest, ServerThatClosesLeavesTheSlotDisconnected) {
    SimProcess sim({"--tcp", "0", "--close-after", "1"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseTcp(sim.tcpPort(0), 5);
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(st.s().link[5].tcpcon, 1);
    EXPECT_EQ(Check(), 0);
    EXPECT_TRUE(core::WaitUntil(core::Timer() + 5.0, [&] { return st.s().link[5].tcpcon == 0; }));
    EXPECT_EQ(st.s().slot[5].enableSensor, 0);
    EXPECT_EQ(view.lastStatus[5], "Sensor is Disconnected.");
    // Outside a run nothing waits for the bytes of a closed conversation: it is let go at once.
    EXPECT_LT(st.tcp.BytesAvailable(st.s().link[5].tcp_hconversation), 0);
}

TEST_F(LinkTest, ReopeningAPortAndBaudRateIndices) {
    SimProcess sim({"--pty"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    UseSerial(sim, 0);
    const struct {
        int index;
        long baud;
    } cases[] = {{0, 9600}, {1, 19200}, {4, 115200}, {7, 19200}, {1, 19200}};
    for (const auto& c : cases) {
        st.s().baudrate = static_cast<uint16_t>(c.index);
        sensorlink::InitRS232(st);  // the port is still open from the case before
        EXPECT_EQ(st.s().ret, 0) << "index " << c.index << ": " << st.s().szStatus;
        EXPECT_EQ(st.serial.BaudRate(kSimComPort), c.baud) << "index " << c.index;
    }
}

TEST_F(LinkTest, SerialOpenFailuresLeaveTheTableText) {
    sensorlink::ComPortMap map;
    map.Set(9, "/dev/vantorel-no-such-port");
    st.serial.SetPortMap(map);
    const struct {
        int port;
        const char* text;
    } cases[] = {{9, "No serial port found"}, {0, "Invalid port number"}};
    for (const auto& c : cases) {
        st.s().comport = static_cast<uint16_t>(c.port);
        sensorlink::InitRS232(st);
        EXPECT_LT(st.s().ret, 0);
        EXPECT_EQ(st.s().szStatus, c.text);
    }
    const struct {
        int code;
        const char* text;
    } texts[] = {{-1, "Unknown system error"},
                 {-3, "Port is not open"},
                 {-4, "Unknown I/0 error"},
                 {-5, "RS-232 error!"},
                 {-7, "Cannot open port"},
                 {-12, "RS-232 error!"},
                 {-99, "Timeout"}};
    for (const auto& t : texts) {
        EXPECT_STREQ(sensorlink::SerialErrorText(t.code), t.text) << t.code;
    }
}
