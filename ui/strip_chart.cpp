#include "ui/strip_chart.h"

namespace vantorel::ui {

namespace {

QColor Rgb(uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u));
}

// A trace that the chart draws onto its own picture, with the clip and antialiasing the plot
// gives each of its layers' items when it draws them itself.
class Trace : public QCPGraph {
  public:
    Trace(QCPAxis* keyAxis, QCPAxis* valueAxis) : QCPGraph(keyAxis, valueAxis) {}

    // The area the trace may draw on.
    [[nodiscard]] QRect Area() const { return clipRect().translated(0, -1); }

    void DrawOn(QCPPainter* painter) {
        painter->save();
        painter->setClipRect(Area());
        applyDefaultAntialiasingHint(painter);
        draw(painter);
        painter->restore();
    }
};

Trace* TraceOf(QCustomPlot* plot, int trace) {
    return static_cast<Trace*>(plot->graph(trace));
}

// Part of an image, given in the widget's coordinates, in the image's pixels.
QRectF Pixels(const QRect& area, double ratio) {
    return {QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio};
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
        auto* graph = new Trace(xAxis, yAxis);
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
    // The plot draws the frame alone; the chart draws the traces on top of it (see DrawTraces).
    // They have a layer of their own above every other one, where the plot would draw them.
    addLayer(QStringLiteral("traces"), layer(layerCount() - 1), QCustomPlot::limAbove);
    QCPLayer* traces = layer(QStringLiteral("traces"));
    traces->setMode(QCPLayer::lmLogical);
    traces->setVisible(false);
    for (int trace = 0; trace < 3; ++trace) {
        graph(trace)->setLayer(traces);
    }
    connect(this, &QCustomPlot::afterReplot, this, &StripChart::TakeFrame);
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
        update(TraceArea());
        return;
    }
    yAxis->setRange(m_yRange);
    axisRect()->setBackground(QBrush(Rgb(m_plotColour)));
    m_framedRange = m_yRange;
    m_framedColour = m_plotColour;
    m_framed = true;
    ++m_frameRedraws;
    // The buffers are drawn at once (and taken by TakeFrame); the widget is repainted in the next
    // paint pass.
    replot(QCustomPlot::rpRefreshHint);
}

void StripChart::TakeFrame() {
    const double ratio = bufferDevicePixelRatio();
    const QSize pixels = size() * ratio;
    if (pixels.isEmpty()) {
        m_frame = QImage();
        return;
    }
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
    }
    {
        // What the plot's own paint would put on screen, less the traces.
        QCPPainter painter(&m_frame);
        painter.fillRect(viewport(), mBackgroundBrush);
        drawBackground(&painter);
        for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers) {
            buffer->draw(&painter);
        }
    }
    update();
}

QRect StripChart::TraceArea() {
    return TraceOf(this, 0)->Area().intersected(rect());
}

void StripChart::DrawTraces(QCPPainter& painter) {
    // Drawn straight onto what lies below them, as the plot itself would: a picture of the limit
    // traces laid over the value trace blends their edges differently, and the printed page would
    // not be the page on screen.
    for (int trace = 0; trace < 3; ++trace) {
        TraceOf(this, trace)->DrawOn(&painter);
    }
}

void StripChart::paintEvent(QPaintEvent* event) {
    if (m_frame.isNull() || m_frame.size() != size() * bufferDevicePixelRatio()) {
        QCustomPlot::paintEvent(event);  // the frame, until the plot's next replot after a resize
        return;
    }
    QCPPainter painter(this);
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), m_frame, Pixels(area, m_frame.devicePixelRatio()));
    DrawTraces(painter);
}

}  // namespace vantorel::ui
