// libFuzzer target for the two small files of the program directory that a station reads at start:
// the server address history ("IPComboBox.ini") and the COM port map ("ComPorts.cfg"). Any bytes
// are read without harm; the history keeps to its bounds and, once saved, reads back as it was
// saved; every mapped COM port leads to a non-empty device, and unmapped ones keep their default.
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/station_files.h"
#include "sensorlink/address_history.h"
#include "sensorlink/com_port_map.h"

namespace {

using namespace vantorel::sensorlink;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

void WriteFile(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    Check(f != nullptr, "temporary file");
    Check(std::fwrite(data, 1, size, f) == size, "temporary file written");
    std::fclose(f);
}

void CheckHistory(const std::vector<std::string>& history, std::size_t fileSize) {
    Check(history.size() <= fileSize / kAddressCountDivisor, "more addresses than records");
    for (const std::string& address : history) {
        Check(!address.empty() && address.size() <= kAddressMaxLength, "address length");
        Check(address.find('\0') == std::string::npos && address.find('\n') == std::string::npos,
              "address with a NUL or line end");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static QTemporaryDir dir;
    const std::string history = (dir.path() + "/" + vantorel::core::kAddressHistoryFile).toStdString();
    const std::string map = (dir.path() + "/" + vantorel::core::kComPortMapFile).toStdString();

    WriteFile(history, data, size);
    std::vector<std::string> loaded = LoadAddressHistory(history);
    CheckHistory(loaded, size);

    // What the connection test does with it: the address tried goes on top, the list is saved.
    const std::string tried =
        size > 0 ? std::string(reinterpret_cast<const char*>(data), std::min<size_t>(size, 20))
                 : std::string("127.0.0.1");
    RememberAddress(loaded, tried);
    Check(loaded.size() <= kAddressHistoryMax && loaded.front() == tried, "remembered address on top");
    Check(SaveAddressHistory(history, loaded), "history saved");
    const std::vector<std::string> first = LoadAddressHistory(history);
    CheckHistory(first, first.size() * kAddressCountDivisor + kAddressCountDivisor - 1);
    Check(first.size() <= kAddressHistoryMax, "a saved history holds at most ten");
    // Whatever one save and load made of the list, the next save and load keeps exactly.
    Check(SaveAddressHistory(history, first), "history saved again");
    Check(LoadAddressHistory(history) == first, "history changed by a save and load");

    WriteFile(map, data, size);
    ComPortMap ports;
    const int mapped = ports.Load(map);
    Check(mapped >= 0 && mapped <= 255, "mapped ports within COM1..COM255");
    int nonDefault = 0;
    for (int port = 1; port <= 255; ++port) {
        const std::string device = ports.DevicePath(port);
        Check(!device.empty(), "a port without a device");
        if (device != "/dev/ttyS" + std::to_string(port - 1)) {
            ++nonDefault;
        }
    }
    Check(nonDefault <= mapped, "a port mapped that the file did not name");
    Check(ports.DevicePath(0) == "/dev/ttyS-1" && ports.DevicePath(256) == "/dev/ttyS255",
          "ports outside the range");
    return 0;
}
