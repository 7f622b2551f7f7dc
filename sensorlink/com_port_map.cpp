#include "sensorlink/com_port_map.h"

namespace vantorel::sensorlink {

std::string ComPortMap::DevicePath(int port) const {
    auto it = m_devices.find(port);
    if (it != m_devices.end()) {
        return it->second;
    }
#ifdef _WIN32
    return "COM" + std::to_string(port);
#else
    return "/dev/ttyS" + std::to_string(port - 1);
#endif
}

}  // namespace vantorel::sensorlink
