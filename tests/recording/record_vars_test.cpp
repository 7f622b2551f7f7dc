// What a Start takes from the configuration: the record and link settings, the cleared
// statistics, and the product parameters with their checks and prompts.
#include "recording/record_vars.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/recording/station_fixture.h"

namespace vantorel::recording_test {
namespace {

// The message as the operator reads it: one backslash, one double quote.
std::string SignsMessage(int p) {
    // A raw string, so the backslash and quote need no escapes; the number goes on the end in
    // decimal, so 7 gives "... for Parameter 7".
    return R"(Don't use the signs / \ : . * ? " < > | for Parameter )" + std::to_string(p);
}

using ProductParameters = StationTest;

TEST_F(ProductParameters, ForbiddenSignInAFixedParameterStopsBeforeAnyPrompt) {
    auto& pp = st.config.product;
    pp.enable[1] = 1;
    pp.text[1] = "A.1";
    pp.enable[7] = 1;
    pp.text[7] = "Batch";
    // The '.' in parameter 1 makes the function return 0 and show one message, and parameter 7 is
    // never prompted for.
    EXPECT_EQ(recording::InitProductParameters(st), 0);
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].title, "ATTENTION!");
    EXPECT_EQ(view.messages[0].text, SignsMessage(1));
    EXPECT_TRUE(view.prompts.empty());
}

TEST_F(ProductParameters, RunTimeParameterIsAskedForUntilItIsValid) {
    auto& pp = st.config.product;
    pp.enable[2] = 1;
    pp.text[2] = "";  // enabled and empty: valid
    pp.enable[3] = 0;
    pp.text[3] = "x:y";  // disabled: not looked at
    pp.enable[6] = 1;
    pp.text[6] = "Lot";
    pp.enable[7] = 1;
    pp.text[7] = "Batch";
    pp.text[8] = "Unused";
    // The answers are used in order: "L1" fills parameter 6, "12/3" is refused for its slash, and
    // "12-3" is the second answer for parameter 7.
    view.promptAnswers = {"L1", "12/3", "12-3"};
    // Old values in the buffer show that a Start clears them: parameter 3 is disabled, and
    // parameter 8 has text but was never enabled.
    s().prodParaBuf[3] = "old";
    s().prodParaBuf[8] = "old";

    // It returns 1 when every enabled parameter ends with a valid value.
    EXPECT_EQ(recording::InitProductParameters(st), 1);
    ASSERT_EQ(view.prompts.size(), 3u);
    const char* expectedLabels[] = {"Lot", "Batch", "Batch"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(view.prompts[i].title, "Insert Product Parameter");
        EXPECT_EQ(view.prompts[i].text, expectedLabels[i]);
    }
    // The refused answer brings only the signs message naming parameter 7, and the prompt is then
    // shown again.
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0].text, SignsMessage(7));
    EXPECT_EQ(s().prodParaBuf[2], "");
    EXPECT_EQ(s().prodParaBuf[3], "");
    EXPECT_EQ(s().prodParaBuf[6], "L1");
    EXPECT_EQ(s().prodParaBuf[7], "12-3");
    EXPECT_EQ(s().prodParaBuf[8], "");
}

TEST_F(ProductParameters, ValuesAndLabelsAreBoundedAt99) {
    auto& pp = st.config.product;
    pp.enable[1] = 1;
    // A fixed value of 150 characters is cut to its first 99.
    pp.text[1] = std::string(150, 'v');
    pp.enable[10] = 1;
    // The label of a prompted parameter is cut the same way before it is shown.
    pp.text[10] = std::string(150, 'L');
    view.promptAnswers = {"ok"};
    EXPECT_EQ(recording::InitProductParameters(st), 1);
    EXPECT_EQ(s().prodParaBuf[1], std::string(99, 'v'));
    ASSERT_EQ(view.prompts.size(), 1u);
    EXPECT_EQ(view.prompts[0].text, std::string(99, 'L'));
}

using RecordVariables = StationTest;

TEST_F(RecordVariables, StartTakesRecordAndLinkSettings) {
    // In order: mode, interval in seconds, number of values. The checks below read them back as
    // recordMode, recordInterval and recordValues.
    st.config.record = {core::RecordMode::Triggered, 5, 7};
    auto& sc = st.config.sensor[3];
    sc.enable = 1;
    sc.protocol = core::Protocol::Tcp;
    sc.comPort = 4;
    sc.baudRate = 3;
    // An address of 300 characters is kept as 255 in the slot.
    sc.ipAddress = std::string(300, '1');
    // Only the leading digits count, so "8080abc" becomes 8080.
    sc.portNumber = "8080abc";
    st.config.sensor[7].portNumber = " 10001";  // read as the connection test reads it: no digit first
    st.config.sensor[8].portNumber = "junk";

    recording::GetDataRecVariables(st);
    EXPECT_EQ(s().recordMode, core::RecordMode::Triggered);
    EXPECT_EQ(s().recordInterval, 5);
    EXPECT_EQ(s().recordValues, 7);
    const core::SensorSlot& sl = s().slot[3];
    EXPECT_EQ(sl.enableSensor, 1);
    EXPECT_EQ(sl.comProtocolSens, core::Protocol::Tcp);
    EXPECT_EQ(sl.compPortSens, 4);
    EXPECT_EQ(sl.baudRateSens, 3);
    EXPECT_EQ(sl.ipBufSens.size(), 255u);
    EXPECT_EQ(sl.portNumSens, 8080);
    EXPECT_EQ(s().slot[1].portNumSens, 10001);
    EXPECT_EQ(s().slot[1].enableSensor, 0);
    // A port text that starts with no digit, such as " 10001" or "junk", gives port 0.
    EXPECT_EQ(s().slot[7].portNumSens, 0);
    EXPECT_EQ(s().slot[8].portNumSens, 0);
    // The raw text that is left is slot 8's, the last slot read.
    EXPECT_EQ(s().portNumStr, "junk");
}

TEST_F(RecordVariables, StartClearsEveryChartAndTakesTheSavingSettings) {
    for (int n = 1; n <= 8; ++n) {
        s().slot[n].anzDataSens = 12.0;
        s().slot[n].gfBufSens.fill(1.0);
        s().slot[n].gfTolBufSens.fill(1.0);
        s().slot[n].lostLines = 3;
    }
    // The saving flag is stored as 1, and each column flag as 1 or 0.
    st.config.output.saveData = 2;  // any non-zero number in a file means on
    st.config.output.saveColumn[6] = 1;
    st.config.output.saveColumn[9] = 1;

    recording::InitDataRecVariables(st);
    for (int n = 1; n <= 8; ++n) {
        const core::SensorSlot& sl = s().slot[n];
        EXPECT_EQ(sl.anzDataSens, 0.0);
        EXPECT_EQ(sl.gfBufSens, decltype(sl.gfBufSens){});
        EXPECT_EQ(sl.gfTolBufSens, decltype(sl.gfTolBufSens){});
        EXPECT_EQ(sl.lostLines, 0u);
        // Each of the eight charts is cleared exactly once.
        EXPECT_EQ(view.chartClears[n], 1);
        EXPECT_EQ(view.liveCount[n], 0);  // the numeric displays keep the last run's values
    }
    EXPECT_EQ(s().saveData, 1);
    for (int k = 1; k <= 9; ++k) {
        // Columns that were never set come out as 0, and the trailing k names the failing column.
        EXPECT_EQ(s().saveDataColumn[k], (k == 6 || k == 9) ? 1 : 0) << k;
    }
}

}  // namespace
}  // namespace vantorel::recording_test
