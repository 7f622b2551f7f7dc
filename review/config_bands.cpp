/*
 * Loads a configuration file with the station's own loader into a local shared state and applies
 * its after-load rules. It then copies the name, enable flag and band of each of the eight sensor
 * slots. BandForSensor picks among those slots by sensor name.
 */
#include "review/config_bands.h"

#include <filesystem>

#include "config/after_load.h"
#include "config/config_file.h"
#include "config/inifile/ini_store.h"
#include "core/shared_state.h"

namespace vantorel::review {

ConfiguredBands ReadConfiguredBands(const std::string& path) {
    ConfiguredBands bands;
    std::error_code ec;
    // The error_code overloads keep filesystem errors from throwing; a directory reports "not a
    // file".
    if (!std::filesystem::is_regular_file(path, ec)) {
        bands.problem = std::filesystem::exists(path, ec) ? "not a file" : "no such file";
        return bands;
    }
    // The SharedState is local, so loading the file changes no state outside this call.
    core::SharedState s;
    s.file_name = path;
    config::Configuration cfg;
    const config::LoadReport report = config::LoadConfigurationFileWithReport(s, cfg);
    if (report.readResult != ini::kSuccess) {
        bands.problem = report.readResult == ini::kCannotOpen ? "the file cannot be opened" : "read error";
        return bands;
    }
    // The set values and tolerances a run would take from it.
    config::ApplyAfterLoadRules(cfg);
    // cfg.sensor is indexed from 1 to 8, and slot n is stored at index n-1.
    for (int n = 1; n <= 8; ++n) {
        const config::SensorConfig& sensor = cfg.sensor[static_cast<std::size_t>(n)];
        bands.slotLogs[static_cast<std::size_t>(n - 1)] =
            ConfiguredSlot{sensor.name, sensor.enable != 0, Band{sensor.setValue, sensor.tolerance}};
    }
    bands.read = true;
    return bands;
}

std::optional<Band> BandForSensor(const ConfiguredBands& bands, const std::string& sensorName) {
    const ConfiguredSlot* found = nullptr;
    for (const ConfiguredSlot& slot : bands.slotLogs) {
        // The first slot with the name is kept unless a later one with that name is enabled and
        // the kept one is not. With slot 2 disabled and slot 5 enabled under one name, slot 5
        // wins.
        if (slot.name == sensorName && (found == nullptr || (slot.enabled && !found->enabled))) {
            found = &slot;
        }
    }
    return found == nullptr ? std::nullopt : std::optional<Band>(found->band);
}

}  // namespace vantorel::review
