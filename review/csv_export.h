// The selection's readings as a CSV file: a header line, then one line per reading with `time`
// (YYYY-MM-DDTHH:MM:SS, the reading's whole second), `reading` (its number in its file, 1 for the
// first), the saved columns by the header's names with the file's decimals and a decimal point,
// and `file` (the file's path) when readings of several files are exported. Columns one file does
// not hold stay empty in its lines. Fields are quoted as RFC 4180 asks when they need it.
#pragma once

#include <ostream>
#include <span>
#include <string>

#include "review/selection.h"

namespace vantorel::review {

struct ExportPart {
    const RecordedFile* file = nullptr;
    Selection selection;
};

// Writes the CSV text. With withFileColumn the `file` column is added whatever the number of parts.
void WriteCsv(std::ostream& out, std::span<const ExportPart> parts, bool withFileColumn);

// Writes the CSV file `path` as a whole (a temporary file beside it renamed over it), so a failed
// export leaves a former file as it was. Returns an empty text, or why it failed.
[[nodiscard]] std::string ExportCsv(const std::string& path, std::span<const ExportPart> parts,
                                    bool withFileColumn);

}  // namespace vantorel::review
