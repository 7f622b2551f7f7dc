// The live displays: every reply goes into the slot's model at once; numbers, colours and chart are
// painted from the newest model at most once per repaint interval; the Reset button's zeroed display.
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <cmath>

#include "tests/ui/pictures.h"
#include "tests/ui/ui_fixture.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

class GuiLiveDisplayTest : public StationFixture {
  protected:
    // Waits until the window has painted what its slots were given.
    bool Painted() {
        return WaitFor([&] {
            for (int n = 1; n <= core::kSlotCount; ++n) {
                if (W().Slot(n).PaintPending()) {
                    return false;
                }
            }
            return !W().RepaintPending();
        });
    }
};

TEST_F(GuiLiveDisplayTest, AReplyShowsItsNumbersAndColours) {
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
    ASSERT_TRUE(Painted());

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
    ASSERT_TRUE(Painted());
    EXPECT_EQ(ui::TextBackground(w.mean), core::kRed);
    // And the fields show it, inside their border, as a screen or a printout does; the other
    // numbers, painted alone when they change, cover all of their area too.
    for (QLineEdit* field : {w.pp, w.deviation, w.percentOut, w.mainVector}) {
        EXPECT_TRUE(field->testAttribute(Qt::WA_OpaquePaintEvent)) << field->objectName().toStdString();
        EXPECT_EQ(field->grab().toImage().pixel(1, 1) & 0xFFFFFFu, 0xFFFFFFu)
            << field->objectName().toStdString();
    }
    for (QLineEdit* field : {w.value, w.mainValue, w.mean}) {
        EXPECT_EQ(field->grab().toImage().pixel(2, 2) & 0xFFFFFFu, core::kRed)
            << field->objectName().toStdString();
    }
    EXPECT_EQ(w.chart->PlotAreaColour(), core::kRed);
    EXPECT_EQ(W().Slot(1).W().value->text(), "0.00");  // other slots untouched
}

TEST_F(GuiLiveDisplayTest, ABurstIsPaintedOnceWithItsNewestValues) {
    Load();
    W().Sensors().Row(1).enable->click();
    const ui::SlotWidgets& w = W().Slot(1).W();
    ASSERT_TRUE(Painted());
    ASSERT_TRUE(WaitFor([&] { return !w.chart->RepaintPending(); }));
    const int before = w.chart->Repaints();
    std::array<double, core::kChartHistory> history{};
    core::LiveDisplay live;
    live.chart = &history;
    // Colours change with every reply; the last one of the burst is out of tolerance.
    for (int i = 1; i <= 500; ++i) {
        history[2997] = i;
        live.value = i;
        live.mean = i / 2.0;
        live.vector = static_cast<uint16_t>(i);
        live.valueColour = i % 2 == 0 ? core::kRed : core::kGreen;
        live.meanColour = live.plotColour = i % 2 == 0 ? core::kRed : core::kLightGrey;
        if (live.meanColour == core::kLightGrey) {
            live.meanColour = core::kGreen;
        }
        W().ShowLive(1, live);
    }
    EXPECT_DOUBLE_EQ(W().Slot(1).Model().value, 500.0);  // the model has every reply at once
    EXPECT_EQ(w.value->text(), "0.00");                  // the widgets follow in the next paint
    EXPECT_EQ(w.chart->Repaints(), before);

    ASSERT_TRUE(Painted());
    EXPECT_EQ(w.value->text(), "500.00");
    EXPECT_EQ(w.mean->text(), "250.00");
    EXPECT_EQ(w.mainValue->text(), "500.00");
    EXPECT_EQ(w.mainVector->text(), "500");
    EXPECT_EQ(ui::TextBackground(w.value), core::kRed);
    EXPECT_EQ(ui::TextBackground(w.mainValue), core::kRed);
    EXPECT_EQ(ui::TextBackground(w.mean), core::kRed);
    EXPECT_EQ(w.chart->PlotAreaColour(), core::kRed);
    EXPECT_EQ(w.chart->Repaints(), before + 1);  // one chart redraw for the whole burst
    EXPECT_FALSE(w.chart->RepaintPending());
    EXPECT_DOUBLE_EQ(w.chart->Point(0, 999), 500.0);
}

// Between changes of range or colour only the traces are drawn again; the frame must still follow
// every change, also one that comes after a series of trace-only redraws, and the limit traces
// every change of the band.
TEST_F(GuiLiveDisplayTest, TheChartFollowsRangeColourAndBandBetweenTraceRedraws) {
    Load();
    W().Sensors().Row(2).enable->click();
    ui::StripChart* chart = W().Slot(2).W().chart;
    std::array<double, core::kChartHistory> history{};
    core::LiveDisplay live;
    live.chart = &history;
    struct Step {
        double value, upper, yMin, yMax;
        uint32_t plot;
        bool frame;  // the frame is drawn again
    };
    const Step steps[] = {
        {5.0, 0.0, 2.5, 7.5, core::kLightGrey, true},   // first frame
        {6.0, 0.0, 2.5, 7.5, core::kLightGrey, false},  // traces only
        {7.0, 0.0, 2.5, 7.5, core::kLightGrey, false},  // traces only
        {9.0, 0.0, 2.5, 11.0, core::kLightGrey, true},  // range grows
        {9.5, 0.0, 2.5, 11.0, core::kRed, true},        // colour turns
        {9.6, 0.0, 2.5, 11.0, core::kRed, false},       // traces only
        {9.7, 10.0, 2.5, 11.0, core::kRed, false},      // the band changes: traces only
        {9.8, 10.0, 2.5, 11.0, core::kRed, false},      // its step moves along the chart
    };
    for (const Step& step : steps) {
        const int frames = chart->FrameRedraws();
        // The chart scrolls: every point moves one place to the left.
        std::copy(history.begin() + 3, history.end(), history.begin());
        history[2997] = step.value;
        history[2998] = step.upper;
        live.value = step.value;
        live.yMin = step.yMin;
        live.yMax = step.yMax;
        live.plotColour = step.plot;
        W().ShowLive(2, live);
        ASSERT_TRUE(Painted());
        EXPECT_DOUBLE_EQ(chart->yAxis->range().lower, step.yMin) << step.value;
        EXPECT_DOUBLE_EQ(chart->yAxis->range().upper, step.yMax) << step.value;
        EXPECT_EQ(chart->axisRect()->backgroundBrush().color().rgb() & 0xFFFFFFu, step.plot) << step.value;
        EXPECT_DOUBLE_EQ(chart->Point(0, 999), step.value);
        EXPECT_DOUBLE_EQ(chart->Point(1, 999), step.upper) << step.value;
        EXPECT_DOUBLE_EQ(chart->Point(1, 998), history[2995]) << step.value;
        EXPECT_EQ(chart->FrameRedraws() - frames, step.frame ? 1 : 0) << step.value;
    }
}

QRgb PixelAt(const QImage& picture, QPointF at) {
    return picture.pixel(static_cast<int>(std::floor(at.x())), static_cast<int>(std::floor(at.y())));
}

// Between frame redraws the chart draws the traces on a copy of its frame's plot area; after any
// series of such redraws (the history moving on, the band stepping, points leaving the range, a
// resize) the screen shows pixel for pixel what a new chart shows of the same history, range and
// colour. And the traces lie where the plot's axes put their points: the value at each point, the
// limits as dashed lines along their values.
TEST(StripChartPicture, TraceRedrawsShowWhatANewChartShowsOfTheWholeHistory) {
    ui::StripChart chart;
    std::array<double, core::kChartHistory> history{};
    int n = 0;
    // Noise around the set value with the band's limits beside it, one point per reply.
    const auto add = [&](int points, double upper, double lower) {
        for (int i = 0; i < points; ++i, ++n) {
            std::copy(history.begin() + 3, history.end(), history.begin());
            history[2997] = 5.0 + 1.7 * std::sin(n * 0.7) * std::cos(n * 0.13);
            history[2998] = upper;
            history[2999] = lower;
        }
    };
    struct Step {
        const char* what;
        int points;
        double upper, lower, yMin, yMax;
        uint32_t plot;
        QSize size;
        bool frame;  // the frame is drawn again
    };
    const QSize size(420, 160);
    const Step steps[] = {
        {"first picture", 1000, 6.0, 4.0, 2.5, 7.5, core::kLightGrey, size, true},
        {"one reply", 1, 6.0, 4.0, 2.5, 7.5, core::kLightGrey, size, false},
        {"one more", 1, 6.0, 4.0, 2.5, 7.5, core::kLightGrey, size, false},
        {"a burst", 17, 6.0, 4.0, 2.5, 7.5, core::kLightGrey, size, false},
        {"the band steps", 1, 6.5, 4.5, 2.5, 7.5, core::kLightGrey, size, false},
        {"the step moves on", 3, 6.5, 4.5, 2.5, 7.5, core::kLightGrey, size, false},
        {"points outside the range", 5, 9.0, 1.0, 2.5, 7.5, core::kLightGrey, size, false},
        {"the range grows", 1, 9.0, 1.0, 0.5, 9.5, core::kLightGrey, size, true},
        {"the plot area turns red", 1, 9.0, 1.0, 0.5, 9.5, core::kRed, size, true},
        {"red, traces only", 2, 9.0, 1.0, 0.5, 9.5, core::kRed, size, false},
        {"a larger chart", 1, 9.0, 1.0, 0.5, 9.5, core::kRed, QSize(517, 203), false},
        {"after the resize", 1, 9.0, 1.0, 0.5, 9.5, core::kRed, QSize(517, 203), false},
        {"the old band has left", 1000, 9.0, 1.0, 0.5, 9.5, core::kRed, QSize(517, 203), false},
        {"a chart wider than its points", 1, 9.0, 1.0, 0.5, 9.5, core::kRed, QSize(1300, 203), false},
    };
    chart.resize(size);
    chart.show();
    ASSERT_TRUE(WaitFor([&] { return chart.isVisible(); }));
    for (const Step& step : steps) {
        add(step.points, step.upper, step.lower);
        const int frames = chart.FrameRedraws();
        chart.resize(step.size);
        chart.SetHistory(history);
        chart.SetYRange(step.yMin, step.yMax);
        chart.SetPlotAreaColour(step.plot);
        chart.Flush();
        EXPECT_EQ(chart.FrameRedraws() - frames, step.frame ? 1 : 0) << step.what;
        const QImage shown = chart.grab().toImage();

        ui::StripChart fresh;
        fresh.resize(step.size);
        fresh.SetHistory(history);
        fresh.SetYRange(step.yMin, step.yMax);
        fresh.SetPlotAreaColour(step.plot);
        fresh.show();
        ASSERT_TRUE(WaitFor([&] { return fresh.isVisible(); }));
        fresh.Flush();
        EXPECT_EQ(Differences(shown, fresh.grab().toImage()), 0) << step.what;

        // Every value inside the range lies on the value trace, or under a limit drawn over it.
        const QRect area = chart.TraceArea();
        int onValue = 0;
        for (int i = 0; i < ui::StripChart::kPoints; i += 7) {
            const QPointF at = chart.Position(i, chart.Point(0, i));
            if (area.contains(at.toPoint())) {
                const QRgb pixel = PixelAt(shown, at) | 0xFF000000u;
                EXPECT_TRUE(pixel == ui::StripChart::kValueColour || pixel == ui::StripChart::kLimitColour)
                    << step.what << ", point " << i;
                onValue += pixel == ui::StripChart::kValueColour ? 1 : 0;
            }
        }
        EXPECT_GT(onValue, 20) << step.what;
        // Along the newest stretch of a steady band each limit is a dashed line on its row: five
        // pixels of eight.
        if (step.upper == chart.Point(1, 500) && step.lower == chart.Point(2, 500)) {
            for (const double limit : {step.upper, step.lower}) {
                const int row = static_cast<int>(std::floor(chart.Position(0, limit).y()));
                if (!area.contains(area.left(), row)) {
                    continue;
                }
                const int from = static_cast<int>(std::ceil(chart.Position(500, limit).x()));
                const int to = static_cast<int>(std::floor(chart.Position(990, limit).x()));
                int dashes = 0;
                for (int x = from; x < to; ++x) {
                    dashes += (shown.pixel(x, row) | 0xFF000000u) == ui::StripChart::kLimitColour ? 1 : 0;
                }
                EXPECT_NEAR(dashes, (to - from) * 5.0 / 8.0, 3.0) << step.what << ", limit " << limit;
            }
        }
    }
}

TEST_F(GuiLiveDisplayTest, TheStatusLineShowsANewStateAtOnceAndTheNewestCycleCount) {
    Load();
    core::RunStatus status;
    status.state = core::RunState::Running;
    status.mode = core::RecordMode::Continuous;
    status.cycles = 1;
    W().ShowRunStatus(status);
    EXPECT_EQ(W().Status().Text(), "Running | Continuous interval recording | Cycle 1");  // at once
    for (uint16_t cycle = 2; cycle <= 300; ++cycle) {
        status.cycles = cycle;
        W().ShowRunStatus(status);
    }
    ASSERT_TRUE(Painted());
    EXPECT_EQ(W().Status().Text(), "Running | Continuous interval recording | Cycle 300");
    status.state = core::RunState::Paused;
    W().ShowRunStatus(status);
    EXPECT_EQ(W().Status().Text(), "Paused | Continuous interval recording | Cycle 300");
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
    ASSERT_TRUE(Painted());
    ASSERT_EQ(ui::TextBackground(W().Slot(3).W().value), core::kRed);
    St().s().slot[3].anzDataSens = 12.0;

    W().Slot(3).W().reset->click();
    ASSERT_TRUE(Painted());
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
