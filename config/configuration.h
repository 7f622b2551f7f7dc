// The working configuration of the station: the eight slots, the product parameters, the output
// file configuration and the record mode. It is held here, in one place; the configuration panels
// show and edit these fields, the configuration file loads and saves them, and every Start copies
// what the run needs. Numbered items keep their own numbers as index ([1..8] slots,
// [1..10] product parameters, [1..9] data columns); index 0 is unused.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "core/link_kinds.h"

namespace vantorel::config {

struct SensorConfig {
    std::string name;  // at most 99 bytes
    int32_t enable = 0;
    int32_t fixedSetValue = 0;
    int32_t fixedTolerance = 0;
    int32_t resetEnable = 0;
    double setValue = 0.0;
    double tolerance = 0.0;
    core::Protocol protocol = core::Protocol::Rs232;
    uint16_t comPort = 1;              // 1 = first port
    uint16_t baudRate = 1;             // index 0..4 (19200 baud by default)
    std::string ipAddress;             // at most 255 bytes
    std::string portNumber = "10001";  // at most 31 bytes

    bool operator==(const SensorConfig&) const = default;
};

struct ProductParameters {
    std::array<int32_t, 11> enable{};  // [1..10]
    std::array<std::string, 11> text;  // [1..10], at most 199 bytes; 6..10 are labels

    bool operator==(const ProductParameters&) const = default;
};

struct OutputFileConfig {
    int32_t saveData = 0;
    std::string directory = "D:";   // at most 255 bytes
    std::string extension = "dat";  // at most 3 bytes
    int32_t manualName = 0;
    int32_t automaticName = 0;
    std::array<int32_t, 11> paramInName{};  // [1..10]
    std::array<int32_t, 10> saveColumn{};   // [1..9] = DATA1..DATA9

    bool operator==(const OutputFileConfig&) const = default;
};

struct RecordModeConfig {
    core::RecordMode mode = core::RecordMode::Counted;
    uint16_t interval = 1;   // seconds per cycle
    uint16_t values = 1000;  // cycles of a counted recording

    bool operator==(const RecordModeConfig&) const = default;
};

struct Configuration {
    std::array<SensorConfig, 9> sensor;  // [1..8]
    ProductParameters product;
    OutputFileConfig output;
    RecordModeConfig record;

    Configuration() {
        for (int n = 1; n <= 8; ++n) {
            sensor[n].name = "Sensor " + std::to_string(n);
        }
    }

    bool operator==(const Configuration&) const = default;
};

// Field limits of the texts, in bytes, as the file keeps them.
inline constexpr std::size_t kNameLimit = 99;
inline constexpr std::size_t kIpLimit = 255;
inline constexpr std::size_t kPortLimit = 31;
inline constexpr std::size_t kParamLimit = 199;
inline constexpr std::size_t kDirectoryLimit = 255;
inline constexpr std::size_t kExtensionLimit = 3;

// What the set value and tolerance fields hold: their range and the decimals they keep. A run
// judges against exactly what these fields show.
inline constexpr double kSetValueMin = -99999.0;
inline constexpr double kSetValueMax = 99999.0;
inline constexpr double kToleranceMin = 0.0;
inline constexpr double kToleranceMax = 99999.0;
inline constexpr int kValueDecimals = 3;

}  // namespace vantorel::config
