// A station with a scripted view, as the recording tests drive it: the shared state at its start
// values and the working configuration at its defaults.
#pragma once

#include <gtest/gtest.h>

#include "station/station.h"
#include "tests/support/scripted_view.h"

namespace vantorel::recording_test {

class StationTest : public ::testing::Test {
  protected:
    StationTest() {
        core::InitSharedState(st.s());
        st.view = &view;
    }

    core::SharedState& s() { return st.s(); }

    vantorel::testing::ScriptedView view;
    station::Station st;
};

}  // namespace vantorel::recording_test
