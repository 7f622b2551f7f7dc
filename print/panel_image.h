// Images of panels for the monitoring report: a panel painted by its own widgets into a Windows
// bitmap (BMP) file at the panel's own size, also when the panel is not the one on screen.
#pragma once

#include <string>

class QWidget;

namespace vantorel::print {

// Saves an image of the whole panel to `path` as BMP, replacing an older file. 0 on success,
// negative when there is no panel or the file cannot be written; `error` (when given) then says
// why. A failed save leaves an older file as it was, never cut short.
int SavePanelDisplayToFile(QWidget* panel, const std::string& path, std::string* error = nullptr);

}  // namespace vantorel::print
