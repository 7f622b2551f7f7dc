// The review chart on screen, driven by mouse and keys:
//   wheel                    zoom the time axis about the pointer (Ctrl: the value axis of the plot)
//   Shift+wheel, arrow keys  pan; + and - zoom about the middle
//   drag with the left button: zoom to the box drawn; drag with the middle button (or Ctrl+left): pan
//   click: cursor 1 on the nearest reading; right click (or Shift+click): cursor 2
//   Home, double click: back to all; Escape: the cursors away
// A crosshair follows the pointer with the time and value under it.
#pragma once

#include <QWidget>
#include <optional>

#include "review_ui/chart_painter.h"
#include "review_ui/chart_scene.h"

namespace vantorel::review_ui {

class ChartWidget : public QWidget {
    Q_OBJECT
  public:
    explicit ChartWidget(QWidget* parent = nullptr);

    // Shows a new scene on all of its range; the cursors stay where their readings are still shown.
    void SetScene(ChartScene scene);
    [[nodiscard]] const ChartScene& Scene() const { return m_scene; }

    [[nodiscard]] const ChartView& View() const { return m_view; }
    void SetView(const ChartView& view);
    void ShowAll();

    [[nodiscard]] const std::optional<ChartCursor>& Cursor(int which) const {
        return m_overlay.cursor[which];
    }
    void SetCursor(int which, std::optional<ChartCursor> cursor);

    // The plots as laid out in the widget now.
    [[nodiscard]] std::vector<QRect> Plots() const;
    // Draws the chart as shown (cursors included, the pointer's crosshair not) into any painter.
    void Render(QPainter& painter, const QRect& area);

    [[nodiscard]] QSize sizeHint() const override { return {900, 520}; }

  Q_SIGNALS:
    void viewChanged();
    void cursorsChanged();

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

  private:
    [[nodiscard]] int PanelAt(QPoint point) const;
    void ZoomX(double factor, double aboutX);
    void PanX(double fraction);
    void PlaceCursor(int which, QPoint point);
    void UpdateCrosshair(QPoint point);
    void ViewChanged();

    ChartScene m_scene;
    ChartView m_view;
    ChartOverlay m_overlay;
    ChartPainter m_painter;
    enum class Drag { None, Pending, Box, Pan };
    Drag m_drag = Drag::None;
    Qt::MouseButton m_dragButton = Qt::NoButton;
    QPoint m_pressAt;
    QPoint m_lastAt;
    ChartView m_pressView;
};

}  // namespace vantorel::review_ui
