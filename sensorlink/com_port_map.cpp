/*
 * Resolves a COM port number to a device path. Entries read from the map file or set directly take
 * precedence over a platform default.
 */
#include "sensorlink/com_port_map.h"

#include "config/inifile/ini_store.h"

namespace vantorel::sensorlink {

namespace {

constexpr int kHighestPort = 255;

}  // namespace

std::string ComPortMap::DevicePath(int port) const {
    auto it = m_devices.find(port);
    if (it != m_devices.end()) {
        return it->second;
    }
#ifdef _WIN32
    return "COM" + std::to_string(port);
#else
    // Port numbers start at 1 here, so COM1 gives /dev/ttyS0.
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

int ComPortMap::Load(const std::string& path) {
    ini::IniStore store;
    if (store.ReadFromFile(path) != ini::kSuccess) {
        return 0;
    }
    int mapped = 0;
    std::string device;
    // Only ports 1 to 255 are looked up. Entries already mapped stay unless the file maps the same
    // port again.
    for (int port = 1; port <= kHighestPort; ++port) {
        // A key with an empty value is skipped, so that port keeps its default path.
        if (store.GetString(kComPortMapSection, "COM" + std::to_string(port), device) == ini::kFound &&
            !device.empty()) {
            m_devices[port] = device;
            ++mapped;
        }
    }
    return mapped;
}

}  // namespace vantorel::sensorlink
