// The band of a file's slot from a station configuration file: the slot whose sensor name is the
// file's (an enabled one first, as only enabled slots record), with its set value and tolerance.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "review/band.h"

namespace vantorel::review {

struct ConfiguredSlot {
    std::string name;
    bool enabled = false;
    Band band;
};

struct ConfiguredBands {
    bool read = false;                       // false: the file could not be read (see problem)
    std::string problem;                     // why, for a message
    std::array<ConfiguredSlot, 8> slotLogs;  // slot 1 at index 0
};

// Reads the slots of a configuration file as the station loads it (missing items take their defaults).
[[nodiscard]] ConfiguredBands ReadConfiguredBands(const std::string& path);

// The band of the slot named `sensorName`; none when no slot has that name.
[[nodiscard]] std::optional<Band> BandForSensor(const ConfiguredBands& bands, const std::string& sensorName);

}  // namespace vantorel::review
