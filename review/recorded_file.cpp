#include "review/recorded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace vantorel::review {

namespace {

constexpr std::string_view kTitle = "Data Monitoring Results";
constexpr std::string_view kSensor = "Sensor:\t";
constexpr std::string_view kParameter = "Parameter ";
constexpr std::string_view kColumnsStart = "Date\tTime";
// A file of garbage after a good header would otherwise give one problem per line: the first ones
// say enough, the rest are counted.
constexpr std::size_t kProblemLimit = 1000;
constexpr std::size_t kBlockSize = 1 << 20;
constexpr std::size_t kShownBytes = 40;

// A piece of a line for a message: printable ASCII as it is, every other byte as \xNN, at most
// kShownBytes of the line.
std::string Shown(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string shown = "\"";
    for (std::size_t i = 0; i < text.size() && i < kShownBytes; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            shown += static_cast<char>(c);
        } else if (c == '\t') {
            shown += "\\t";
        } else {
            shown += "\\x";
            shown += kHex[c >> 4];
            shown += kHex[c & 15];
        }
    }
    shown += text.size() > kShownBytes ? "\"..." : "\"";
    return shown;
}

bool TwoDigits(const char* p, int& value) {
    if (p[0] < '0' || p[0] > '9' || p[1] < '0' || p[1] > '9') {
        return false;
    }
    value = (p[0] - '0') * 10 + (p[1] - '0');
    return true;
}

// The header, then the data lines, one at a time.
class Parser {
  public:
    explicit Parser(RecordedFile& file) : m_file(file) {}

    // One line without its line end; `terminated` is false for the last bytes of a file that do
    // not end with a line end.
    void Line(std::string_view line, bool terminated) {
        if (m_file.status == FileStatus::NotOutputFile || m_stopped) {
            return;
        }
        if (m_number == std::numeric_limits<uint32_t>::max()) {
            Note(m_number, "the file has more lines than the review reads; the rest is left out");
            m_stopped = true;
            return;
        }
        ++m_number;
        if (!terminated) {
            if (m_state == State::Data) {
                Note(m_number, "torn last line (no line end), not read: " + Shown(line));
            } else {
                NotOutputFile("the file ends inside its header");
            }
            return;
        }
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        switch (m_state) {
            case State::Title:
                Title(line);
                break;
            case State::Blank:
                Expect(line.empty(), "no blank line after the title", State::Sensor);
                break;
            case State::Sensor:
                if (line.substr(0, kSensor.size()) != kSensor) {
                    NotOutputFile("no \"Sensor:\" line: " + Shown(line));
                } else {
                    m_file.sensorName = std::string(line.substr(kSensor.size()));
                    m_state = State::Parameters;
                }
                break;
            case State::Parameters:
                Parameter(line);
                break;
            case State::Columns:
                Columns(line);
                break;
            case State::Data:
                m_dataBytes += line.size() + 2;
                Data(line);
                break;
        }
    }

    void Finish() {
        if (m_file.status == FileStatus::NotOutputFile) {
            return;
        }
        if (m_state != State::Data) {
            NotOutputFile(m_number == 0 ? "the file is empty" : "the file ends inside its header");
            return;
        }
        m_file.status = FileStatus::Read;
        if (m_skipped > 0) {
            m_file.problems.push_back(
                Problem{m_file.path, 0, std::to_string(m_skipped) + " more bad lines skipped"});
        }
    }

    [[nodiscard]] bool InData() const { return m_state == State::Data; }
    // Average bytes of a data line so far; 0 before the first.
    [[nodiscard]] std::size_t AverageLine() const {
        return m_dataLines == 0 ? 0 : m_dataBytes / static_cast<std::size_t>(m_dataLines);
    }

  private:
    enum class State { Title, Blank, Sensor, Parameters, Columns, Data };

    void Note(int64_t line, std::string reason) {
        if (m_file.problems.size() >= kProblemLimit) {
            ++m_skipped;
            return;
        }
        m_file.problems.push_back(Problem{m_file.path, line, std::move(reason)});
    }

    void NotOutputFile(const std::string& reason) {
        m_file.status = FileStatus::NotOutputFile;
        m_file.problems.clear();
        m_file.problems.push_back(Problem{m_file.path, m_number, "not an output file: " + reason});
        m_file.parameters.clear();
        m_file.sensorName.clear();
        m_file.columnNames.clear();
        m_file.columnDecimals.clear();
        m_file.columns.clear();
    }

    void Expect(bool ok, const std::string& reason, State next) {
        if (ok) {
            m_state = next;
        } else {
            NotOutputFile(reason);
        }
    }

    void Title(std::string_view line) {
        // "\t\tData Monitoring Results ": blanks and tabs around the title do not matter.
        const std::size_t first = line.find_first_not_of(" \t");
        const std::size_t last = line.find_last_not_of(" \t");
        const bool ok = first != std::string_view::npos && line.substr(first, last - first + 1) == kTitle;
        Expect(ok, "no \"Data Monitoring Results\" title: " + Shown(line), State::Blank);
    }

    void Parameter(std::string_view line) {
        if (line.empty()) {
            m_state = State::Columns;
            return;
        }
        // "Parameter N:<TAB>text", N from 1 to 10.
        int number = 0;
        std::string_view rest = line.substr(std::min(line.size(), kParameter.size()));
        const auto result = std::from_chars(rest.data(), rest.data() + rest.size(), number);
        const std::string_view after(result.ptr,
                                     static_cast<std::size_t>(rest.data() + rest.size() - result.ptr));
        if (line.substr(0, kParameter.size()) != kParameter || result.ec != std::errc() || number < 1 ||
            number > 10 || after.substr(0, 2) != ":\t") {
            NotOutputFile("a header line that is neither a parameter nor blank: " + Shown(line));
            return;
        }
        m_file.parameters.push_back(HeaderParameter{number, std::string(after.substr(2))});
    }

    void Columns(std::string_view line) {
        if (line.substr(0, kColumnsStart.size()) != kColumnsStart) {
            NotOutputFile("no column line (\"Date<TAB>Time<TAB>...\"): " + Shown(line));
            return;
        }
        std::string_view rest = line.substr(kColumnsStart.size());
        std::vector<std::string> names;
        // Each name follows a tab; the station ends the line with one more tab.
        while (!rest.empty()) {
            if (rest.front() != '\t') {
                NotOutputFile("no column line (\"Date<TAB>Time<TAB>...\"): " + Shown(line));
                return;
            }
            rest.remove_prefix(1);
            const std::size_t tab = rest.find('\t');
            const std::string_view name = rest.substr(0, tab);
            rest = tab == std::string_view::npos ? std::string_view() : rest.substr(tab);
            if (name.empty()) {
                if (rest.empty()) {
                    break;  // the closing tab
                }
                NotOutputFile("an empty column name in the column line: " + Shown(line));
                return;
            }
            if (std::find(names.begin(), names.end(), name) != names.end()) {
                NotOutputFile("column " + std::string(name) + " named twice in the column line");
                return;
            }
            names.emplace_back(name);
        }
        m_file.columnNames = std::move(names);
        m_file.columnDecimals.assign(m_file.columnNames.size(), 0);
        m_file.columns.assign(m_file.columnNames.size(), {});
        m_values.resize(m_file.columnNames.size());
        m_decimals.resize(m_file.columnNames.size());
        m_state = State::Data;
    }

    // "MM-DD-YYYY<TAB>HH:MM:SS" at the start of a data line.
    bool DateTime(std::string_view line, LocalSeconds& seconds) {
        if (line.size() < 19 || line[2] != '-' || line[5] != '-' || line[10] != '\t' || line[13] != ':' ||
            line[16] != ':') {
            return false;
        }
        // Lines of one day share their date: its day count is kept for the next line.
        if (!m_lastDate.empty() && line.compare(0, 10, m_lastDate) != 0) {
            m_lastDate.clear();
        }
        if (m_lastDate.empty()) {
            CivilTime day;
            int century = 0;
            int year = 0;
            if (!TwoDigits(line.data(), day.month) || !TwoDigits(line.data() + 3, day.day) ||
                !TwoDigits(line.data() + 6, century) || !TwoDigits(line.data() + 8, year)) {
                return false;
            }
            day.year = century * 100 + year;
            if (!IsValid(day)) {
                return false;
            }
            m_lastDate.assign(line.data(), 10);
            m_lastDay = ToLocalSeconds(day);
        }
        int hour = 0;
        int minute = 0;
        int second = 0;
        if (!TwoDigits(line.data() + 11, hour) || !TwoDigits(line.data() + 14, minute) ||
            !TwoDigits(line.data() + 17, second) || hour > 23 || minute > 59 || second > 59) {
            return false;
        }
        seconds = m_lastDay + hour * 3600 + minute * 60 + second;
        return true;
    }

    void Data(std::string_view line) {
        if (line.empty()) {
            Note(m_number, "empty line");
            return;
        }
        LocalSeconds seconds = 0;
        if (!DateTime(line, seconds)) {
            Note(m_number, "no date and time (MM-DD-YYYY<TAB>HH:MM:SS) at the start: " + Shown(line));
            return;
        }
        const std::size_t count = m_file.columnNames.size();
        const char* p = line.data() + 19;
        const char* const end = line.data() + line.size();
        for (std::size_t c = 0; c < count; ++c) {
            // Every column follows a tab; the last one may or may not be followed by one.
            if (p == end || *p != '\t' || p + 1 == end) {
                Note(m_number, "cut short: " + std::to_string(c) + " of " + std::to_string(count) +
                                   " columns: " + Shown(line));
                return;
            }
            ++p;
            const char* field = p;
            double value = 0.0;
            const auto result = std::from_chars(field, end, value, std::chars_format::fixed);
            p = result.ptr;
            if (result.ec != std::errc() || (p != end && *p != '\t') || !std::isfinite(value)) {
                const char* fieldEnd = static_cast<const char*>(std::memchr(field, '\t', end - field));
                Note(m_number, "column " + m_file.columnNames[c] + ": not a number: " +
                                   Shown(std::string_view(field, (fieldEnd ? fieldEnd : end) - field)));
                return;
            }
            m_values[c] = value;
            const void* point = std::memchr(field, '.', p - field);
            m_decimals[c] = point == nullptr ? 0 : static_cast<int>(p - static_cast<const char*>(point) - 1);
        }
        if (p != end && !(p + 1 == end && *p == '\t')) {
            Note(m_number,
                 "more values than the " + std::to_string(count) + " columns of the header: " + Shown(line));
            return;
        }
        for (std::size_t c = 0; c < count; ++c) {
            m_file.columns[c].push_back(m_values[c]);
            m_file.columnDecimals[c] = std::max(m_file.columnDecimals[c], m_decimals[c]);
        }
        m_file.seconds.push_back(seconds);
        m_file.lines.push_back(static_cast<uint32_t>(m_number));
        ++m_dataLines;
    }

    RecordedFile& m_file;
    State m_state = State::Title;
    uint32_t m_number = 0;
    bool m_stopped = false;
    std::size_t m_skipped = 0;
    std::vector<double> m_values;
    std::vector<int> m_decimals;
    std::string m_lastDate;
    LocalSeconds m_lastDay = 0;
    std::size_t m_dataBytes = 0;
    int64_t m_dataLines = 0;
};

// Splits `bytes` into lines for the parser; returns the bytes after the last line end.
std::string_view FeedLines(Parser& parser, std::string_view bytes) {
    while (true) {
        const std::size_t newline = bytes.find('\n');
        if (newline == std::string_view::npos) {
            return bytes;
        }
        parser.Line(bytes.substr(0, newline), true);
        bytes.remove_prefix(newline + 1);
    }
}

void Reserve(RecordedFile& file, std::size_t readings) {
    file.seconds.reserve(readings);
    file.lines.reserve(readings);
    for (auto& column : file.columns) {
        column.reserve(readings);
    }
}

// Gives back room reserved beyond what an estimate needed, when that is much.
void Trim(RecordedFile& file) {
    if (file.seconds.capacity() <= file.seconds.size() + file.seconds.size() / 4 + 1024) {
        return;
    }
    file.seconds.shrink_to_fit();
    file.lines.shrink_to_fit();
    for (auto& column : file.columns) {
        column.shrink_to_fit();
    }
}

}  // namespace

std::string ProblemText(const Problem& problem) {
    if (problem.line <= 0) {
        return problem.file + ": " + problem.reason;
    }
    return problem.file + ":" + std::to_string(problem.line) + ": " + problem.reason;
}

int RecordedFile::ColumnIndex(std::string_view name) const {
    const auto it = std::find(columnNames.begin(), columnNames.end(), name);
    return it == columnNames.end() ? -1 : static_cast<int>(it - columnNames.begin());
}

std::span<const double> RecordedFile::Column(std::string_view name) const {
    const int index = ColumnIndex(name);
    return index < 0 || static_cast<std::size_t>(index) >= columns.size()
               ? std::span<const double>()
               : std::span<const double>(columns[static_cast<std::size_t>(index)]);
}

RecordedFile ParseRecordedFile(std::string_view bytes, const std::string& path) {
    RecordedFile file;
    file.path = path;
    file.status = FileStatus::Read;
    Parser parser(file);
    const std::string_view rest = FeedLines(parser, bytes);
    if (!rest.empty()) {
        parser.Line(rest, false);
    }
    parser.Finish();
    return file;
}

RecordedFile ReadRecordedFile(const std::string& path) {
    RecordedFile file;
    file.path = path;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    if (fd < 0 || ::fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
        const int error = fd < 0 ? errno : S_ISDIR(info.st_mode) ? EISDIR : errno;
        if (fd >= 0) {
            ::close(fd);
        }
        file.problems.push_back(Problem{path, 0, std::string("cannot be opened: ") + std::strerror(error)});
        return file;
    }
    file.status = FileStatus::Read;
    Parser parser(file);
    // Read in blocks so a large file is never held whole beside its readings; a line that
    // straddles two blocks is carried over.
    std::string block(kBlockSize, '\0');
    std::string carry;
    std::size_t total = 0;
    bool reserved = false;
    while (true) {
        const ssize_t n = ::read(fd, block.data(), block.size());
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            ::close(fd);
            if (!parser.InData()) {
                // Nothing of it could be taken: as good as a file that does not open.
                return RecordedFile{
                    path, FileStatus::CannotOpen,
                    {},   {},
                    {},   {},
                    {},   {},
                    {},   {Problem{path, 0, std::string("cannot be read: ") + std::strerror(error)}}};
            }
            parser.Finish();
            file.problems.push_back(
                Problem{path, 0, std::string("read error, the rest is not read: ") + std::strerror(error)});
            Trim(file);
            return file;
        }
        if (n == 0) {
            break;
        }
        total += static_cast<std::size_t>(n);
        std::string_view bytes(block.data(), static_cast<std::size_t>(n));
        if (!carry.empty()) {
            const std::size_t newline = bytes.find('\n');
            if (newline == std::string_view::npos) {
                carry.append(bytes);
                continue;
            }
            carry.append(bytes.substr(0, newline));
            parser.Line(carry, true);
            carry.clear();
            bytes.remove_prefix(newline + 1);
        }
        carry.assign(FeedLines(parser, bytes));
        // Room for the whole file's readings, estimated from the lines of the first block, so the
        // arrays do not grow by doubling (which would hold up to twice the memory they need).
        if (!reserved && parser.InData() && parser.AverageLine() > 0) {
            reserved = true;
            const auto size = static_cast<std::size_t>(info.st_size);
            if (size > total) {
                Reserve(file, file.Size() + (size - total) / parser.AverageLine() * 11 / 10 + 16);
            }
        }
    }
    ::close(fd);
    if (!carry.empty()) {
        parser.Line(carry, false);
    }
    parser.Finish();
    Trim(file);
    return file;
}

}  // namespace vantorel::review
