#include "ui/strip_chart.h"

#include <bit>
#include <cmath>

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

// The same number, NaN and the sign of zero included.
bool Same(double a, double b) {
    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b);
}

// A painter that draws on whole pixels, as a picture of the widget of the same size would: no
// scaling, no shift by a part of a pixel.
bool OnWholePixels(const QPainter& painter) {
    const QTransform t = painter.deviceTransform();
    return painter.device()->devicePixelRatio() == 1 && t.type() <= QTransform::TxTranslate &&
           t.dx() == std::round(t.dx()) && t.dy() == std::round(t.dy());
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

    QVector<double> keys(kPoints);
    for (int i = 0; i < kPoints; ++i) {
        keys[i] = i;
    }
    const QVector<double> zeros(kPoints, 0.0);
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
        // The points keep their keys; a redraw puts the history's values into them in place.
        graph->setData(keys, zeros, true);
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

bool StripChart::TakeTrace(int trace) {
    bool changed = false;
    auto point = graph(trace)->data()->begin();
    for (int i = 0; i < kPoints; ++i, ++point) {
        const double value = Point(trace, i);
        if (!Same(point->value, value)) {
            point->value = value;
            changed = true;
        }
    }
    return changed;
}

void StripChart::Redraw() {
    TakeTrace(0);
    const bool upper = TakeTrace(1);
    const bool lower = TakeTrace(2);
    m_limitsSteady = !upper && !lower;
    if (!m_limitsSteady) {
        ++m_limitsSerial;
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
    ++m_limitsSerial;  // the limit traces lie on other pixels in another frame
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
    TraceOf(this, 0)->DrawOn(&painter);
    const bool whole = OnWholePixels(painter);
    if (m_limitsSteady && whole && m_runsSerial == m_limitsSerial && m_runsUsable) {
        for (const Run& run : m_limitRuns) {
            painter.fillRect(run.rect, QColor::fromRgb(run.colour));
        }
        ++m_keptLimitPaints;
        return;
    }
    TraceOf(this, 1)->DrawOn(&painter);
    TraceOf(this, 2)->DrawOn(&painter);
    if (m_limitsSteady && whole && m_runsSerial != m_limitsSerial) {
        m_runsUsable = KeepLimits();
        m_runsSerial = m_limitsSerial;
    }
}

bool StripChart::KeepLimits() {
    m_limitRuns.clear();
    QImage layer(size(), QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        QCPPainter painter(&layer);
        TraceOf(this, 1)->DrawOn(&painter);
        TraceOf(this, 2)->DrawOn(&painter);
    }
    for (int y = 0; y < layer.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(layer.constScanLine(y));
        for (int x = 0; x < layer.width();) {
            const QRgb colour = line[x];
            if (qAlpha(colour) == 0) {
                ++x;
                continue;
            }
            if (qAlpha(colour) != 255) {
                m_limitRuns.clear();  // a blended edge is not the same on another background
                return false;
            }
            int end = x + 1;
            while (end < layer.width() && line[end] == colour) {
                ++end;
            }
            m_limitRuns.push_back({QRect(x, y, end - x, 1), colour});
            x = end;
        }
    }
    return true;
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
