// The run log beside a run's output files ("<output base>_run.log"), read back for review: the
// run's header lines, per slot its band and every change of it, its events and its
// out-of-tolerance and out-of-control episodes as spans of time. Times are the log's own local
// times with milliseconds; lines the reader does not know are kept as events, never refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "review/band.h"
#include "review/local_time.h"
#include "review/recorded_file.h"

namespace vantorel::review {

// The band from `time` on: the first one is the slot's band at the run's start.
struct BandChange {
    LocalMillis time = 0;
    Band band;
};

// An episode of the log: from its first line to the line that ends it; `end` is empty while the
// log does not say (a run that was killed), and `untilStop` is set when it lasted until the Stop.
struct LogSpan {
    LocalMillis begin = 0;
    std::optional<LocalMillis> end;
    bool untilStop = false;
    std::string detail;  // the first line's fields: "10.4000  band 9.7000 .. 10.3000", "N1  10.6000 ..."
    int64_t beginLine = 0;
};

struct LogEvent {
    LocalMillis time = 0;
    int slot = 0;      // 0: the run as a whole
    std::string text;  // the event and its fields, tab-separated as written
    int64_t line = 0;
};

struct RunLogSlot {
    int number = 0;                 // 1..8
    std::string name;               // as the log names the slot
    std::string file;               // the output file the log names for it
    std::string link;               // "TCP 10.0.0.7:10001", "COM 11"
    std::vector<BandChange> bands;  // in log order; the first at the start
    std::vector<LogSpan> outOfTolerance;
    std::vector<LogSpan> outOfControl;
    std::vector<LogEvent> events;  // every line of the slot but its band, episodes and summary
    std::string summary;           // the Summary line's fields after the slot, empty without one
};

struct RunLog {
    std::string path;
    bool read = false;  // false: it could not be opened (see problems)
    // The run's header: its Start line, the product parameters and the slots' start lines, as
    // written (time stamp, tab, text), for a printout.
    std::vector<std::string> headerLines;
    std::optional<LocalMillis> start;
    std::optional<LocalMillis> stop;
    std::vector<LogEvent> events;      // the run's own events (Start, Pause, Continue, Stop)
    std::vector<RunLogSlot> slotLogs;  // in the order the log names them
    std::vector<Problem> problems;
};

[[nodiscard]] RunLog ReadRunLog(const std::string& path);
[[nodiscard]] RunLog ParseRunLog(std::string_view bytes, const std::string& path);

// Where the run log of an output file lies: its name without the extension and without the
// sensor name, followed by "run.log" ("/data/Batch7_Tank A.dat" -> "/data/Batch7_run.log").
// Empty when the file's name does not end with its sensor name.
[[nodiscard]] std::string RunLogPathFor(const RecordedFile& file);

// The slot of the log that wrote `file`: the one whose output file has the same name, else the
// one with the file's sensor name; null when the log has neither.
[[nodiscard]] const RunLogSlot* SlotForFile(const RunLog& log, const RecordedFile& file);

}  // namespace vantorel::review
