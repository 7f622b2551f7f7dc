// A slot whose protocol is neither RS-232 (0) nor TCP/IP (1) selects no link: its connection check
// contacts nothing and fails, whatever an earlier check of another slot left behind.
#include <gtest/gtest.h>

#include "core/event_wait.h"
#include "recording/polling.h"
#include "station/station.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;

// Regression: slot 3 with protocol 2 passed its check without contacting anything and showed
// slot 1's identification, then "no data" in every cycle.
TEST(NoLink, AProtocolThatSelectsNoLinkFailsItsCheck) {
    vantorel::testing::SimProcess sim({"--quiet", "--id", "FIRST SENSOR", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    for (const uint16_t protocol : {2, 7, 65535}) {
        SCOPED_TRACE(protocol);
        station::Station st;
        vantorel::testing::ScriptedView view;
        st.view = &view;
        core::InitSharedState(st.s());
        core::SharedState& s = st.s();
        s.slot[1].enableSensor = 1;
        s.slot[1].comProtocolSens = core::Protocol::Tcp;
        s.slot[1].ipBufSens = "127.0.0.1";
        s.slot[1].portNumSens = sim.tcpPort(0);
        s.slot[3].enableSensor = 1;
        s.slot[3].comProtocolSens = core::ProtocolFromStored(protocol);
        s.slot[3].displayName = "Odd";
        view.confirmAnswers = {true};

        recording::ConnectionSetUp setUp(st);
        int result = -1;
        setUp.Start([&result](int r) { result = r; });
        core::WaitUntil(core::Timer() + 30.0, [&result] { return result >= 0; });
        EXPECT_EQ(result, 1);
        EXPECT_EQ(view.lastStatus[1].rfind("FIRST SENSOR", 0), 0u) << view.lastStatus[1];
        EXPECT_EQ(view.lastStatus[3], "CONNECTION FAILURE: communication protocol " +
                                          std::to_string(protocol) + " is neither 0 (RS-232) nor 1 (TCP/IP)");
        EXPECT_NE(s.link[3].bytesToRead, 0);
        ASSERT_EQ(view.confirms.size(), 1u);
        EXPECT_NE(view.confirms[0].text.find("Odd"), std::string::npos);
        EXPECT_EQ(s.slot[3].enableSensor, 0) << "dropped with the operator's consent";
        EXPECT_EQ(s.slot[1].enableSensor, 1);
    }
}
