// The shared state a station starts with: its fixed initial values, and slots that keep their own
// items.
#include <gtest/gtest.h>

#include <memory>

#include "core/shared_state.h"

using namespace vantorel;

TEST(SharedState, StartsWithTheFixedInitialValues) {
    auto s = std::make_unique<core::SharedState>();
    core::InitSharedState(*s);
    EXPECT_EQ(s->anzframe, 18);
    EXPECT_EQ(s->sync, 0x55);
    EXPECT_EQ(s->order, 1);
    EXPECT_EQ(s->comport, 1);
    EXPECT_EQ(s->baudrate, 1);
    EXPECT_EQ(s->aktSensor, 0);
    for (const core::LinkState& l : s->link) {
        EXPECT_EQ(l.tcpcon, 0);
    }
    // Each slot's items are its own.
    s->slot[3].anzDataSens = 7.0;
    s->slot[3].gfBufSens[0] = 1.5;
    EXPECT_EQ(s->slot[4].anzDataSens, 0.0);
    EXPECT_EQ(s->slot[4].gfBufSens[0], 0.0);
}
