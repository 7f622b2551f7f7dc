// libFuzzer target for the review's readers: any bytes as an output file and as a run log. Nothing
// may crash or overrun; what the reader keeps must hang together (a value of every column for
// every reading, line numbers rising within the input, no reading from a file that is not an output
// file), and the statistics and the CSV export of whatever was read must take it.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string_view>
#include <vector>

#include "review/band_track.h"
#include "review/csv_export.h"
#include "review/recorded_file.h"
#include "review/run_log.h"
#include "review/selection.h"
#include "review/selection_stats.h"

namespace {

using namespace vantorel::review;

void Check(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto lineCount = static_cast<int64_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;

    const RecordedFile file = ParseRecordedFile(bytes, "fuzz.dat");
    Check(file.lines.size() == file.Size(), "a line number per reading");
    Check(file.columns.size() == file.columnNames.size() &&
              file.columnDecimals.size() == file.columnNames.size(),
          "a value array and decimals per column");
    for (const auto& column : file.columns) {
        Check(column.size() == file.Size(), "a value of every column for every reading");
        for (const double v : column) {
            Check(std::isfinite(v), "finite values");
        }
    }
    for (std::size_t i = 0; i < file.Size(); ++i) {
        Check(file.lines[i] >= 1 && file.lines[i] <= lineCount, "line number within the input");
        Check(i == 0 || file.lines[i] > file.lines[i - 1], "line numbers rising");
    }
    Check(file.HeaderRead() || (file.Size() == 0 && file.problems.size() == 1), "nothing kept of a non-file");
    for (const Problem& problem : file.problems) {
        Check(problem.line >= 0 && problem.line <= lineCount, "problem line within the input");
    }

    // Every value kept is what a standard conversion makes of its field in its line.
    std::vector<std::string_view> lines;
    for (std::string_view rest = bytes;;) {
        const std::size_t newline = rest.find('\n');
        lines.push_back(rest.substr(0, newline));
        if (newline == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(newline + 1);
    }
    for (std::size_t i = 0; i < file.Size(); ++i) {
        std::string_view line = lines[file.lines[i] - 1];
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        std::size_t at = 19;  // after the date and the time
        for (std::size_t c = 0; c < file.columns.size(); ++c) {
            Check(at < line.size() && line[at] == '\t', "a tab before every value");
            const std::size_t from = at + 1;
            at = std::min(line.find('\t', from), line.size());
            double expected = 0.0;
            const auto result =
                std::from_chars(line.data() + from, line.data() + at, expected, std::chars_format::fixed);
            Check(result.ec == std::errc() && result.ptr == line.data() + at, "a value is a whole field");
            Check(file.columns[c][i] == expected, "a value is its field's nearest double");
        }
    }

    const RunLog log = ParseRunLog(bytes, "fuzz_run.log");
    for (const RunLogSlot& slot : log.slotLogs) {
        Check(slot.number >= 1 && slot.number <= 8, "slot number");
        for (const BandChange& change : slot.bands) {
            Check(std::isfinite(change.band.setValue) && std::isfinite(change.band.tolerance), "finite band");
        }
        Check(BandTrack(slot).PerReading(file).size() == (slot.bands.empty() ? 0 : file.Size()),
              "a band per reading");
    }

    if (!file.columnNames.empty()) {
        const SelectionStats all = StatsOf(file, 0, SelectAll(file), BandTrack(Band{5.0, 0.5}));
        Check(all.count == static_cast<int64_t>(file.Size()), "every reading counted");
        Check(!all.percentOut || (*all.percentOut >= 0.0 && *all.percentOut <= 100.0), "a share");
    }
    std::ostringstream csv;
    const ExportPart part{&file, SelectAll(file)};
    WriteCsv(csv, std::span<const ExportPart>(&part, 1), true);
    const std::string text = csv.str();
    Check(static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) >= file.Size() + 1,
          "a CSV line per reading");
    return 0;
}
