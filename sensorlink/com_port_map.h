// Maps COM port numbers to device paths. By default COM N is /dev/ttyS<N-1> on Linux and "COMN" on
// Windows; the file "ComPorts.cfg" in the program directory can map any number to any device
// (USB adapters, virtual ports), in the configuration file syntax:
//
//   [COM Ports]
//   COM3 = "/dev/ttyUSB0"
#pragma once

#include <map>
#include <string>

namespace vantorel::sensorlink {

inline constexpr const char* kComPortMapSection = "COM Ports";

class ComPortMap {
  public:
    // The device path for COM port `port` (1 = first port).
    [[nodiscard]] std::string DevicePath(int port) const;
    void Set(int port, const std::string& device) { m_devices[port] = device; }
    // Reads the map file; a missing file leaves the defaults. Returns the number of ports mapped.
    int Load(const std::string& path);

  private:
    std::map<int, std::string> m_devices;
};

}  // namespace vantorel::sensorlink
