// Draws a review chart with any QPainter: on the window's widget, into a PNG, an SVG or a PDF, and
// on the printout's picture, so every one of them shows the same chart. The traces go through the
// per-pixel-column reduction, so a frame's cost follows the plot's width, not the readings.
#pragma once

#include <QPainter>
#include <QRect>
#include <optional>
#include <utility>
#include <vector>

#include "review_ui/chart_scene.h"

namespace vantorel::review_ui {

// The part of the axes on view: x shared by every plot, y per plot.
struct ChartView {
    double x0 = 0;
    double x1 = 1;
    std::vector<std::pair<double, double>> y;  // per panel: lower, upper

    // Everything: the scene's extent with a margin above and below.
    [[nodiscard]] static ChartView All(const ChartScene& scene);
};

// A measuring cursor on one reading of a trace.
struct ChartCursor {
    int trace = 0;
    long index = 0;
};

// What the window draws over the chart.
struct ChartOverlay {
    std::optional<ChartCursor> cursor[2];
    std::optional<QPoint> crosshair;
    QString crosshairText;
    std::optional<QRect> rubberBand;
};

// Where the plots lie in a chart drawn into `area`.
[[nodiscard]] std::vector<QRect> PlotRects(const QRect& area, const ChartScene& scene, const QFont& font);

// The axis value at pixel column px of a plot, and back.
[[nodiscard]] double XAt(const QRect& plot, const ChartView& view, double px);
[[nodiscard]] double PixelOfX(const QRect& plot, const ChartView& view, double x);
[[nodiscard]] double YAt(const QRect& plot, std::pair<double, double> y, double py);

// An axis value as the axis labels it: a date and time (spread seconds) or a number.
[[nodiscard]] QString AxisText(review::TimeAxis axis, double x, bool withDate);

class ChartPainter {
  public:
    void Paint(QPainter& painter, const QRect& area, const ChartScene& scene, const ChartView& view,
               const ChartOverlay& overlay = {});

  private:
    std::vector<ColumnGroup> m_groups;  // kept from frame to frame
    std::vector<QLineF> m_lines;
    std::vector<QRectF> m_dots;
};

}  // namespace vantorel::review_ui
