// A Start that ends before the run shows one message, the one that says why.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "config/display_copy.h"
#include "recording/run_control.h"
#include "station/station.h"
#include "tests/support/run_to_end.h"
#include "tests/support/scripted_view.h"
#include "tests/support/sim_process.h"

using namespace vantorel;

// Regression: a manual output name that the file system cannot take was refused with its own
// message, and then "No file name or an existing file name was selected" followed although a name
// had been selected.
TEST(StartMessages, ARefusedOutputNameShowsOnlyItsOwnMessage) {
    vantorel::testing::SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    QTemporaryDir dir;
    const std::string tooLong = dir.filePath(QString(300, 'm')).toStdString();
    const struct {
        const char* what;
        core::FileChoice choice;
        const char* message;  // the start of the one message shown
    } cases[] = {
        {"a name too long", {2, tooLong}, "The output file path of sensor slot 1 is too long"},
        {"no name chosen", {0, ""}, "No file name or an existing file name was selected."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        station::Station st;
        vantorel::testing::ScriptedView view;
        st.view = &view;
        core::InitSharedState(st.s());
        st.s().proj_dir = dir.path().toStdString();
        st.config.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 1.0);
        st.config.output.saveData = 1;
        st.config.output.manualName = 1;
        st.config.record.values = 1;
        view.fileChoices = {c.choice};
        config::ApplyToDisplays(st.config, st.s());
        recording::RunControl run(st);

        EXPECT_EQ(vantorel::testing::RunToEnd(run), recording::StartOutcome::Failed);
        ASSERT_EQ(view.fileRequests.size(), 1u);
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].title, "ATTENTION!");
        EXPECT_EQ(view.messages[0].text.rfind(c.message, 0), 0u) << view.messages[0].text;
        EXPECT_EQ(view.liveCount[1], 0);
    }
}
