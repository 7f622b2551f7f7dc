/*
 * Reads and writes the station's option flags and control-chart settings in an INI store. A table
 * binds each flag to its section and tag, so load and save walk the same entries. Loading fills a
 * local StationOptions and copies it into the result only after every item has passed. Any failure
 * therefore returns with all defaults and a problem text. Saving starts from the existing file's
 * content, puts each item, and writes the file only when every put succeeded.
 */
#include "config/station_options.h"

#include <filesystem>

#include "config/inifile/ini_store.h"
#include "config/inifile/ini_update.h"

namespace vantorel::config {

namespace {

// Pairs a section and tag with a pointer to a bool member, so `options.*item.flag` reaches the
// right field.
struct Item {
    const char* section;
    const char* tag;
    bool StationOptions::*flag;
};

const Item kItems[] = {
    {"Reconnect", "Enabled", &StationOptions::reconnect},
    {"Run Log", "Enabled", &StationOptions::runLog},
    {"Capability", "Enabled", &StationOptions::capability},
    {"Control Charts", "Enabled", &StationOptions::controlCharts},
};

constexpr const char* kChartsSection = "Control Charts";

}  // namespace

OptionsLoad LoadStationOptions(const std::string& path) {
    OptionsLoad result;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        return result;
    }
    result.found = true;
    ini::IniStore store;
    const int read = store.ReadFromFile(path);
    if (read != ini::kSuccess) {
        result.damaged = true;
        result.problem = read == ini::kCannotOpen ? "it cannot be opened" : "it cannot be read";
        return result;
    }
    // Filled locally and copied to the result only at the end, so an early damaged return leaves
    // result.options at its defaults.
    StationOptions options;
    for (const Item& item : kItems) {
        int32_t value = 0;
        const int got = store.GetInt(item.section, item.tag, value);
        // An absent tag keeps the default. A tag that is present but not read as a number is
        // damaged; for example, Enabled=2 ends the load.
        if (got == ini::kMissing) {
            continue;
        }
        if (got != ini::kFound || (value != 0 && value != 1)) {
            result.damaged = true;
            result.problem = std::string("[") + item.section + "] " + item.tag + " is neither 0 nor 1";
            return result;
        }
        options.*item.flag = value == 1;
    }
    // The control charts' baseline and rules: a value that cannot be used turns every option off,
    // as a flag that is neither 0 nor 1 does.
    int32_t baseline = 0;
    const int gotBaseline = store.GetInt(kChartsSection, "Baseline", baseline);
    if (gotBaseline != ini::kMissing) {
        if (gotBaseline != ini::kFound || baseline < stats::kMinBaseline || baseline > stats::kMaxBaseline) {
            result.damaged = true;
            result.problem = "[Control Charts] Baseline is not a number from " +
                             std::to_string(stats::kMinBaseline) + " to " +
                             std::to_string(stats::kMaxBaseline);
            return result;
        }
        options.controlBaseline = baseline;
    }
    std::string rules;
    const int gotRules = store.GetString(kChartsSection, "Rules", rules);
    // A Rules value found but empty counts as absent and keeps the default set. A value present
    // but not read as kFound is parsed as an empty text.
    if (gotRules != ini::kMissing && !(gotRules == ini::kFound && rules.empty())) {
        const stats::RuleSetParse parsed =
            stats::ParseRuleSet(gotRules == ini::kFound ? rules : std::string());
        if (!parsed.set) {
            result.damaged = true;
            result.problem = "[Control Charts] Rules: " + parsed.error;
            return result;
        }
        // Keeps RuleSetText of the parsed set, not the raw value.
        options.controlRules = stats::RuleSetText(*parsed.set);
    }
    result.options = options;
    return result;
}

int SaveStationOptions(const std::string& path, const StationOptions& options) {
    ini::IniStore store = ini::StoreForUpdate(path);
    for (const Item& item : kItems) {
        const int put = store.PutInt(item.section, item.tag, options.*item.flag ? 1 : 0);
        if (put != ini::kSuccess) {
            return put;
        }
    }
    // The initializer list evaluates both puts before either result is checked. The first failing
    // code is returned.
    for (const int put : {store.PutInt(kChartsSection, "Baseline", options.controlBaseline),
                          store.PutString(kChartsSection, "Rules", options.controlRules)}) {
        if (put != ini::kSuccess) {
            return put;
        }
    }
    // Reached only when every put succeeded. Returns WriteToFile's code.
    return store.WriteToFile(path);
}

std::string DamagedOptionsText(const std::string& path, const std::string& problem) {
    return "The station options file " + path + " is damaged (" + problem + "); every option is off.";
}

}  // namespace vantorel::config
