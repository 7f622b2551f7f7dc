// The start of the station and of the headless recorder: everything both do, in one order, before
// anything shows or runs. The station directory is made ready, the shared state starts afresh, the
// COM port map and the station options are read, the configuration is loaded and brought to what
// its fields show, and the publishing settings are found (an older station's "Publish.cfg" folded
// into the options file first), and the control limits frozen per slot are read. Nothing is reported here:
// the report says what went wrong, and each front end tells it in its own way (a message in the windows, a
// line on stderr).
#pragma once

#include <QString>
#include <string>

#include "config/station_options.h"
#include "publish/publish_settings.h"
#include "publish/publishing_setup.h"
#include "station/station.h"

namespace vantorel::startup {

struct StartupRequest {
    QString stationDir;  // the station directory in use
    // Create the station directory when it is missing and prove that it takes files.
    bool prepareStationDir = true;
    // The configuration file to load; empty: the station directory's start-up file, when there is
    // one (else the configuration keeps its defaults).
    std::string configFile;
    config::StationOptions forced;           // options on for this run, whatever the file says
    publish::PublishOptions publishOptions;  // the command line's, over the file's settings
};

struct StartupReport {
    QString stationDirProblem;        // why the station directory cannot be used; empty when it can
    std::string optionsFile;          // the station options file read
    config::OptionsLoad options;      // what it held (all off when damaged), before the forced ones
    bool configLoaded = false;        // a configuration file was read
    std::string frozenLimitsFile;     // the frozen control limits read (station directory)
    std::string frozenLimitsProblem;  // what is wrong with that file; empty when nothing
    publish::PublishSettings publishing;
    std::string publishProblem;  // what is wrong with the publishing settings; empty when nothing
};

// The path of a file in the station directory, as the station names it.
[[nodiscard]] std::string StationFile(const QString& stationDir, const char* name);

// Starts `st` from the station directory as the request says.
[[nodiscard]] StartupReport StartStation(station::Station& st, const StartupRequest& request);

}  // namespace vantorel::startup
