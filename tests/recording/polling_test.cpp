// Reading a TCP slot in triggered recording: a frame that is already waiting when the slot is armed
// again is taken at once, not left until more bytes happen to arrive.
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "core/event_wait.h"
#include "recording/polling.h"
#include "sensorlink/tcp_link.h"
#include "station/station.h"
#include "tests/support/scripted_view.h"

using namespace vantorel;

namespace {

QByteArray DataFrame(uint16_t gfTenths) {
    QByteArray f(core::kFrameBytes, '\0');
    f[1] = 0x55;
    f[3] = 0x05;
    f[14] = static_cast<char>(gfTenths >> 8);
    f[15] = static_cast<char>(gfTenths & 0xFF);
    return f;
}

}  // namespace

TEST(TriggeredTcpRead, FrameWaitingWhenArmedAgainIsTakenAtOnce) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    station::Station st;
    vantorel::testing::ScriptedView view;
    st.view = &view;
    core::InitSharedState(st.s());
    core::SharedState& s = st.s();
    s.recordMode = core::RecordMode::Triggered;
    s.aktSensor = 1;
    s.slot[1].enableSensor = 1;
    s.slot[1].comProtocolSens = core::Protocol::Tcp;
    s.slot[1].ipBufSens = "127.0.0.1";
    s.slot[1].portNumSens = server.serverPort();
    sensorlink::InitTCP_IP(st);
    ASSERT_EQ(s.link[1].tcpcon, 1);
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 5.0, [&] { return server.hasPendingConnections(); }));
    QTcpSocket* sensor = server.nextPendingConnection();

    // Two frames in one piece: one data-ready event announces both.
    s.link[1].bytesToRead = core::kFrameBytes;
    sensor->write(DataFrame(51) + DataFrame(52));
    sensor->flush();
    // The first frame is assembled and the second waits whole with the connection: no data-ready
    // event is left to take it, so only an explicit read can.
    ASSERT_TRUE(core::WaitUntil(core::Timer() + 5.0, [&] {
        return s.link[1].bytesToRead == 0 && st.tcp.BytesAvailable(s.link[1].tcp_hconversation) == 36;
    }));
    core::ProcessSystemEvents();

    recording::RunOutputs outputs(st);
    recording::ReadDataFromSensor(st, 1, outputs);
    EXPECT_EQ(view.liveCount[1], 1);
    EXPECT_DOUBLE_EQ(view.lastLive[1].value, 5.1);
    EXPECT_EQ(s.link[1].bytesToRead, 0) << "the waiting frame was taken when the slot was armed again";

    recording::ReadDataFromSensor(st, 1, outputs);
    EXPECT_EQ(view.liveCount[1], 2);
    EXPECT_DOUBLE_EQ(view.lastLive[1].value, 5.2);
    EXPECT_EQ(s.link[1].bytesToRead, core::kFrameBytes);
    sensorlink::DisconnectTcpIp(st);
}
