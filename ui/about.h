// Help > About: the version, the licence and where the station keeps its files.
#pragma once

#include <QString>

#include "core/station_dir.h"

class QWidget;

namespace vantorel::ui {

inline constexpr const char* kAboutTitle = "About Vantorel Station";

// The About text for the directories in use.
[[nodiscard]] QString AboutText(const core::StationDirs& dirs);
// Shows it as a modal message over `parent`.
void ShowAbout(QWidget* parent);

}  // namespace vantorel::ui
