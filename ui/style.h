// The station's look: Qt's Fusion style with a light instrument palette, large monospace digits for
// the values and quiet captions. Colours that carry meaning (green, red, light grey) are set by the
// displays themselves.
#pragma once

class QApplication;

namespace vantorel::ui {

void ApplyStationStyle(QApplication& app);

}  // namespace vantorel::ui
