// The control-chart window of one slot (View > Control Charts): the individuals chart with its
// centre line and control limits, the tolerance limits told apart from them, and every reading that
// completed a run rule marked with the rule; the moving-range chart below it; and on a second tab
// the histogram of the slot's readings with the band, the set value, the fitted normal curve and the
// share beyond each limit. At its foot the source of the limits and the buttons that freeze them or
// clear frozen ones, usable only while the station is unlocked.
//
// It draws from the slot's chart history, only while it shows, from the main window's paint pass
// and at most every kPaintMs: a reply adds a reading to the history and nothing else.
#pragma once

#include <qcustomplot.h>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "station/station.h"
#include "ui/chart_history.h"

class QLabel;
class QPushButton;
class QTabWidget;

namespace vantorel::ui {

// The rules of a mask as the run log names them: "N1,N5" or "WE2".
[[nodiscard]] QString RuleNames(bool westernElectric, uint8_t rules);
// The same with what each rule looks for, for a tool tip.
[[nodiscard]] QString RuleTip(bool westernElectric, uint8_t rules);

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
    // A window redraws at most this often while readings come: a chart of up to 1000 readings
    // gains nothing from the displays' 30 frames a second, and each redraw of its three plots costs
    // several milliseconds, as much as all eight strip charts.
    static constexpr int kPaintMs = 200;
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
    [[nodiscard]] QCustomPlot* Individuals() const { return m_individuals; }
    [[nodiscard]] QCustomPlot* Ranges() const { return m_ranges; }
    [[nodiscard]] QCustomPlot* HistogramPlot() const { return m_histogram; }
    [[nodiscard]] QCPGraph* Graph(Trace trace) const { return m_individuals->graph(trace); }
    [[nodiscard]] QCPGraph* RangeGraph(RangeTrace trace) const { return m_ranges->graph(trace); }
    [[nodiscard]] QCPGraph* HistogramGraph(HistogramTrace trace) const { return m_histogram->graph(trace); }
    [[nodiscard]] QCPBars* Bars() const { return m_bars; }
    [[nodiscard]] QLabel* Shares() const { return m_shares; }
    [[nodiscard]] QLabel* LimitsText() const { return m_limitsText; }
    [[nodiscard]] QPushButton* FreezeButton() const { return m_freeze; }
    [[nodiscard]] QPushButton* ClearButton() const { return m_clear; }
    // The rule labels on the chart now: (reading number, text), oldest first.
    [[nodiscard]] std::vector<std::pair<double, QString>> FlagLabels() const;
    [[nodiscard]] int Paints() const { return m_paints; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void BuildChart();
    void BuildHistogram();
    void PaintChart();
    void PaintHistogram();
    void ShowLimitsState();
    void Freeze();
    void ClearFrozen();

    station::Station& m_st;
    int m_slot;
    const ChartHistory& m_history;
    std::string m_limitsPath;
    bool m_locked = false;

    QTabWidget* m_tabs = nullptr;
    QCustomPlot* m_individuals = nullptr;
    QCustomPlot* m_ranges = nullptr;
    QCustomPlot* m_histogram = nullptr;
    QCPBars* m_bars = nullptr;
    std::vector<QCPItemText*> m_labels;
    QLabel* m_shares = nullptr;
    QLabel* m_limitsText = nullptr;
    QPushButton* m_freeze = nullptr;
    QPushButton* m_clear = nullptr;
    // The history's version each tab was last drawn from.
    uint64_t m_chartVersion = ~uint64_t{0};
    uint64_t m_histogramVersion = ~uint64_t{0};
    int m_paints = 0;
    QElapsedTimer m_sincePaint;
    QTimer m_paintLater;
};

}  // namespace vantorel::ui
