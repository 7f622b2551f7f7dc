// Stand-in for ComPortMap::Load until the configuration file reader is on this branch: no map file is
// read and every COM port keeps its default device. Not compiled once the real one exists.
#include "sensorlink/com_port_map.h"

namespace vantorel::sensorlink {

int ComPortMap::Load(const std::string&) {
    return 0;
}

}  // namespace vantorel::sensorlink
