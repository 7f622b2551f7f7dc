// What the review chart shows, built from the open files: one trace per file (the chosen column
// against the time axis), arranged overlaid on one plot, stacked one plot per file, or one after
// the other on one plot (several runs of one slot: on the reading-number axis each run continues
// the numbers of the one before). Each plot carries the tolerance band and set value as they
// changed, the readings out of tolerance, the run log's events and episodes and the I-MR control
// limits of its traces (the first 25 readings as baseline, as the station's control chart takes them).
#pragma once

#include <QColor>
#include <QString>
#include <optional>
#include <span>
#include <vector>

#include "review/selection.h"
#include "review_ui/chart_trace.h"
#include "review_ui/review_document.h"
#include "stats/control_chart.h"

namespace vantorel::review_ui {

enum class Arrangement { Overlaid, Stacked, OneAfterAnother };

struct ChartTraceData {
    QString label;  // the file's name and sensor
    QColor colour;
    int file = 0;               // index into the document's files
    std::vector<double> x;      // axis value per reading, file order
    std::span<const double> y;  // the column's values (the document keeps them)
    std::vector<uint8_t> out;   // 1: out of tolerance; empty without a band
    std::vector<Stretch> stretches;
    std::optional<stats::ImrLimits> control;
};

// A band in force over [x0, x1] of the axis.
struct BandStep {
    double x0 = 0;
    double x1 = 0;
    double lower = 0;
    double upper = 0;
    double setValue = 0;
};

struct ChartMark {
    double x = 0;
    QString text;
};

struct ChartSpan {
    enum Kind { OutOfTolerance, OutOfControl };
    double x0 = 0;
    double x1 = 0;
    Kind kind = OutOfTolerance;
};

struct ChartPanel {
    std::vector<int> traces;  // indices into the scene's traces
    std::vector<BandStep> bands;
    std::vector<ChartMark> marks;
    std::vector<ChartSpan> spans;
    double yMin = 0;  // the extent of its readings, bands and limits
    double yMax = 1;
};

struct ChartScene {
    QString title;
    QString xLabel;
    QString yLabel;  // the column's name
    review::TimeAxis axis = review::TimeAxis::SpreadSeconds;
    Arrangement arrangement = Arrangement::Overlaid;
    std::vector<ChartTraceData> traces;
    std::vector<ChartPanel> panels;
    double xMin = 0;  // the extent of every trace
    double xMax = 1;

    [[nodiscard]] bool Empty() const { return traces.empty(); }
};

// Several runs of one slot (one sensor name) follow each other; several slots are laid over each other.
[[nodiscard]] Arrangement DefaultArrangement(const ReviewDocument& document);

[[nodiscard]] ChartScene BuildScene(const ReviewDocument& document, const std::string& column,
                                    review::TimeAxis axis, Arrangement arrangement);

// The readings of a trace whose axis values lie within [x0, x1], in file order.
[[nodiscard]] review::Selection SelectAxisRange(const ChartTraceData& trace, double x0, double x1);

// The reading of the trace nearest to axis value x (on the axis alone); -1 for an empty trace.
[[nodiscard]] long NearestReading(const ChartTraceData& trace, double x);

// Colours of the traces, in order.
[[nodiscard]] QColor TraceColour(int index);

}  // namespace vantorel::review_ui
