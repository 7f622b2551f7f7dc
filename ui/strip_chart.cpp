#include "ui/strip_chart.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vantorel::ui {

namespace {

QColor Rgb(uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(rgb | 0xFF000000u));
}

// The whole number at or below v, for a v well within the range of int (std::floor is a call).
int Floor(double v) {
    const int t = static_cast<int>(v);
    return t - (v < t ? 1 : 0);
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
    ++m_repaints;
    m_canvasDirty = true;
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
    m_canvasDirty = true;
    if (pixels.isEmpty()) {
        m_frame = QImage();
        return;
    }
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
    }
    {
        // What the plot's own paint would put on screen.
        QCPPainter painter(&m_frame);
        painter.fillRect(viewport(), mBackgroundBrush);
        drawBackground(&painter);
        for (const QSharedPointer<QCPAbstractPaintBuffer>& buffer : mPaintBuffers) {
            buffer->draw(&painter);
        }
    }
    update();
}

QRect StripChart::TraceArea() const {
    // The plot area less the bottom axis line, which lies on its last row.
    return axisRect()->rect().translated(0, -1).intersected(rect());
}

void StripChart::DrawCanvas() {
    m_canvasDirty = false;
    const double ratio = m_frame.devicePixelRatio();
    m_canvasArea = TraceArea();
    const QRect pixels = Pixels(m_canvasArea, ratio).toAlignedRect().intersected(m_frame.rect());
    m_canvasOrigin = pixels.topLeft();
    if (m_canvas.size() != pixels.size()) {
        m_canvas = QImage(pixels.size(), QImage::Format_RGB32);
    }
    m_canvas.setDevicePixelRatio(ratio);
    if (pixels.isEmpty()) {
        return;
    }
    const size_t rowBytes = static_cast<size_t>(pixels.width()) * sizeof(QRgb);
    for (int y = 0; y < pixels.height(); ++y) {
        std::memcpy(m_canvas.scanLine(y), m_frame.constScanLine(pixels.y() + y) + pixels.x() * sizeof(QRgb),
                    rowBytes);
    }
    // The limits lie over the value, so that the band stays visible where the value runs along it.
    DrawTrace(0, kValueColour, false);
    DrawTrace(1, kLimitColour, true);
    DrawTrace(2, kLimitColour, true);
}

void StripChart::DrawTrace(int trace, QRgb colour, bool dashed) {
    const int width = m_canvas.width();
    const int height = m_canvas.height();
    const double ratio = m_canvas.devicePixelRatio();
    // The axes are linear: a point's pixel is a + b * coordinate, in the canvas's pixels.
    const double xa = xAxis->coordToPixel(0.0) * ratio - m_canvasOrigin.x();
    const double xb = xAxis->coordToPixel(1.0) * ratio - m_canvasOrigin.x() - xa;
    const double ya = yAxis->coordToPixel(0.0) * ratio - m_canvasOrigin.y();
    const double yb = yAxis->coordToPixel(1.0) * ratio - m_canvasOrigin.y() - ya;
    // The rows each column covers: the line through the points is connected and runs from left
    // to right, so within a column it covers one run of rows.
    m_low.assign(static_cast<size_t>(width), height);
    m_high.assign(static_cast<size_t>(width), -1);
    const auto cover = [&](int c, double y0, double y1) {
        if (c < 0 || c >= width) {
            return;
        }
        const double low = std::clamp(std::min(y0, y1), -1.0, static_cast<double>(height));
        const double high = std::clamp(std::max(y0, y1), -1.0, static_cast<double>(height));
        const auto i = static_cast<size_t>(c);
        m_low[i] = std::min(m_low[i], Floor(low));
        m_high[i] = std::max(m_high[i], Floor(high));
    };
    bool joined = false;  // whether the previous point is drawn and the line goes on from it
    double px = 0.0;
    double py = 0.0;
    for (int i = 0; i < kPoints; ++i) {
        const double x = xa + xb * i;
        const double y = ya + yb * Point(trace, i);
        if (!std::isfinite(y)) {
            joined = false;
            continue;
        }
        const int at = Floor(x);
        if (!joined || x <= px) {
            cover(at, y, y);
        } else if (at == Floor(px)) {
            cover(at, py, y);  // the segment lies within one column
        } else {
            // The segment from the previous point, column by column: in each column the rows
            // between where it enters and where it leaves.
            const int from = std::max(0, Floor(px));
            const int to = std::min(width - 1, at);
            const double slope = (y - py) / (x - px);
            for (int c = from; c <= to; ++c) {
                const double enter = std::max(px, static_cast<double>(c));
                const double leave = std::min(x, static_cast<double>(c + 1));
                cover(c, py + slope * (enter - px), py + slope * (leave - px));
            }
        }
        px = x;
        py = y;
        joined = true;
    }
    const int* const low = m_low.data();
    const int* const high = m_high.data();
    int64_t covered = 0;
    for (int c = 0; c < width; ++c) {
        covered += std::max(0, std::min(height - 1, high[c]) - std::max(0, low[c]) + 1);
    }
    if (covered * 4 < static_cast<int64_t>(width) * height) {
        // A steady limit, a calm value: a few rows, column by column.
        uchar* const bits = m_canvas.bits();
        const qsizetype stride = m_canvas.bytesPerLine();
        for (int c = 0; c < width; ++c) {
            const int first = std::max(0, low[c]);
            const int last = std::min(height - 1, high[c]);
            uchar* pixel = bits + first * stride + c * static_cast<qsizetype>(sizeof(QRgb));
            for (int r = first; r <= last; ++r, pixel += stride) {
                if (!dashed || ((c + r) & 7) < 5) {
                    *reinterpret_cast<QRgb*>(pixel) = colour;
                }
            }
        }
        return;
    }
    // A noisy value covers much of the canvas: row by row, in the order the pixels lie in memory,
    // without a branch per pixel.
    const int top = std::max(0, *std::min_element(m_low.begin(), m_low.end()));
    const int bottom = std::min(height - 1, *std::max_element(m_high.begin(), m_high.end()));
    for (int r = top; r <= bottom; ++r) {
        auto* line = reinterpret_cast<QRgb*>(m_canvas.scanLine(r));
        for (int c = 0; c < width; ++c) {
            const bool on = (low[c] <= r) & (r <= high[c]) & (!dashed | (((c + r) & 7) < 5));
            line[c] = on ? colour : line[c];
        }
    }
}

void StripChart::paintEvent(QPaintEvent* event) {
    if (m_frame.isNull() || m_frame.size() != size() * bufferDevicePixelRatio()) {
        QCustomPlot::paintEvent(event);  // the frame, until the plot's next replot after a resize
        return;
    }
    if (m_canvasDirty) {
        DrawCanvas();
    }
    QPainter painter(this);
    const QRect area = event->rect();
    if (!m_canvasArea.contains(area)) {
        painter.drawImage(area.topLeft(), m_frame, Pixels(area, m_frame.devicePixelRatio()));
    }
    painter.drawImage(QPointF(m_canvasOrigin) / m_canvas.devicePixelRatio(), m_canvas);
}

}  // namespace vantorel::ui
