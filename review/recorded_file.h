// One output file of the station as read back for review: its header (sensor name, product
// parameters, the saved columns in file order) and its readings, held column by column in flat
// arrays so that a million readings cost little to keep and to draw.
//
// The reader never gives up on a damaged file: a data line it cannot take (a torn last line, a line
// cut short, stray bytes, a date that does not exist) is skipped and named in `problems` with its
// line number, and every other reading is kept. A file that cannot be opened, or whose first
// lines are not an output file's header, has no readings and says why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "review/local_time.h"

namespace vantorel::review {

// What the reader found wrong. `line` counts from 1; 0 is the file as a whole.
struct Problem {
    std::string file;
    int64_t line = 0;
    std::string reason;
};

// "FILE:LINE: reason", or "FILE: reason" for the file as a whole.
[[nodiscard]] std::string ProblemText(const Problem& problem);

enum class FileStatus {
    Read,           // the header was read; the readings are what could be read
    CannotOpen,     // no such file, no permission, a directory, a read error
    NotOutputFile,  // its first lines are not an output file's header (or the file ends inside it)
};

// A product parameter line of the header: "Parameter 6:<TAB>Batch = 7" is number 6, text "Batch = 7".
struct HeaderParameter {
    int number = 0;
    std::string text;
};

struct RecordedFile {
    std::string path;
    FileStatus status = FileStatus::CannotOpen;
    std::string sensorName;                   // as in the header, bytes as written
    std::vector<HeaderParameter> parameters;  // in file order
    std::vector<std::string> columnNames;     // the saved columns in file order ("CH_REF", "GF", ...)
    // Decimals each column is written with (6 for GF and PP, 0 for the counts), so an export can
    // write a value exactly as the file holds it.
    std::vector<int> columnDecimals;

    // Per reading, in file order (which is kept when times go backwards):
    std::vector<LocalSeconds> seconds;         // its local date-time as written, whole seconds
    std::vector<uint32_t> lines;               // its line number in the file
    std::vector<std::vector<double>> columns;  // columns[c][i]: value of column c, reading i

    std::vector<Problem> problems;  // in line order; the file's own problem first when not Read

    [[nodiscard]] bool HeaderRead() const { return status == FileStatus::Read; }
    [[nodiscard]] std::size_t Size() const { return seconds.size(); }
    // The index of a saved column by its name, -1 when the file does not hold it.
    [[nodiscard]] int ColumnIndex(std::string_view name) const;
    // The values of a saved column; empty when the file does not hold it.
    [[nodiscard]] std::span<const double> Column(std::string_view name) const;
};

// Reads an output file. Never throws for any content; memory stays close to the readings' arrays
// (the file is read in blocks, not held whole).
[[nodiscard]] RecordedFile ReadRecordedFile(const std::string& path);

// The same for bytes already in memory, reported under `path`.
[[nodiscard]] RecordedFile ParseRecordedFile(std::string_view bytes, const std::string& path);

}  // namespace vantorel::review
