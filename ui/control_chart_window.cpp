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

// The smallest of 1, 2, 2.5 and 5 times a power of ten that is at least `x` (> 0).
double RoundStep(double x) {
    const double power = std::pow(10.0, std::floor(std::log10(x)));
    for (double m : {1.0, 2.0, 2.5, 5.0}) {
        if (m * power >= x) {
            return m * power;
        }
    }
    return 10.0 * power;
}

// Part of an image, given in the widget's coordinates, in the image's pixels.
QRectF Pixels(const QRect& area, double ratio) {
    return {QPointF(area.topLeft()) * ratio, QSizeF(area.size()) * ratio};
}

// The paint buffer a layer of `plot` draws into: neighbouring logical layers share one, a buffered
// layer has one of its own (the plot assigns them so at every replot).
int BufferOf(const QCustomPlot& plot, const QCPLayer* wanted) {
    int buffer = 0;
    for (int i = 0; i < plot.layerCount(); ++i) {
        const QCPLayer* layer = plot.layer(i);
        if (layer->mode() == QCPLayer::lmBuffered) {
            ++buffer;
        }
        if (layer == wanted) {
            return buffer;
        }
        if (layer->mode() == QCPLayer::lmBuffered && i + 1 < plot.layerCount() &&
            plot.layer(i + 1)->mode() == QCPLayer::lmLogical) {
            ++buffer;
        }
    }
    return -1;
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

QCPRange ReadingSpan(const QCPRange& current, int64_t first, int64_t last, int64_t step) {
    const double from = static_cast<double>(first) - 0.5;
    const double to = static_cast<double>(last) + 0.5;
    if (first > 1) {
        // The history is full and moves on: the full history and a step's room to move into,
        // kept until the newest reading reaches its end.
        if (current.lower <= from && current.upper >= to && current.size() > ChartHistory::kCapacity) {
            return current;
        }
        const int64_t start = (first - 1) / step * step;
        return {static_cast<double>(start) + 0.5,
                static_cast<double>(start + ChartHistory::kCapacity + step) + 0.5};
    }
    // Numbers start at 1: the span starts before reading 1 and grows with the history.
    const int64_t needed = std::max<int64_t>(last, 1);
    for (int64_t width : {25, 50, 100, 250, 500, 1000}) {
        if (needed <= width) {
            return {0.5, static_cast<double>(width) + 0.5};
        }
    }
    return {0.5, to};
}

QCPRange SteadyRange(const QCPRange& current, double low, double high, double above, double floor) {
    if (!(low <= high)) {
        return {std::max(-1.0, floor), std::max(-1.0, floor) + 2.0};
    }
    const double margin = high > low ? 0.06 * (high - low) : std::max(1.0, std::fabs(high) * 0.05);
    QCPRange wanted(std::max(low - margin, floor), high + margin);
    wanted.upper += above * (wanted.upper - (low - margin));
    // Kept while it holds what is wanted and is at most half as wide again: a new snapped range
    // is at most a fifth wider than wanted, so a range is not snapped again at the next reading.
    if (current.lower <= wanted.lower && current.upper >= wanted.upper &&
        current.size() <= 1.5 * wanted.size()) {
        return current;
    }
    const double step = RoundStep(wanted.size() / 20.0);
    return {std::max(std::floor(wanted.lower / step) * step, floor), std::ceil(wanted.upper / step) * step};
}

FramedChart::FramedChart(QWidget* parent) : QCustomPlot(parent) {
    // The legend draws into a buffer of its own, so it can be put back over the traces.
    layer(QStringLiteral("legend"))->setMode(QCPLayer::lmBuffered);
    connect(this, &QCustomPlot::afterReplot, this, &FramedChart::TakeFrame);
    // The chart fills all of its area, so nothing below it is painted again when it changes.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int FramedChart::AddTrace(const QString& name, const QPen& pen, Look look) {
    // The legend's entry: a graph that holds no data, drawn by the legend alone.
    QCPGraph* entry = addGraph();
    entry->setName(name);
    entry->setPen(pen);
    if (look == Look::Circles) {
        entry->setLineStyle(QCPGraph::lsNone);
        entry->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, pen, Qt::NoBrush, 10));
    }
    if (name.isEmpty()) {
        entry->removeFromLegend();
    }
    m_traces.push_back(Trace{pen, look, false, {}});
    m_stamps.emplace_back();
    return static_cast<int>(m_traces.size()) - 1;
}

void FramedChart::SetLabelLook(const QFont& font, const QColor& colour) {
    m_labelFont = font;
    m_textBoxes.clear();
    m_labelColour = colour;
}

void FramedChart::Show(const QCPRange& keys, const QCPRange& values) {
    if (m_framed && keys == m_framedKeys && values == m_framedValues) {
        const QRegion changed = Changes();
        if (!changed.isEmpty()) {
            update(changed);
        }
    } else {
        xAxis->setRange(keys);
        yAxis->setRange(values);
        m_framedKeys = keys;
        m_framedValues = values;
        m_framed = true;
        ++m_frameRedraws;
        // The buffers are drawn at once (and taken by TakeFrame, which has all of the chart
        // painted again); the widget is repainted in the next paint pass.
        replot(QCustomPlot::rpRefreshHint);
    }
    m_shown = m_traces;
    m_shownLabels = m_labels;
}

QRegion FramedChart::Changes() const {
    const QRect area = axisRect()->rect();
    if (m_shown.size() != m_traces.size()) {
        return area;
    }
    QRegion changed;
    // The columns of the readings from `from` to `to`, wide enough for what is drawn around them.
    const auto columns = [&](double from, double to) {
        const double a = xAxis->coordToPixel(from);
        const double b = xAxis->coordToPixel(to);
        const int left = static_cast<int>(std::floor(std::min(a, b))) - kReach;
        const int right = static_cast<int>(std::ceil(std::max(a, b))) + kReach;
        changed += QRect(left, area.top(), right - left + 1, area.height()).intersected(area);
    };
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (std::size_t t = 0; t < m_traces.size(); ++t) {
        const QVector<QPointF>& was = m_shown[t].points;
        const QVector<QPointF>& now = m_traces[t].points;
        if (m_shown[t].dots != m_traces[t].dots) {
            return area;
        }
        // Both hold their points by rising key: walked side by side, a key only one of them has or
        // whose value differs changes the drawing from the key before it to the key after it.
        qsizetype i = 0;
        qsizetype j = 0;
        double previous = std::nan("");
        double from = std::nan("");
        double to = 0.0;
        bool differed = false;
        while (i < was.size() || j < now.size()) {
            double key = 0.0;
            bool differs = true;
            if (j == now.size() || (i < was.size() && was[i].x() < now[j].x())) {
                key = was[i++].x();
            } else if (i == was.size() || now[j].x() < was[i].x()) {
                key = now[j++].x();
            } else {
                key = now[j].x();
                differs = !same(was[i++].y(), now[j++].y());
            }
            if (differs || differed) {
                if (std::isnan(from)) {
                    from = std::isnan(previous) ? key : previous;
                }
                to = key;
            } else if (!std::isnan(from)) {
                columns(from, to);
                from = std::nan("");
            }
            differed = differs;
            previous = key;
        }
        if (!std::isnan(from)) {
            columns(from, to);
        }
    }
    // A label that came or went.
    const auto among = [](const Label& label, const std::vector<Label>& labels) {
        return std::any_of(labels.begin(), labels.end(),
                           [&](const Label& l) { return l.at == label.at && l.text == label.text; });
    };
    for (const Label& label : m_shownLabels) {
        if (!among(label, m_labels)) {
            changed += BoxOf(label.text).rect.translated(LabelPoint(label)).intersected(area);
        }
    }
    for (const Label& label : m_labels) {
        if (!among(label, m_shownLabels)) {
            changed += BoxOf(label.text).rect.translated(LabelPoint(label)).intersected(area);
        }
    }
    return changed;
}

const FramedChart::TextBox& FramedChart::BoxOf(const QString& text) const {
    auto box = m_textBoxes.find(text);
    if (box == m_textBoxes.end()) {
        // Few texts ("N1", "N2,N5"): each is measured once.
        const QFontMetrics metrics(m_labelFont);
        const int advance = metrics.horizontalAdvance(text);
        // Centred above the point, clear of its circle.
        const QPoint offset(-advance / 2, -7 - metrics.descent());
        box = m_textBoxes.insert(
            text, {offset, metrics.boundingRect(text).translated(offset).adjusted(-1, -1, 1, 1)});
    }
    return *box;
}

QPoint FramedChart::LabelPoint(const Label& label) const {
    return QPoint(static_cast<int>(std::lround(xAxis->coordToPixel(label.at.x()))),
                  static_cast<int>(std::lround(yAxis->coordToPixel(label.at.y()))));
}

void FramedChart::TakeFrame() {
    const double ratio = bufferDevicePixelRatio();
    const QSize pixels = size() * ratio;
    m_legendRect = legend->visible() ? legend->outerRect().intersected(rect()) : QRect();
    if (pixels.isEmpty()) {
        m_frame = QImage();
        m_legend = QImage();
        return;
    }
    if (m_frame.size() != pixels) {
        m_frame = QImage(pixels, QImage::Format_RGB32);
        m_frame.setDevicePixelRatio(ratio);
    }
    if (m_legend.size() != m_legendRect.size() * ratio) {
        m_legend = QImage(m_legendRect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        m_legend.setDevicePixelRatio(ratio);
    }
    m_legend.fill(Qt::transparent);
    const int legendBuffer = BufferOf(*this, legend->layer());
    {
        // What the plot's own paint would put on screen: the buffers below the legend's make the
        // frame, the legend's the picture laid over the traces (with the layers above it, which
        // hold nothing outside the legend: the charts take no selections).
        QCPPainter frame(&m_frame);
        frame.fillRect(viewport(), mBackgroundBrush);
        drawBackground(&frame);
        QCPPainter over(&m_legend);
        over.translate(-m_legendRect.topLeft());
        for (int i = 0; i < mPaintBuffers.size(); ++i) {
            mPaintBuffers[i]->draw(legendBuffer >= 0 && i >= legendBuffer ? &over : &frame);
        }
    }
    update();
}

void FramedChart::paintEvent(QPaintEvent* event) {
    const bool framed = !m_frame.isNull() && m_frame.size() == size() * bufferDevicePixelRatio();
    if (!framed) {
        // The plot's own picture until its next replot after a resize, traces on top.
        QCustomPlot::paintEvent(event);
        QPainter painter(this);
        DrawTraces(painter, rect());
        return;
    }
    QPainter painter(this);
    // Mostly a column or two where readings came or went: each is drawn on its own, from the
    // points that reach into it.
    const QRegion region = event->region();
    const QRect area = axisRect()->rect();
    std::vector<QRect> parts(region.begin(), region.end());
    if (parts.size() > 8) {
        parts = {region.boundingRect()};
    }
    for (const QRect& part : parts) {
        painter.drawImage(part.topLeft(), m_frame, Pixels(part, m_frame.devicePixelRatio()));
        const QRect traces = part.intersected(area);
        if (!traces.isEmpty()) {
            painter.setClipRect(traces);
            DrawTraces(painter, traces);
            painter.setClipping(false);
        }
        const QRect legendPart = m_legendRect.intersected(part);
        if (!legendPart.isEmpty() && !m_legend.isNull()) {
            painter.drawImage(
                legendPart.topLeft(), m_legend,
                Pixels(legendPart.translated(-m_legendRect.topLeft()), m_legend.devicePixelRatio()));
        }
    }
}

void FramedChart::DrawTraces(QPainter& painter, const QRect& part) const {
    const QRect area = axisRect()->rect();
    painter.save();
    painter.setClipRect(area, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QCPAxis& x = *xAxis;
    const QCPAxis& y = *yAxis;
    const auto pixel = [&](double key, double value) {
        return QPointF(x.coordToPixel(key), y.coordToPixel(value));
    };
    // The keys whose drawing reaches into the part.
    const double fromKey = x.pixelToCoord(part.left() - kReach);
    const double toKey = x.pixelToCoord(part.right() + kReach);
    QPolygonF line;
    const auto flush = [&] {
        if (line.size() > 1) {
            painter.drawPolyline(line);
        }
        line.clear();
    };
    for (const Trace& trace : m_traces) {
        const QVector<QPointF>& points = trace.points;
        // From the point before the part to the point after it, so that the lines into and out
        // of it are drawn.
        const auto byKey = [](const QPointF& p, double key) { return p.x() < key; };
        qsizetype begin = std::lower_bound(points.begin(), points.end(), fromKey, byKey) - points.begin();
        qsizetype end = std::lower_bound(points.begin(), points.end(), toKey, byKey) - points.begin();
        begin = std::max<qsizetype>(begin - 1, 0);
        end = std::min<qsizetype>(end + 1, points.size());
        painter.setPen(trace.pen);
        painter.setBrush(Qt::NoBrush);
        switch (trace.look) {
            case Look::Line:
                for (qsizetype i = begin; i < end; ++i) {
                    if (std::isfinite(points[i].y())) {
                        line << pixel(points[i].x(), points[i].y());
                    } else {
                        flush();
                    }
                }
                flush();
                if (trace.dots) {
                    // On whole pixels: the painter fills such small discs directly, others by
                    // way of a path, at many times the cost.
                    painter.setBrush(trace.pen.color());
                    for (qsizetype i = begin; i < end; ++i) {
                        if (std::isfinite(points[i].y())) {
                            const QPoint at = pixel(points[i].x(), points[i].y()).toPoint();
                            painter.drawEllipse(QRect(at.x() - 1, at.y() - 1, 3, 3));
                        }
                    }
                }
                break;
            case Look::Steps: {
                // A level from the first reading of a stretch to its last, each change halfway
                // between two readings; a missing value ends the stretch. Each level and each
                // change is a line of its own whose dashes are counted from the chart's left
                // (top) edge, so that a part drawn alone, or a line that lost its first readings,
                // has its dashes where the whole line has them.
                const double unit = std::max(1.0, trace.pen.widthF());
                const bool dashed = trace.pen.style() != Qt::SolidLine;
                const auto segment = [&](QPointF a, QPointF b) {
                    if (b.x() < a.x() || b.y() < a.y()) {
                        std::swap(a, b);
                    }
                    if (dashed) {
                        QPen pen = trace.pen;
                        pen.setDashOffset((a.y() == b.y() ? a.x() : a.y()) / unit);
                        painter.setPen(pen);
                    }
                    painter.drawLine(a, b);
                };
                double levelFrom = std::nan("");
                for (qsizetype i = begin; i < end; ++i) {
                    const QPointF& p = points[i];
                    if (!std::isfinite(p.y())) {
                        levelFrom = std::nan("");
                        continue;
                    }
                    if (std::isnan(levelFrom)) {
                        levelFrom = p.x();
                    } else if (p.y() != points[i - 1].y()) {
                        const double before = points[i - 1].y();
                        const double half = (points[i - 1].x() + p.x()) / 2.0;
                        segment(pixel(levelFrom, before), pixel(half, before));
                        segment(pixel(half, before), pixel(half, p.y()));
                        levelFrom = half;
                    }
                    if (i + 1 == end || !std::isfinite(points[i + 1].y())) {
                        segment(pixel(levelFrom, p.y()), pixel(p.x(), p.y()));
                    }
                }
                break;
            }
            case Look::Circles: {
                // A circle with a wide pen is stroked by way of a path: it is drawn once and
                // then copied to each point.
                const qreal ratio = painter.device()->devicePixelRatioF();
                QImage& stamp = m_stamps[&trace - m_traces.data()];
                if (stamp.isNull() || stamp.devicePixelRatio() != ratio) {
                    stamp =
                        QImage(QSize(2 * kReach, 2 * kReach) * ratio, QImage::Format_ARGB32_Premultiplied);
                    stamp.setDevicePixelRatio(ratio);
                    stamp.fill(Qt::transparent);
                    QPainter circle(&stamp);
                    circle.setPen(trace.pen);
                    circle.drawEllipse(QPointF(kReach, kReach), 5.0, 5.0);
                }
                for (qsizetype i = begin; i < end; ++i) {
                    if (std::isfinite(points[i].y())) {
                        const QPoint at = pixel(points[i].x(), points[i].y()).toPoint();
                        painter.drawImage(at - QPoint(kReach, kReach), stamp);
                    }
                }
                break;
            }
        }
    }
    if (!m_labels.empty()) {
        painter.setFont(m_labelFont);
        painter.setPen(m_labelColour);
        for (const Label& label : m_labels) {
            const TextBox& box = BoxOf(label.text);
            const QPoint at = LabelPoint(label);
            if (box.rect.translated(at).intersects(part)) {
                painter.drawText(at + box.origin, label.text);
            }
        }
    }
    painter.restore();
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
    using Look = FramedChart::Look;
    auto* page = new QWidget(m_tabs);
    page->setObjectName(QStringLiteral("chartPage"));
    auto* column = new QVBoxLayout(page);
    m_individuals = new FramedChart(page);
    m_individuals->setObjectName(QStringLiteral("individualsChart"));
    SetUpPlot(m_individuals, QStringLiteral("GF"));
    m_individuals->AddTrace(QStringLiteral("Readings"), Pen(kValueColour, 1), Look::Line);
    m_individuals->graph(Values)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    // The limits are drawn per reading, so a limit that came or changed during the window shows
    // where it did.
    m_individuals->AddTrace(QStringLiteral("CL"), Pen(kCentreColour, 1.5), Look::Steps);
    m_individuals->AddTrace(QStringLiteral("UCL, LCL (CL ± 3σ̂)"), Pen(kControlColour, 1.5), Look::Steps);
    m_individuals->AddTrace(QString(), Pen(kControlColour, 1.5), Look::Steps);
    m_individuals->AddTrace(QStringLiteral("Tolerance limits"), Pen(kToleranceColour, 2, Qt::DashLine),
                            Look::Steps);
    m_individuals->AddTrace(QString(), Pen(kToleranceColour, 2, Qt::DashLine), Look::Steps);
    m_individuals->AddTrace(QStringLiteral("Out of control (rule)"), Pen(kFlagColour, 2), Look::Circles);
    m_individuals->SetLabelLook(QFont(QStringLiteral("DejaVu Sans"), 7, QFont::Bold), kFlagColour);

    m_ranges = new FramedChart(page);
    m_ranges->setObjectName(QStringLiteral("movingRangeChart"));
    SetUpPlot(m_ranges, QStringLiteral("Moving range"));
    m_ranges->xAxis->setLabel(QStringLiteral("Reading since Start or Reset"));
    m_ranges->AddTrace(QStringLiteral("Moving range"), Pen(kValueColour, 1), Look::Line);
    m_ranges->graph(MovingRanges)->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, 3));
    m_ranges->AddTrace(QStringLiteral("MR̄"), Pen(kCentreColour, 1.5), Look::Steps);
    m_ranges->AddTrace(QStringLiteral("UCL = D4 · MR̄"), Pen(kControlColour, 1.5), Look::Steps);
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
    QVector<QPointF>* traces[kTraces];
    for (int t = 0; t < kTraces; ++t) {
        traces[t] = &m_individuals->TraceAt(t).points;
        traces[t]->resize(t == Flagged ? 0 : n);
    }
    QVector<QPointF>* ranges[kRangeTraces];
    for (int t = 0; t < kRangeTraces; ++t) {
        ranges[t] = &m_ranges->TraceAt(t).points;
        ranges[t]->resize(n);
    }
    std::vector<FramedChart::Label>& labels = m_individuals->Labels();
    labels.clear();
    // Labelled: the readings that complete a rule the reading before did not, so that a run of
    // readings that go on completing the same rule carries its label once, where it began.
    std::vector<int> labelled;
    uint8_t previous = 0;
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    double rangeHigh = -low;
    const auto span = [](double v, double& lo, double& hi) {
        if (std::isfinite(v)) {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
    };
    for (int i = 0; i < n; ++i) {
        const ChartSample& s = m_history.At(i);
        const double key = static_cast<double>(s.number);
        const double values[] = {s.value, s.centre, s.upperControl, s.lowerControl, s.upper, s.lower};
        for (int t = Values; t <= LowerTolerance; ++t) {
            (*traces[t])[i] = QPointF(key, values[t]);
            span(values[t], low, high);
        }
        (*ranges[MovingRanges])[i] = QPointF(key, s.movingRange);
        (*ranges[RangeCentre])[i] = QPointF(key, s.meanMovingRange);
        (*ranges[RangeUpper])[i] = QPointF(key, s.rangeUpper);
        for (double v : {s.movingRange, s.rangeUpper}) {
            if (std::isfinite(v)) {
                rangeHigh = std::max(rangeHigh, v);
            }
        }
        if (s.rules != 0) {
            *traces[Flagged] << QPointF(key, s.value);
            if ((s.rules & ~previous) != 0) {
                labelled.push_back(i);
            }
        }
        previous = s.rules;
    }
    // The newest of them carry their label; older ones keep their circle.
    const std::size_t shown = std::min<std::size_t>(kMaxLabels, labelled.size());
    for (std::size_t k = labelled.size() - shown; k < labelled.size(); ++k) {
        const ChartSample& s = m_history.At(labelled[k]);
        labels.push_back({QPointF(static_cast<double>(s.number), s.value),
                          RuleNames(m_history.WesternElectric(), s.rules)});
    }
    // A dot per reading while they stand apart; more readings than that make a band of dots that
    // shows nothing the line does not, at several times the cost of drawing it.
    m_individuals->TraceAt(Values).dots = n <= kDottedReadings;
    m_ranges->TraceAt(MovingRanges).dots = n <= kDottedReadings;

    // The axes move in steps (see ReadingSpan, SteadyRange): most readings leave the frames as
    // they are. The x axis moves on by about half a second of the readings that came during its
    // last span, so that fast sensors do not have the frames drawn again many times a second.
    const int64_t newest = n > 0 ? m_history.At(n - 1).number : 0;
    if (m_shownNewest > 0 && newest > m_shownNewest && m_sinceChart.isValid()) {
        const double perSecond = static_cast<double>(newest - m_shownNewest) * 1000.0 /
                                 static_cast<double>(std::max<qint64>(m_sinceChart.elapsed(), kPaintMs));
        m_fastest = std::max(m_fastest, perSecond);
    }
    m_shownNewest = newest;
    m_sinceChart.start();
    int64_t step = 500;
    for (int64_t s : {100, 200}) {
        if (m_fastest / 2.0 <= static_cast<double>(s)) {
            step = s;
            break;
        }
    }
    const QCPRange keys = ReadingSpan(m_individuals->xAxis->range(), n > 0 ? m_history.At(0).number : 1,
                                      n > 0 ? newest : 25, step);
    if (keys != m_individuals->xAxis->range()) {
        m_fastest = 0.0;
    }
    // Room for the rule labels above the highest reading.
    m_individuals->Show(keys, SteadyRange(m_individuals->yAxis->range(), low, high, 0.06));
    m_ranges->Show(keys, std::isfinite(rangeHigh)
                             ? SteadyRange(m_ranges->yAxis->range(), 0.0, rangeHigh, 0.0, 0.0)
                             : QCPRange(0.0, 1.0));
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

    ShowShares(h, band, n);
    // The bars, the limits and the curve change with the bins, the band and the set value. The
    // curve also follows the mean and s, but while every bin keeps its count a reading that came
    // took the place of one in its own bin: the mean moved by less than a bin width over the
    // number of readings, nothing to see. The shares are written anew all the same.
    HistogramShown shown{{}, band.lower, band.upper, newest.setValue};
    for (const stats::HistogramBin& bin : h.bins) {
        shown.bins.insert(shown.bins.end(), {bin.from, bin.to, static_cast<double>(bin.count)});
    }
    if (m_histogramDrawn && shown == m_histogramShown) {
        return;
    }
    m_histogramShown = std::move(shown);
    m_histogramDrawn = true;
    ++m_histogramReplots;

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
}

void ControlChartWindow::ShowShares(const stats::Histogram& h, const stats::Band& band, int n) {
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
    for (const FramedChart::Label& label : m_individuals->Labels()) {
        labels.emplace_back(label.at.x(), label.text);
    }
    return labels;
}

}  // namespace vantorel::ui
