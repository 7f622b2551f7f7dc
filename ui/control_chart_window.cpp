#include "ui/control_chart_window.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <limits>

#include "config/config_file.h"
#include "stats/histogram.h"
#include "ui/number_field.h"
#include "ui/popups.h"

namespace vantorel::ui {

namespace {

const QColor kValueColour(0x00, 0x20, 0x90);
const QColor kCentreColour(0x00, 0x80, 0x00);
const QColor kControlColour(0xC0, 0x00, 0x00);
const QColor kToleranceColour(0xE0, 0x80, 0x00);
const QColor kFlagColour(0xD0, 0x00, 0x00);
const QColor kBarColour(0x9C, 0xB4, 0xD8);

QPen Pen(const QColor& colour, double width, Qt::PenStyle style = Qt::SolidLine) {
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setStyle(style);
    return pen;
}

QCPGraph* AddGraph(QCustomPlot* plot, const QString& name, const QPen& pen, bool inLegend = true) {
    QCPGraph* graph = plot->addGraph();
    graph->setName(name);
    graph->setPen(pen);
    if (!inLegend) {
        graph->removeFromLegend();
    }
    return graph;
}

void SetUpPlot(QCustomPlot* plot, const QString& yLabel) {
    // Speed over looks, as in the strip charts: eight open windows redraw 1000 readings each at
    // the displays' pace.
    plot->setNotAntialiasedElements(QCP::aeAll);
    plot->setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    plot->setBackground(QBrush(QColor(0xFA, 0xFB, 0xFC)));
    const QFont small(QStringLiteral("DejaVu Sans"), 7);
    plot->xAxis->setTickLabelFont(small);
    plot->yAxis->setTickLabelFont(small);
    plot->xAxis->setLabelFont(small);
    plot->yAxis->setLabelFont(small);
    plot->yAxis->setLabel(yLabel);
    plot->legend->setVisible(true);
    plot->legend->setFont(small);
    plot->legend->setBrush(QBrush(QColor(255, 255, 255, 220)));
    plot->legend->setRowSpacing(0);
    plot->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignLeft);
    plot->setMinimumSize(400, 150);
}

// The range of the finite numbers among `values`, widened a little on both sides so that nothing
// lies on the frame.
QCPRange Span(std::initializer_list<const QVector<double>*> series, double fallbackLow, double fallbackHigh) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (const QVector<double>* values : series) {
        for (double v : *values) {
            if (std::isfinite(v)) {
                low = std::min(low, v);
                high = std::max(high, v);
            }
        }
    }
    if (!(low <= high)) {
        return {fallbackLow, fallbackHigh};
    }
    const double margin = high > low ? 0.06 * (high - low) : std::max(1.0, std::fabs(high) * 0.05);
    return {low - margin, high + margin};
}

QString Number(double value, int decimals = 3) {
    return DisplayNumber(value, decimals);
}

QString Ppm(const std::optional<double>& ppm) {
    return ppm ? DisplayNumber(*ppm, 0) + QStringLiteral(" ppm") : QStringLiteral("–");
}

}  // namespace

QString RuleNames(bool westernElectric, uint8_t rules) {
    QStringList names;
    for (int rule = 1; rule <= 8; ++rule) {
        if ((rules & (1U << (rule - 1))) != 0) {
            names << (westernElectric ? QStringLiteral("WE%1") : QStringLiteral("N%1")).arg(rule);
        }
    }
    return names.join(QLatin1Char(','));
}

QString RuleTip(bool westernElectric, uint8_t rules) {
    const stats::RuleFamily family =
        westernElectric ? stats::RuleFamily::WesternElectric : stats::RuleFamily::Nelson;
    QStringList lines{QStringLiteral("Out of control: the newest reading completes")};
    for (int rule = 1; rule <= stats::RuleCount(family); ++rule) {
        if ((rules & (1U << (rule - 1))) != 0) {
            const std::string_view what = stats::RuleDescription(family, rule);
            lines << RuleNames(westernElectric, static_cast<uint8_t>(1U << (rule - 1))) +
                         QStringLiteral(": ") + QString::fromUtf8(what.data(), static_cast<int>(what.size()));
        }
    }
    return lines.join(QLatin1Char('\n'));
}

ControlChartWindow::ControlChartWindow(station::Station& st, int slot, const ChartHistory& history,
                                       std::string limitsPath, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_st(st),
      m_slot(slot),
      m_history(history),
      m_limitsPath(std::move(limitsPath)) {
    setObjectName(QStringLiteral("controlChart%1").arg(slot));
    auto* layout = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    layout->addWidget(m_tabs, 1);
    BuildChart();
    BuildHistogram();

    auto* foot = new QHBoxLayout();
    m_limitsText = new QLabel(this);
    m_limitsText->setObjectName(QStringLiteral("limitsText"));
    m_limitsText->setWordWrap(true);
    m_freeze = new QPushButton(QStringLiteral("&Freeze limits"), this);
    m_freeze->setObjectName(QStringLiteral("freezeLimits"));
    m_freeze->setToolTip(
        QStringLiteral("Use these control limits from now on, and at every Start and Reset while the sensor "
                       "name and set value stay the same"));
    m_clear = new QPushButton(QStringLiteral("&Clear frozen limits"), this);
    m_clear->setObjectName(QStringLiteral("clearLimits"));
    m_clear->setToolTip(QStringLiteral("Forget the frozen limits: the limits come from the baseline again"));
    foot->addWidget(m_limitsText, 1);
    foot->addWidget(m_freeze);
    foot->addWidget(m_clear);
    layout->addLayout(foot);
    connect(m_freeze, &QPushButton::clicked, this, &ControlChartWindow::Freeze);
    connect(m_clear, &QPushButton::clicked, this, &ControlChartWindow::ClearFrozen);
    // The tab that comes up is drawn at once, not at the next reading.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { Paint(true); });
    m_paintLater.setSingleShot(true);
    connect(&m_paintLater, &QTimer::timeout, this, [this] { Paint(true); });
    ShowName();
    resize(900, 640);
}

void ControlChartWindow::BuildChart() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("chartPage"));
    auto* column = new QVBoxLayout(page);
    m_individuals = new QCustomPlot(page);
    m_individuals->setObjectName(QStringLiteral("individualsChart"));
    SetUpPlot(m_individuals, QStringLiteral("GF"));
    QCPGraph* values = AddGraph(m_individuals, QStringLiteral("Readings"), Pen(kValueColour, 1));
    values->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    // The limits are drawn per reading, so a limit that came or changed during the window shows
    // where it did.
    AddGraph(m_individuals, QStringLiteral("CL"), Pen(kCentreColour, 1.5))
        ->setLineStyle(QCPGraph::lsStepCenter);
    AddGraph(m_individuals, QStringLiteral("UCL, LCL (CL ± 3σ̂)"), Pen(kControlColour, 1.5))
        ->setLineStyle(QCPGraph::lsStepCenter);
    AddGraph(m_individuals, QString(), Pen(kControlColour, 1.5), false)->setLineStyle(QCPGraph::lsStepCenter);
    AddGraph(m_individuals, QStringLiteral("Tolerance limits"), Pen(kToleranceColour, 2, Qt::DashLine))
        ->setLineStyle(QCPGraph::lsStepCenter);
    AddGraph(m_individuals, QString(), Pen(kToleranceColour, 2, Qt::DashLine), false)
        ->setLineStyle(QCPGraph::lsStepCenter);
    QCPGraph* flagged = AddGraph(m_individuals, QStringLiteral("Out of control (rule)"), Pen(kFlagColour, 2));
    flagged->setLineStyle(QCPGraph::lsNone);
    flagged->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCircle, Pen(kFlagColour, 2), Qt::NoBrush, 10));
    for (int i = 0; i < kMaxLabels; ++i) {
        auto* label = new QCPItemText(m_individuals);
        label->setPositionAlignment(Qt::AlignBottom | Qt::AlignHCenter);
        label->setPadding(QMargins(0, 0, 0, 7));
        label->setColor(kFlagColour);
        label->setFont(QFont(QStringLiteral("DejaVu Sans"), 7, QFont::Bold));
        label->setClipToAxisRect(true);
        label->setVisible(false);
        m_labels.push_back(label);
    }

    m_ranges = new QCustomPlot(page);
    m_ranges->setObjectName(QStringLiteral("movingRangeChart"));
    SetUpPlot(m_ranges, QStringLiteral("Moving range"));
    m_ranges->xAxis->setLabel(QStringLiteral("Reading since Start or Reset"));
    QCPGraph* ranges = AddGraph(m_ranges, QStringLiteral("Moving range"), Pen(kValueColour, 1));
    ranges->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    AddGraph(m_ranges, QStringLiteral("MR̄"), Pen(kCentreColour, 1.5))->setLineStyle(QCPGraph::lsStepCenter);
    AddGraph(m_ranges, QStringLiteral("UCL = D4 · MR̄"), Pen(kControlColour, 1.5))
        ->setLineStyle(QCPGraph::lsStepCenter);
    // Both charts show the same readings one above the other.
    connect(m_individuals->xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), m_ranges->xAxis,
            qOverload<const QCPRange&>(&QCPAxis::setRange));
    column->addWidget(m_individuals, 3);
    column->addWidget(m_ranges, 2);
    m_tabs->addTab(page, QStringLiteral("&I-MR chart"));
}

void ControlChartWindow::BuildHistogram() {
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("histogramPage"));
    auto* column = new QVBoxLayout(page);
    m_histogram = new QCustomPlot(page);
    m_histogram->setObjectName(QStringLiteral("histogram"));
    SetUpPlot(m_histogram, QStringLiteral("Readings"));
    m_histogram->axisRect()->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    m_histogram->xAxis->setLabel(QStringLiteral("GF"));
    AddGraph(m_histogram, QStringLiteral("Normal curve (mean, s)"), Pen(kControlColour, 1.5));
    AddGraph(m_histogram, QStringLiteral("Tolerance limits"), Pen(kToleranceColour, 2, Qt::DashLine));
    AddGraph(m_histogram, QString(), Pen(kToleranceColour, 2, Qt::DashLine), false);
    AddGraph(m_histogram, QStringLiteral("Set value"), Pen(kCentreColour, 1.5));
    m_bars = new QCPBars(m_histogram->xAxis, m_histogram->yAxis);
    m_bars->setName(QStringLiteral("Readings per bin"));
    m_bars->setPen(Pen(kValueColour.darker(110), 1));
    m_bars->setBrush(kBarColour);
    m_bars->setLayer(QStringLiteral("grid"));  // under the curve and the limit lines
    m_shares = new QLabel(page);
    m_shares->setObjectName(QStringLiteral("histogramShares"));
    m_shares->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_histogram, 1);
    column->addWidget(m_shares);
    m_tabs->addTab(page, QStringLiteral("&Histogram"));
}

void ControlChartWindow::ShowName() {
    const std::string& name = m_st.s().slot[m_slot].displayName;
    setWindowTitle(QStringLiteral("Control Chart, Sensor %1%2")
                       .arg(m_slot)
                       .arg(name.empty() ? QString() : QStringLiteral(": ") + QString::fromStdString(name)));
}

void ControlChartWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Paint(true);
}

void ControlChartWindow::Paint(bool now) {
    if (!isVisible()) {
        return;
    }
    if (!now && m_sincePaint.isValid() && m_sincePaint.elapsed() < kPaintMs) {
        if (!m_paintLater.isActive()) {
            m_paintLater.start(static_cast<int>(kPaintMs - m_sincePaint.elapsed()));
        }
        return;
    }
    m_paintLater.stop();
    m_sincePaint.start();
    ShowLimitsState();
    if (m_tabs->currentIndex() == 0) {
        if (m_chartVersion != m_history.Version()) {
            m_chartVersion = m_history.Version();
            PaintChart();
            ++m_paints;
        }
    } else if (m_histogramVersion != m_history.Version()) {
        m_histogramVersion = m_history.Version();
        PaintHistogram();
        ++m_paints;
    }
}

void ControlChartWindow::PaintChart() {
    const int n = m_history.Size();
    QVector<double> keys(n), values(n), centre(n), upper(n), lower(n), upperTol(n), lowerTol(n);
    QVector<double> ranges(n), rangeCentre(n), rangeUpper(n);
    QVector<double> flaggedKeys, flaggedValues;
    // Labelled: the readings that complete a rule the reading before did not, so that a run of
    // readings that go on completing the same rule carries its label once, where it began.
    std::vector<int> labelled;
    uint8_t previous = 0;
    for (int i = 0; i < n; ++i) {
        const ChartSample& s = m_history.At(i);
        keys[i] = static_cast<double>(s.number);
        values[i] = s.value;
        centre[i] = s.centre;
        upper[i] = s.upperControl;
        lower[i] = s.lowerControl;
        upperTol[i] = s.upper;
        lowerTol[i] = s.lower;
        ranges[i] = s.movingRange;
        rangeCentre[i] = s.meanMovingRange;
        rangeUpper[i] = s.rangeUpper;
        if (s.rules != 0) {
            flaggedKeys << keys[i];
            flaggedValues << s.value;
            if ((s.rules & ~previous) != 0) {
                labelled.push_back(i);
            }
        }
        previous = s.rules;
    }
    // A dot per reading while they stand apart; more readings than that make a band of dots that
    // shows nothing the line does not, at several times the cost of drawing it.
    const QCPScatterStyle dots(n <= kDottedReadings ? QCPScatterStyle::ssDisc : QCPScatterStyle::ssNone, 3);
    m_individuals->graph(Values)->setScatterStyle(dots);
    m_ranges->graph(MovingRanges)->setScatterStyle(dots);
    const QVector<double>* series[] = {&values, &centre, &upper, &lower, &upperTol, &lowerTol};
    for (int trace = Values; trace <= LowerTolerance; ++trace) {
        m_individuals->graph(trace)->setData(keys, *series[trace], true);
    }
    m_individuals->graph(Flagged)->setData(flaggedKeys, flaggedValues, true);
    m_ranges->graph(MovingRanges)->setData(keys, ranges, true);
    m_ranges->graph(RangeCentre)->setData(keys, rangeCentre, true);
    m_ranges->graph(RangeUpper)->setData(keys, rangeUpper, true);

    // The newest of them carry their label; older ones keep their circle.
    const int shown = std::min<int>(kMaxLabels, static_cast<int>(labelled.size()));
    const int firstShown = static_cast<int>(labelled.size()) - shown;
    for (int k = 0; k < kMaxLabels; ++k) {
        QCPItemText* label = m_labels[static_cast<std::size_t>(k)];
        if (k >= shown) {
            label->setVisible(false);
            continue;
        }
        const ChartSample& s = m_history.At(labelled[static_cast<std::size_t>(firstShown + k)]);
        label->position->setCoords(static_cast<double>(s.number), s.value);
        label->setText(RuleNames(m_history.WesternElectric(), s.rules));
        label->setVisible(true);
    }

    const double first = n > 0 ? keys.front() : 1.0;
    const double last = n > 0 ? keys.back() : 25.0;
    m_individuals->xAxis->setRange(first - 0.5, std::max(last, first + 1.0) + 0.5);
    QCPRange y = Span({&values, &centre, &upper, &lower, &upperTol, &lowerTol}, -1.0, 1.0);
    y.upper += 0.06 * y.size();  // room for the rule labels above the highest reading
    m_individuals->yAxis->setRange(y);
    const QCPRange r = Span({&ranges, &rangeUpper}, 0.0, 1.0);
    m_ranges->yAxis->setRange(0.0, std::max(r.upper, 1e-9));
    m_individuals->replot();
    m_ranges->replot();
}

void ControlChartWindow::PaintHistogram() {
    const int n = m_history.Size();
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = m_history.At(i).value;
    }
    // The band and set value of the newest reading: the history is judged against today's band.
    const ChartSample newest = n > 0 ? m_history.At(n - 1) : ChartSample{};
    const stats::Band band{newest.lower, newest.upper};
    stats::HistogramOptions options;
    options.resolution = 0.1;  // the wire carries tenths
    const stats::Histogram h = stats::HistogramOf(values, newest.setValue, band, options);

    QVector<double> mids, counts;
    double width = 1.0;
    for (const stats::HistogramBin& bin : h.bins) {
        mids << (bin.from + bin.to) / 2.0;
        counts << static_cast<double>(bin.count);
        width = bin.to - bin.from;
    }
    m_bars->setWidth(width);
    m_bars->setData(mids, counts, true);

    double top = 1.0;
    for (double c : counts) {
        top = std::max(top, c);
    }
    QVector<double> curveX, curveY;
    const double from = h.bins.empty() ? band.lower : h.bins.front().from;
    const double to = h.bins.empty() ? band.upper : h.bins.back().to;
    if (h.mean && h.deviation && n > 0) {
        constexpr int kSteps = 160;
        for (int i = 0; i <= kSteps; ++i) {
            const double x = from + (to - from) * i / kSteps;
            // Readings the curve expects per bin width around x, on the scale of the bars.
            const double y = static_cast<double>(n) * width * stats::NormalDensity(x, *h.mean, *h.deviation);
            curveX << x;
            curveY << y;
            top = std::max(top, y);
        }
    }
    m_histogram->graph(Curve)->setData(curveX, curveY, true);
    const double lineTop = top * 1.08;
    const auto vertical = [&](HistogramTrace trace, double x, bool show) {
        m_histogram->graph(trace)->setData(show ? QVector<double>{x, x} : QVector<double>{},
                                           show ? QVector<double>{0.0, lineTop} : QVector<double>{}, true);
    };
    vertical(LowerLimit, band.lower, n > 0);
    vertical(UpperLimit, band.upper, n > 0);
    vertical(SetValueLine, newest.setValue, n > 0);
    const double margin = std::max(width, 0.04 * (to - from));
    m_histogram->xAxis->setRange(std::min(from, band.lower) - margin, std::max(to, band.upper) + margin);
    m_histogram->yAxis->setRange(0.0, top * 1.15);
    m_histogram->replot();

    if (n == 0) {
        m_shares->setText(QStringLiteral("No readings yet."));
        return;
    }
    const auto readings = [](int64_t count) {
        return count == 1 ? QStringLiteral("1 reading") : QStringLiteral("%1 readings").arg(count);
    };
    QStringList lines;
    lines << QStringLiteral("Below the lower limit %1: observed %2 (%3), expected %4")
                 .arg(Number(band.lower), Ppm(h.observedBelowPpm), readings(h.observedBelow),
                      Ppm(h.expectedBelowPpm));
    lines << QStringLiteral("Above the upper limit %1: observed %2 (%3), expected %4")
                 .arg(Number(band.upper), Ppm(h.observedAbovePpm), readings(h.observedAbove),
                      Ppm(h.expectedAbovePpm));
    lines << QStringLiteral("%1, mean %2, s %3; expected shares from the normal curve fitted with them")
                 .arg(readings(h.count), h.mean ? Number(*h.mean) : QStringLiteral("–"),
                      h.deviation ? Number(*h.deviation, 4) : QStringLiteral("–"));
    m_shares->setText(lines.join(QLatin1Char('\n')));
}

void ControlChartWindow::ShowLimitsState() {
    const stats::ControlChart& chart = m_st.charts[m_slot];
    const std::optional<config::FrozenLimits>& entry = m_st.frozenLimits[m_slot];
    QString text;
    if (!m_st.options.controlCharts) {
        text =
            QStringLiteral("Control charts are off: Configure > Options… turns them on for the next Start.");
    } else if (const auto& l = chart.limits()) {
        const QString figures =
            QStringLiteral("CL %1, UCL %2, LCL %3, MR̄ %4")
                .arg(Number(l->centre), Number(l->upper), Number(l->lower), Number(l->meanMovingRange, 4));
        if (chart.limitsSource() == stats::LimitsSource::Frozen) {
            text = QStringLiteral("Limits frozen%1: %2.")
                       .arg(entry && !entry->frozenAt.empty()
                                ? QStringLiteral(" on ") + QString::fromStdString(entry->frozenAt)
                                : QString(),
                            figures);
        } else {
            text = QStringLiteral("Limits from the baseline of the first %1 readings: %2.")
                       .arg(chart.settings().baseline)
                       .arg(figures);
        }
    } else {
        text =
            QStringLiteral("Collecting the baseline: %1 of %2 readings; no limits and no rules until then.")
                .arg(std::min<int64_t>(chart.readings(), chart.settings().baseline))
                .arg(chart.settings().baseline);
    }
    if (entry && chart.limitsSource() != stats::LimitsSource::Frozen) {
        text += QStringLiteral(
                    "\nFrozen limits are kept for \"%1\" at set value %2; they apply at Start or Reset "
                    "while the slot has that sensor name and set value.")
                    .arg(QString::fromStdString(entry->sensorName), Number(entry->setValue));
    }
    if (m_limitsText->text() != text) {
        m_limitsText->setText(text);
    }
    const bool canFreeze = !m_locked && m_st.options.controlCharts && chart.limits().has_value();
    const bool canClear = !m_locked && entry.has_value();
    if (m_freeze->isEnabled() != canFreeze) {
        m_freeze->setEnabled(canFreeze);
    }
    if (m_clear->isEnabled() != canClear) {
        m_clear->setEnabled(canClear);
    }
}

void ControlChartWindow::SetLocked(bool locked) {
    m_locked = locked;
    ShowLimitsState();
}

void ControlChartWindow::Freeze() {
    const std::optional<stats::ImrLimits> limits = m_st.charts[m_slot].limits();
    if (m_locked || !m_st.options.controlCharts || !limits) {
        return;
    }
    const core::SensorSlot& sl = m_st.s().slot[m_slot];
    config::FrozenLimits entry;
    entry.sensorName = sl.displayName;
    entry.setValue = sl.displaySetValue;
    entry.centre = limits->centre;
    entry.meanMovingRange = limits->meanMovingRange;
    entry.frozenAt =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    const int result = config::SaveFrozenLimits(m_limitsPath, m_slot, entry);
    if (result != 0) {
        MessagePopup("ATTENTION!", "The frozen limits could not be saved to\n" + m_limitsPath + ":\n" +
                                       config::SaveErrorText(result) + ".\nThe limits are not frozen.");
        return;
    }
    m_st.frozenLimits[m_slot] = entry;
    // From the next reading on; the rules start afresh against them.
    m_st.charts[m_slot].freeze(*limits);
    ShowLimitsState();
}

void ControlChartWindow::ClearFrozen() {
    if (m_locked || !m_st.frozenLimits[m_slot]) {
        return;
    }
    const int result = config::SaveFrozenLimits(m_limitsPath, m_slot, std::nullopt);
    if (result != 0) {
        MessagePopup("ATTENTION!", "The frozen limits could not be removed from\n" + m_limitsPath + ":\n" +
                                       config::SaveErrorText(result) + ".\nThey stay frozen.");
        return;
    }
    m_st.frozenLimits[m_slot].reset();
    if (m_st.charts[m_slot].limitsSource() == stats::LimitsSource::Frozen) {
        m_st.charts[m_slot].unfreeze();
    }
    ShowLimitsState();
}

std::vector<std::pair<double, QString>> ControlChartWindow::FlagLabels() const {
    std::vector<std::pair<double, QString>> labels;
    for (QCPItemText* label : m_labels) {
        if (label->visible()) {
            labels.emplace_back(label->position->key(), label->text());
        }
    }
    return labels;
}

}  // namespace vantorel::ui
