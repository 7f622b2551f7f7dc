// The server address history of the connection test panel, kept in "IPComboBox.ini" in the program
// directory: fixed records of 100 bytes (the address padded with NUL bytes) each followed by a line
// end, newest first, at most ten. A reader counts the records as the file size divided by 101, which
// is right for up to ten records with a one- or two-byte line end.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace vantorel::sensorlink {

inline constexpr std::size_t kAddressRecordBytes = 100;
inline constexpr std::size_t kAddressCountDivisor = 101;
inline constexpr std::size_t kAddressHistoryMax = 10;
// The longest address a record holds: a full record would leave no room for the end of the text.
inline constexpr std::size_t kAddressMaxLength = kAddressRecordBytes - 1;

// The addresses of the file in its order; a missing or empty file gives an empty list. Empty
// records are skipped; a record's text ends at its first NUL.
[[nodiscard]] std::vector<std::string> LoadAddressHistory(const std::string& path);

// Puts `address` at the top of the list, removing an equal entry further down and keeping ten.
void RememberAddress(std::vector<std::string>& history, const std::string& address);

// Writes the list as records (CR LF after each), replacing the file as a whole
// (support::ReplaceFile with temporary files "IPCombo$$N.TMP"). false on failure; a saved file
// whose directory could not be synced is a success, and `warning` then says so.
bool SaveAddressHistory(const std::string& path, const std::vector<std::string>& history,
                        std::string* warning = nullptr);

}  // namespace vantorel::sensorlink
