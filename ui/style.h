// The station's look: Qt's Fusion style with a light instrument palette, large monospace digits for
// the values and quiet captions. Colours that carry meaning (green, red, light grey) are set by the
// displays themselves.
#pragma once

class QApplication;
class QWidget;

namespace vantorel::ui {

void ApplyStationStyle(QApplication& app);

// True for a text field that the station's style (when applied) paints over all of its area, so
// that nothing beneath it needs painting when its text changes.
[[nodiscard]] bool HasOpaqueStyle(const QWidget* field);

}  // namespace vantorel::ui
