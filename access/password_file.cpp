/*
 * Turns a password and a protection state into the text of the password file and back, and writes
 * that text over the file. All four scramble functions use Shift, each with its own step and
 * offset. ReadPasswordText walks the text with ForEachLine and keeps only the password and state
 * lines. PasswordFileText builds every line from scratch, with filler drawn from a seeded
 * generator. WritePasswordFile passes the bytes to support::ReplaceFile and turns the step that
 * failed into a sentence.
 */
#include "access/password_file.h"

#include <algorithm>
#include <filesystem>
#include <random>
#include <system_error>

#include "support/atomic_replace.h"

namespace vantorel::access {

namespace {

// Adds (sign +1) or subtracts (sign -1) step*i+offset modulo 256 at byte i, so the same step and
// offset with the opposite sign undo it; "OFF" with the state's 13 and 22 becomes "eiv" (79+22,
// 70+35, 70+48).
std::string Shift(std::string_view text, int step, int offset, int sign) {
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const int amount = static_cast<int>((step * i + offset) % 256);
        // The added 256 keeps the sum non-negative when subtracting: the amount is at most 255, so
        // a 0 byte minus 255 gives 1, not a negative remainder.
        out[i] = static_cast<char>((static_cast<unsigned char>(out[i]) + sign * amount + 256) % 256);
    }
    return out;
}

// Calls `take(number, line)` for every line of the text: lines end at LF, a CR before the LF
// belongs to the line end, and the last line needs no line end.
template <class Take>
int ForEachLine(std::string_view bytes, Take take) {
    int number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // A final LF ends the loop without an empty line after it, so "a\r\nb\r\n" counts 2 lines
        // and an empty text counts 0.
        const std::size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view line = bytes.substr(start, end - start);
        // The CR is dropped only when an LF follows it; a CR as the very last byte stays part of
        // the line.
        if (!line.empty() && line.back() == '\r' && end < bytes.size()) {
            line.remove_suffix(1);
        }
        take(++number, line);
        start = next;
    }
    return number;
}

std::string Reason(int error) {
    return std::error_code(error, std::generic_category()).message();
}

}  // namespace

std::string ScramblePassword(std::string_view plain) {
    return Shift(plain, 3, 7, 1);
}

std::string UnscramblePassword(std::string_view stored) {
    return Shift(stored, 3, 7, -1);
}

std::string ScrambleState(std::string_view plain) {
    return Shift(plain, 13, 22, 1);
}

std::string UnscrambleState(std::string_view stored) {
    return Shift(stored, 13, 22, -1);
}

PasswordFileContent ReadPasswordText(std::string_view bytes) {
    PasswordFileContent content;
    std::string password;
    std::string state;
    content.lines = ForEachLine(bytes, [&](int number, std::string_view line) {
        if (number == kPasswordLine) {
            password = line.substr(0, kPasswordMax);
        } else if (number == kStateLine) {
            state = line.substr(0, kStateMax);
        }
    });
    content.passWord = UnscramblePassword(password);
    content.passWordEnable = UnscrambleState(state);
    content.damaged = content.lines < kStateLine || password.empty();
    return content;
}

std::string PasswordFileText(std::string_view password, std::string_view state, uint32_t seed) {
    std::mt19937 random(seed);
    // Random(0, 19) and Random(33, 126), each taken by its whole part.
    std::uniform_real_distribution<double> length(0.0, kFillerMaxLength + 1.0);
    std::uniform_real_distribution<double> byte(kFillerFirst, kFillerLast + 1.0);
    const std::string storedPassword = ScramblePassword(password);
    const std::string storedState = ScrambleState(state);
    std::string text;
    for (int number = 1; number <= kFileLines; ++number) {
        if (number == kPasswordLine || number == kSecondPasswordLine) {
            text += storedPassword;
        } else if (number == kStateLine) {
            text += storedState;
        } else {
            // The min keeps the length at 0 to 18 even if the real draw rounds up to 19.
            const int n = std::min(static_cast<int>(length(random)), kFillerMaxLength);
            for (int i = 0; i < n; ++i) {
                text += static_cast<char>(std::min(static_cast<int>(byte(random)), int{kFillerLast}));
            }
        }
        // The last line gets CR LF as well, and ForEachLine reads the result back as exactly 101
        // lines.
        text += "\r\n";
    }
    return text;
}

bool IsStorablePassword(std::string_view password) {
    // Worked bound: the highest storable byte '~' (126) at index 19 scrambles to 126+3*19+7=190,
    // and the lowest, blank (32), at index 0 becomes 39, so a stored password never holds CR, LF
    // or zero.
    if (password.empty() || password.size() > kPasswordMax) {
        return false;
    }
    for (const char c : password) {
        // Whether char is signed or unsigned, a byte of 0x80 or above fails one of these two
        // tests.
        if (c < ' ' || c > '~') {
            return false;
        }
    }
    return true;
}

std::string WritePasswordFile(const std::string& path, std::string_view bytes, std::string* warning) {
    const std::filesystem::path target(path);
    const support::ReplaceResult result = support::ReplaceFile(target, "pwprt$$", bytes);
    // Each failed step returns its sentence at once and leaves warning untouched; only a completed
    // replacement reaches the warning below.
    switch (result.failed) {
        case support::ReplaceStep::None:
            break;
        case support::ReplaceStep::CreateTemporary:
            return "a new file cannot be created in " + target.parent_path().string() + " (" +
                   Reason(result.error) + ")";
        case support::ReplaceStep::Write:
            return "the file cannot be written (" + Reason(result.error) + ")";
        case support::ReplaceStep::Rename:
            return "the new file cannot take the place of the former one (" + Reason(result.error) + ")";
    }
    if (warning != nullptr) {
        *warning = support::DirectoryWarningText(target, result);
    }
    return {};
}

int PasswordByte(char32_t character) {
    if (character <= 0xFF) {
        return static_cast<int>(character);
    }
    // Code page 1252 from 0x80 on; 0 where it has no character (0x81, 0x8D, 0x8F, 0x90, 0x9D).
    static constexpr char16_t kHigh[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                           0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                           0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                           0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    for (int i = 0; i < 32; ++i) {
        // Entry i of the table stands for byte 0x80 + i, so a match at index 2 gives 0x82.
        if (kHigh[i] != 0 && kHigh[i] == character) {
            return 0x80 + i;
        }
    }
    return -1;
}

}  // namespace vantorel::access
