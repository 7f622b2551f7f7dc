// How fast the review chart zooms and pans over a million readings: frames drawn one after the
// other on the offscreen platform, each a whole repaint of the chart widget after one step of
// input (a notch of the wheel, a step of a middle-button drag), as the window does it. The same
// steps are then drawn by QCustomPlot (one graph of the same readings, adaptive sampling on), the
// library of the station's strip charts, for comparison. Not a Google Benchmark program: the
// figures are frames per second over a sequence of steps, with the slowest frame. The whole review
// window is measured too, where each step also brings the statistics of the selection up to date.
//   review-chart [READINGS [WIDTHxHEIGHT]]   1000000 readings, 1600x900
#include <qcustomplot.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "review_ui/chart_widget.h"
#include "review_ui/review_document.h"
#include "review_ui/review_window.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace rui = vantorel::review_ui;

// A run of 100 readings a second: a slow wander with noise, now and then out of 50 +- 6.
std::string WriteFile(const QString& dir, long readings) {
    const std::string path = dir.toStdString() + "/bench_Tank 1.dat";
    std::FILE* out = std::fopen(path.c_str(), "wb");
    std::fprintf(out,
                 "\t\tData Monitoring Results \r\n\r\nSensor:\tTank 1\r\nParameter 1:\tbench\r\n\r\n"
                 "Date\tTime\tGF\tPP\t\r\n");
    std::mt19937 random(26);
    std::normal_distribution<double> noise(0.0, 1.5);
    for (long i = 0; i < readings; ++i) {
        const long second = i / 100;
        const double value = 50.0 + 4.0 * std::sin(i / 20000.0) + noise(random);
        std::fprintf(out, "12-%02ld-2026\t%02ld:%02ld:%02ld\t%.6f\t1.200000\t\r\n", 12 + second / 86400,
                     second / 3600 % 24, second / 60 % 60, second % 60, value);
    }
    std::fclose(out);
    return path;
}

struct Figures {
    double mean = 0;
    double worst = 0;
    int frames = 0;
};

// Runs `step` then `draw` `count` times, timing each pair as one frame.
Figures Frames(int count, const std::function<void(int)>& step, const std::function<void()>& draw) {
    Figures f;
    double total = 0;
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        step(i);
        draw();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        total += seconds;
        f.worst = std::max(f.worst, seconds);
    }
    f.frames = count;
    f.mean = total / count;
    return f;
}

void Print(const char* chart, const char* what, const Figures& f) {
    std::printf("%-12s %-34s %5d frames  %8.1f frames/s  mean %6.2f ms  slowest %6.2f ms\n", chart, what,
                f.frames, 1.0 / f.mean, f.mean * 1e3, f.worst * 1e3);
}

void Wheel(QWidget& widget, QPoint at, int delta) {
    QWheelEvent wheel(QPointF(at), QPointF(widget.mapToGlobal(at)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&widget, &wheel);
}

void Mouse(QWidget& widget, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(at), QPointF(widget.mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(&widget, &event);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const long readings = argc > 1 ? std::atol(argv[1]) : 1000000;
    int width = 1600;
    int height = 900;
    if (argc > 2) {
        std::sscanf(argv[2], "%dx%d", &width, &height);
    }
    QTemporaryDir dir;
    const std::string path = WriteFile(dir.path(), readings);

    const auto opening = Clock::now();
    rui::ReviewDocument document;
    document.SetGivenBand(vantorel::review::Band{50.0, 6.0});
    document.Open({path});
    rui::ChartWidget chart;
    chart.resize(width, height);
    chart.show();
    chart.SetScene(rui::BuildScene(document, "GF", vantorel::review::TimeAxis::SpreadSeconds,
                                   rui::Arrangement::Overlaid));
    const double opened = std::chrono::duration<double>(Clock::now() - opening).count();
    if (chart.Scene().traces.empty() ||
        chart.Scene().traces.front().x.size() != static_cast<std::size_t>(readings)) {
        std::fprintf(stderr, "review-chart: %s was not read whole\n", path.c_str());
        return 1;
    }
    // A repaint draws only into a window the platform shows.
    while (chart.windowHandle() == nullptr || !chart.windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    std::printf("%ld readings, chart %dx%d; opened and laid out in %.2f s\n", readings, width, height,
                opened);

    const QRect plot = chart.Plots().front();
    const QPoint middle = plot.center();
    const auto draw = [&] { chart.repaint(); };
    Print("review", "everything on view",
          Frames(
              60, [](int) {}, draw));
    Print("review", "zoom in, wheel notch by notch",
          Frames(
              40, [&](int) { Wheel(chart, middle, 120); }, draw));
    Print("review", "zoom out, wheel notch by notch",
          Frames(
              40, [&](int) { Wheel(chart, middle, -120); }, draw));
    // Pan at an eighth of the run on view, then at everything: a middle drag, 10 pixels a step.
    chart.ShowAll();
    for (int i = 0; i < 9; ++i) {
        Wheel(chart, middle, 120);  // 1.25^9: about an eighth
    }
    const auto pan = [&](int i) {
        if (i == 0) {
            Mouse(chart, QEvent::MouseButtonPress, middle, Qt::MiddleButton, Qt::MiddleButton);
        }
        Mouse(chart, QEvent::MouseMove, middle + QPoint((i + 1) * 10 * (i % 2 ? 1 : -1) / 2, 0), Qt::NoButton,
              Qt::MiddleButton);
    };
    Print("review", "pan at an eighth, middle drag", Frames(120, pan, draw));
    Mouse(chart, QEvent::MouseButtonRelease, middle, Qt::MiddleButton, Qt::NoButton);

    // The whole window: each step also brings the statistics of the readings on view up to date.
    {
        rui::ReviewWindow window;
        window.resize(width + 500, height);
        window.show();
        while (window.windowHandle() == nullptr || !window.windowHandle()->isExposed()) {
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        window.SetGivenBand(vantorel::review::Band{50.0, 6.0});
        window.OpenFiles({path}, true);
        rui::ChartWidget& inWindow = window.Chart();
        const QPoint at = inWindow.Plots().front().center();
        // A frame is a pass of the event loop, as in the window: the chart's repaint the step asked
        // for, and the statistics' timer when it is due.
        const auto drawWindow = [&] {
            QApplication::processEvents();
            inWindow.repaint();
        };
        Print("window", "zoom in, wheel notch by notch",
              Frames(
                  40, [&](int) { Wheel(inWindow, at, 120); }, drawWindow));
        Print("window", "zoom out, wheel notch by notch",
              Frames(
                  40, [&](int) { Wheel(inWindow, at, -120); }, drawWindow));
        const auto panWindow = [&](int i) {
            if (i == 0) {
                Mouse(inWindow, QEvent::MouseButtonPress, at, Qt::MiddleButton, Qt::MiddleButton);
            }
            Mouse(inWindow, QEvent::MouseMove, at + QPoint((i + 1) * 10 * (i % 2 ? 1 : -1) / 2, 0),
                  Qt::NoButton, Qt::MiddleButton);
        };
        Print("window", "pan everything, middle drag", Frames(120, panWindow, drawWindow));
        Print("window", "statistics of everything on view",
              Frames(
                  20, [&](int) { (void)window.Statistics(); }, [] {}));
        Mouse(inWindow, QEvent::MouseButtonRelease, at, Qt::MiddleButton, Qt::NoButton);
    }

    // QCustomPlot: the same readings in one graph, adaptive sampling on, the same steps.
    QCustomPlot plot2;
    plot2.resize(width, height);
    plot2.show();
    while (plot2.windowHandle() == nullptr || !plot2.windowHandle()->isExposed()) {
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QCPGraph* graph = plot2.addGraph();
    graph->setAdaptiveSampling(true);
    const rui::ChartTraceData& trace = chart.Scene().traces.front();
    QVector<double> keys(trace.x.begin(), trace.x.end());
    QVector<double> values(trace.y.begin(), trace.y.end());
    graph->setData(keys, values, true);
    plot2.rescaleAxes();
    plot2.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot2.axisRect()->setRangeZoom(Qt::Horizontal);
    plot2.axisRect()->setRangeDrag(Qt::Horizontal);
    const auto replot = [&] { plot2.replot(QCustomPlot::rpImmediateRefresh); };
    const QPoint centre = plot2.axisRect()->rect().center();
    Print("QCustomPlot", "everything on view",
          Frames(
              60, [](int) {}, replot));
    Print("QCustomPlot", "zoom in, wheel notch by notch",
          Frames(
              40, [&](int) { Wheel(plot2, centre, 120); }, replot));
    Print("QCustomPlot", "zoom out, wheel notch by notch",
          Frames(
              40, [&](int) { Wheel(plot2, centre, -120); }, replot));
    return 0;
}
