// Output files and run logs written out by hand for the review tests, in the station's byte layout:
// a header with CR LF line ends, then data lines. Kept small so each case shows its fault.
#pragma once

#include <fstream>
#include <string>
#include <string_view>

namespace vantorel::testing {

// The header of a file of sensor `sensor` with the columns (each followed by a tab, as written).
inline std::string Header(std::string_view sensor, std::string_view columns,
                          std::string_view parameters = "Parameter 1:\tA12\r\n") {
    return "\t\tData Monitoring Results \r\n\r\nSensor:\t" + std::string(sensor) + "\r\n" +
           std::string(parameters) + "\r\nDate\tTime\t" + std::string(columns) + "\r\n";
}

// The header of the Tank A file with GF and PP, and its three readings.
inline constexpr std::string_view kGoodLines =
    "12-12-2026\t19:10:44\t5.000000\t1.200000\t\r\n"
    "12-12-2026\t19:10:44\t5.200000\t1.200000\t\r\n"
    "12-12-2026\t19:10:45\t4.900000\t1.300000\t\r\n";

inline void WriteBytes(const std::string& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace vantorel::testing
