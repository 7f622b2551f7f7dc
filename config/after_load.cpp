/*
 * Brings a loaded Configuration to values its fields can show, correcting each one in place and,
 * when a LoadReport is given, rewriting the matching report items with the new value and a reason.
 * ApplyAfterLoadRules walks the eight sensor sections, ten product parameters, the output file
 * settings and the record mode, passing each value to a Rules helper. Every Rules check funnels
 * its correction through Changed, which only touches the report. AsFieldHoldsIt rounds numbers
 * through their decimal text so the stored number is the one shown.
 */
#include "config/after_load.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "config/inifile/ini_store.h"

namespace vantorel::config {

namespace {

class Rules {
  public:
    explicit Rules(LoadReport* report) : m_report(report) {}

    // Zero and one stay; any other number, such as 2 or -1, becomes 1.
    void CheckBox(const std::string& section, const std::string& tag, int32_t& value) {
        if (value != 0 && value != 1) {
            Changed(section, tag, ini::FormatInt(1), ini::FormatInt(value) + " taken as 1 (a check box)");
            value = 1;
        }
    }

    void Int(const std::string& section, const std::string& tag, int32_t& value, int32_t wanted,
             const std::string& why) {
        if (value != wanted) {
            Changed(section, tag, ini::FormatInt(wanted), why);
            value = wanted;
        }
    }

    void Low16(const std::string& section, const std::string& tag, uint16_t& value, uint16_t wanted,
               const std::string& why) {
        if (value != wanted) {
            Changed(section, tag, ini::FormatInt(wanted), ini::FormatInt(value) + " taken as " + why);
            value = wanted;
        }
    }

    void Number(const std::string& section, const std::string& tag, double& value, double min, double max) {
        const double held = AsFieldHoldsIt(value, min, max, kValueDecimals);
        // The sign test catches -0.0: AsFieldHoldsIt returns +0.0 for it, which compares equal, so
        // without the test a negative zero would be kept unreported.
        if (held != value || std::signbit(held) != std::signbit(value)) {
            Changed(section, tag, ini::FormatDouble(held),
                    ini::FormatDouble(value) + " taken as the field holds it (" +
                        std::to_string(kValueDecimals) + " decimals, " + ini::FormatDouble(min) + " to " +
                        ini::FormatDouble(max) + ")");
            value = held;
        }
    }

  private:
    void Changed(const std::string& section, const std::string& tag, const std::string& value,
                 const std::string& why) {
        if (m_report == nullptr) {
            return;
        }
        // Every item with this section and tag is updated, not only the first; with no match the
        // correction happens silently. Notes from several rules on one item are joined with "; ".
        for (LoadedItem& item : m_report->items) {
            if (item.section == section && item.tag == tag) {
                item.value = value;
                item.note = item.note.empty() ? why : item.note + "; " + why;
            }
        }
    }

    LoadReport* m_report;
};

std::string Numbered(const char* prefix, int n, const char* suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

}  // namespace

double AsFieldHoldsIt(double value, double min, double max, int decimals) {
    // NaN becomes zero pulled into range; with a range of 1 to 5 it gives 1.
    if (std::isnan(value)) {
        return std::clamp(0.0, min, max);
    }
    value = std::clamp(value, min, max);
    // Rounded as the field rounds: through its decimal text, so the number is the one it shows.
    char text[64];
    // With 3 decimals, 1.23456 is written as "1.235" and read back as 1.235.
    const auto written = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
    double held = value;
    std::from_chars(text, written.ptr, held);
    return held == 0.0 ? 0.0 : held;  // "-0.000" shows as 0
}

void ApplyAfterLoadRules(Configuration& cfg, LoadReport* report) {
    Rules rules(report);
    for (int n = 1; n <= 8; ++n) {
        SensorConfig& c = cfg.sensor[n];
        const std::string section = "Sensor " + std::to_string(n);
        rules.CheckBox(section, "Sensor Enable", c.enable);
        rules.CheckBox(section, "Enable Fixed Setvalue", c.fixedSetValue);
        rules.CheckBox(section, "Enable Fixed Tolerance", c.fixedTolerance);
        rules.CheckBox(section, "Enable Reset", c.resetEnable);
        rules.Number(section, "Sensor Setvalue", c.setValue, kSetValueMin, kSetValueMax);
        rules.Number(section, "Sensor Tolerance", c.tolerance, kToleranceMin, kToleranceMax);
    }

    const std::string product = "Product Parameters";
    for (int n = 1; n <= 10; ++n) {
        rules.CheckBox(product, Numbered("Enable Parameter ", n), cfg.product.enable[n]);
    }

    const std::string output = "Output File Configuration";
    OutputFileConfig& o = cfg.output;
    rules.CheckBox(output, "Save data to file", o.saveData);
    rules.CheckBox(output, "Filename Manually", o.manualName);
    rules.CheckBox(output, "Filename Automatically", o.automaticName);
    // The CheckBox calls above run first, so both flags are already 0 or 1 here: both 1 gives
    // manual 0, both 0 gives manual 1.
    rules.Int(output, "Filename Manually", o.manualName, 1 - o.automaticName,
              "the opposite of \"Filename Automatically\"");
    for (int n = 1; n <= 10; ++n) {
        const std::string tag = Numbered("Enable Product Parameter ", n);
        rules.CheckBox(output, tag, o.paramInName[n]);
        // Product enables were already brought to 0 or 1 above, so this test sees only those
        // values; a parameter item can collect both the check box note and this one.
        if (cfg.product.enable[n] == 0) {
            rules.Int(output, tag, o.paramInName[n], 0, "parameter " + std::to_string(n) + " is not enabled");
        }
    }
    for (int n = 1; n <= 9; ++n) {
        rules.CheckBox(output, Numbered("Save DATA", n, " to file"), o.saveColumn[n]);
    }

    const std::string record = "Record Mode Configuration";
    RecordModeConfig& r = cfg.record;
    // The mode goes through its stored 16-bit number so the report can show the old and new
    // number, then it is turned back into a RecordMode.
    if (!core::IsKnown(r.mode)) {
        uint16_t stored = core::Stored(r.mode);
        rules.Low16(record, "Select data recording mode", stored, core::Stored(core::RecordMode::Continuous),
                    "1 (continuous interval recording)");
        r.mode = core::RecordModeFromStored(stored);
    }
    // A count of zero values becomes 1.
    if (r.values == 0) {
        rules.Low16(record, "Select values to be recorded", r.values, 1, "1 (at least one value)");
    }
}

}  // namespace vantorel::config
