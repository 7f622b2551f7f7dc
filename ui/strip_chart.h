// A slot's strip chart: three traces (value, upper limit, lower limit) of 1000 points each, from the
// interleaved 3000-element chart history, with a manual Y range and a plot-area colour. A reply only
// stores the data and marks the chart dirty; a timer redraws it at most about 30 times a second.
//
// The plot draws the frame (background, axes, grid, labels, plot area) and the chart keeps it in one
// opaque image while the range and the plot-area colour stay. The traces are the chart's own: they
// are drawn pixel by pixel onto a copy of the frame's plot area, the canvas, and a redraw at a steady
// range repaints that area alone. A paint puts the frame and the canvas on screen; a picture of the
// chart (a printout) is made by the same paint, so it shows what the screen shows.
//
// Each trace is drawn as the pixels that a one-pixel line through its points covers, column by
// column; the limit traces leave out every pixel where (column + row) mod 8 is 5, 6 or 7, which
// makes a flat limit a dashed line and a step in the band a dashed one too.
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
    static constexpr QRgb kValueColour = 0xFF002090u;
    static constexpr QRgb kLimitColour = 0xFF505050u;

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
    // Where the plot puts point i of value v, in the widget's coordinates.
    [[nodiscard]] QPointF Position(int i, double v) const {
        return {xAxis->coordToPixel(i), yAxis->coordToPixel(v)};
    }
    // The area the traces are drawn on, in the widget's coordinates.
    [[nodiscard]] QRect TraceArea() const;
    [[nodiscard]] bool RepaintPending() const { return m_timer.isActive(); }
    [[nodiscard]] int Repaints() const { return m_repaints; }
    // Redraws of the frame (axes, grid, plot area); the other redraws draw the traces alone.
    [[nodiscard]] int FrameRedraws() const { return m_frameRedraws; }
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
    // Copies the frame's plot area into the canvas and draws the traces on it.
    void DrawCanvas();
    void DrawTrace(int trace, QRgb colour, bool dashed);

    std::array<double, core::kChartHistory> m_history{};
    QCPRange m_yRange{-2.0, 2.0};
    uint32_t m_plotColour = 0xE0E0E0;
    // Axis range and plot-area colour of the last full redraw of the chart's frame.
    QCPRange m_framedRange;
    uint32_t m_framedColour = 0;
    bool m_framed = false;
    QImage m_frame;          // background, axes, grid, labels and plot area, without traces
    QImage m_canvas;         // the trace area: the frame's plot area with the traces on it
    QRect m_canvasArea;      // in the widget's coordinates
    QPoint m_canvasOrigin;   // its top left corner in the frame's pixels
    std::vector<int> m_low;  // the rows each column of the canvas covers, while a trace is drawn
    std::vector<int> m_high;
    bool m_canvasDirty = true;
    QTimer m_timer;
    int m_repaints = 0;
    int m_frameRedraws = 0;
};

}  // namespace vantorel::ui
