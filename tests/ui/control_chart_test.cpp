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
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <cmath>
#include <map>
#include <random>

#include "access/password_file.h"
#include "config/frozen_limits.h"
#include "print/panel_image.h"
#include "recording/record_vars.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/pictures.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/control_chart_window.h"

namespace vantorel::testing {
namespace {

// Value `trace` draws at reading `key` (NaN where it has none).
double At(const ui::FramedChart::Trace& trace, double key) {
    for (const QPointF& p : trace.points) {
        if (p.x() == key) {
            return p.y();
        }
    }
    return std::nan("");
}

// The names in a chart's legend.
QStringList LegendNames(QCustomPlot* plot) {
    QStringList names;
    for (int i = 0; i < plot->legend->itemCount(); ++i) {
        if (auto* item = qobject_cast<QCPPlottableLegendItem*>(plot->legend->item(i))) {
            names << item->plottable()->name();
        }
    }
    return names;
}

// The picture of `widget` on the screen as the last paint left it (not a fresh paint of it).
QImage OnScreen(QWidget* widget) {
    QWidget* top = widget->window();
    const QPoint at = widget->mapTo(top, QPoint(0, 0));
    return top->screen()
        ->grabWindow(top->winId(), at.x(), at.y(), widget->width(), widget->height())
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

// Whether `picture` has a pixel of `rgb` within `radius` of `at`.
bool ColourNear(const QImage& picture, QPointF at, uint32_t rgb, int radius) {
    for (int y = static_cast<int>(at.y()) - radius; y <= static_cast<int>(at.y()) + radius; ++y) {
        for (int x = static_cast<int>(at.x()) - radius; x <= static_cast<int>(at.x()) + radius; ++x) {
            if (picture.valid(x, y) && (picture.pixel(x, y) & 0xFFFFFFu) == rgb) {
                return true;
            }
        }
    }
    return false;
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

// The x axis of both charts: it holds every reading kept, leaves at most a step of room after the
// newest once the history moves on, and changes only every so many readings, by the step asked for.
TEST(ControlChartAxes, TheReadingSpanHoldsTheHistoryAndMovesInSteps) {
    constexpr int64_t kKept = ui::ChartHistory::kCapacity;
    for (int64_t step : {100, 200, 500}) {
        int changes = 0;
        QCPRange span;
        for (int64_t last = 1; last <= 3500; ++last) {
            const int64_t first = std::max<int64_t>(1, last - kKept + 1);
            const QCPRange next = ui::ReadingSpan(span, first, last, step);
            ASSERT_LE(next.lower, first - 0.5) << step << " " << last;
            ASSERT_GE(next.upper, last + 0.5) << step << " " << last;
            if (first > 1) {
                ASSERT_LE(next.upper - last, step + 0.5) << "room after the newest, " << step << " " << last;
            }
            changes += next == span ? 0 : 1;
            span = next;
        }
        // 25, 50, 100, 250, 500 and 1000 readings wide while the history fills, then on by a step.
        EXPECT_EQ(changes, 6 + 1 + (3500 - kKept - 1) / step) << step;
    }
    EXPECT_EQ(ui::ReadingSpan({}, 1, 1, 100), QCPRange(0.5, 25.5));
    EXPECT_EQ(ui::ReadingSpan({}, 1, 26, 100), QCPRange(0.5, 50.5));
    EXPECT_EQ(ui::ReadingSpan(QCPRange(0.5, 1000.5), 2, 1001, 100), QCPRange(0.5, 1100.5));
    EXPECT_EQ(ui::ReadingSpan(QCPRange(0.5, 1100.5), 102, 1101, 100), QCPRange(100.5, 1200.5));
    // A span of another step is kept while it holds the readings.
    EXPECT_EQ(ui::ReadingSpan(QCPRange(0.5, 1500.5), 102, 1101, 100), QCPRange(0.5, 1500.5));
}

// The value axis: kept while it holds the values and is not much too wide, else round bounds that
// hold them with a margin; and a range just chosen is kept for the same values, so that the frame
// does not change at every reading.
TEST(ControlChartAxes, TheValueRangeIsKeptWhileItFitsAndSnapsToRoundBounds) {
    const QCPRange steady(8.5, 11.5);
    struct Case {
        const char* what;
        QCPRange current;
        double low, high, floor;
        QCPRange expected;
    };
    constexpr double kNoFloor = -std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"fits: kept", steady, 9.0, 11.0, kNoFloor, steady},
        {"a value beyond: widened to round bounds", steady, 9.0, 12.5, kNoFloor, QCPRange(8.75, 13.0)},
        {"far too wide: narrowed", QCPRange(0.0, 20.0), 9.0, 11.0, kNoFloor, QCPRange(8.8, 11.4)},
        {"one value: a margin of its own", QCPRange(0.0, 5.0), 10.0, 10.0, kNoFloor, QCPRange(9.0, 11.2)},
        {"the moving ranges start at 0", QCPRange(0.0, 5.0), 0.0, 0.6, 0.0, QCPRange(0.0, 0.7)},
        {"nothing to show", steady, std::numeric_limits<double>::infinity(), -1.0, kNoFloor,
         QCPRange(-1.0, 1.0)},
    };
    for (const Case& c : cases) {
        const QCPRange r = ui::SteadyRange(c.current, c.low, c.high, 0.06, c.floor);
        EXPECT_NEAR(r.lower, c.expected.lower, 1e-9) << c.what;
        EXPECT_NEAR(r.upper, c.expected.upper, 1e-9) << c.what;
    }
    std::mt19937 random(7);
    std::uniform_real_distribution<double> centre(-1000.0, 1000.0);
    std::uniform_real_distribution<double> width(1e-3, 500.0);
    for (int i = 0; i < 2000; ++i) {
        const double low = centre(random);
        const double high = low + width(random);
        const QCPRange chosen = ui::SteadyRange(QCPRange(0.0, 1e-6), low, high, 0.06);
        ASSERT_LE(chosen.lower, low);
        ASSERT_GE(chosen.upper, high);
        ASSERT_EQ(ui::SteadyRange(chosen, low, high, 0.06), chosen) << low << " .. " << high;
    }
}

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
    EXPECT_TRUE(std::isnan(At(chart->Drawn(T::UpperControl), 4)));
    for (double key : {5.0, 7.0}) {
        EXPECT_EQ(At(chart->Drawn(T::Centre), key), limits->centre);
        EXPECT_EQ(At(chart->Drawn(T::UpperControl), key), limits->upper);
        EXPECT_EQ(At(chart->Drawn(T::LowerControl), key), limits->lower);
        EXPECT_EQ(At(chart->DrawnRanges(T::RangeUpper), key), limits->rangeUpper);
        EXPECT_EQ(At(chart->DrawnRanges(T::RangeCentre), key), limits->meanMovingRange);
        // The tolerance limits are other traces, drawn otherwise: the band 9 .. 11.
        EXPECT_EQ(At(chart->Drawn(T::UpperTolerance), key), 11.0);
        EXPECT_EQ(At(chart->Drawn(T::LowerTolerance), key), 9.0);
    }
    EXPECT_NE(chart->Drawn(T::UpperTolerance).pen.color(), chart->Drawn(T::UpperControl).pen.color());
    EXPECT_NE(chart->Drawn(T::UpperTolerance).pen.style(), chart->Drawn(T::UpperControl).pen.style());
    const QStringList legend = LegendNames(chart->Individuals());
    EXPECT_TRUE(legend.contains(QStringLiteral("Tolerance limits"))) << legend.join('|').toStdString();
    EXPECT_TRUE(legend.contains(QStringLiteral("UCL, LCL (CL ± 3σ̂)"))) << legend.join('|').toStdString();
    EXPECT_NEAR(At(chart->DrawnRanges(T::MovingRanges), 7), 0.6, 1e-12);
    EXPECT_TRUE(std::isnan(At(chart->DrawnRanges(T::MovingRanges), 1)));

    // Reading 7 completes N1: marked on the chart at that reading, and the slot's lamp says so
    // while the value keeps its tolerance colour.
    EXPECT_EQ(chart->Drawn(T::Flagged).points.size(), 1);
    EXPECT_EQ(At(chart->Drawn(T::Flagged), 7), 10.7);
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
    EXPECT_EQ(chart->Drawn(T::Flagged).points.size(), 3);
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
        return chart->Drawn(ui::ControlChartWindow::Values).points.size() == W().Slot(1).History().Size();
    };
    EXPECT_TRUE(WaitFor(drawn, 2.0 * ui::ControlChartWindow::kPaintMs / 1000.0));
}

// Readings one at a time, past a full history: each chart keeps its frame while its axes stay and
// draws it again only when one moves, the axes hold every reading, and after any series of
// redraws of the traces alone the screen shows what a chart drawn afresh at the same axes shows.
TEST_F(GuiControlChartTest, ChartsKeepTheirFramesBetweenAxisStepsAndTheScreenKeepsUp) {
    ModalAnswerer answerer;
    LoadWithCharts();
    ui::ControlChartWindow* chart = OpenChart();
    ASSERT_TRUE(WaitFor([&] { return chart->isVisible(); }, 2.0));
    using T = ui::ControlChartWindow;
    const ui::ChartHistory& history = W().Slot(1).History();
    ui::FramedChart* charts[] = {chart->Individuals(), chart->Ranges()};
    // At each the screen shows the reading before; those marked redraw the traces alone.
    const std::map<int, bool> checkpoints = {
        {8, true},    {27, true},    {300, false}, {301, true},   {1000, true},  {1001, false}, {1002, true},
        {1150, true}, {1301, false}, {1302, true}, {1329, false}, {1330, false}, {1331, true}};
    const auto frames = [&] { return charts[0]->FrameRedraws() + charts[1]->FrameRedraws(); };
    const int framesBefore = frames();
    int framesThen = 0;
    // The screen at reading i against a new window's picture of the same readings and axes.
    const auto checkScreen = [&](int i, bool tracesAlone) {
        EXPECT_EQ(chart->Drawn(T::Values).points.size(), std::min(i, ui::ChartHistory::kCapacity));
        EXPECT_EQ(frames() == framesThen, tracesAlone) << "traces alone at reading " << i;
        // The screen once the paint pass is done; taken before another window comes up, which
        // would repaint this one whole as it stops being the active window.
        WaitFor([] { return false; }, 0.05);
        const QImage shown[] = {OnScreen(charts[0]), OnScreen(charts[1])};
        // What a new window draws of the same readings with the same axes.
        ui::ControlChartWindow fresh(St(), 1, history, (Dir() + "/ControlLimits.cfg").toStdString(), nullptr);
        fresh.resize(chart->size());
        fresh.show();
        EXPECT_TRUE(WaitFor(
            [&] { return fresh.isVisible() && fresh.Individuals()->size() == charts[0]->size(); }, 2.0));
        ui::FramedChart* freshCharts[] = {fresh.Individuals(), fresh.Ranges()};
        for (int c = 0; c < 2; ++c) {
            freshCharts[c]->Show(charts[c]->xAxis->range(), charts[c]->yAxis->range());
        }
        WaitFor([] { return false; }, 0.05);
        for (int c = 0; c < 2; ++c) {
            EXPECT_EQ(Differences(shown[c], OnScreen(freshCharts[c])), 0)
                << "reading " << i << ", chart " << c;
            // The legend is on it, over the traces: its frame's top edge.
            const QRect legend = charts[c]->legend->outerRect();
            int edge = 0;
            for (int x = legend.left(); x <= legend.right(); ++x) {
                edge += (shown[c].pixel(x, legend.top()) & 0xFFFFFFu) == 0 ? 1 : 0;
            }
            EXPECT_GT(edge, legend.width() * 9 / 10) << "reading " << i << ", chart " << c;
            // The newest reading is on it, in the readings' colour.
            const ui::FramedChart::Trace& values = charts[c]->TraceAt(0);
            const QPointF newest = values.points.back();
            EXPECT_TRUE(ColourNear(
                shown[c],
                {charts[c]->xAxis->coordToPixel(newest.x()), charts[c]->yAxis->coordToPixel(newest.y())},
                0x002090u, 2))
                << "reading " << i << ", chart " << c;
        }
        if (i == 8) {
            // The circle around the reading that completed N1.
            EXPECT_TRUE(ColourNear(shown[0],
                                   {charts[0]->xAxis->coordToPixel(7), charts[0]->yAxis->coordToPixel(10.7)},
                                   0xD00000u, 6));
        }
    };
    for (int i = 1; i <= 1331; ++i) {
        // The baseline and a reading beyond the UCL, noise, then a shift beyond the band that
        // leaves the history again at the end.
        const double v = i <= 8                ? kReadings[i - 1]
                         : i >= 300 && i < 330 ? 12.5
                                               : 10.08 + 0.3 * std::sin(i * 0.7) * std::cos(i * 0.13);
        Reply(v);
        W().FlushCharts();
        const QCPRange keys = charts[0]->xAxis->range();
        ASSERT_EQ(charts[1]->xAxis->range(), keys) << i;
        ASSERT_LE(keys.lower, history.At(0).number - 0.5) << i;
        ASSERT_GE(keys.upper, history.At(history.Size() - 1).number + 0.5) << i;
        for (int t = T::Values; t <= T::LowerTolerance; ++t) {
            for (const QPointF& p : chart->Drawn(static_cast<T::Trace>(t)).points) {
                ASSERT_TRUE(std::isnan(p.y()) || charts[0]->yAxis->range().contains(p.y())) << i << " " << t;
            }
        }
        for (const QPointF& p : chart->DrawnRanges(T::MovingRanges).points) {
            ASSERT_TRUE(std::isnan(p.y()) || charts[1]->yAxis->range().contains(p.y())) << i;
        }
        if (checkpoints.contains(i)) {
            checkScreen(i, checkpoints.at(i));
        }
        if (checkpoints.contains(i + 1)) {
            WaitFor([] { return false; }, 0.05);  // the screen shows reading i
            framesThen = frames();
        }
    }
    // The x axis grew six times and moved twice, the value axes a few times: nowhere near a frame
    // per reading.
    EXPECT_GE(frames() - framesBefore, 2 * 8);
    EXPECT_LE(frames() - framesBefore, 2 * 8 + 12);
    EXPECT_TRUE(answerer.seen.empty());
}

// Readings that come fast have the x axis move on by a larger step, so that the frames are not
// drawn again many times a second; slow ones by a small step again, so that little of the chart
// stays empty.
TEST_F(GuiControlChartTest, TheXAxisMovesOnByAboutHalfASecondOfReadings) {
    ModalAnswerer answerer;
    LoadWithCharts();
    ui::ControlChartWindow* chart = OpenChart();
    ASSERT_TRUE(WaitFor([&] { return chart->isVisible(); }, 2.0));
    int reading = 0;
    const auto replies = [&](int count) {
        for (int k = 0; k < count; ++k, ++reading) {
            Reply(10.0 + 0.1 * (reading % 3));
        }
        W().FlushCharts();
    };
    replies(ui::ChartHistory::kCapacity);
    const QCPAxis* x = chart->Individuals()->xAxis;
    ASSERT_EQ(x->range(), QCPRange(0.5, 1000.5));
    // 300 readings between two drawings, at most half a second apart: 600 or more a second.
    replies(300);
    EXPECT_EQ(x->range(), QCPRange(0.5, 1500.5));
    EXPECT_EQ(chart->Ranges()->xAxis->range(), x->range());
    // One reading a drawing, at most 30 a second: steps of 100 from the next move on.
    while (x->range().upper >= reading + 0.5 && x->range().size() == 1500.0) {
        replies(1);
    }
    EXPECT_EQ(x->range(), QCPRange(500.5, 1600.5)) << reading;
    EXPECT_TRUE(answerer.seen.empty());
}

// With a full history a reading that takes the place of one in its own bin leaves the bins as
// they were: the histogram is not replotted, its shares are written anew; another reading is.
TEST_F(GuiControlChartTest, TheHistogramIsReplottedOnlyWhenItsBinsChange) {
    ModalAnswerer answerer;
    LoadWithCharts();
    ui::ControlChartWindow* chart = OpenChart();
    ASSERT_TRUE(WaitFor([&] { return chart->isVisible(); }, 2.0));
    for (int i = 1; i <= ui::ChartHistory::kCapacity; ++i) {
        Reply(i % 2 == 1 ? 10.0 : 10.2);
    }
    QTabBar* tabs = chart->Tabs()->tabBar();
    Click(tabs, tabs->tabRect(1).center());
    ASSERT_EQ(chart->Tabs()->currentIndex(), 1);
    W().FlushCharts();
    const int replots = chart->HistogramReplots();
    const int paints = chart->Paints();
    Reply(10.0);  // in place of reading 1, 10.0
    W().FlushCharts();
    EXPECT_EQ(chart->Paints(), paints + 1);
    EXPECT_EQ(chart->HistogramReplots(), replots);
    Reply(10.5);  // in place of reading 2, 10.2
    W().FlushCharts();
    EXPECT_EQ(chart->HistogramReplots(), replots + 1);
    EXPECT_TRUE(chart->Shares()->text().contains(QStringLiteral("1000 readings")))
        << chart->Shares()->text().toStdString();
    double counted = 0.0;
    for (auto it = chart->Bars()->data()->constBegin(); it != chart->Bars()->data()->constEnd(); ++it) {
        counted += it->value;
    }
    EXPECT_EQ(counted, 1000.0);
    EXPECT_TRUE(answerer.seen.empty());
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
