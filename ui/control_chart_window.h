// The control-chart window of one slot (View > Control Charts): the individuals chart with its
// centre line and control limits, the tolerance limits told apart from them, and every reading that
// completed a run rule marked with the rule; the moving-range chart below it; and on a second tab
// the histogram of the slot's readings with the band, the set value, the fitted normal curve and the
// share beyond each limit. At its foot the source of the limits and the buttons that freeze them or
// clear frozen ones, usable only while the station is unlocked.
//
// It draws from the slot's chart history, only while it shows, from the main window's paint pass
// and at most every kPaintMs: a reply adds a reading to the history and nothing else. The two
// charts keep their frames as pictures (FramedChart): their axes move in steps, so most readings
// redraw the traces alone.
#pragma once

#include <qcustomplot.h>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "station/station.h"
#include "stats/histogram.h"
#include "ui/chart_history.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace vantorel::ui {

// The rules of a mask as the run log names them: "N1,N5" or "WE2".
[[nodiscard]] QString RuleNames(bool westernElectric, uint8_t rules);
// The same with what each rule looks for, for a tool tip.
[[nodiscard]] QString RuleTip(bool westernElectric, uint8_t rules);

// The reading numbers a chart's x axis spans for the readings first .. last. It grows in steps
// while the history fills (25, 50, 100, 250, 500 and 1000 readings wide); once the history moves
// on it spans the history and `step` readings more, and stays as it is (`current`) until the
// newest reading reaches its end: it changes once in many readings, not with each of them.
[[nodiscard]] QCPRange ReadingSpan(const QCPRange& current, int64_t first, int64_t last, int64_t step);
// A value axis range that holds [low, high] with a margin, on round bounds, and stays as it is
// while it holds them and is not much wider than they need: `current` is kept when it does.
// `above` is room to leave above the highest value, as a share of the span; the range does not
// go below `floor`.
[[nodiscard]] QCPRange SteadyRange(const QCPRange& current, double low, double high, double above,
                                   double floor = -std::numeric_limits<double>::infinity());

// A chart drawn in two parts. The plot draws the frame (background, grid, axes and their tick
// labels) and the legend, and both are kept as pictures while the axis ranges and the size stay;
// the traces are drawn over a copy of the frame with a plain painter, below the legend as the
// plot would put them. Between changes of the axes only the columns where readings came or went
// (and the labels that came or went) are painted again: a new reading costs a few narrow strips
// of the frame and the lines through them, not a replot.
class FramedChart : public QCustomPlot {
    Q_OBJECT
  public:
    enum class Look {
        Line,    // a polyline, broken where a value is missing
        Steps,   // a level per reading, stepping halfway between readings
        Circles  // a circle on each point, no line
    };
    struct Trace {
        QPen pen;
        Look look = Look::Line;
        bool dots = false;        // a disc on each point of the line
        QVector<QPointF> points;  // (reading number, value), the value NaN where there is none
    };
    // A text centred above a point.
    struct Label {
        QPointF at;
        QString text;
    };

    explicit FramedChart(QWidget* parent);

    // Adds a trace with an entry in the legend (none when `name` is empty); returns its index.
    int AddTrace(const QString& name, const QPen& pen, Look look);
    [[nodiscard]] Trace& TraceAt(int trace) { return m_traces[static_cast<std::size_t>(trace)]; }
    [[nodiscard]] const Trace& TraceAt(int trace) const { return m_traces[static_cast<std::size_t>(trace)]; }
    void SetLabelLook(const QFont& font, const QColor& colour);
    [[nodiscard]] std::vector<Label>& Labels() { return m_labels; }
    [[nodiscard]] const std::vector<Label>& Labels() const { return m_labels; }
    // Puts the traces and labels as they are now on screen, on these axis ranges: the frame is
    // drawn again only when a range is not the frame's.
    void Show(const QCPRange& keys, const QCPRange& values);
    // Draws of the frame; the other redraws draw the traces alone.
    [[nodiscard]] int FrameRedraws() const { return m_frameRedraws; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    // How far from its point a trace draws: a circle's radius and its pen.
    static constexpr int kReach = 8;

    // Takes the frame and the legend from the plot's paint buffers after every replot (ours, or
    // one of its own after a resize).
    void TakeFrame();
    // Where the traces and labels differ from those on screen, on the same axes.
    [[nodiscard]] QRegion Changes() const;
    // Where a label's text is drawn and what it covers, from its point.
    struct TextBox {
        QPoint origin;
        QRect rect;
    };
    [[nodiscard]] const TextBox& BoxOf(const QString& text) const;
    // The pixel of a label's point.
    [[nodiscard]] QPoint LabelPoint(const Label& label) const;
    // Draws what reaches into `part` of the widget.
    void DrawTraces(QPainter& painter, const QRect& part) const;

    std::vector<Trace> m_traces;
    std::vector<Label> m_labels;
    // What the last Show put on screen.
    std::vector<Trace> m_shown;
    std::vector<Label> m_shownLabels;
    QFont m_labelFont;
    mutable QHash<QString, TextBox> m_textBoxes;
    mutable std::vector<QImage> m_stamps;  // per trace, its circle
    QColor m_labelColour;
    QCPRange m_framedKeys;
    QCPRange m_framedValues;
    bool m_framed = false;
    QImage m_frame;   // everything the plot draws below the legend
    QImage m_legend;  // the part m_legendRect of the legend's layer, transparent around it
    QRect m_legendRect;
    int m_frameRedraws = 0;
};

class ControlChartWindow : public QWidget {
    Q_OBJECT
  public:
    enum Trace {
        Values,
        Centre,
        UpperControl,
        LowerControl,
        UpperTolerance,
        LowerTolerance,
        Flagged,
        kTraces
    };
    enum RangeTrace { MovingRanges, RangeCentre, RangeUpper, kRangeTraces };
    enum HistogramTrace { Curve, LowerLimit, UpperLimit, SetValueLine, kHistogramTraces };
    // The rule labels drawn on the chart: at most this many, for the newest flagged readings that
    // complete a rule the reading before them did not.
    static constexpr int kMaxLabels = 40;
    // A window redraws at most this often while readings come, as the displays do: a redraw
    // copies the kept frame and draws the traces, a few hundred microseconds.
    static constexpr int kPaintMs = 33;
    // Readings are drawn as dots on their line up to this many.
    static constexpr int kDottedReadings = 250;

    // `limitsPath` is the file frozen limits are kept in.
    ControlChartWindow(station::Station& st, int slot, const ChartHistory& history, std::string limitsPath,
                       QWidget* parent);

    // Draws the newest readings when the window shows and they changed since it last drew: at once
    // when `now` says so (the window or a tab comes up, a picture is taken), else at most once per
    // kPaintMs, the rest of the interval waiting on a timer.
    void Paint(bool now = false);
    // The station's password lock: freezing and clearing limits is for an unlocked station only.
    void SetLocked(bool locked);
    // The window's title follows the slot's sensor name.
    void ShowName();

    [[nodiscard]] QTabWidget* Tabs() const { return m_tabs; }
    [[nodiscard]] FramedChart* Individuals() const { return m_individuals; }
    [[nodiscard]] FramedChart* Ranges() const { return m_ranges; }
    [[nodiscard]] QCustomPlot* HistogramPlot() const { return m_histogram; }
    // What the charts draw: each trace's pen and points.
    [[nodiscard]] const FramedChart::Trace& Drawn(Trace trace) const { return m_individuals->TraceAt(trace); }
    [[nodiscard]] const FramedChart::Trace& DrawnRanges(RangeTrace trace) const {
        return m_ranges->TraceAt(trace);
    }
    [[nodiscard]] QCPGraph* HistogramGraph(HistogramTrace trace) const { return m_histogram->graph(trace); }
    [[nodiscard]] QCPBars* Bars() const { return m_bars; }
    [[nodiscard]] QLabel* Shares() const { return m_shares; }
    [[nodiscard]] QLabel* LimitsText() const { return m_limitsText; }
    [[nodiscard]] QPushButton* FreezeButton() const { return m_freeze; }
    [[nodiscard]] QPushButton* ClearButton() const { return m_clear; }
    // The rule labels on the chart now: (reading number, text), oldest first.
    [[nodiscard]] std::vector<std::pair<double, QString>> FlagLabels() const;
    [[nodiscard]] int Paints() const { return m_paints; }
    // Replots of the histogram; a paint whose bins, band and set value are those drawn does none.
    [[nodiscard]] int HistogramReplots() const { return m_histogramReplots; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    // What the histogram shows, to tell whether a replot would change it.
    struct HistogramShown {
        std::vector<double> bins;  // from, to and count of each
        double lower = 0.0;
        double upper = 0.0;
        double setValue = 0.0;
        bool operator==(const HistogramShown&) const = default;
    };

    void BuildChart();
    void BuildHistogram();
    void PaintChart();
    void PaintHistogram();
    // The observed and expected shares beyond each limit under the histogram.
    void ShowShares(const stats::Histogram& h, const stats::Band& band, int n);
    void ShowLimitsState();
    void Freeze();
    void ClearFrozen();

    station::Station& m_st;
    int m_slot;
    const ChartHistory& m_history;
    std::string m_limitsPath;
    bool m_locked = false;

    QTabWidget* m_tabs = nullptr;
    FramedChart* m_individuals = nullptr;
    FramedChart* m_ranges = nullptr;
    QCustomPlot* m_histogram = nullptr;
    QCPBars* m_bars = nullptr;
    QLabel* m_shares = nullptr;
    QLabel* m_limitsText = nullptr;
    QPushButton* m_freeze = nullptr;
    QPushButton* m_clear = nullptr;
    // The history's version each tab was last drawn from.
    uint64_t m_chartVersion = ~uint64_t{0};
    uint64_t m_histogramVersion = ~uint64_t{0};
    HistogramShown m_histogramShown;
    // The newest reading the chart was drawn with, when, and the most readings a second seen
    // between two drawings since its x axis last moved.
    int64_t m_shownNewest = 0;
    QElapsedTimer m_sinceChart;
    double m_fastest = 0.0;
    bool m_histogramDrawn = false;
    int m_paints = 0;
    int m_histogramReplots = 0;
    QElapsedTimer m_sincePaint;
    QTimer m_paintLater;
};

}  // namespace vantorel::ui
