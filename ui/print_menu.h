// The Print menu: the configuration file printout and the monitoring data report, with what the
// report reads from the windows at print time (product parameter check boxes and labels, the two
// display pages).
#pragma once

#include <string>

#include "station/station.h"

namespace vantorel::ui {

class StationWindow;

// Dispatches a Print menu item by its number; other numbers are ignored.
void PrintMenu(station::Station& st, StationWindow& window, int item);
// The item's printout into a PDF file instead of on the printer chosen in the print dialog.
void PrintMenuToPdf(station::Station& st, StationWindow& window, int item, const std::string& pdfPath);

}  // namespace vantorel::ui
