// The configuration file: loads the whole working configuration from a "*.cfg" file (every item
// that is missing, blank or malformed takes its default) and saves it back, through the INI store.
#pragma once

#include <string>
#include <vector>

#include "config/configuration.h"
#include "core/shared_state.h"
#include "core/station_view.h"

namespace vantorel::config {

// Where the value of one item came from.
enum class ItemSource {
    File,          // read from the file
    Missing,       // default: the item (or its section, or the file) is missing
    Blank,         // default: the number was blank
    NotConverted,  // default: the number did not convert
};

struct LoadedItem {
    std::string section;
    std::string tag;
    std::string value;  // the effective value as a file holds it (texts escaped and quoted)
    ItemSource source = ItemSource::File;
    std::string raw;   // the text in the file when it did not convert
    std::string note;  // how a value from the file was bounded (cut text, low 16 bits), or empty
};

struct LoadReport {
    int readResult = 0;             // the INI read result: 0, or -5001 / -5002
    std::vector<LoadedItem> items;  // every item, in file order
};

// Loads s.file_name into cfg; a file that is missing or unreadable gives the default
// configuration. s.configFile then names the file, or is empty when it could not be read. Leaves
// slot 8's link settings in the working set of s.
void LoadConfigurationFileFromDisk(core::SharedState& s, Configuration& cfg);
// The same load, telling for every item where its value came from.
LoadReport LoadConfigurationFileWithReport(core::SharedState& s, Configuration& cfg);

// Writes cfg to s.file_name, replacing the whole file; once it is saved, s.configFile names it.
// Leaves slot 8's link settings in the working set of s. Returns 0 or the negative INI write code;
// on failure the former file is intact.
int SaveConfigurationFileToDisk(core::SharedState& s, const Configuration& cfg);
// Why a save failed, for the operator.
[[nodiscard]] std::string SaveErrorText(int code);

// Saves cfg as "StartupFile.cfg" in s.proj_dir (s.file_name is set to it) and tells the operator
// whether that worked. Returns whether it did.
bool SaveStartupFile(core::SharedState& s, const Configuration& cfg, core::StationView& view);

}  // namespace vantorel::config
