// The Print menu: the configuration file printout and the monitoring data report, with what the
// report reads from the windows at print time (product parameter check boxes and labels, the two
// display pages).
#pragma once

#include "core/station.h"

namespace vantorel::ui {

class StationWindow;

// Dispatches a Print menu item by its number; other numbers are ignored.
void PrintMenu(core::Station& st, StationWindow& window, int item);

}  // namespace vantorel::ui
