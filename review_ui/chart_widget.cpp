/*
 * Turns mouse, wheel and key input into changes of the chart's view (the visible time span and
 * each plot's value range), its two reading cursors, a rubber-band box and a crosshair, and hands
 * scene, view and overlay to the painter on each paint. View changes from zooming, panning and
 * SetView go through ViewChanged, which repaints and emits viewChanged; cursor changes emit
 * cursorsChanged. A press records where it started and the view at that moment; later moves decide
 * between a box zoom and a pan, and a release without a drag is a click that places a cursor. Plot
 * rectangles are recomputed from the widget's size and font each time they are needed, never
 * stored.
 */
#include "review_ui/chart_widget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace vantorel::review_ui {

namespace {
constexpr int kDragThreshold = 4;  // pixels a press moves before it is a drag, not a click
// The zoom per wheel notch or +/- key: one step in shows 1/1.25 of the span, that is 80 percent.
constexpr double kWheelStep = 1.25;
}  // namespace

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent) {
    // Move events without a button held are needed for the crosshair to follow the pointer.
    setMouseTracking(true);
    // Strong focus lets the keys reach the chart after a click or a tab.
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(320, 200);
    setAccessibleName(QStringLiteral("Chart"));
}

void ChartWidget::SetScene(ChartScene scene) {
    m_scene = std::move(scene);
    // Cursors that point past the new scene's traces or readings are dropped; the trace bound is
    // tested first, so the reading count of a missing trace is never looked up.
    for (auto& cursor : m_overlay.cursor) {
        if (cursor && (static_cast<std::size_t>(cursor->trace) >= m_scene.traces.size() ||
                       static_cast<std::size_t>(cursor->index) >= m_scene.traces[cursor->trace].x.size())) {
            cursor.reset();
        }
    }
    // The view is reset to the whole scene, and both signals fire even when no cursor changed, so
    // listeners always refresh after a new scene.
    m_view = ChartView::All(m_scene);
    update();
    Q_EMIT viewChanged();
    Q_EMIT cursorsChanged();
}

void ChartWidget::SetView(const ChartView& view) {
    m_view = view;
    ViewChanged();
}

void ChartWidget::ShowAll() {
    SetView(ChartView::All(m_scene));
}

void ChartWidget::SetCursor(int which, std::optional<ChartCursor> cursor) {
    m_overlay.cursor[which] = cursor;
    update();
    Q_EMIT cursorsChanged();
}

std::vector<QRect> ChartWidget::Plots() const {
    return PlotRects(rect(), m_scene, font());
}

void ChartWidget::Render(QPainter& painter, const QRect& area) {
    // Only the cursors are copied into a fresh overlay, so pictures for export or print carry no
    // crosshair and no rubber band.
    ChartOverlay overlay;
    overlay.cursor[0] = m_overlay.cursor[0];
    overlay.cursor[1] = m_overlay.cursor[1];
    m_painter.Paint(painter, area, m_scene, m_view, overlay);
}

void ChartWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    m_painter.Paint(painter, rect(), m_scene, m_view, m_overlay);
}

int ChartWidget::PanelAt(QPoint point) const {
    // Only the vertical extent is compared, so a point left or right of a plot still counts for
    // the plot at its height; the first match wins and -1 means above, below or between all plots.
    const std::vector<QRect> plots = Plots();
    for (std::size_t i = 0; i < plots.size(); ++i) {
        if (point.y() >= plots[i].top() && point.y() <= plots[i].bottom()) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ChartWidget::ViewChanged() {
    update();
    Q_EMIT viewChanged();
}

void ChartWidget::ZoomX(double factor, double aboutX) {
    // Each edge moves towards aboutX by the factor, so the time under aboutX stays put: view
    // 0..100 about 50 with factor 1.25 gives 10..90. A factor above 1 zooms in, below 1 out.
    const double x0 = aboutX - (aboutX - m_view.x0) / factor;
    const double x1 = aboutX + (m_view.x1 - aboutX) / factor;
    // Not closer than a millisecond of spread time or a thousandth of a reading, and not further
    // out than a thousand times the readings' extent (a day at least): beyond that the axis would
    // leave the calendar.
    const double widest = std::max(1000.0 * (m_scene.xMax - m_scene.xMin), 86400.0);
    // The widest limit only refuses zooming out, so an overly wide view can still be narrowed; a
    // refused step leaves the view as it is and emits nothing.
    if (x1 - x0 < 1e-3 || (x1 - x0 > widest && factor < 1)) {
        return;
    }
    m_view.x0 = x0;
    m_view.x1 = x1;
    ViewChanged();
}

void ChartWidget::PanX(double fraction) {
    // The shift is a fraction of the current span, so 0.1 moves by a tenth of what is on view at
    // any zoom.
    const double shift = (m_view.x1 - m_view.x0) * fraction;
    m_view.x0 += shift;
    m_view.x1 += shift;
    ViewChanged();
}

void ChartWidget::wheelEvent(QWheelEvent* event) {
    const QPoint at = event->position().toPoint();
    const std::vector<QRect> plots = Plots();
    // 120 angle units make one notch, so a notch gives steps 1 and factor 1.25, the other way
    // steps -1 and factor 0.8; finer devices give fractions.
    const double steps = event->angleDelta().y() / 120.0;
    // Input with no vertical part is ignored, so a parent widget can take it.
    if (steps == 0 || plots.empty()) {
        event->ignore();
        return;
    }
    const double factor = std::pow(kWheelStep, steps);
    if (event->modifiers() & Qt::ShiftModifier) {
        // Turning the wheel forward pans towards smaller x by a tenth of the span per notch.
        PanX(-steps * 0.1);
    } else if (event->modifiers() & Qt::ControlModifier) {
        const int p = PanelAt(at);
        if (p >= 0 && static_cast<std::size_t>(p) < m_view.y.size()) {
            // The same about-point rule as ZoomX, applied to the value range of the plot under the
            // pointer; a plot without a value range entry is left alone.
            const double about = YAt(plots[p], m_view.y[p], at.y());
            auto& [y0, y1] = m_view.y[p];
            const double lower = about - (about - y0) / factor;
            const double upper = about + (y1 - about) / factor;
            // A range the doubles still resolve into the plot's pixels.
            if (upper - lower > 1e-9 * std::max(1.0, std::abs(about)) && std::isfinite(upper - lower)) {
                y0 = lower;
                y1 = upper;
                ViewChanged();
            }
        }
    } else {
        // The first plot converts the pointer to time, since all plots share the one time span of
        // the view.
        ZoomX(factor, XAt(plots.front(), m_view, at.x()));
    }
    // The crosshair text is refreshed because the values under the unmoved pointer have changed.
    UpdateCrosshair(at);
    event->accept();
}

void ChartWidget::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    m_pressAt = m_lastAt = event->position().toPoint();
    // The view at the press is kept, so a pan is computed from it rather than added up move by
    // move.
    m_pressView = m_view;
    m_dragButton = event->button();
    const bool pan = event->button() == Qt::MiddleButton ||
                     (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier));
    // Any other press starts Pending: a click, unless the left button moves far enough to draw a
    // box.
    m_drag = pan ? Drag::Pan : Drag::Pending;
    event->accept();
}

void ChartWidget::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    // Only the left button turns into a box; a right press stays Pending and acts as a click on
    // release.
    if (m_drag == Drag::Pending && m_dragButton == Qt::LeftButton &&
        (at - m_pressAt).manhattanLength() >= kDragThreshold) {
        m_drag = Drag::Box;
    }
    if (m_drag == Drag::Box) {
        m_overlay.rubberBand = QRect(m_pressAt, at).normalized();
        update();
    } else if (m_drag == Drag::Pan) {
        const std::vector<QRect> plots = Plots();
        // Units per pixel come from the view at the press: 800 px over 0..80 is 0.1, and dragging
        // 20 px right gives shift -2 and view -2..78, so the content follows the pointer. The max
        // keeps a zero-width plot from dividing by zero.
        const double perPixel = (m_pressView.x1 - m_pressView.x0) / std::max(1, plots.front().width());
        const double shift = (m_pressAt.x() - at.x()) * perPixel;
        m_view.x0 = m_pressView.x0 + shift;
        m_view.x1 = m_pressView.x1 + shift;
        ViewChanged();
    }
    m_lastAt = at;
    UpdateCrosshair(at);
}

void ChartWidget::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const Drag drag = m_drag;
    // The drag ends on any button's release, but only the button that started it acts; another
    // button's release just drops the drag.
    m_drag = Drag::None;
    if (event->button() != m_dragButton) {
        return;
    }
    if (drag == Drag::Box) {
        m_overlay.rubberBand.reset();
        const QRect box = QRect(m_pressAt, at).normalized();
        const std::vector<QRect> plots = Plots();
        // The value range zoomed is the one of the plot under the box's centre.
        const int p = PanelAt(box.center());
        if (box.width() >= kDragThreshold && !plots.empty()) {
            // A box narrower than the threshold changes nothing; its columns go through the first
            // plot, and a span under a millisecond leaves the time axis as it was.
            const double x0 = XAt(plots.front(), m_view, box.left());
            const double x1 = XAt(plots.front(), m_view, box.right());
            if (x1 - x0 >= 1e-3) {
                m_view.x0 = x0;
                m_view.x1 = x1;
            }
            if (p >= 0 && static_cast<std::size_t>(p) < m_view.y.size() && box.height() >= kDragThreshold) {
                const auto y = m_view.y[p];
                // The box's bottom row becomes the lower value, because pixel rows grow downwards.
                m_view.y[p] = {YAt(plots[p], y, box.bottom()), YAt(plots[p], y, box.top())};
            }
        }
        // Called even when the box changed nothing, so the rubber band is painted away.
        ViewChanged();
    } else if (drag == Drag::Pending) {
        // A right click or Shift+left click sets cursor 2 (index 1), a plain left click cursor 1;
        // other buttons pass through Pending and set no cursor.
        const bool second = event->button() == Qt::RightButton ||
                            (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier));
        if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
            PlaceCursor(second ? 1 : 0, at);
        }
    }
    event->accept();
}

void ChartWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ShowAll();
    }
    event->accept();
}

void ChartWidget::keyPressEvent(QKeyEvent* event) {
    // Computed before the switch for the zoom keys, which keep the middle of the view fixed.
    const double middle = (m_view.x0 + m_view.x1) / 2;
    switch (event->key()) {
        case Qt::Key_Home:
            ShowAll();
            break;
        case Qt::Key_Plus:
        // Both keys zoom in.
        case Qt::Key_Equal:
            ZoomX(kWheelStep, middle);
            break;
        case Qt::Key_Minus:
            ZoomX(1 / kWheelStep, middle);
            break;
        case Qt::Key_Left:
            PanX(-0.1);
            break;
        case Qt::Key_Right:
            PanX(0.1);
            break;
        case Qt::Key_Escape:
            // The signal fires only when a cursor was actually removed.
            if (m_overlay.cursor[0] || m_overlay.cursor[1]) {
                m_overlay.cursor[0].reset();
                m_overlay.cursor[1].reset();
                update();
                Q_EMIT cursorsChanged();
            }
            break;
        default:
            // Keys not handled go to the base class and are not accepted, so the window's
            // shortcuts can still see them.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void ChartWidget::leaveEvent(QEvent* event) {
    // The crosshair hides when the pointer leaves the widget.
    m_overlay.crosshair.reset();
    update();
    QWidget::leaveEvent(event);
}

void ChartWidget::PlaceCursor(int which, QPoint point) {
    const std::vector<QRect> plots = Plots();
    const int p = PanelAt(point);
    // The point must be over a plot that has both a panel in the scene and a value range in the
    // view.
    if (p < 0 || static_cast<std::size_t>(p) >= m_scene.panels.size() ||
        m_view.y.size() <= static_cast<std::size_t>(p)) {
        return;
    }
    const QRect& plot = plots[p];
    const double x = XAt(plot, m_view, point.x());
    // Of the plot's traces, the reading nearest to the pointer on the screen.
    std::optional<ChartCursor> best;
    double bestDistance = 0;
    const auto [y0, y1] = m_view.y[p];
    for (const int t : m_scene.panels[p].traces) {
        const ChartTraceData& trace = m_scene.traces[t];
        // A negative index means the trace has no reading to offer, and it is skipped.
        const long i = NearestReading(trace, x);
        if (i < 0) {
            continue;
        }
        const double dx = PixelOfX(plot, m_view, trace.x[i]) - point.x();
        // Value to pixel row: the range's lower bound y0 falls on the plot's bottom edge (top plus
        // height), the upper bound y1 on its top.
        const double dy =
            plot.top() + plot.height() - (trace.y[i] - y0) * plot.height() / (y1 - y0) - point.y();
        // Squared screen distance; of equally near readings the earlier trace in the panel's list
        // keeps the cursor. When no trace gives a reading, the cursor stays as it was.
        const double distance = dx * dx + dy * dy;
        if (!best || distance < bestDistance) {
            best = ChartCursor{t, i};
            bestDistance = distance;
        }
    }
    if (best) {
        SetCursor(which, best);
    }
}

void ChartWidget::UpdateCrosshair(QPoint point) {
    const std::vector<QRect> plots = Plots();
    const int p = PanelAt(point);
    // Outside every plot's rectangle (PanelAt alone ignores x) the crosshair is removed,
    // repainting only if one was shown.
    if (p < 0 || !plots[p].contains(point) || static_cast<std::size_t>(p) >= m_view.y.size()) {
        if (m_overlay.crosshair) {
            m_overlay.crosshair.reset();
            update();
        }
        return;
    }
    m_overlay.crosshair = point;
    const double x = XAt(plots[p], m_view, point.x());
    const double y = YAt(plots[p], m_view.y[p], point.y());
    const double yStep = (m_view.y[p].second - m_view.y[p].first) / std::max(1, plots[p].height());
    // Decimals follow the value per pixel: 0..10 over 200 px is 0.05, -log10 gives 1.3, rounded up
    // to 2; a unit or more per pixel gives 0, and 9 is the most.
    const int decimals = std::clamp(static_cast<int>(std::ceil(-std::log10(yStep))), 0, 9);
    m_overlay.crosshairText =
        AxisText(m_scene.axis, x, false) + QStringLiteral("  ") + QString::number(y, 'f', decimals);
    update();
}

}  // namespace vantorel::review_ui
