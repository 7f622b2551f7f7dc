// The control-chart window and the slot's out-of-control lamp on the real windows: readings go
// through the run's evaluation and outputs as a sensor's replies do; the window opened from the View
// menu plots each reading's own limits (checked as numbers, not pixels), marks the reading that
// completes a rule, and shows the histogram with the band; frozen limits are set and cleared with
// real clicks only while the station is unlocked, kept in the station directory and applied at a
// Start only for the sensor name and set value they were frozen with.
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>

#include "access/password_file.h"
#include "config/frozen_limits.h"
#include "print/panel_image.h"
#include "recording/record_vars.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/control_chart_window.h"

namespace vantorel::testing {
namespace {

// Data value of `graph` at `key` (NaN where it has none).
double At(QCPGraph* graph, double key) {
    for (auto it = graph->data()->constBegin(); it != graph->data()->constEnd(); ++it) {
        if (it->key == key) {
            return it->value;
        }
    }
    return std::nan("");
}

class GuiControlChartTest : public StationFixture {
  protected:
    // Control charts with a baseline of five readings, capability on; slot 1 "Tank A" at 10 +- 1.
    void LoadWithCharts(const std::string& password = {}) {
        WriteBytes((Dir() + "/Station.cfg").toStdString(),
                   "[Capability]\r\nEnabled = 1\r\n[Control Charts]\r\nEnabled = 1\r\nBaseline = 5\r\n"
                   "Rules = \"N1,N2,N3,N5\"\r\n");
        if (!password.empty()) {
            WriteBytes((Dir() + "/pwprt.zip").toStdString(), access::PasswordFileText(password, "ON", 5));
        }
        Load();
        config::SensorConfig& c = St().config.sensor[1];
        c.enable = 1;
        c.name = "Tank A";
        c.setValue = 10.0;
        c.tolerance = 1.0;
        c.resetEnable = 1;
        W().ShowConfiguration();
        Start();
    }
    // What a Start does to the slots' statistics and charts.
    void Start() { recording::InitDataRecVariables(St()); }
    // One reply of slot 1 through the run's evaluation and outputs, as a sensor's would come.
    void Reply(double gf) {
        St().s().record.dataGfDouble = gf;
        App().Runs().Outputs().Deliver(1);
    }
    ui::ControlChartWindow* OpenChart() {
        QAction* item = W().Menus().Item(ui::kItemControlChart1);
        EXPECT_NE(item, nullptr);
        item->trigger();
        return W().ChartWindow(1);
    }
    void Unlock(const QString& password) {
        W().OnMenu(ui::kMenuPassword, ui::kItemUnlock);
        FocusByClick(W().Password().Entry().password);
        TypeKeys(password);
        PressKey(Qt::Key_Return, QStringLiteral("\r"));
    }
    // The baseline (CL 10.08, MR-bar 0.2: UCL 10.612, LCL 9.548), then one reading beyond the UCL
    // between two at the centre.
    static constexpr double kReadings[] = {10.0, 10.2, 10.0, 10.2, 10.0, 10.1, 10.7, 10.1};
};

TEST_F(GuiControlChartTest, ChartPlotsEachReadingsLimitsAndMarksTheReadingThatCompletesARule) {
    ModalAnswerer answerer;
    LoadWithCharts();
    ui::ControlChartWindow* chart = OpenChart();
    ASSERT_NE(chart, nullptr);
    ASSERT_TRUE(WaitFor([&] { return chart->isVisible(); }, 2.0));
    const ui::SlotWidgets& w = W().Slot(1).W();
    ASSERT_NE(w.control, nullptr);

    for (int i = 0; i < 7; ++i) {
        Reply(kReadings[i]);
    }
    const int paintsBefore = chart->Paints();
    W().FlushCharts();
    EXPECT_EQ(chart->Paints(), paintsBefore + 1) << "seven replies, one paint";
    const std::optional<stats::ImrLimits> limits = St().charts[1].limits();
    ASSERT_TRUE(limits);
    EXPECT_NEAR(limits->upper, 10.08 + 3 * 0.2 / 1.128, 1e-12);

    using T = ui::ControlChartWindow;
    // No limits before the baseline is complete; from its last reading on, the Reading's own.
    EXPECT_TRUE(std::isnan(At(chart->Graph(T::UpperControl), 4)));
    for (double key : {5.0, 7.0}) {
        EXPECT_EQ(At(chart->Graph(T::Centre), key), limits->centre);
        EXPECT_EQ(At(chart->Graph(T::UpperControl), key), limits->upper);
        EXPECT_EQ(At(chart->Graph(T::LowerControl), key), limits->lower);
        EXPECT_EQ(At(chart->RangeGraph(T::RangeUpper), key), limits->rangeUpper);
        EXPECT_EQ(At(chart->RangeGraph(T::RangeCentre), key), limits->meanMovingRange);
        // The tolerance limits are other traces, drawn otherwise: the band 9 .. 11.
        EXPECT_EQ(At(chart->Graph(T::UpperTolerance), key), 11.0);
        EXPECT_EQ(At(chart->Graph(T::LowerTolerance), key), 9.0);
    }
    EXPECT_NE(chart->Graph(T::UpperTolerance)->pen().color(), chart->Graph(T::UpperControl)->pen().color());
    EXPECT_NE(chart->Graph(T::UpperTolerance)->pen().style(), chart->Graph(T::UpperControl)->pen().style());
    EXPECT_TRUE(chart->Individuals()->legend->hasItemWithPlottable(chart->Graph(T::UpperTolerance)));
    EXPECT_TRUE(chart->Individuals()->legend->hasItemWithPlottable(chart->Graph(T::UpperControl)));
    EXPECT_NEAR(At(chart->RangeGraph(T::MovingRanges), 7), 0.6, 1e-12);
    EXPECT_TRUE(std::isnan(At(chart->RangeGraph(T::MovingRanges), 1)));

    // Reading 7 completes N1: marked on the chart at that reading, and the slot's lamp says so
    // while the value keeps its tolerance colour.
    EXPECT_EQ(chart->Graph(T::Flagged)->dataCount(), 1);
    EXPECT_EQ(At(chart->Graph(T::Flagged), 7), 10.7);
    ASSERT_EQ(chart->FlagLabels().size(), 1u);
    EXPECT_EQ(chart->FlagLabels()[0].first, 7.0);
    EXPECT_EQ(chart->FlagLabels()[0].second, QStringLiteral("N1"));
    EXPECT_TRUE(w.control->isVisible());
    EXPECT_EQ(w.control->text(), QStringLiteral("⚠ N1"));
    EXPECT_EQ(ui::TextBackground(w.value), core::kGreen);
    // The monitoring report prints the display page's picture: the lamp is in it.
    const std::string picture = (Dir() + "/page.bmp").toStdString();
    ASSERT_EQ(print::SavePanelDisplayToFile(W().GetPanels().sens1234panel, picture), 0);
    const QImage page(QString::fromStdString(picture), "BMP");
    const QRect lamp(w.control->mapTo(W().GetPanels().sens1234panel, QPoint(0, 0)), w.control->size());
    int purple = 0;
    for (int x = lamp.left(); x <= lamp.right(); ++x) {
        purple += page.pixel(x, lamp.top() + 3) == qRgb(0x6A, 0x2A, 0xA0) ? 1 : 0;
    }
    EXPECT_GT(purple, lamp.width() / 3) << "the lamp is not on the printed page";

    // The next reading completes no rule: the episode ends, the lamp goes, the mark stays where it was.
    Reply(kReadings[7]);
    W().FlushCharts();
    EXPECT_FALSE(w.control->isVisible());
    ASSERT_EQ(chart->FlagLabels().size(), 1u);
    EXPECT_EQ(chart->FlagLabels()[0].first, 7.0);

    // Capability on: both pairs on the display.
    ASSERT_NE(w.ppIndex, nullptr);
    EXPECT_TRUE(ui::IsVisible(w.ppIndex) && ui::IsVisible(w.ppk) && ui::IsVisible(w.cp));
    EXPECT_FALSE(w.ppIndex->text().isEmpty());

    // The histogram tab, clicked: every reading in a bin, the band and the set value marked.
    QTabBar* tabs = chart->Tabs()->tabBar();
    Click(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(chart->Tabs()->currentIndex(), 1);
    double counted = 0.0;
    for (auto it = chart->Bars()->data()->constBegin(); it != chart->Bars()->data()->constEnd(); ++it) {
        counted += it->value;
    }
    EXPECT_EQ(counted, 8.0);
    EXPECT_EQ(chart->HistogramGraph(T::LowerLimit)->data()->constBegin()->key, 9.0);
    EXPECT_EQ(chart->HistogramGraph(T::UpperLimit)->data()->constBegin()->key, 11.0);
    EXPECT_EQ(chart->HistogramGraph(T::SetValueLine)->data()->constBegin()->key, 10.0);
    EXPECT_GT(chart->HistogramGraph(T::Curve)->dataCount(), 0);
    const QString shares = chart->Shares()->text();
    EXPECT_TRUE(shares.contains(
        QStringLiteral("Above the upper limit 11.000: observed 0 ppm (0 readings), expected ")))
        << shares.toStdString();
    EXPECT_TRUE(shares.contains(QStringLiteral("8 readings"))) << shares.toStdString();

    // Readings 6 to 14 lie above CL: nine in a row complete N2 on reading 14 and again on 15. The
    // label marks where N2 began; the lamp shows it while it lasts.
    Click(tabs, tabs->tabRect(0).center());
    for (int i = 9; i <= 15; ++i) {
        Reply(10.3);
    }
    W().FlushCharts();
    EXPECT_EQ(chart->Graph(T::Flagged)->dataCount(), 3);
    const auto labels = chart->FlagLabels();
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[1].first, 14.0);
    EXPECT_EQ(labels[1].second, QStringLiteral("N2"));
    EXPECT_EQ(w.control->text(), QStringLiteral("⚠ N2"));
    EXPECT_TRUE(w.control->isVisible());

    // A Reset starts the chart over: no readings, no lamp.
    Click(w.reset);
    W().FlushCharts();
    EXPECT_EQ(W().Slot(1).History().Size(), 0);
    EXPECT_FALSE(w.control->isVisible());
    EXPECT_TRUE(answerer.seen.empty());
}

// Replies every 5 ms for a second: the window draws a few times at its own pace, not once per
// reply, and shows the newest reading within one interval of it.
TEST_F(GuiControlChartTest, WindowDrawsAtItsOwnPaceWhateverTheReplyRate) {
    ModalAnswerer answerer;
    LoadWithCharts();
    ui::ControlChartWindow* chart = OpenChart();
    ASSERT_TRUE(WaitFor([&] { return chart->isVisible(); }, 2.0));
    const int before = chart->Paints();
    QElapsedTimer clock;
    clock.start();
    int replies = 0;
    while (clock.elapsed() < 1000) {
        Reply(10.0 + 0.1 * (replies % 3));
        ++replies;
        WaitFor([] { return false; }, 0.005);
    }
    const int paints = chart->Paints() - before;
    EXPECT_GE(replies, 100);
    EXPECT_GE(paints, 2);
    EXPECT_LE(paints, 1000 / ui::ControlChartWindow::kPaintMs + 2) << replies << " replies";
    const auto drawn = [&] {
        return chart->Graph(ui::ControlChartWindow::Values)->dataCount() == W().Slot(1).History().Size();
    };
    EXPECT_TRUE(WaitFor(drawn, 2.0 * ui::ControlChartWindow::kPaintMs / 1000.0));
}

TEST_F(GuiControlChartTest, LimitsAreFrozenAndClearedOnlyWhileUnlockedAndApplyToTheirOwnProduct) {
    ModalAnswerer answerer;
    LoadWithCharts("Night Shift");
    ASSERT_TRUE(W().Password().Locked());
    ui::ControlChartWindow* chart = OpenChart();
    for (double v : kReadings) {
        Reply(v);
    }
    W().FlushCharts();
    const stats::ImrLimits baseline = *St().charts[1].limits();
    EXPECT_FALSE(chart->FreezeButton()->isEnabled()) << "locked";
    Click(chart->FreezeButton());
    EXPECT_EQ(St().charts[1].limitsSource(), stats::LimitsSource::Baseline);

    Unlock(QStringLiteral("Night Shift"));
    ASSERT_FALSE(W().Password().Locked());
    ASSERT_TRUE(chart->FreezeButton()->isEnabled());
    EXPECT_FALSE(chart->ClearButton()->isEnabled()) << "nothing frozen yet";
    Click(chart->FreezeButton());
    EXPECT_EQ(St().charts[1].limitsSource(), stats::LimitsSource::Frozen);
    EXPECT_TRUE(chart->LimitsText()->text().startsWith(QStringLiteral("Limits frozen on ")));
    const std::string path = (Dir() + "/ControlLimits.cfg").toStdString();
    config::FrozenLimitsLoad saved = config::LoadFrozenLimits(path);
    ASSERT_TRUE(saved.table[1]);
    EXPECT_EQ(saved.table[1]->sensorName, "Tank A");
    EXPECT_EQ(saved.table[1]->setValue, 10.0);
    EXPECT_EQ(saved.table[1]->centre, baseline.centre);
    EXPECT_EQ(saved.table[1]->meanMovingRange, baseline.meanMovingRange);
    EXPECT_FALSE(saved.table[2]);

    // Locked again: neither button.
    W().OnMenu(ui::kMenuPassword, ui::kItemLock);
    EXPECT_FALSE(chart->FreezeButton()->isEnabled());
    EXPECT_FALSE(chart->ClearButton()->isEnabled());

    // The next start of the station reads them; a Start applies them to the same product from the
    // first reading on (no baseline to collect) ...
    m_app.reset();
    LoadWithCharts("Night Shift");
    EXPECT_EQ(St().charts[1].limitsSource(), stats::LimitsSource::Frozen);
    Reply(10.0);
    ASSERT_TRUE(St().charts[1].limits());
    EXPECT_EQ(St().charts[1].limits()->upper, baseline.upper);

    // ... and not after the operator changed the set value: the slot's Reset takes the baseline.
    const ui::SlotWidgets& w = W().Slot(1).W();
    FocusByClick(w.setValue);
    w.setValue->selectAll();
    TypeKeys(QStringLiteral("10.5"));
    PressKey(Qt::Key_Return, QStringLiteral("\r"));
    ASSERT_EQ(St().s().slot[1].displaySetValue, 10.5);
    Click(w.reset);
    EXPECT_EQ(St().charts[1].limitsSource(), stats::LimitsSource::None);
    chart = OpenChart();
    EXPECT_TRUE(chart->LimitsText()->text().contains(QStringLiteral("Frozen limits are kept for \"Tank A\"")))
        << chart->LimitsText()->text().toStdString();

    // Cleared (unlocked): gone from the file, and the set value back gives no frozen limits.
    Unlock(QStringLiteral("Night Shift"));
    ASSERT_TRUE(chart->ClearButton()->isEnabled());
    Click(chart->ClearButton());
    EXPECT_FALSE(config::LoadFrozenLimits(path).table[1]);
    EXPECT_FALSE(St().frozenLimits[1]);
    St().s().slot[1].displaySetValue = 10.0;
    Start();
    EXPECT_EQ(St().charts[1].limitsSource(), stats::LimitsSource::None);
    EXPECT_TRUE(answerer.seen.empty());
}

}  // namespace
}  // namespace vantorel::testing
