// The live displays: numbers and colours at every reply, the strip chart redrawn on a timer rather
// than per reply, and the Reset button's zeroed display.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "tests/ui/ui_fixture.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

using GuiLiveDisplayTest = StationFixture;

TEST_F(GuiLiveDisplayTest, AReplyShowsItsNumbersAndColoursAtOnce) {
    Load();
    W().Sensors().Row(2).enable->click();
    std::array<double, core::kChartHistory> chart{};
    chart[2997] = 4.0;
    chart[2998] = 5.5;
    chart[2999] = 4.5;
    core::LiveDisplay live;
    live.value = 4.0;
    live.pp = 1.25;
    live.vector = 321;
    live.mean = 5.0;
    live.deviation = 1.41421356;
    live.percentOut = 100.0;
    live.valueColour = core::kRed;
    live.meanColour = core::kGreen;
    live.plotColour = core::kLightGrey;
    live.yMin = 2.0;
    live.yMax = 7.5;
    live.chart = &chart;
    W().ShowLive(2, live);

    const ui::SlotWidgets& w = W().Slot(2).W();
    EXPECT_EQ(w.value->text(), "4.00");
    EXPECT_EQ(w.pp->text(), "1.25");
    EXPECT_EQ(w.mean->text(), "5.00");
    EXPECT_EQ(w.deviation->text(), "1.41");
    EXPECT_EQ(w.percentOut->text(), "100.00");
    EXPECT_EQ(w.mainValue->text(), "4.00");
    EXPECT_EQ(w.mainVector->text(), "321");
    EXPECT_EQ(ui::TextBackground(w.value), core::kRed);
    EXPECT_EQ(ui::TextBackground(w.mainValue), core::kRed);
    EXPECT_EQ(ui::TextBackground(w.mean), core::kGreen);
    EXPECT_EQ(w.chart->PlotAreaColour(), core::kLightGrey);
    EXPECT_DOUBLE_EQ(w.chart->YRange().lower, 2.0);
    EXPECT_DOUBLE_EQ(w.chart->YRange().upper, 7.5);
    EXPECT_DOUBLE_EQ(w.chart->Point(0, 999), 4.0);
    EXPECT_DOUBLE_EQ(w.chart->Point(1, 999), 5.5);
    EXPECT_DOUBLE_EQ(w.chart->Point(2, 999), 4.5);

    live.meanColour = core::kRed;
    live.plotColour = core::kRed;
    W().ShowLive(2, live);
    EXPECT_EQ(ui::TextBackground(w.mean), core::kRed);
    EXPECT_EQ(w.chart->PlotAreaColour(), core::kRed);
    EXPECT_EQ(W().Slot(1).W().value->text(), "0.00");  // other slots untouched
}

TEST_F(GuiLiveDisplayTest, TheChartRedrawsOnATimerNotOncePerReply) {
    Load();
    W().Sensors().Row(1).enable->click();
    ui::StripChart* chart = W().Slot(1).W().chart;
    ASSERT_TRUE(WaitFor([&] { return !chart->RepaintPending(); }));
    const int before = chart->Repaints();
    std::array<double, core::kChartHistory> history{};
    core::LiveDisplay live;
    live.chart = &history;
    for (int i = 0; i < 500; ++i) {
        history[2997] = i;
        live.value = i;
        W().ShowLive(1, live);
    }
    EXPECT_EQ(W().Slot(1).W().value->text(), "499.00");  // numbers at once
    EXPECT_EQ(chart->Repaints(), before);                // the chart later
    EXPECT_TRUE(chart->RepaintPending());
    ASSERT_TRUE(WaitFor([&] { return !chart->RepaintPending(); }));
    EXPECT_EQ(chart->Repaints(), before + 1);
    EXPECT_DOUBLE_EQ(chart->graph(0)->data()->at(999)->value, 499.0);
}

TEST_F(GuiLiveDisplayTest, NoDataIndicatorsAndStatus) {
    Load();
    W().Sensors().Row(4).enable->click();
    W().ShowNoData(4, true);
    W().ShowSlotStatus(4, "CONNECTION FAILURE");
    EXPECT_TRUE(ui::IsVisible(W().Slot(4).W().noData));
    EXPECT_TRUE(ui::IsVisible(W().Slot(4).W().mainNoData));
    EXPECT_EQ(W().Slot(4).W().status->text(), "CONNECTION FAILURE");
    W().ShowNoData(4, false);
    EXPECT_FALSE(ui::IsVisible(W().Slot(4).W().mainNoData));
}

TEST_F(GuiLiveDisplayTest, ResetZeroesTheSlotAndColoursItGreen) {
    Load();
    St().config.sensor[3].enable = 1;
    St().config.sensor[3].resetEnable = 1;
    W().ShowConfiguration();
    core::LiveDisplay live;
    live.value = 9.0;
    live.mean = 9.0;
    live.valueColour = live.meanColour = live.plotColour = core::kRed;
    live.vector = 77;
    live.yMin = 7.0;
    live.yMax = 11.0;
    W().ShowLive(3, live);
    St().s().slot[3].anzDataSens = 12.0;

    W().Slot(3).W().reset->click();
    const ui::SlotWidgets& w = W().Slot(3).W();
    // Reset restarts the slot's own displays; the main window keeps the sensor's last reading and
    // the chart its axis.
    EXPECT_EQ(w.mainValue->text(), "9.00");
    EXPECT_EQ(w.mainVector->text(), "77");
    EXPECT_EQ(w.chart->YRange().lower, 7.0);
    EXPECT_EQ(w.chart->YRange().upper, 11.0);
    EXPECT_DOUBLE_EQ(St().s().slot[3].anzDataSens, 0.0);
    for (QLineEdit* number : {w.value, w.pp, w.mean, w.deviation, w.percentOut}) {
        EXPECT_EQ(number->text(), "0.00") << number->objectName().toStdString();
    }
    EXPECT_EQ(ui::TextBackground(w.value), core::kGreen);
    EXPECT_EQ(ui::TextBackground(w.mean), core::kGreen);
    EXPECT_EQ(ui::TextBackground(w.mainValue), core::kGreen);
    EXPECT_EQ(w.chart->PlotAreaColour(), core::kLightGrey);
}

}  // namespace
}  // namespace vantorel::testing
