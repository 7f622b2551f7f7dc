// Where the station's programs find their files. A build tree or a portable copy keeps everything
// beside the executables. An installed station reads its panel files from the installation's data
// directory and keeps its own files (start-up configuration, address history, COM port map,
// password file, print images, default output directory) in a station directory it can write:
// the one named by --station-dir or VANTOREL_STATION_DIR, else the user's data directory.
#pragma once

#include <QString>

namespace vantorel::core {

inline constexpr const char* kStationDirEnv = "VANTOREL_STATION_DIR";
inline constexpr const char* kStationDirOption = "station-dir";

// How the station directory was chosen.
enum class StationDirOrigin { Option, Environment, ProgramDir, UserData };

struct StationDirs {
    QString programDir;  // the executables' own directory
    QString panelDir;    // where the panel resource files are read
    QString stationDir;  // where the station keeps and writes its own files
    StationDirOrigin origin = StationDirOrigin::ProgramDir;
    bool installed = false;  // the executables sit in an installation (with a data directory)
};

// The installation's data directory for executables in `programDir` ("<prefix>/share/vantorel"
// for "<prefix>/bin"), whether it exists or not.
[[nodiscard]] QString InstalledDataDir(const QString& programDir);

// Chooses the directories for executables in `programDir`. The station directory is, in this
// order: `optionDir` (the --station-dir value) when not empty; VANTOREL_STATION_DIR when set and
// not empty; the program directory when it is writable and not an installation; the user's data
// directory ($XDG_DATA_HOME/vantorel, normally ~/.local/share/vantorel). Relative paths are taken
// from the current directory. Nothing is created here.
[[nodiscard]] StationDirs ResolveStationDirs(const QString& programDir, const QString& optionDir = {});

// Creates the station directory when it is missing and proves that a file can be written in it.
// Empty on success, else the reason, ready for a message ("cannot create ...: ...").
[[nodiscard]] QString PrepareStationDir(const QString& dir);

// "the --station-dir option", "VANTOREL_STATION_DIR", "the program directory", "the user's data
// directory": for the About text and the tools.
[[nodiscard]] QString OriginText(StationDirOrigin origin);

}  // namespace vantorel::core
