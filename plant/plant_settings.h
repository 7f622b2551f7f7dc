// Settings of the Modbus server: the [Modbus] section of "Station.cfg", beside the station's other
// options. The server is off unless the section turns it on.
#pragma once

#include <string>
#include <vector>

#include "plant/modbus_server.h"
#include "plant/register_map.h"

namespace vantorel::plant {

inline constexpr const char* kModbusSection = "Modbus";
inline constexpr int kDefaultPort = 1502;

struct ModbusSettings {
    bool enabled = false;
    std::string listenAddress = "127.0.0.1";
    int port = kDefaultPort;
    WordOrder wordOrder = WordOrder::HighFirst;
    int maxClients = kDefaultMaxClients;
    bool allowControl = false;
    std::vector<std::string> controlClients;  // exact addresses
};

// Reads the [Modbus] section of `path`. A missing file or section gives the defaults (off); an item
// that does not convert keeps its default and is named in `problems`.
[[nodiscard]] ModbusSettings LoadModbusSettings(const std::string& path, std::string* problems);

// Writes the settings into the [Modbus] section of `path`, keeping every other section and item as
// it was, and replacing the file only once the new one is complete; a file that cannot be read is
// replaced by one holding only these settings, as the other sections' saves do. 0 or the INI
// store's error.
int SaveModbusSettings(const ModbusSettings& settings, const std::string& path);

// "ADDRESS:PORT" ("[v6 address]:PORT" for IPv6) into the settings' address and port, and the server
// on; port 0 takes any free port. false and the reason for anything else.
bool ParseListen(const std::string& text, ModbusSettings& settings, std::string* error);

}  // namespace vantorel::plant
