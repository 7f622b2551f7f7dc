// Pictures of the station for the documentation: every configuration panel, the connection test
// panel, the main window with each display page during a short run of the configured sensors, and
// the control-chart window of sensor 5.
#pragma once

#include <QString>

namespace vantorel::ui {

// Runs the station from `programDir`, saves PNG images into `outputDir` and ends. The run lasts
// `runSeconds`. Returns the program's exit code.
int TakeScreenshots(const QString& programDir, const QString& outputDir, int runSeconds = 6);

}  // namespace vantorel::ui
