// A slot's strip chart: three traces (value, upper limit, lower limit) of 1000 points each, from the
// interleaved 3000-element chart history, with a manual Y range and a plot-area colour. A reply only
// stores the data and marks the chart dirty; a timer redraws it at most about 30 times a second.
//
// The chart keeps the picture it shows in one opaque image: the frame (background, axes, grid,
// labels, plot area), drawn by the plot and kept while the range and the plot-area colour stay,
// with the traces drawn straight onto a copy of it. A redraw at a steady range copies the plot
// area back from the frame, draws the traces on it and repaints the plot area alone; a paint puts
// that one image on screen.
//
// The band rarely changes: while the limit traces hold the same 1000 points as at the last redraw,
// their pixels are the same too. They are then kept as runs of pixels, taken once from a drawing of
// them, and filled in at each paint instead of drawing the dashed traces segment by segment.
#pragma once

#include <qcustomplot.h>
#include <QImage>
#include <array>
#include <cstdint>
#include <vector>

#include "core/shared_state.h"

namespace vantorel::ui {

class StripChart : public QCustomPlot {
    Q_OBJECT
  public:
    static constexpr int kPoints = core::kChartHistory / 3;
    static constexpr int kRepaintMs = 33;

    explicit StripChart(QWidget* parent = nullptr);

    // Takes a copy of the chart history (oldest first, triples of value, upper, lower).
    void SetHistory(const std::array<double, core::kChartHistory>& history);
    void SetYRange(double lower, double upper);
    void SetPlotAreaColour(uint32_t rgb);

    [[nodiscard]] uint32_t PlotAreaColour() const { return m_plotColour; }
    [[nodiscard]] QCPRange YRange() const { return m_yRange; }
    // Point i of trace t (0 value, 1 upper limit, 2 lower limit) as it will be drawn.
    [[nodiscard]] double Point(int trace, int i) const {
        return m_history[static_cast<size_t>(3 * i + trace)];
    }
    [[nodiscard]] bool RepaintPending() const { return m_timer.isActive(); }
    [[nodiscard]] int Repaints() const { return m_repaints; }
    // Redraws of the frame (axes, grid, plot area); the other redraws draw the traces alone.
    [[nodiscard]] int FrameRedraws() const { return m_frameRedraws; }
    // Paints that filled in the kept pixels of the limit traces instead of drawing them.
    [[nodiscard]] int KeptLimitPaints() const { return m_keptLimitPaints; }
    // Draws what is pending now instead of at the next timer tick.
    void Flush();

  protected:
    // A chart on a hidden page is not drawn; it catches up when its page is shown.
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void MarkDirty();
    void Redraw();
    // Takes the frame from the plot's paint buffers after every replot of the plot (ours, or one
    // of its own after a resize).
    void TakeFrame();
    // The area the traces are drawn on.
    QRect TraceArea();
    // Draws the traces over the frame.
    void DrawTraces(QCPPainter& painter);
    // Puts the history's trace into the plot's data in place; says whether a point changed.
    bool TakeTrace(int trace);
    // Takes the runs of pixels of the limit traces as they are drawn now; false when they cannot
    // stand for the traces (blended edges).
    bool KeepLimits();

    // A horizontal run of pixels of one colour, in the widget's coordinates.
    struct Run {
        QRect rect;
        QRgb colour;
    };

    std::array<double, core::kChartHistory> m_history{};
    QCPRange m_yRange{-2.0, 2.0};
    uint32_t m_plotColour = 0xE0E0E0;
    // Axis range and plot-area colour of the last full redraw of the chart's frame.
    QCPRange m_framedRange;
    uint32_t m_framedColour = 0;
    bool m_framed = false;
    QImage m_frame;  // background, axes, grid, labels and plot area, without traces
    QTimer m_timer;
    int m_repaints = 0;
    int m_frameRedraws = 0;
    int m_keptLimitPaints = 0;
    // Changes with every frame and every change of a limit trace: the kept runs belong to one.
    uint64_t m_limitsSerial = 0;
    // The limit traces were the same at the last redraw as at the one before it.
    bool m_limitsSteady = false;
    uint64_t m_runsSerial = ~uint64_t{0};
    bool m_runsUsable = false;
    std::vector<Run> m_limitRuns;
};

}  // namespace vantorel::ui
