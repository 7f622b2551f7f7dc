#include "ui/strip_chart.h"

namespace vantorel::ui {

namespace {

QColor Rgb(uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u));
}

}  // namespace

StripChart::StripChart(QWidget* parent) : QCustomPlot(parent) {
    // Speed over looks: the chart redraws 3000 points per slot several times a second.
    setNotAntialiasedElements(QCP::aeAll);
    setPlottingHints(QCP::phFastPolylines | QCP::phCacheLabels);
    setBackground(QBrush(QColor(0xF4, 0xF5, 0xF6)));
    setMinimumSize(200, 100);

    m_keys.resize(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        m_keys[i] = i;
    }
    const QColor traceColours[3] = {QColor(0x00, 0x20, 0x90), QColor(0x50, 0x50, 0x50),
                                    QColor(0x50, 0x50, 0x50)};
    for (int trace = 0; trace < 3; ++trace) {
        QCPGraph* graph = addGraph();
        QPen pen(traceColours[trace]);
        pen.setWidth(1);
        pen.setCosmetic(true);
        if (trace > 0) {
            pen.setStyle(Qt::DashLine);
        }
        graph->setPen(pen);
        graph->setAdaptiveSampling(true);
    }
    const QFont tickFont(QStringLiteral("DejaVu Sans"), 7);
    xAxis->setRange(0, kPoints);
    xAxis->setTickLabels(false);
    xAxis->setTicks(false);
    yAxis->setTickLabelFont(tickFont);
    yAxis->setRange(m_yRange);
    axisRect()->setAutoMargins(QCP::msLeft | QCP::msBottom);
    axisRect()->setMargins(QMargins(0, 4, 4, 0));
    axisRect()->setMinimumMargins(QMargins(0, 4, 4, 2));
    axisRect()->setBackground(QBrush(Rgb(m_plotColour)));
    // The traces have a paint buffer of their own: while the axis range and the plot-area colour
    // stay as they were, a redraw draws only the traces again, not the axes, grid and labels.
    // On top of every other layer, so the frame needs one buffer below the traces rather than one
    // below and one above, and a paint draws two buffers instead of three.
    QCPLayer* traces = layer(QStringLiteral("main"));
    traces->setMode(QCPLayer::lmBuffered);
    moveLayer(traces, layer(layerCount() - 1), QCustomPlot::limAbove);
    // The chart fills all of its area, so nothing below it is painted again when it changes.
    setAttribute(Qt::WA_OpaquePaintEvent);

    m_timer.setSingleShot(true);
    m_timer.setInterval(kRepaintMs);
    connect(&m_timer, &QTimer::timeout, this, &StripChart::Redraw);
    Redraw();
}

void StripChart::SetHistory(const std::array<double, core::kChartHistory>& history) {
    m_history = history;
    MarkDirty();
}

void StripChart::SetYRange(double lower, double upper) {
    m_yRange = QCPRange(lower, upper);
    MarkDirty();
}

void StripChart::SetPlotAreaColour(uint32_t rgb) {
    if (rgb == m_plotColour) {
        return;
    }
    m_plotColour = rgb;
    MarkDirty();
}

void StripChart::Flush() {
    if (m_timer.isActive()) {
        m_timer.stop();
        Redraw();
    }
}

void StripChart::showEvent(QShowEvent* event) {
    QCustomPlot::showEvent(event);
    // A hidden chart keeps its data but not its frame. Draw all of it now, not in a later pass of
    // the event loop: a picture taken of the page as soon as it is shown (a printout) must show
    // the current range and colour, as the screen does.
    m_timer.stop();
    m_framed = false;
    Redraw();
}

void StripChart::MarkDirty() {
    if (!m_timer.isActive()) {
        m_timer.start();
    }
}

void StripChart::Redraw() {
    QVector<double> values(kPoints);
    for (int trace = 0; trace < 3; ++trace) {
        for (int i = 0; i < kPoints; ++i) {
            values[i] = Point(trace, i);
        }
        graph(trace)->setData(m_keys, values, true);
    }
    ++m_repaints;
    if (!isVisible()) {
        m_framed = false;  // the frame is drawn again when the chart is shown
        return;
    }
    if (m_framed && m_yRange == m_framedRange && m_plotColour == m_framedColour) {
        layer(QStringLiteral("main"))->replot();
        return;
    }
    yAxis->setRange(m_yRange);
    axisRect()->setBackground(QBrush(Rgb(m_plotColour)));
    m_framedRange = m_yRange;
    m_framedColour = m_plotColour;
    m_framed = true;
    ++m_frameRedraws;
    // The buffers are drawn at once; the widget is repainted in the next paint pass.
    replot(QCustomPlot::rpRefreshHint);
}

}  // namespace vantorel::ui
