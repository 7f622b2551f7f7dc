/*
 * Draws the review chart: a title, one plot per panel stacked from top to bottom, and a shared x
 * axis labelled under the last plot. Paint lays out the plots with PlotRects and chooses tick
 * steps with NumberTicks or TimeTicks. Then, per panel, it draws the episode spans, grid, bands,
 * control lines, traces reduced to pixel columns, event marks, cursors, y labels and legend, and
 * finally the crosshair and rubber band on top. XAt, PixelOfX and YAt convert between view values
 * and pixels using the same layout. m_groups, m_lines and m_dots are member buffers reused for
 * every trace.
 */
#include "review_ui/chart_painter.h"

#include <QFontMetrics>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "review/local_time.h"

namespace vantorel::review_ui {

namespace {

const QColor kOutColour(0xd0, 0x10, 0x10);
// The alpha values of the fills (38, 40, 45) keep them see-through, so the grid and traces still
// show beneath.
const QColor kBandFill(0x2e, 0x9d, 0x4e, 38);
const QColor kBandLine(0x2e, 0x7d, 0x32);
const QColor kControlLine(0x7b, 0x1f, 0xa2);
const QColor kOutSpan(0xe5, 0x39, 0x35, 40);
const QColor kControlSpan(0xff, 0x98, 0x00, 45);
const QColor kGrid(0xe0, 0xe0, 0xe0);
// Index 0 is cursor 1 and index 1 is cursor 2, matching the digit Paint draws beside each cursor
// line.
const QColor kCursorColour[2] = {QColor(0x00, 0x6f, 0xd6), QColor(0xe0, 0x6c, 0x00)};

// Ticks at 1, 2 or 5 times a power of ten, about `count` of them.
std::vector<double> NumberTicks(double lo, double hi, int count, double& step) {
    // step is written only when ticks are made; on an empty result the caller's value stays.
    std::vector<double> ticks;
    const double span = hi - lo;
    if (!(span > 0) || count < 1) {
        return ticks;
    }
    // Example: lo 0, hi 7, count 5 gives raw 1.4 and power 1. The first multiple at least 1.4 is
    // 2, so the ticks are 0, 2, 4 and 6.
    const double raw = span / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    step = power;
    for (const double m : {1.0, 2.0, 5.0, 10.0}) {
        if (m * power >= raw) {
            step = m * power;
            break;
        }
    }
    // A tiny tolerance keeps hi as a tick despite rounding. A value within a billionth of a step
    // of zero is written as exactly 0, so its label cannot come out as a negative zero.
    for (double t = std::ceil(lo / step) * step; t <= hi + step * 1e-9; t += step) {
        ticks.push_back(std::abs(t) < step * 1e-9 ? 0.0 : t);
    }
    return ticks;
}

// Ticks of the time axis at steps a clock reader expects (seconds, minutes, hours, days).
std::vector<double> TimeTicks(double lo, double hi, int count, double& step) {
    static const double steps[] = {0.1,  0.2,   0.5,   1,     2,     5,      10,     15,
                                   30,   60,    120,   300,   600,   900,    1800,   3600,
                                   7200, 10800, 21600, 43200, 86400, 172800, 604800, 2592000};
    // A count below 1 is treated as 1.
    const double raw = (hi - lo) / std::max(count, 1);
    // If even the largest step is too small, the largest one is kept.
    step = steps[std::size(steps) - 1];
    for (const double s : steps) {
        if (s >= raw) {
            step = s;
            break;
        }
    }
    // At 30-day steps or more, the ticks fall back to 1, 2 or 5 times a power of ten seconds, and
    // NumberTicks rewrites step.
    if (step >= 2592000) {
        return NumberTicks(lo, hi, count, step);
    }
    std::vector<double> ticks;
    // The loop stops after 1000 ticks.
    for (double t = std::ceil(lo / step) * step; t <= hi && ticks.size() < 1000; t += step) {
        ticks.push_back(t);
    }
    return ticks;
}

QString NumberText(double value, double step) {
    // The number of decimals comes from the step: 0.05 gives ceil(1.301) = 2 decimals, 0.1 gives
    // 1. A step of 1 or more gives none, and there are never more than 9.
    const int decimals = step >= 1 ? 0 : std::min(9, static_cast<int>(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(value, 'f', decimals);
}

QRect TitleRect(const QRect& area, const QFontMetrics& fm) {
    // The title band starts 4 pixels below the top of the area and is one and a half lines tall.
    // PlotRects starts the plots half a line below it.
    return QRect(area.left(), area.top() + 4, area.width(), fm.height() * 3 / 2);
}

}  // namespace

ChartView ChartView::All(const ChartScene& scene) {
    ChartView view;
    view.x0 = scene.xMin;
    view.x1 = scene.xMax;
    // When x0 equals x1, the view would have no width; it is widened to one unit around that
    // value.
    if (!(view.x1 > view.x0)) {
        view.x0 -= 0.5;
        view.x1 += 0.5;
    }
    for (const ChartPanel& panel : scene.panels) {
        // Each panel is padded by 6 % of its value range above and below.
        const double pad = (panel.yMax - panel.yMin) * 0.06;
        view.y.emplace_back(panel.yMin - pad, panel.yMax + pad);
    }
    return view;
}

std::vector<QRect> PlotRects(const QRect& area, const ChartScene& scene, const QFont& font) {
    const QFontMetrics fm(font);
    // The left margin holds the widest expected tick label, "-00000.0000", plus one line height
    // for the rotated column name, plus spacing.
    const int left = fm.horizontalAdvance(QStringLiteral("-00000.0000")) + fm.height() + 14;
    const int right = 14;
    const int top = TitleRect(area, fm).bottom() + fm.height() / 2;
    // Two lines are left below the plots: one for the tick labels and one for the x axis label.
    const int bottom = area.bottom() - 2 * fm.height() - 14;
    // With no panels there is still one plot, which Paint draws as an empty frame.
    const int count = std::max<int>(1, static_cast<int>(scene.panels.size()));
    const int gap = fm.height();
    // Example: top 40, bottom 440, two panels and a gap of 16 give (400 - 16) / 2 = 192 pixels
    // each. A plot is never shorter than 10 pixels.
    const int height = std::max(10, (bottom - top - gap * (count - 1)) / count);
    std::vector<QRect> plots;
    for (int i = 0; i < count; ++i) {
        plots.emplace_back(area.left() + left, top + i * (height + gap),
                           std::max(10, area.width() - left - right), height);
    }
    return plots;
}

double XAt(const QRect& plot, const ChartView& view, double px) {
    // The inverse of PixelOfX. The max(1, width) keeps a zero-width plot from dividing by zero.
    return view.x0 + (px - plot.left()) * (view.x1 - view.x0) / std::max(1, plot.width());
}

double PixelOfX(const QRect& plot, const ChartView& view, double x) {
    return plot.left() + (x - view.x0) * plot.width() / (view.x1 - view.x0);
}

double YAt(const QRect& plot, std::pair<double, double> y, double py) {
    // y grows upward, so the offset is measured from the plot's bottom edge (top + height).
    return y.first + (plot.top() + plot.height() - py) * (y.second - y.first) / std::max(1, plot.height());
}

QString AxisText(review::TimeAxis axis, double x, bool withDate) {
    // Values of 1e14 or more, and NaN (which fails the comparison), are written as plain numbers:
    // whole values without decimals, others with two.
    if (axis == review::TimeAxis::ReadingNumber || !(std::abs(x) < 1e14)) {
        return QString::number(x, 'f', std::abs(x - std::round(x)) < 1e-9 ? 0 : 2);
    }
    const double whole = std::floor(x);
    // The fraction of the second is dropped here; Paint appends tenths itself when the tick step
    // is below one second.
    const review::CivilTime t = review::ToCivil(static_cast<review::LocalSeconds>(whole));
    QString text = QStringLiteral("%1:%2:%3")
                       .arg(t.hour, 2, 10, QLatin1Char('0'))
                       .arg(t.minute, 2, 10, QLatin1Char('0'))
                       .arg(t.second, 2, 10, QLatin1Char('0'));
    if (withDate) {
        text = QStringLiteral("%1-%2-%3 ")
                   .arg(t.year, 4, 10, QLatin1Char('0'))
                   .arg(t.month, 2, 10, QLatin1Char('0'))
                   .arg(t.day, 2, 10, QLatin1Char('0')) +
               text;
    }
    return text;
}

void ChartPainter::Paint(QPainter& painter, const QRect& area, const ChartScene& scene, const ChartView& view,
                         const ChartOverlay& overlay) {
    // The save here and the restore at the end give the caller's painter back unchanged, whether
    // it belongs to a widget or to an export.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(area, Qt::white);
    const QFont baseFont = painter.font();
    const QFontMetrics fm(baseFont);
    QFont titleFont = baseFont;
    titleFont.setBold(true);
    // A font set in pixels reports a point size of -1 or less; in that case the title uses 11
    // points.
    titleFont.setPointSizeF(baseFont.pointSizeF() > 0 ? baseFont.pointSizeF() * 1.2 : 11);
    painter.setFont(titleFont);
    painter.setPen(Qt::black);
    // The title rectangle uses the base font's metrics, the same as PlotRects, so the plots start
    // below it as laid out.
    painter.drawText(TitleRect(area, fm), Qt::AlignCenter,
                     scene.Empty() ? QStringLiteral("No readings") : scene.title);
    painter.setFont(baseFont);

    const std::vector<QRect> plots = PlotRects(area, scene, baseFont);
    const bool timeAxis = scene.axis == review::TimeAxis::SpreadSeconds;
    double xStep = 1;
    // About one tick for every two widths of "00:00:00", and never fewer than 2.
    const int xCount =
        std::max(2, plots.front().width() / (fm.horizontalAdvance(QStringLiteral("00:00:00")) * 2));
    const std::vector<double> xTicks =
        timeAxis ? TimeTicks(view.x0, view.x1, xCount, xStep) : NumberTicks(view.x0, view.x1, xCount, xStep);
    // When the view covers a day or more, every time label carries its date.
    const bool longSpan = timeAxis && view.x1 - view.x0 >= 86400;

    for (std::size_t p = 0; p < plots.size(); ++p) {
        const QRect& plot = plots[p];
        painter.fillRect(plot, Qt::white);
        // A plot with no panel or no y range (such as the lone plot of an empty scene) gets only a
        // frame.
        if (p >= scene.panels.size() || p >= view.y.size()) {
            painter.setPen(Qt::darkGray);
            painter.drawRect(plot);
            continue;
        }
        const ChartPanel& panel = scene.panels[p];
        const auto [y0, y1] = view.y[p];
        const auto py = [&](double v) {
            return plot.top() + plot.height() - (v - y0) * plot.height() / (y1 - y0);
        };
        const auto px = [&](double x) { return PixelOfX(plot, view, x); };

        painter.save();
        painter.setClipRect(plot);
        for (const ChartSpan& span : panel.spans) {
            // Spans are clipped to one pixel beyond the plot and drawn at least 2 pixels wide, so
            // a short episode stays visible.
            const double a = std::max(px(span.x0), plot.left() - 1.0);
            const double b = std::min(px(span.x1), plot.right() + 1.0);
            if (b >= a) {
                painter.fillRect(QRectF(a, plot.top(), std::max(b - a, 2.0), plot.height()),
                                 span.kind == ChartSpan::OutOfTolerance ? kOutSpan : kControlSpan);
            }
        }
        double yStep = 1;
        const std::vector<double> yTicks =
            NumberTicks(y0, y1, std::max(2, plot.height() / (fm.height() * 3)), yStep);
        painter.setPen(QPen(kGrid, 0));
        for (const double t : xTicks) {
            painter.drawLine(QPointF(px(t), plot.top()), QPointF(px(t), plot.bottom()));
        }
        for (const double t : yTicks) {
            painter.drawLine(QPointF(plot.left(), py(t)), QPointF(plot.right(), py(t)));
        }
        // Each band step is filled between its limits, with solid limit lines and a dashed set
        // value, and is at least one pixel wide.
        for (const BandStep& band : panel.bands) {
            const double a = px(band.x0);
            const double b = std::max(px(band.x1), a + 1);
            painter.fillRect(QRectF(QPointF(a, py(band.upper)), QPointF(b, py(band.lower))), kBandFill);
            painter.setPen(QPen(kBandLine, 0));
            painter.drawLine(QPointF(a, py(band.upper)), QPointF(b, py(band.upper)));
            painter.drawLine(QPointF(a, py(band.lower)), QPointF(b, py(band.lower)));
            painter.setPen(QPen(kBandLine, 0, Qt::DashLine));
            painter.drawLine(QPointF(a, py(band.setValue)), QPointF(b, py(band.setValue)));
        }
        // Control limits run across the whole plot, once for each trace of the panel that has
        // them, and are drawn before the traces so the traces lie on top.
        for (const int t : panel.traces) {
            const ChartTraceData& trace = scene.traces[static_cast<std::size_t>(t)];
            if (trace.control) {
                painter.setPen(QPen(kControlLine, 0, Qt::DashDotLine));
                for (const double v : {trace.control->upper, trace.control->lower}) {
                    painter.drawLine(QPointF(plot.left(), py(v)), QPointF(plot.right(), py(v)));
                }
                painter.setPen(QPen(kControlLine, 0, Qt::DotLine));
                painter.drawLine(QPointF(plot.left(), py(trace.control->centre)),
                                 QPointF(plot.right(), py(trace.control->centre)));
            }
        }

        // The traces: per pixel column a vertical line from the smallest to the largest value, and
        // a line from the last value of one column to the first of the next.
        for (const int t : panel.traces) {
            const ChartTraceData& trace = scene.traces[static_cast<std::size_t>(t)];
            // ReduceToColumns fills m_groups with groups over the view's pixel columns. m_groups
            // is reused from trace to trace, which keeps its allocation.
            ReduceToColumns(trace.x, trace.y, trace.out, trace.stretches, {view.x0, view.x1, plot.width()},
                            m_groups);
            m_lines.clear();
            m_dots.clear();
            const double scale = plot.width() / (view.x1 - view.x0);
            // Dots for single readings are drawn only when there are fewer than one group per five
            // pixels, for example under 160 groups in an 800-pixel plot.
            const bool sparse = m_groups.size() * 5 < static_cast<std::size_t>(plot.width());
            for (std::size_t g = 0; g < m_groups.size(); ++g) {
                const ColumnGroup& group = m_groups[g];
                // A lone reading sits at its exact x; a group of several sits at the centre of its
                // pixel column.
                const double gx = group.count == 1
                                      ? plot.left() + (trace.x[group.firstIndex] - view.x0) * scale
                                      : plot.left() + group.column + 0.5;
                // No joining line is drawn into a group that starts a stretch, so the gaps between
                // stretches stay open.
                if (g > 0 && !group.startsStretch) {
                    const ColumnGroup& before = m_groups[g - 1];
                    const double bx = before.count == 1
                                          ? plot.left() + (trace.x[before.firstIndex] - view.x0) * scale
                                          : plot.left() + before.column + 0.5;
                    m_lines.emplace_back(bx, py(before.last), gx, py(group.first));
                }
                if (group.count > 1) {
                    m_lines.emplace_back(gx, py(group.low), gx, py(group.high));
                } else if (sparse) {
                    m_dots.emplace_back(gx - 1.5, py(group.first) - 1.5, 3, 3);
                }
            }
            painter.setPen(QPen(trace.colour, 0));
            painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
            for (const QRectF& dot : m_dots) {
                painter.fillRect(dot, trace.colour);
            }
            m_lines.clear();
            m_dots.clear();
            // A second pass after the trace lines draws the red marks on top. Each group with
            // readings out gets a mark spanning outLow to outHigh, at least 3 pixels tall.
            for (const ColumnGroup& group : m_groups) {
                if (!group.out) {
                    continue;
                }
                const double gx = group.count == 1
                                      ? plot.left() + (trace.x[group.firstIndex] - view.x0) * scale
                                      : plot.left() + group.column + 0.5;
                const double top = py(group.outHigh);
                const double bottom = py(group.outLow);
                m_dots.emplace_back(gx - 1.5, top - 1.5, 3, std::max(3.0, bottom - top + 3));
            }
            for (const QRectF& dot : m_dots) {
                painter.fillRect(dot, kOutColour);
            }
        }

        // The run log's events: a mark at the top, its text beside it while they are few.
        const int visibleMarks =
            static_cast<int>(std::count_if(panel.marks.begin(), panel.marks.end(), [&](const ChartMark& m) {
                return m.x >= view.x0 && m.x <= view.x1;
            }));
        // The right edge of the last text drawn, plus one average character of spacing.
        double textEnd = -1e9;
        for (const ChartMark& mark : panel.marks) {
            if (mark.x < view.x0 || mark.x > view.x1) {
                continue;
            }
            const double x = px(mark.x);
            painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 0, Qt::DotLine));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            QPainterPath triangle;
            triangle.moveTo(x - 4, plot.top());
            triangle.lineTo(x + 4, plot.top());
            triangle.lineTo(x, plot.top() + 7);
            triangle.closeSubpath();
            painter.fillPath(triangle, QColor(0x40, 0x40, 0x40));
            // Texts that would run into the one before are left to their mark.
            if (visibleMarks <= 12 && x + 5 >= textEnd) {
                painter.setPen(QColor(0x40, 0x40, 0x40));
                painter.drawText(QPointF(x + 5, plot.top() + fm.ascent() + 1), mark.text);
                textEnd = x + 5 + fm.horizontalAdvance(mark.text) + fm.averageCharWidth();
            }
        }

        // Each set cursor draws a dashed line through every panel and its number at the bottom.
        // The ring is drawn only in the panel that holds the cursor's trace.
        for (int c = 0; c < 2; ++c) {
            const auto& cursor = overlay.cursor[c];
            if (!cursor || cursor->trace < 0 ||
                static_cast<std::size_t>(cursor->trace) >= scene.traces.size()) {
                continue;
            }
            const ChartTraceData& trace = scene.traces[static_cast<std::size_t>(cursor->trace)];
            const double x = px(trace.x[static_cast<std::size_t>(cursor->index)]);
            painter.setPen(QPen(kCursorColour[c], 0, Qt::DashLine));
            painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            if (std::find(panel.traces.begin(), panel.traces.end(), cursor->trace) != panel.traces.end()) {
                const double y = py(trace.y[static_cast<std::size_t>(cursor->index)]);
                painter.setPen(QPen(kCursorColour[c], 2));
                painter.drawEllipse(QPointF(x, y), 4, 4);
            }
            painter.setPen(kCursorColour[c]);
            painter.drawText(QPointF(x + 3, plot.bottom() - 3), QString::number(c + 1));
        }
        // Restoring ends the clip, so the frame and labels outside the plot can be drawn.
        painter.restore();

        painter.setPen(QPen(Qt::darkGray, 0));
        // The rectangle is shrunk by one pixel so that its right and bottom lines fall inside the
        // plot.
        painter.drawRect(plot.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::black);
        for (const double t : yTicks) {
            const QRectF label(area.left() + fm.height() + 4, py(t) - fm.height() / 2.0,
                               plot.left() - area.left() - fm.height() - 8, fm.height());
            painter.drawText(label, Qt::AlignRight | Qt::AlignVCenter, NumberText(t, yStep));
        }
        // The column's name along the left edge of every plot.
        painter.save();
        // Rotating by -90° around a point at the plot's vertical centre makes the text run from
        // bottom to top, centred on the plot.
        painter.translate(area.left() + fm.ascent() + 2, plot.center().y());
        painter.rotate(-90);
        // With several panels, yLabel is prefixed with the text before the first dot of the
        // panel's first trace label; for example, "Tank A.dat" gives "Tank A".
        const QString yText =
            scene.panels.size() > 1 && !panel.traces.empty()
                ? scene.traces[static_cast<std::size_t>(panel.traces.front())].label.section('.', 0, 0) +
                      QStringLiteral(" ") + scene.yLabel
                : scene.yLabel;
        painter.drawText(QRectF(-plot.height() / 2.0, -fm.ascent(), plot.height(), fm.height()),
                         Qt::AlignCenter, fm.elidedText(yText, Qt::ElideMiddle, plot.height()));
        painter.restore();

        // The legend: the traces' files in their colours, top right.
        int ly = plot.top() + 4 + (panel.marks.empty() ? 0 : fm.height());
        for (const int t : panel.traces) {
            const ChartTraceData& trace = scene.traces[static_cast<std::size_t>(t)];
            const int w = fm.horizontalAdvance(trace.label);
            // The box ends 4 pixels left of the plot's right edge: its left is right - w - 30 and
            // its width is w + 26.
            const QRect box(plot.right() - w - 30, ly, w + 26, fm.height());
            painter.fillRect(box, QColor(255, 255, 255, 210));
            painter.setPen(QPen(trace.colour, 2));
            painter.drawLine(box.left() + 3, box.center().y(), box.left() + 17, box.center().y());
            painter.setPen(Qt::black);
            painter.drawText(box.adjusted(21, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, trace.label);
            ly += fm.height() + 2;
        }
    }

    const QRect& last = plots.back();
    painter.setPen(Qt::black);
    // One label width, taken from the text at the view's end plus 8 pixels, is used for every x
    // label.
    const double textWidth = fm.horizontalAdvance(AxisText(scene.axis, view.x1, longSpan)) + 8.0;
    double lastRight = -1e9;
    for (const double t : xTicks) {
        const double x = PixelOfX(last, view, t);
        // A label that would overlap the one before it is skipped.
        if (x - textWidth / 2 < lastRight) {
            continue;
        }
        // Below one-second steps, tenths are appended. The % 10 turns a fraction that rounds up to
        // 10 into 0; for example, 12.3 gives ".3".
        const QString text =
            timeAxis ? (xStep < 1 ? AxisText(scene.axis, t, longSpan) +
                                        QStringLiteral(".%1").arg(
                                            static_cast<int>(std::round((t - std::floor(t)) * 10)) % 10)
                                  : AxisText(scene.axis, t, longSpan))
                     : NumberText(t, xStep);
        // The outermost labels stay within the picture.
        const double left =
            std::clamp(x - textWidth / 2, static_cast<double>(area.left()), area.right() - textWidth);
        painter.drawText(QRectF(left, last.bottom() + 4, textWidth, fm.height()), Qt::AlignCenter, text);
        lastRight = x + textWidth / 2;
    }
    QString xText = scene.xLabel;
    if (timeAxis && !longSpan) {
        // When the tick labels carry no date, the date of the view's start (the first 10
        // characters, year-month-day) is added to the axis name.
        xText += QStringLiteral(" (") + AxisText(scene.axis, view.x0, true).left(10) + QStringLiteral(")");
    }
    painter.drawText(QRectF(last.left(), last.bottom() + 4 + fm.height(), last.width(), fm.height() + 4),
                     Qt::AlignCenter, xText);

    if (overlay.crosshair) {
        const QPoint c = *overlay.crosshair;
        for (const QRect& plot : plots) {
            // The pointer's vertical line crosses every plot it lies over horizontally. The
            // horizontal line and the text box appear only in the plot that contains the pointer.
            if (c.x() >= plot.left() && c.x() <= plot.right()) {
                painter.setPen(QPen(QColor(0x90, 0x90, 0x90), 0));
                painter.drawLine(c.x(), plot.top(), c.x(), plot.bottom());
            }
            if (plot.contains(c)) {
                painter.drawLine(plot.left(), c.y(), plot.right(), c.y());
                const QRect box = fm.boundingRect(overlay.crosshairText).adjusted(-3, -2, 3, 2);
                // The box goes 10 pixels up and right of the pointer. It moves to the left of the
                // pointer if it passes the plot's right edge, and below the pointer if it rises
                // above the plot's top.
                QRect placed = box.translated(c + QPoint(10, -box.height() - 4) - box.topLeft());
                if (placed.right() > plot.right()) {
                    placed.moveRight(c.x() - 10);
                }
                if (placed.top() < plot.top()) {
                    placed.moveTop(c.y() + 10);
                }
                painter.fillRect(placed, QColor(255, 255, 225, 235));
                painter.setPen(Qt::black);
                painter.drawText(placed, Qt::AlignCenter, overlay.crosshairText);
            }
        }
    }
    // Drawn last, so the selection rectangle's see-through fill and dashed outline cover
    // everything else.
    if (overlay.rubberBand) {
        painter.setPen(QPen(QColor(0x30, 0x60, 0xc0), 0, Qt::DashLine));
        painter.fillRect(*overlay.rubberBand, QColor(0x30, 0x60, 0xc0, 30));
        painter.drawRect(*overlay.rubberBand);
    }
    painter.restore();
}

}  // namespace vantorel::review_ui
