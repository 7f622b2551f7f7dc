#include "review/recorded_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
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

// The powers of ten a plain decimal of at most 15 digits divides by, all exact in a double.
constexpr double kPowersOfTen[16] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The values of the fields read lately, by their bytes. A column holds few distinct texts (GF and
// PP are a 16-bit word / 10 with six decimals, a constant column is one text), so most fields are
// found here by comparing two words, without taking their digits again.
class FieldMemo {
  public:
    struct Key {
        uint64_t w0 = 0;  // the field's first 8 bytes, and the next 8, with the bytes past its end as 0
        uint64_t w1 = 0;
        int length = 0;  // its digits and points, 1 to 15
        std::size_t slot = 0;
    };

    // The key of the field at p (16 bytes readable); false when the field is empty or longer than
    // 15 bytes.
    static bool KeyOf(const char* p, Key& key) {
        uint64_t w0 = 0;
        uint64_t w1 = 0;
        std::memcpy(&w0, p, sizeof(w0));
        std::memcpy(&w1, p + 8, sizeof(w1));
        const uint64_t end0 = NeitherDigitNorPoint(w0);
        const uint64_t end1 = NeitherDigitNorPoint(w1);
        key.length = end0 != 0 ? std::countr_zero(end0) / 8 : end1 != 0 ? 8 + std::countr_zero(end1) / 8 : 16;
        if (key.length == 0 || key.length == 16) {
            return false;
        }
        key.w0 = key.length >= 8 ? w0 : w0 & ((uint64_t{1} << (8 * key.length)) - 1);
        key.w1 = key.length <= 8 ? 0 : w1 & ((uint64_t{1} << (8 * (key.length - 8))) - 1);
        const uint64_t hash = (key.w0 * 0x9E3779B97F4A7C15ULL) ^ (key.w1 * 0xC2B2AE3D27D4EB4FULL) ^
                              static_cast<uint64_t>(key.length);
        key.slot = static_cast<std::size_t>(hash >> (64 - kBits));
        return true;
    }

    bool Find(const Key& key, double& value, int& decimals) const {
        const Entry& entry = m_entries[key.slot];
        if (entry.length != key.length || entry.w0 != key.w0 || entry.w1 != key.w1) {
            return false;
        }
        value = entry.value;
        decimals = entry.decimals;
        return true;
    }

    void Keep(const Key& key, double value, int decimals) {
        m_entries[key.slot] = Entry{key.w0, key.w1, value, decimals, key.length};
    }

  private:
    static constexpr int kBits = 9;  // 16 KiB: stays in the first-level cache

    // The high bit of every byte that is neither an ASCII digit nor a point, byte by byte exact
    // (no carry runs from one byte into the next).
    static uint64_t NeitherDigitNorPoint(uint64_t w) {
        constexpr uint64_t kHigh = 0x8080808080808080ULL;
        constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7FULL;
        const uint64_t low = w & kLow7;
        const uint64_t atLeast0 = (low + 0x5050505050505050ULL) & kHigh;  // low >= 0x30
        const uint64_t beyond9 = (low + 0x4646464646464646ULL) & kHigh;   // low >= 0x3a
        const uint64_t digit = atLeast0 & ~beyond9 & ~w;                  // and the byte below 0x80
        const uint64_t x = w ^ 0x2E2E2E2E2E2E2E2EULL;
        const uint64_t point = ~(((x & kLow7) + kLow7) | x) & kHigh;  // the byte is '.'
        return ~(digit | point) & kHigh;
    }

    struct Entry {
        uint64_t w0 = 0;
        uint64_t w1 = 0;
        double value = 0.0;
        int decimals = 0;
        int length = 0;  // 0: empty
    };
    std::vector<Entry> m_entries = std::vector<Entry>(std::size_t{1} << kBits);
};

// Powers of ten as integers, for the digits taken eight at a time.
constexpr uint64_t kIntegerPowersOfTen[9] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};

// The value of eight ASCII digits in a word, the first in its lowest byte (three multiplications
// instead of eight steps).
uint64_t EightDigits(uint64_t word) {
    word -= 0x3030303030303030ULL;
    word = word * 10 + (word >> 8);
    constexpr uint64_t kMask = 0x000000FF000000FFULL;
    constexpr uint64_t kMul1 = 100 + (1000000ULL << 32);
    constexpr uint64_t kMul2 = 1 + (10000ULL << 32);
    return (((word & kMask) * kMul1) + (((word >> 16) & kMask) * kMul2)) >> 32;
}

// Takes the digits at q into the mantissa, eight bytes at a time while eight can be read.
[[gnu::always_inline]] inline void TakeDigits(const char*& q, const char* end, uint64_t& mantissa,
                                              int& digits) {
    while (end - q >= 8) {
        uint64_t word = 0;
        std::memcpy(&word, q, sizeof(word));
        // The high bit of each byte that is not a digit: below '0' the subtraction wraps, above '9'
        // the addition reaches 0x80 (or, from 0xba on, the subtraction does). Borrows and carries
        // run only towards later bytes, so the first byte flagged is the first that is not a digit.
        const uint64_t flags =
            ((word - 0x3030303030303030ULL) | (word + 0x4646464646464646ULL)) & 0x8080808080808080ULL;
        const int count = flags == 0 ? 8 : std::countr_zero(flags) / 8;
        if (count == 0) {
            return;
        }
        if (count < 8) {
            // The digits moved to the top of the word, with '0's before them.
            word = (word << (8 * (8 - count))) | (0x3030303030303030ULL >> (8 * count));
        }
        mantissa = mantissa * kIntegerPowersOfTen[count] + EightDigits(word);
        digits += count;
        q += count;
        if (count < 8) {
            return;
        }
    }
    while (q != end && *q >= '0' && *q <= '9') {
        mantissa = mantissa * 10 + static_cast<uint64_t>(*q++ - '0');
        ++digits;
    }
}

// A plain decimal as the station writes them ("123.400000", "65535"): digits, a point, digits, at
// most 15 digits in all, up to a tab, a CR or a LF (or the end). Its value is mantissa /
// 10^decimals with both exact in a double, so one division rounds it correctly, to the same double
// from_chars gives, at a fraction of the cost (this is most of the time of opening a file). False
// for anything else, which from_chars takes.
[[gnu::always_inline]] inline bool PlainDecimal(const char*& p, const char* end, double& value, int& decimals,
                                                FieldMemo& memo) {
    FieldMemo::Key key;
    const bool keyed = end - p >= 16 && FieldMemo::KeyOf(p, key);
    if (keyed && memo.Find(key, value, decimals)) {
        const char next = p[key.length];
        if (next != '\t' && next != '\r' && next != '\n') {
            return false;
        }
        p += key.length;
        return true;
    }
    const char* q = p;
    uint64_t mantissa = 0;
    int digits = 0;
    TakeDigits(q, end, mantissa, digits);
    if (digits == 0) {
        return false;
    }
    const char* point = nullptr;
    if (q != end && *q == '.') {
        point = q++;
        TakeDigits(q, end, mantissa, digits);
    }
    // A plain decimal ends at a tab or at the line's end.
    if (digits > 15 || (q != end && *q != '\t' && *q != '\r' && *q != '\n')) {
        return false;
    }
    decimals = point == nullptr ? 0 : static_cast<int>(q - point - 1);
    value = decimals == 0 ? static_cast<double>(mantissa)
                          : static_cast<double>(mantissa) / kPowersOfTen[decimals];
    if (keyed && q - p == key.length) {
        memo.Keep(key, value, decimals);
    }
    p = q;
    return true;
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
        m_file.columnDecimals = m_decimals;
        if (m_skipped > 0) {
            m_file.problems.push_back(
                Problem{m_file.path, 0, std::to_string(m_skipped) + " more bad lines skipped"});
        }
    }

    // A whole good data line at `p`, read in one pass without looking for its end first: the
    // common case, and most of the time of opening a file. Returns the byte after its line end, or
    // null, having kept nothing, for a line it does not take (that line then goes through Line(),
    // which says what is wrong with it).
    const char* FastLine(const char* p, const char* end) {
        LocalSeconds seconds = 0;
        if (m_state != State::Data || m_stopped || m_number >= std::numeric_limits<uint32_t>::max() - 1 ||
            !DateTime(std::string_view(p, static_cast<std::size_t>(end - p)), seconds)) {
            return nullptr;
        }
        const std::size_t count = m_file.columnNames.size();
        const char* q = p + 19;
        std::size_t c = 0;
        for (; c < count; ++c) {
            double value = 0.0;
            if (q == end || *q != '\t' || !PlainDecimal(++q, end, value, m_lineDecimals[c], m_memo)) {
                break;
            }
            m_file.columns[c].push_back(value);
        }
        if (c == count && q != end && *q == '\t') {
            ++q;
        }
        if (c == count && q != end && *q == '\r') {
            ++q;
        }
        if (c < count || q == end || *q != '\n') {
            for (std::size_t k = 0; k < c; ++k) {
                m_file.columns[k].pop_back();
            }
            return nullptr;
        }
        ++m_number;
        Accept(seconds, static_cast<std::size_t>(q + 1 - p));
        return q + 1;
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
        m_decimals.assign(m_file.columnNames.size(), 0);
        m_lineDecimals.assign(m_file.columnNames.size(), 0);
        m_state = State::Data;
    }

    // "MM-DD-YYYY<TAB>HH:MM:SS" at the start of a data line.
    bool DateTime(std::string_view line, LocalSeconds& seconds) {
        if (line.size() < 19) {
            return false;
        }
        // Most lines share their date and time with the line before (many readings a second):
        // those are taken as they were.
        if (m_haveStamp && std::memcmp(line.data(), m_lastStamp, sizeof(m_lastStamp)) == 0) {
            seconds = m_lastSeconds;
            return true;
        }
        if (line[2] != '-' || line[5] != '-' || line[10] != '\t' || line[13] != ':' || line[16] != ':') {
            return false;
        }
        // Lines of one day share their date: its day count is kept for the next line.
        if (!m_haveStamp || std::memcmp(line.data(), m_lastStamp, 10) != 0) {
            m_haveStamp = false;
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
            m_lastDay = ToLocalSeconds(day);
        }
        int hour = 0;
        int minute = 0;
        int second = 0;
        if (!TwoDigits(line.data() + 11, hour) || !TwoDigits(line.data() + 14, minute) ||
            !TwoDigits(line.data() + 17, second) || hour > 23 || minute > 59 || second > 59) {
            m_haveStamp = false;
            return false;
        }
        seconds = m_lastDay + hour * 3600 + minute * 60 + second;
        std::memcpy(m_lastStamp, line.data(), sizeof(m_lastStamp));
        m_lastSeconds = seconds;
        m_haveStamp = true;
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
        // The values go straight into their columns; a line found bad on the way takes back the ones
        // it put there.
        const auto refuse = [&](std::size_t pushed, std::string reason) {
            for (std::size_t k = 0; k < pushed; ++k) {
                m_file.columns[k].pop_back();
            }
            Note(m_number, std::move(reason));
        };
        for (std::size_t c = 0; c < count; ++c) {
            // Every column follows a tab; the last one may or may not be followed by one.
            if (p == end || *p != '\t' || p + 1 == end) {
                refuse(c, "cut short: " + std::to_string(c) + " of " + std::to_string(count) +
                              " columns: " + Shown(line));
                return;
            }
            ++p;
            const char* field = p;
            double value = 0.0;
            int decimals = 0;
            if (!PlainDecimal(p, end, value, decimals, m_memo)) {
                const auto result = std::from_chars(field, end, value, std::chars_format::fixed);
                p = result.ptr;
                if (result.ec != std::errc() || (p != end && *p != '\t') || !std::isfinite(value)) {
                    const char* fieldEnd = static_cast<const char*>(std::memchr(field, '\t', end - field));
                    refuse(c, "column " + m_file.columnNames[c] + ": not a number: " +
                                  Shown(std::string_view(field, (fieldEnd ? fieldEnd : end) - field)));
                    return;
                }
                const void* point = std::memchr(field, '.', p - field);
                decimals = point == nullptr ? 0 : static_cast<int>(p - static_cast<const char*>(point) - 1);
            }
            if (p != end && *p != '\t') {
                refuse(c, "column " + m_file.columnNames[c] + ": not a number: " +
                              Shown(std::string_view(field, static_cast<std::size_t>(p - field) + 1)));
                return;
            }
            m_file.columns[c].push_back(value);
            m_lineDecimals[c] = decimals;
        }
        if (p != end && !(p + 1 == end && *p == '\t')) {
            refuse(count, "more values than the " + std::to_string(count) +
                              " columns of the header: " + Shown(line));
            return;
        }
        Accept(seconds, line.size() + 2);
    }

    // The line's values are in their columns: its time, line number and decimals go in too.
    void Accept(LocalSeconds seconds, std::size_t bytes) {
        for (std::size_t c = 0; c < m_decimals.size(); ++c) {
            m_decimals[c] = std::max(m_decimals[c], m_lineDecimals[c]);
        }
        m_file.seconds.push_back(seconds);
        m_file.lines.push_back(m_number);
        ++m_dataLines;
        m_dataBytes += bytes;
    }

    RecordedFile& m_file;
    State m_state = State::Title;
    uint32_t m_number = 0;
    bool m_stopped = false;
    std::size_t m_skipped = 0;
    std::vector<int> m_decimals;      // the most decimals seen in each column
    std::vector<int> m_lineDecimals;  // the decimals of the line being read
    FieldMemo m_memo;
    char m_lastStamp[19] = {};  // "MM-DD-YYYY<TAB>HH:MM:SS" of the last line read
    bool m_haveStamp = false;
    LocalSeconds m_lastDay = 0;  // of its date
    LocalSeconds m_lastSeconds = 0;
    std::size_t m_dataBytes = 0;
    int64_t m_dataLines = 0;
};

// Splits `bytes` into lines for the parser; returns the bytes after the last line end.
std::string_view FeedLines(Parser& parser, std::string_view bytes) {
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p != end) {
        if (const char* next = parser.FastLine(p, end)) {
            p = next;
            continue;
        }
        const auto* newline =
            static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (newline == nullptr) {
            break;
        }
        parser.Line(std::string_view(p, static_cast<std::size_t>(newline - p)), true);
        p = newline + 1;
    }
    return std::string_view(p, static_cast<std::size_t>(end - p));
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
