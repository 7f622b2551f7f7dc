// The output data files of a run: one tab-separated text file per enabled slot, named at Start,
// created with a header that names the sensor, the product parameters and the columns, and then
// one line appended per reply. Files are raw bytes with CR LF line ends; a data line opens,
// appends and closes the file, so the file is complete on disk after every line.
#pragma once

#include <string>

#include "recording/reading.h"
#include "station/station.h"

namespace vantorel::recording {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The text every slot's file name holds while saving is off.
inline constexpr char kSavingDisabled[] = "Data saving is disabled";

// Start check, before any link is opened: with saving on, every enabled slot's name must be
// usable as part of a file name (no forbidden sign), no two enabled slots may share a file, and
// with automatic naming every path must fit the file system. Returns 1 when all is well;
// otherwise it has shown a message naming the slot(s) and returns 0.
[[nodiscard]] int CheckOutputNames(station::Station& st);

// Sets every enabled slot's sensor name and output file path and asks before existing files are
// replaced. Returns 1 when the names are set (or saving is off); 0 when no file was chosen, the
// operator declined, or a name or path is unusable. In that last case it has shown its own
// message, and sets *explained (when given) so that the caller shows no second one.
[[nodiscard]] int InitOutputPath(station::Station& st, bool* explained = nullptr);

// Creates every enabled slot's file, emptying an existing one, and writes its header. Returns 1
// when all headers are written whole (or saving is off); 0 when a file could not be created or
// could not take its whole header (a full disk), with the file's path and the system's reason in
// *failure when it is given. A file whose header was cut is removed: no file is left without it.
[[nodiscard]] int WriteFileHeaders(station::Station& st, std::string* failure = nullptr);

// Writes the header into an open file (a file descriptor open for writing). Returns 0 when it is
// written whole, else the system's reason (errno value).
[[nodiscard]] int WriteHeader(station::Station& st, int fileHandle, const std::string& sensorName);

// Appends the reply now held in the shared measurement record as one line to the file of `slot`.
// A line that cannot be written is counted in the slot's lostLines and shown on its status.
void WriteDataToFile(station::Station& st, int slot);
// The file output of a run: the same line for a Reading, with the time it was read.
void WriteReading(station::Station& st, const Reading& reading);

// The slot's lost data on its status display: data lines that could not be written, and bytes
// dropped to keep its stream in step with the frame structure.
void ShowLostData(station::Station& st, int slot);
// At the end of a run: every slot whose status does not show its last lost-line count yet.
void ShowFinalLostData(station::Station& st);

}  // namespace vantorel::recording
