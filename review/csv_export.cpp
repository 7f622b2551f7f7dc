/*
 * Builds the CSV text in memory and hands it to a sink in chunks. First the union of every part's
 * column names gives the header; then each part's selected ranges give one line per reading, with
 * an empty field for each column the file lacks. WriteCsv's sink writes to a stream. ExportCsv's
 * sink writes to the temporary file that ReplaceFile gives it, and ExportCsv turns the failed step
 * into a message.
 */
#include "review/csv_export.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <functional>

#include "support/atomic_replace.h"

namespace vantorel::review {

namespace {

// The buffered text is handed to the sink once it reaches 64 KiB, which bounds the memory held for
// a large export.
constexpr std::size_t kFlushBytes = 1 << 16;

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
void PutField(std::string& out, std::string_view field) {
    // A plain field is appended as it is; a"b becomes "a""b", and a,b becomes "a,b".
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (const char c : field) {
        out += c;
        if (c == '"') {
            out += '"';
        }
    }
    out += '"';
}

// Writes the CSV text in pieces of about kFlushBytes to `sink`; stops when the sink fails.
bool Write(std::span<const ExportPart> parts, bool withFileColumn,
           const std::function<bool(std::string_view)>& sink) {
    // The columns of every part, in the order they first appear.
    std::vector<std::string> names;
    for (const ExportPart& part : parts) {
        // Parts without a file are skipped here and in the rows alike, so they add neither columns
        // nor lines.
        if (part.file == nullptr) {
            continue;
        }
        for (const std::string& name : part.file->columnNames) {
            if (std::find(names.begin(), names.end(), name) == names.end()) {
                names.push_back(name);
            }
        }
    }
    std::string out = "time,reading";
    for (const std::string& name : names) {
        out += ',';
        PutField(out, name);
    }
    // Every line, the header included, ends with CR LF.
    out += withFileColumn ? ",file\r\n" : "\r\n";

    std::string time;
    // The formatted time is cached per second: the readings of one second reuse the text.
    // time.empty() makes the first reading format its time even when its second equals the initial
    // timeOf of 0.
    LocalSeconds timeOf = 0;
    for (const ExportPart& part : parts) {
        if (part.file == nullptr) {
            continue;
        }
        const RecordedFile& file = *part.file;
        // Each exported column's place in this file, -1 where it has none.
        std::vector<int> source;
        for (const std::string& name : names) {
            // ColumnIndex gives -1 for a column this file lacks, and the row loop then writes only
            // the separating comma.
            source.push_back(file.ColumnIndex(name));
        }
        std::string fileField;
        PutField(fileField, file.path);
        for (const IndexRange& range : part.selection) {
            // A range's end is clamped to the file's size; a range that begins past the end writes
            // nothing.
            const std::size_t end = std::min(range.end, file.Size());
            for (std::size_t i = range.begin; i < end; ++i) {
                if (time.empty() || timeOf != file.seconds[i]) {
                    timeOf = file.seconds[i];
                    time = IsoText(timeOf);
                }
                out += time;
                out += ',';
                char number[400];
                // The reading number is the index in the file plus 1, not its position in the
                // selection: reading 5 of the file is written as 5 even when it is the first line
                // exported.
                auto result = std::to_chars(number, number + sizeof(number), i + 1);
                out.append(number, result.ptr);
                for (const int c : source) {
                    out += ',';
                    if (c < 0) {
                        continue;
                    }
                    const auto column = static_cast<std::size_t>(c);
                    // Each value is written with the file's most decimals for its column, so 1.5
                    // in a column where another value had three decimals is written as 1.500.
                    result = std::to_chars(number, number + sizeof(number), file.columns[column][i],
                                           std::chars_format::fixed, file.columnDecimals[column]);
                    out.append(number, result.ptr);
                }
                if (withFileColumn) {
                    out += ',';
                    out += fileField;
                }
                out += "\r\n";
                // A failing sink stops the export at once; the text already handed over stays
                // where the sink put it.
                if (out.size() >= kFlushBytes) {
                    if (!sink(out)) {
                        return false;
                    }
                    out.clear();
                }
            }
        }
    }
    // The remainder is handed over last, and with no readings that is the header line alone.
    return sink(out);
}

}  // namespace

void WriteCsv(std::ostream& out, std::span<const ExportPart> parts, bool withFileColumn) {
    // Write's result is not used here; a failure shows in the stream's state, since the sink
    // returns that state after each write.
    Write(parts, withFileColumn, [&out](std::string_view bytes) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return static_cast<bool>(out);
    });
}

std::string ExportCsv(const std::string& path, std::span<const ExportPart> parts, bool withFileColumn) {
    const support::ReplaceResult result = support::ReplaceFile(path, "review", [&](std::FILE* file) {
        int error = 0;
        Write(parts, withFileColumn, [&](std::string_view bytes) {
            if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
                // errno may be 0 after a short fwrite; EIO is used then, so the code returned for
                // a failure is never 0.
                error = errno != 0 ? errno : EIO;
                return false;
            }
            return true;
        });
        return error;
    });
    if (result.Replaced()) {
        return {};
    }
    // Any failed step other than creating the temporary file or writing is reported as "cannot put
    // it in place".
    const char* step = result.failed == support::ReplaceStep::CreateTemporary
                           ? "cannot create a file beside it"
                       : result.failed == support::ReplaceStep::Write ? "cannot write"
                                                                      : "cannot put it in place";
    return path + ": " + step + ": " + std::strerror(result.error);
}

}  // namespace vantorel::review
