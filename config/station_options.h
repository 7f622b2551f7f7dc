// The station's own options, kept apart from the configuration files in "Station.cfg" in the
// program directory: reconnecting sensors that drop, the run log and the capability figures. Every
// option is off unless the file turns it on, so a station without the file behaves as before. The
// file is an INI store of sections; each feature keeps its items in a section of its own, and a
// save keeps sections it does not know (other features' settings).
#pragma once

#include <string>

#include "stats/control_chart.h"

namespace vantorel::config {

struct StationOptions {
    bool reconnect = false;   // a sensor that drops during a run is connected again
    bool runLog = false;      // one "<base>_run.log" per run beside the output files
    bool capability = false;  // Cp and Cpk on the displays and in the recorder's reply lines
    // Control limits from a baseline, run rules and out-of-control episodes, per slot.
    bool controlCharts = false;
    int controlBaseline = stats::kDefaultBaseline;  // readings that give the limits (2..1000)
    std::string controlRules = "N1,N2,N3,N5";       // one set: Nelson N1..N8 or Western Electric WE1..WE4
};

struct OptionsLoad {
    StationOptions options;  // all off when the file is missing or damaged
    bool found = false;      // the file exists
    bool damaged = false;    // it exists but cannot be read, or an item holds neither 0 nor 1
    std::string problem;     // what is wrong with it, for the one report at start
};

// Reads the options from `path`. A missing file is not an error; a damaged one turns every option
// off (a half-read file must not switch on some of them).
[[nodiscard]] OptionsLoad LoadStationOptions(const std::string& path);

// Writes the options to `path`, replacing the file only once the new one is complete. Sections and
// items it does not own are kept as they were. 0 or a negative code of the INI store (a file that
// cannot be read is replaced by one holding only the options).
int SaveStationOptions(const std::string& path, const StationOptions& options);

// The one line that reports a damaged options file.
[[nodiscard]] std::string DamagedOptionsText(const std::string& path, const std::string& problem);

}  // namespace vantorel::config
