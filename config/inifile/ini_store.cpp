// The INI text store: parsing, lookup, conversions and the safe replacement of the target file.
#include "config/inifile/ini_store.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <new>
#include <system_error>

#include "support/atomic_replace.h"

namespace vantorel::ini {

namespace {

// Marks "no index"; as the current section it means no header has been seen yet, and the parser
// drops items found there.
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
// Files are read in 64 KiB blocks; the parser carries a partial line across block ends.
constexpr std::size_t kReadBlock = 64 * 1024;

// A zero byte ends a line just as CR or LF does.
bool IsTerminator(char c) {
    return c == '\r' || c == '\n' || c == '\0';
}

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view TrimRight(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string_view TrimLeft(std::string_view text) {
    while (!text.empty() && IsWhiteSpace(text.front())) {
        text.remove_prefix(1);
    }
    return text;
}

bool IsBlank(std::string_view text) {
    return TrimLeft(text).empty();
}

// Case folding covers ASCII letters only; bytes above 127 must match exactly.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// A tag of a split long value: "<base> Line<digits>" (the first " Line" in the tag decides).
struct LinePart {
    bool isPart = false;
    int32_t number = 0;
    std::string_view base;
};

// Example: "Path Line0003" gives piece 3 with base "Path". "Path Line" (no digits), "Path Line3a",
// or digits too large for int32 give no piece.
LinePart ParseLinePart(std::string_view tag) {
    static constexpr std::string_view kMarker = " Line";
    const std::size_t at = tag.find(kMarker);
    if (at == std::string_view::npos) {
        return {};
    }
    const std::string_view digits = tag.substr(at + kMarker.size());
    if (digits.empty() ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return {};
    }
    int32_t number = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (ec != std::errc{} || end != digits.data() + digits.size()) {
        return {};
    }
    return {true, number, TrimRight(tag.substr(0, at))};
}

// Puts the pieces of a value that was written in numbered lines back together: a run starts at
// piece 1 and takes every directly following piece whose number is not 1. One pass, so a section
// of any size costs time in proportion to its items.
void Rejoin(IniSection& section) {
    auto& items = section.items;
    const bool any = std::any_of(items.begin(), items.end(), [](const IniItem& item) {
        const LinePart part = ParseLinePart(item.tag);
        return part.isPart && part.number == 1;
    });
    if (!any) {
        return;
    }
    // Example: items A Line0001, A Line0002, B, A Line0003 become A (pieces 1 and 2 joined), B,
    // and then "A Line0003" unchanged, because a run stops at any item that is not a piece.
    std::vector<IniItem> joined;
    joined.reserve(items.size());
    std::size_t i = 0;
    while (i < items.size()) {
        const LinePart first = ParseLinePart(items[i].tag);
        if (!(first.isPart && first.number == 1)) {
            joined.push_back(std::move(items[i++]));
            continue;
        }
        std::string base(first.base);  // a view into the tag that is moved next
        IniItem item = std::move(items[i]);
        item.tag = std::move(base);
        ++i;
        while (i < items.size()) {
            const LinePart next = ParseLinePart(items[i].tag);
            if (!next.isPart || next.number == 1) {
                break;
            }
            // Only the values are appended; the joined item keeps the first piece's quoted flag
            // and line number.
            item.value += items[i].value;
            ++i;
        }
        joined.push_back(std::move(item));
    }
    items = std::move(joined);
}

// Maps the errno of a failed write or rename to the store's codes. Where the platform defines
// EDQUOT, an exhausted quota counts as a full disk.
int ErrnoToCode(int error) {
    switch (error) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return kDiskFull;
        case EACCES:
        case EPERM:
        case EROFS:
            return kNotWritable;
        case ENOMEM:
            return kOutOfMemory;
        default:
            return kIoError;
    }
}

// May the target be written? An existing regular file must open for update; a missing one must be
// creatable (the test file is removed again). Anything else (a directory, a device) is refused.
int CheckWritable(const std::filesystem::path& target, bool& exists) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a dangling link counts as existing. Any status
    // error other than not-found is reported as kStatusUnavailable.
    const auto link = std::filesystem::symlink_status(target, ec);
    if (ec && link.type() != std::filesystem::file_type::not_found) {
        return kStatusUnavailable;
    }
    const auto status = std::filesystem::status(target, ec);
    exists = link.type() != std::filesystem::file_type::not_found;
    if (exists) {
        // A dangling link is refused too: creating through it would leave a stray file elsewhere.
        if (status.type() != std::filesystem::file_type::regular) {
            return kNotWritable;
        }
        // r+b tests write access without truncating the existing file.
        std::FILE* probe = std::fopen(target.string().c_str(), "r+b");
        if (probe == nullptr) {
            return kNotWritable;
        }
        std::fclose(probe);
        return kSuccess;
    }
    // wb creates an empty file, which is removed again at once; an error from the removal is
    // ignored.
    std::FILE* probe = std::fopen(target.string().c_str(), "wb");
    if (probe == nullptr) {
        return kNotWritable;
    }
    std::fclose(probe);
    std::filesystem::remove(target, ec);
    return kSuccess;
}

}  // namespace

// --- Text helpers ---

bool IsWhiteSpace(char c) {
    // Tests the six C white-space characters directly, so the process locale cannot change the
    // result.
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view TrimWhiteSpace(std::string_view text) {
    return TrimRight(TrimLeft(text));
}

bool StrICmpWithoutSurrWhiteSpace(std::string_view a, std::string_view b) {
    return EqualsIgnoreCase(TrimWhiteSpace(a), TrimWhiteSpace(b));
}

// Example: a tab, a quote and byte 0x01 become \t, \" and \x01. Bytes above 127 are copied
// unchanged, and the 16-character table serves both hex digits.
std::string EscapeString(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            default:
                if (byte < 32 || byte == 127) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0xF];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// An escape cut short at the end of the text is dropped; a backslash-x without two hexadecimal
// digits stands for the letter x.
std::string UnescapeString(std::string_view raw) {
    std::string out;
    UnescapeInto(raw, out);
    return out;
}

void UnescapeInto(std::string_view raw, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] != '\\') {
            out += raw[i];
            continue;
        }
        // A lone backslash at the end of the text is dropped.
        if (++i == raw.size()) {
            break;
        }
        switch (raw[i]) {
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                // Example: "\x4" at the end of a text has only one digit, so it gives the letter
                // x, and then 4 is copied as itself, which yields "x4".
                const int high = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
                const int low = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
                if (high >= 0 && low >= 0) {
                    out += static_cast<char>(high * 16 + low);
                    i += 2;
                } else {
                    out += 'x';
                }
                break;
            }
            default:
                out += raw[i];
        }
    }
}

std::string FormatInt(int32_t value) {
    return std::to_string(value);
}

std::string FormatDouble(double value) {
    // to_chars with precision 16 gives what "%.16g" gives in the C locale, whatever locale the
    // process runs in (a locale with a decimal comma would otherwise write files it cannot read).
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    return std::string(buffer, result.ptr);
}

// Accepts leading white space, at most one sign, decimal digits, and then only white space.
// Example: "  -42 " gives -42, while "4 2", "0x10" and "-" give kNotAnInteger.
int StrToInt(std::string_view text, int32_t& value) {
    if (IsBlank(text)) {
        return kMissing;
    }
    std::string_view rest = TrimLeft(text);
    bool negative = false;
    if (rest.front() == '+' || rest.front() == '-') {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    std::size_t digits = 0;
    int64_t magnitude = 0;
    while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') {
        // The magnitude is capped at 2^40, so a long digit string cannot overflow int64, and a
        // capped value still fails the int32 range check below.
        magnitude = std::min<int64_t>(magnitude * 10 + (rest[digits] - '0'), int64_t{1} << 40);
        ++digits;
    }
    if (digits == 0 || !TrimLeft(rest.substr(digits)).empty()) {
        return kNotAnInteger;
    }
    const int64_t signedValue = negative ? -magnitude : magnitude;
    // Example: "2147483648" is above INT32_MAX and is refused, while "-2147483648" fits.
    if (signedValue < INT32_MIN || signedValue > INT32_MAX) {
        return kNotAnInteger;
    }
    value = static_cast<int32_t>(signedValue);
    return kFound;
}

int StrToDouble(std::string_view text, double& value) {
    if (IsBlank(text)) {
        return kMissing;
    }
    // "Inf", "+Inf" and "-Inf" in any letter case, and nothing else on the value.
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    if (EqualsIgnoreCase(text, "Inf") || EqualsIgnoreCase(text, "+Inf")) {
        value = kInfinity;
        return kFound;
    }
    if (EqualsIgnoreCase(text, "-Inf")) {
        value = -kInfinity;
        return kFound;
    }
    // Decimal form only: [white space][sign]digits[.digits][(e|E)[sign]digits], nothing after it.
    std::string_view rest = TrimLeft(text);
    // from_chars accepts a leading '-' but not a '+', so parsing starts after a '+', while the
    // index steps over either sign.
    const char* const start = rest.data() + ((rest.front() == '+') ? 1 : 0);
    std::size_t i = (rest.front() == '+' || rest.front() == '-') ? 1 : 0;
    std::size_t mantissaDigits = 0;
    while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
        ++i;
        ++mantissaDigits;
    }
    if (i < rest.size() && rest[i] == '.') {
        ++i;
        while (i < rest.size() && rest[i] >= '0' && rest[i] <= '9') {
            ++i;
            ++mantissaDigits;
        }
    }
    // At least one digit is needed before or after the point: "." and "-.e5" are refused, while
    // ".5" and "5." are accepted.
    if (mantissaDigits == 0) {
        return kNotANumber;
    }
    if (i < rest.size() && (rest[i] == 'e' || rest[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < rest.size() && (rest[j] == '+' || rest[j] == '-')) {
            ++j;
        }
        const std::size_t exponentStart = j;
        while (j < rest.size() && rest[j] >= '0' && rest[j] <= '9') {
            ++j;
        }
        // An exponent marker must be followed by digits, so "1e" and "1e+" are refused.
        if (j == exponentStart) {
            return kNotANumber;
        }
        i = j;
    }
    if (i != rest.size()) {
        return kNotANumber;
    }
    double parsed = 0.0;
    const char* const end = rest.data() + rest.size();
    const auto [ptr, ec] = std::from_chars(start, end, parsed);
    if (ec != std::errc{} || ptr != end) {
        return kNotANumber;  // overflow, or a non-zero value too small for a double
    }
    value = parsed;
    return kFound;
}

// --- Reading ---

// Splits bytes into lines and lines into headers and items. It keeps at most one line of
// kMaxLineLength bytes, so it can be fed a file block by block.
class Parser {
  public:
    explicit Parser(IniStore& store) : m_store(store), m_firstNewSection(store.m_sections.size()) {
        m_line.reserve(kMaxLineLength);
    }

    // Each terminator ends a line. Bytes beyond kMaxLineLength in one line are dropped up to its
    // terminator, whether the line comes in one block or spread over several.
    void Feed(std::string_view bytes) {
        std::size_t i = 0;
        while (i < bytes.size()) {
            if (m_atLineStart) {
                m_atLineStart = false;
                // The second half of CR LF, LF CR (or a zero byte after either) ends nothing.
                if (m_haveTerminator && IsTerminator(bytes[i]) && bytes[i] != m_lastTerminator) {
                    ++i;
                    continue;
                }
            }
            std::size_t end = i;
            while (end < bytes.size() && !IsTerminator(bytes[end])) {
                ++end;
            }
            if (end > i) {
                m_lineHasBytes = true;
                const std::size_t room = kMaxLineLength - m_line.size();
                m_line.append(bytes.data() + i, std::min(room, end - i));
            }
            // A line that runs to the end of the block stays in m_line, and the next Feed
            // continues it.
            if (end == bytes.size()) {
                break;
            }
            m_lastTerminator = bytes[end];
            m_haveTerminator = true;
            EndLine();
            m_atLineStart = true;
            i = end + 1;
        }
    }

    // Must follow the last Feed. It classifies a last line that has no terminator, and rejoins
    // split values only in sections this parser added, leaving sections read earlier as they were.
    void Finish() {
        if (m_lineHasBytes) {
            EndLine();
        }
        for (std::size_t n = m_firstNewSection; n < m_store.m_sections.size(); ++n) {
            Rejoin(m_store.m_sections[n]);
        }
    }

  private:
    void EndLine() {
        // The line number stops at INT_MAX instead of overflowing.
        if (m_lineNumber < INT_MAX) {
            ++m_lineNumber;
        }
        Classify(m_line);
        m_line.clear();
        m_lineHasBytes = false;
    }

    void Classify(std::string_view line) {
        line = TrimLeft(line);
        // Lines starting with ';' are comments. A header needs a closing ']' with only white space
        // after it; the last ']' counts, so "[a]b]" names the section "a]b".
        if (line.empty() || line.front() == ';') {
            return;
        }
        if (line.front() == '[') {
            const std::string_view inside = TrimLeft(line.substr(1));
            const std::size_t close = inside.rfind(']');
            if (close == std::string_view::npos || !IsBlank(inside.substr(close + 1))) {
                return;
            }
            const std::string_view name = TrimRight(inside.substr(0, close));
            if (name.empty()) {
                return;
            }
            m_store.m_sections.push_back(IniSection{std::string(name), {}, m_lineNumber});
            m_current = m_store.m_sections.size() - 1;
            return;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            return;
        }
        const std::string_view tag = TrimRight(line.substr(0, equals));
        // Lines without '=', items with an empty tag, and items before the first header are
        // dropped.
        if (tag.empty() || m_current == kNone) {
            return;
        }
        std::string_view value = TrimWhiteSpace(line.substr(equals + 1));
        // A value is taken as quoted only when it both starts and ends with a quote; a single '"'
        // stays as plain text. The inner text stays escaped until it is read as a string.
        const bool quoted = value.size() > 1 && value.front() == '"' && value.back() == '"';
        if (quoted) {
            value = value.substr(1, value.size() - 2);
        }
        // Duplicate tags are all kept in file order; lookups find the first.
        m_store.m_sections[m_current].items.push_back(
            IniItem{std::string(tag), std::string(value), quoted, m_lineNumber});
    }

    IniStore& m_store;
    const std::size_t m_firstNewSection;
    std::size_t m_current = kNone;
    std::string m_line;
    bool m_lineHasBytes = false;
    bool m_atLineStart = true;
    bool m_haveTerminator = false;  // the first line has no predecessor
    char m_lastTerminator = 0;
    int m_lineNumber = 0;
};

// Reading adds to whatever the store already holds, because the parser only appends sections.
int IniStore::ReadFromBytes(std::string_view bytes) {
    Parser parser(*this);
    parser.Feed(bytes);
    parser.Finish();
    return kSuccess;
}

int IniStore::ReadFromFile(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        return kCannotOpen;
    }
    Parser parser(*this);
    std::string block(kReadBlock, '\0');
    int result = kSuccess;
    for (;;) {
        // A short read ends the loop, and ferror tells an I/O error apart from the end of the
        // file. Sections parsed before an error stay in the store.
        const std::size_t got = std::fread(block.data(), 1, block.size(), file);
        parser.Feed(std::string_view(block.data(), got));
        if (got < block.size()) {
            if (std::ferror(file)) {
                result = kReadError;
            }
            break;
        }
    }
    parser.Finish();
    std::fclose(file);
    return result;
}

// --- Writing ---

bool IniStore::WriteGeneric(const std::function<bool(std::string_view line)>& sink) const {
    // Calls sink once per line: a header, each item (or each piece of a long one), and a blank
    // line after each section. It stops at the first sink that returns false.
    std::string line;
    const auto itemLine = [&line](std::string_view tag, std::string_view value, bool quoted) {
        line.assign(tag);
        line += " = ";
        if (quoted) {
            line += '"';
        }
        line += value;
        if (quoted) {
            line += '"';
        }
    };
    for (const IniSection& section : m_sections) {
        line = "[" + section.name + "]";
        if (!sink(line)) {
            return false;
        }
        for (const IniItem& item : section.items) {
            // Values longer than kMaxValuePiece are written in numbered pieces, e.g. "Path
            // Line0001", "Path Line0002", each with the item's quotes; Rejoin puts them back
            // together when the file is read. Numbers are zero-padded to at least four digits.
            if (item.value.size() <= kMaxValuePiece) {
                itemLine(item.tag, item.value, item.quoted);
                if (!sink(line)) {
                    return false;
                }
                continue;
            }
            const std::string_view value = item.value;
            int piece = 1;
            for (std::size_t at = 0; at < value.size(); at += kMaxValuePiece, ++piece) {
                std::string number = std::to_string(piece);
                if (number.size() < 4) {
                    number.insert(0, 4 - number.size(), '0');
                }
                itemLine(item.tag + " Line" + number, value.substr(at, kMaxValuePiece), item.quoted);
                if (!sink(line)) {
                    return false;
                }
            }
        }
        if (!sink("")) {
            return false;
        }
    }
    return true;
}

std::string IniStore::WriteToString() const {
    // Lines end in CR LF, as in the written file.
    std::string text;
    WriteGeneric([&text](std::string_view line) {
        text += line;
        text += "\r\n";
        return true;
    });
    return text;
}

// The writability check runs first, so a refused target fails before any temporary file is made.
int IniStore::WriteToFile(const std::string& path, std::string* warning) const {
    const std::filesystem::path target(path);
    bool exists = false;
    if (const int writable = CheckWritable(target, exists); writable != kSuccess) {
        return writable;
    }
    // The callback writes the whole store into the file it is given and returns 0 or the errno of
    // the first failed write; the result names the step that failed, if any.
    const support::ReplaceResult result = support::ReplaceFile(target, "ini$$", [this](std::FILE* file) {
        int writeError = 0;
        WriteGeneric([&](std::string_view line) {
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size() ||
                std::fwrite("\r\n", 1, 2, file) != 2) {
                // errno may still be 0 after a short fwrite, and EIO is used then.
                writeError = errno != 0 ? errno : EIO;
                return false;
            }
            return true;
        });
        return writeError;
    });
    switch (result.failed) {
        case support::ReplaceStep::None:
            break;
        case support::ReplaceStep::CreateTemporary:
            // EEXIST while creating means every temporary name was taken; any other error means
            // the temporary file could not be created.
            return result.error == EEXIST ? kNoTemporaryName : kCannotOpenTemporary;
        case support::ReplaceStep::Write:
        case support::ReplaceStep::Rename:
            return ErrnoToCode(result.error);
    }
    if (warning != nullptr) {
        *warning = support::DirectoryWarningText(target, result);
    }
    return kSuccess;
}

// --- Putting and getting ---

IniSection* IniStore::FindSection(std::string_view name) {
    // The last section found is tried first, so a run of lookups in one section costs one
    // comparison each.
    if (m_lastSection < m_sections.size() &&
        StrICmpWithoutSurrWhiteSpace(m_sections[m_lastSection].name, name)) {
        return &m_sections[m_lastSection];
    }
    for (std::size_t n = 0; n < m_sections.size(); ++n) {
        if (StrICmpWithoutSurrWhiteSpace(m_sections[n].name, name)) {
            m_lastSection = n;
            return &m_sections[n];
        }
    }
    return nullptr;
}

const IniItem* IniStore::FindItem(std::string_view section, std::string_view tag) {
    IniSection* found = FindSection(section);
    if (found == nullptr) {
        return nullptr;
    }
    for (const IniItem& item : found->items) {
        if (StrICmpWithoutSurrWhiteSpace(item.tag, tag)) {
            return &item;
        }
    }
    return nullptr;
}

int IniStore::PutRawString(std::string_view section, std::string_view tag, std::string_view raw,
                           bool quoted) {
    try {
        // Example: putting "Baud" into a section holding "baud", "x" and " BAUD " leaves "Baud"
        // and "x". Every matching tag is removed, and the new item takes the place of the first
        // match.
        IniItem item{std::string(TrimWhiteSpace(tag)), std::string(raw), quoted, 0};
        IniSection* found = FindSection(section);
        if (found == nullptr) {
            IniSection created{std::string(TrimWhiteSpace(section)), {}, 0};
            created.items.push_back(std::move(item));
            m_sections.push_back(std::move(created));
            m_lastSection = m_sections.size() - 1;
            return kSuccess;
        }
        auto& items = found->items;
        std::size_t first = kNone;
        std::size_t kept = 0;
        for (std::size_t n = 0; n < items.size(); ++n) {
            if (StrICmpWithoutSurrWhiteSpace(items[n].tag, tag)) {
                if (first == kNone) {
                    first = kept;
                }
                continue;
            }
            if (kept != n) {
                items[kept] = std::move(items[n]);
            }
            ++kept;
        }
        if (first == kNone) {
            items.push_back(std::move(item));  // nothing moved above, so a failure changes nothing
        } else {
            items.erase(items.begin() + static_cast<std::ptrdiff_t>(kept), items.end());
            items.insert(items.begin() + static_cast<std::ptrdiff_t>(first),
                         std::move(item));  // fits: one was removed
        }
        return kSuccess;
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

int IniStore::PutInt(std::string_view section, std::string_view tag, int32_t value) {
    return PutRawString(section, tag, FormatInt(value), false);
}

int IniStore::PutDouble(std::string_view section, std::string_view tag, double value) {
    return PutRawString(section, tag, FormatDouble(value), false);
}

int IniStore::PutString(std::string_view section, std::string_view tag, std::string_view text) {
    try {
        return PutRawString(section, tag, EscapeString(text), true);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

const std::string& IniStore::Unescaped(const IniItem& item) {
    // The scratch text grows in whole kilobytes and is reused by every string read.
    const std::size_t needed = item.value.size() + 1;
    if (m_scratch.capacity() < needed) {
        m_scratch.reserve((needed / 1024 + 1) * 1024);
    }
    UnescapeInto(item.value, m_scratch);
    return m_scratch;
}

int IniStore::GetString(std::string_view section, std::string_view tag, std::string& out) {
    out.clear();
    const IniItem* item = FindItem(section, tag);
    if (item == nullptr) {
        return kMissing;
    }
    // out receives a copy; the scratch text is overwritten by the next string read.
    out = Unescaped(*item);
    return kFound;
}

int IniStore::GetStringIntoBuffer(std::string_view section, std::string_view tag, char* buffer,
                                  std::size_t size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    const IniItem* item = FindItem(section, tag);
    if (item == nullptr) {
        return kMissing;
    }
    const std::string& text = Unescaped(*item);
    if (buffer != nullptr && size > 0) {
        std::size_t n = 0;
        // The copy stops at size - 1 bytes or at an embedded zero byte, whichever comes first, and
        // the buffer is always terminated.
        while (n + 1 < size && n < text.size() && text[n] != '\0') {
            buffer[n] = text[n];
            ++n;
        }
        buffer[n] = '\0';
    }
    return kFound;
}

int IniStore::GetInt(std::string_view section, std::string_view tag, int32_t& value) {
    const IniItem* item = FindItem(section, tag);
    // Numbers are converted from the raw item text; escapes are not undone for them.
    return item == nullptr ? kMissing : StrToInt(item->value, value);
}

int IniStore::GetDouble(std::string_view section, std::string_view tag, double& value) {
    const IniItem* item = FindItem(section, tag);
    return item == nullptr ? kMissing : StrToDouble(item->value, value);
}

// --- The named operations ---

IniText Ini_New(int /*sortingFlag*/) {
    // The flag is ignored. nothrow new returns null, instead of throwing, when memory runs out.
    return IniText(new (std::nothrow) IniStore());
}

void Ini_Dispose(IniText& store) {
    store.reset();
}

namespace {

// Runs an operation on a store, turning a missing store and an exhausted memory into their codes.
template <typename Operation>
int OnStore(IniStore* store, Operation&& operation) {
    if (store == nullptr) {
        return kNoStore;
    }
    try {
        return operation(*store);
    } catch (const std::bad_alloc&) {
        return kOutOfMemory;
    }
}

}  // namespace

int Ini_ReadFromFile(IniStore* store, const std::string& path) {
    return OnStore(store, [&](IniStore& s) { return s.ReadFromFile(path); });
}

int Ini_ReadFromBytes(IniStore* store, std::string_view bytes) {
    return OnStore(store, [&](IniStore& s) { return s.ReadFromBytes(bytes); });
}

int Ini_WriteToFile(IniStore* store, const std::string& path) {
    return OnStore(store, [&](IniStore& s) { return s.WriteToFile(path); });
}

int Ini_PutInt(IniStore* store, std::string_view section, std::string_view tag, int32_t value) {
    return OnStore(store, [&](IniStore& s) { return s.PutInt(section, tag, value); });
}

int Ini_PutDouble(IniStore* store, std::string_view section, std::string_view tag, double value) {
    return OnStore(store, [&](IniStore& s) { return s.PutDouble(section, tag, value); });
}

int Ini_PutString(IniStore* store, std::string_view section, std::string_view tag, const char* text) {
    // A null text is put as an empty string.
    return OnStore(store,
                   [&](IniStore& s) { return s.PutString(section, tag, text == nullptr ? "" : text); });
}

int Ini_GetStringIntoBuffer(IniStore* store, std::string_view section, std::string_view tag, char* buffer,
                            std::size_t size) {
    // With no store, the buffer is cleared here, because GetStringIntoBuffer never runs.
    if (store == nullptr && buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return OnStore(store, [&](IniStore& s) { return s.GetStringIntoBuffer(section, tag, buffer, size); });
}

int Ini_GetInt(IniStore* store, std::string_view section, std::string_view tag, int32_t* value) {
    // With a null value pointer, the lookup and conversion still run, writing into a local, and
    // only the result code is returned.
    int32_t ignored = 0;
    return OnStore(store, [&](IniStore& s) { return s.GetInt(section, tag, value ? *value : ignored); });
}

int Ini_GetDouble(IniStore* store, std::string_view section, std::string_view tag, double* value) {
    double ignored = 0.0;
    return OnStore(store, [&](IniStore& s) { return s.GetDouble(section, tag, value ? *value : ignored); });
}

}  // namespace vantorel::ini
