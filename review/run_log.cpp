/*
 * Parses a station run log into a RunLog. The log is tab-separated text, and each line starts with
 * a millisecond time stamp. The result holds the start and stop times, the header lines and the
 * run-wide events, plus per-slot records: band history, out-of-tolerance and out-of-control spans,
 * summary and other events. ParseRunLog cuts the bytes into lines and hands each one to a
 * LogParser, which writes into the RunLog it holds by reference. A line it cannot take is recorded
 * in `problems` and skipped. RunLogPathFor and SlotForFile link a recorded output file to its run
 * log and to its slot there.
 */
#include "review/run_log.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace vantorel::review {

namespace {

// Splits at every tab, so the result is never empty: an empty line gives one empty field, and
// adjacent tabs give empty fields. Line relies on this when it reads fields[0].
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    while (true) {
        const std::size_t tab = line.find('\t');
        fields.push_back(line.substr(0, tab));
        if (tab == std::string_view::npos) {
            return fields;
        }
        line.remove_prefix(tab + 1);
    }
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Accepts only fixed notation that uses up the whole text and is finite. "10.2000" gives 10.2,
// while "1e3", "" and " 5" give nullopt, because from_chars stops before the text's end or fails.
std::optional<double> Number(std::string_view text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value, std::chars_format::fixed);
    if (text.empty() || result.ec != std::errc() || result.ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// "YYYY-MM-DD HH:MM:SS.mmm"
std::optional<LocalMillis> Stamp(std::string_view text) {
    // The length and the '.' at index 19 are checked first. The date-time part goes to
    // ParseTimeArgument, and the separator at index 10 must be a space. The three digits after the
    // dot are added as milliseconds, so a value of S seconds with ".123" becomes S*1000+123.
    if (text.size() != 23 || text[19] != '.') {
        return std::nullopt;
    }
    const auto seconds = ParseTimeArgument(text.substr(0, 19));
    int millis = 0;
    const auto result = std::from_chars(text.data() + 20, text.data() + 23, millis);
    if (!seconds || text[10] != ' ' || result.ec != std::errc() || result.ptr != text.data() + 23) {
        return std::nullopt;
    }
    return *seconds * 1000 + millis;
}

// "Slot 3 Tank A": the slot's number and name.
bool SlotName(std::string_view field, int& number, std::string& name) {
    // "Slot 3 Tank A" gives 3 and "Tank A", and "Slot 3" gives 3 and an empty name. "Slot 9",
    // "Slot 0" and "Slot 3x" are rejected, because only 1 to 8 followed by a space or the end is
    // taken. `number` may already be overwritten when false is returned.
    if (!StartsWith(field, "Slot ") || field.size() < 6) {
        return false;
    }
    const char* begin = field.data() + 5;
    const char* end = field.data() + field.size();
    const auto result = std::from_chars(begin, end, number);
    if (result.ec != std::errc() || number < 1 || number > 8) {
        return false;
    }
    if (result.ptr == end) {
        name.clear();
        return true;
    }
    if (*result.ptr != ' ') {
        return false;
    }
    name.assign(result.ptr + 1, end);
    return true;
}

// Rejoins fields from index `from` onward with tabs, restoring that part of the line as written.
// It gives an empty string when `from` is at or past the end.
std::string Joined(const std::vector<std::string_view>& fields, std::size_t from) {
    std::string text;
    for (std::size_t i = from; i < fields.size(); ++i) {
        if (i > from) {
            text += '\t';
        }
        text += fields[i];
    }
    return text;
}

std::string_view BaseName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Holds a reference to the RunLog it fills, so the log must outlive it. References from SlotOf
// point into slotLogs and are used only within the same Line call, before any later push_back can
// move them.
class LogParser {
  public:
    explicit LogParser(RunLog& log) : m_log(log) {}

    // A trailing '\r' is dropped and blank lines are skipped without a note. Only a non-blank
    // unterminated line counts as torn.
    void Line(std::string_view line, int64_t number, bool terminated) {
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.empty()) {
            return;
        }
        if (!terminated) {
            Note(number, "torn last line (no line end), not read");
            return;
        }
        const std::vector<std::string_view> fields = Fields(line);
        const auto time = Stamp(fields[0]);
        if (!time || fields.size() < 2) {
            Note(number, "no time stamp (YYYY-MM-DD HH:MM:SS.mmm<TAB>...) at the start");
            return;
        }
        const std::string_view event = fields[1];
        int slot = 0;
        std::string name;
        // "Summary<TAB>Slot N name<TAB>..." stores the rest of the line as the slot's summary, and
        // a later summary for the same slot replaces it.
        if (event == "Summary" && fields.size() >= 3 && SlotName(fields[2], slot, name)) {
            SlotOf(slot, name).summary = Joined(fields, 3);
            return;
        }
        if (SlotName(event, slot, name)) {
            SlotLine(SlotOf(slot, name), *time, fields, line, number);
            return;
        }
        // Start and Stop set the run's times and still fall through to become run-wide events with
        // slot 0. Parameter lines go only to headerLines and return early.
        if (event == "Start") {
            m_log.start = *time;
            m_log.headerLines.emplace_back(line);
        } else if (StartsWith(event, "Parameter ")) {
            m_log.headerLines.emplace_back(line);
            return;
        } else if (event == "Stop") {
            m_log.stop = *time;
        }
        m_log.events.push_back(LogEvent{*time, 0, Joined(fields, 1), number});
    }

  private:
    void Note(int64_t line, std::string reason) {
        m_log.problems.push_back(Problem{m_log.path, line, std::move(reason)});
    }

    // Finds the slot by number alone. The name comes from the first line seen for that number, and
    // later names for the same number are ignored.
    RunLogSlot& SlotOf(int number, const std::string& name) {
        for (auto& slot : m_log.slotLogs) {
            if (slot.number == number) {
                return slot;
            }
        }
        RunLogSlot slot;
        slot.number = number;
        slot.name = name;
        m_log.slotLogs.push_back(slot);
        return m_log.slotLogs.back();
    }

    void SlotLine(RunLogSlot& slot, LocalMillis time, const std::vector<std::string_view>& fields,
                  std::string_view line, int64_t number) {
        const std::string_view what = fields.size() > 2 ? fields[2] : std::string_view();
        // A "set value" or "tolerance" field with " -> " anywhere in the line is a band change.
        // "set value" without an arrow is the slot's start line, and other text falls through to
        // the matching branches or to the slot's events.
        const bool change = line.find(" -> ") != std::string_view::npos &&
                            (StartsWith(what, "set value ") || StartsWith(what, "tolerance "));
        if (StartsWith(what, "set value ") && !change) {
            StartLine(slot, time, fields, line, number);
        } else if (change) {
            Change(slot, time, fields, number);
        } else if (what == "out of tolerance") {
            // Opens a span with no end. Close ends it later when a back-in or until-Stop line
            // arrives.
            slot.outOfTolerance.push_back(LogSpan{time, std::nullopt, false, Joined(fields, 3), number});
        } else if (what == "back in tolerance" || what == "out of tolerance until Stop") {
            Close(slot.outOfTolerance, time, what != "back in tolerance");
        } else if (what == "out of control") {
            slot.outOfControl.push_back(LogSpan{time, std::nullopt, false, Joined(fields, 3), number});
        } else if (what == "back in control" || what == "out of control until Stop") {
            Close(slot.outOfControl, time, what != "back in control");
        } else {
            slot.events.push_back(LogEvent{time, slot.number, Joined(fields, 2), number});
        }
    }

    // "Slot 1 Tank A  set value 10.0000  tolerance 0.3000  TCP 10.0.0.7:10001  file /data/x.dat"
    void StartLine(RunLogSlot& slot, LocalMillis time, const std::vector<std::string_view>& fields,
                   std::string_view line, int64_t number) {
        // The caller guarantees that fields[2] starts with "set value " (10 characters), so
        // substr(10) is in range. The line is kept as a header line even when its numbers fail.
        m_log.headerLines.emplace_back(line);
        const auto set = Number(fields[2].substr(10));
        std::optional<double> tolerance;
        for (std::size_t i = 3; i < fields.size(); ++i) {
            if (StartsWith(fields[i], "tolerance ")) {
                tolerance = Number(fields[i].substr(10));
            } else if (StartsWith(fields[i], "file ")) {
                slot.file = std::string(fields[i].substr(5));
            } else if (StartsWith(fields[i], "TCP ") || StartsWith(fields[i], "COM ")) {
                slot.link = std::string(fields[i]);
            }
        }
        if (!set || !tolerance) {
            Note(number, "the slot's set value or tolerance is not a number");
            return;
        }
        // A new start line resets the band history to this single band, discarding any earlier
        // bands of the slot.
        slot.bands.clear();
        slot.bands.push_back(BandChange{time, Band{*set, *tolerance}});
    }

    // "set value 10.0000 -> 10.2000", "tolerance 0.3000 -> 0.2000", then "band ...".
    void Change(RunLogSlot& slot, LocalMillis time, const std::vector<std::string_view>& fields,
                int64_t number) {
        // A change needs a known band to start from. Otherwise the line is noted and nothing
        // changes.
        if (slot.bands.empty()) {
            Note(number, "a band change of a slot whose band the log has not given");
            return;
        }
        // Starts from the latest band, so unchanged parts carry over. With a band of 10 / 0.3,
        // "tolerance 0.3000 -> 0.2000" pushes 10 / 0.2. Fields such as "band ..." are skipped.
        Band band = slot.bands.back().band;
        for (std::size_t i = 2; i < fields.size(); ++i) {
            const std::string_view field = fields[i];
            const bool set = StartsWith(field, "set value ");
            if (!set && !StartsWith(field, "tolerance ")) {
                continue;
            }
            const std::size_t arrow = field.find(" -> ");
            const auto value =
                arrow == std::string_view::npos ? std::nullopt : Number(field.substr(arrow + 4));
            // One bad field drops the whole line, including any fields already applied to the
            // local copy.
            if (!value) {
                Note(number, "a band change whose new value is not a number");
                return;
            }
            (set ? band.setValue : band.tolerance) = *value;
        }
        slot.bands.push_back(BandChange{time, band});
    }

    // Closes only the last span, and only while it is open. A close with no open span, or a
    // repeated close, changes nothing.
    static void Close(std::vector<LogSpan>& spans, LocalMillis time, bool untilStop) {
        if (!spans.empty() && !spans.back().end) {
            spans.back().end = time;
            spans.back().untilStop = untilStop;
        }
    }

    RunLog& m_log;
};

}  // namespace

// Line numbers count every line from 1, blank ones included. Only a final piece with no '\n' is
// passed as unterminated, so a log ending in '\n' has no torn line. `read` is set even when the
// bytes are empty.
RunLog ParseRunLog(std::string_view bytes, const std::string& path) {
    RunLog log;
    log.path = path;
    log.read = true;
    LogParser parser(log);
    int64_t number = 0;
    while (!bytes.empty()) {
        const std::size_t newline = bytes.find('\n');
        parser.Line(bytes.substr(0, newline), ++number, newline != std::string_view::npos);
        bytes.remove_prefix(newline == std::string_view::npos ? bytes.size() : newline + 1);
    }
    return log;
}

RunLog ReadRunLog(const std::string& path) {
    std::error_code ec;
    std::ifstream in;
    // Only a regular file is opened, so a directory or a missing path gets the "cannot be opened"
    // problem, and `read` is left at its default.
    if (std::filesystem::is_regular_file(path, ec)) {
        in.open(path, std::ios::binary);
    }
    if (!in.is_open() || !in) {
        RunLog log;
        log.path = path;
        log.problems.push_back(Problem{path, 0, "cannot be opened"});
        return log;
    }
    // Reads the whole file into memory before parsing it.
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    return ParseRunLog(bytes, path);
}

// For "/d/run7_TankA.dat" with sensor "TankA", the stem "/d/run7_TankA" ends in "_TankA", so the
// result is "/d/run7_run.log". The result is empty when the base name has no dot, the sensor name
// is empty, or the stem does not end in "_" plus the name within the base name.
std::string RunLogPathFor(const RecordedFile& file) {
    const std::string_view path = file.path;
    const std::size_t nameStart = path.size() - BaseName(path).size();
    const std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || dot < nameStart) {
        return {};
    }
    const std::string_view stem = path.substr(0, dot);
    const std::string_view name = file.sensorName;
    if (name.empty() || stem.size() < nameStart + name.size() + 1 ||
        stem.substr(stem.size() - name.size()) != name || stem[stem.size() - name.size() - 1] != '_') {
        return {};
    }
    return std::string(stem.substr(0, stem.size() - name.size())) + "run.log";
}

// Matches first by the base name of the slot's logged file, then by sensor name. The pointer aims
// into log.slotLogs and is valid only while the log is unchanged, and nullptr means no slot
// matched.
const RunLogSlot* SlotForFile(const RunLog& log, const RecordedFile& file) {
    const std::string_view base = BaseName(file.path);
    for (const auto& slot : log.slotLogs) {
        if (!slot.file.empty() && BaseName(slot.file) == base) {
            return &slot;
        }
    }
    for (const auto& slot : log.slotLogs) {
        if (!file.sensorName.empty() && slot.name == file.sensorName) {
            return &slot;
        }
    }
    return nullptr;
}

}  // namespace vantorel::review
