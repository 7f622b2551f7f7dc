// The password file "pwprt.zip" in the program directory: a text file of 101 lines in which the
// password (line 37, again on line 81) and the protection state word (line 80) stand scrambled among
// lines of random filler. The scrambling is the file's format, not encryption: it keeps the
// password from being read at a glance, nothing more.
//
// Everything here is plain C++ on bytes: reading follows the line rule of the station's other text
// files (a line is cut to its field's length, the rest of it discarded; LF and CR LF alike), and a
// save replaces the file atomically, so a failed save leaves the former file as it was.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vantorel::access {

// The password of a station without a password file.
inline constexpr const char* kDefaultPassword = "4817302956";
inline constexpr std::size_t kPasswordMax = 20;  // characters of a password
inline constexpr std::size_t kStateMax = 3;      // characters of the state word
inline constexpr const char* kStateOn = "ON";
inline constexpr const char* kStateOff = "OFF";

// Line numbers (from 1) and size of the file.
inline constexpr int kPasswordLine = 37;
inline constexpr int kStateLine = 80;
inline constexpr int kSecondPasswordLine = 81;
inline constexpr int kFileLines = 101;
inline constexpr int kFillerMaxLength = 18;  // filler lines hold 0 to 18 bytes from '!' to '}'
inline constexpr unsigned char kFillerFirst = 33;
inline constexpr unsigned char kFillerLast = 125;

// Byte i of the password is stored as plain + 3i + 7, byte i of the state word as plain + 13i + 22
// (modulo 256); unscrambling subtracts the same. "abc" is stored as "hlp", "ON" as "eq".
[[nodiscard]] std::string ScramblePassword(std::string_view plain);
[[nodiscard]] std::string UnscramblePassword(std::string_view stored);
[[nodiscard]] std::string ScrambleState(std::string_view plain);
[[nodiscard]] std::string UnscrambleState(std::string_view stored);

// What a password file's text says.
struct PasswordFileContent {
    std::string passWord;        // line 37 unscrambled, at most 20 characters
    std::string passWordEnable;  // line 80 unscrambled, at most 3 characters
    int lines = 0;               // lines in the text
    // Fewer than 80 lines, or an empty password line: the file was cut short or overwritten. A
    // file the station writes always has both lines, and its password is never empty.
    bool damaged = false;
};

// Reads the text of a password file: line 37 and line 80, each cut to its length; every other
// line is skipped. Any bytes are accepted.
[[nodiscard]] PasswordFileContent ReadPasswordText(std::string_view bytes);

// The 101 lines of a password file for `password` and `state` (both written scrambled over their
// own length), each line ended by CR LF; the filler comes from a generator seeded with `seed`.
[[nodiscard]] std::string PasswordFileText(std::string_view password, std::string_view state, uint32_t seed);

// A password the file can hold: 1 to 20 printable ASCII characters (blank to '~'). Other bytes
// could scramble to a line end or to zero and break the file's line structure, or mean another
// character on another system.
[[nodiscard]] bool IsStorablePassword(std::string_view password);

// The byte a typed character stands for in a password file: a Latin-1 character as itself, and a
// character that the Western Windows code page (1252) keeps in 0x80-0x9F (the euro sign, dashes,
// typographic quotes, ...) as that byte, so a password carried over from a station that wrote it
// in that code page matches when it is typed. -1 for any other character.
[[nodiscard]] int PasswordByte(char32_t character);

// Replaces the file at `path` with `bytes` (support::ReplaceFile with temporary files
// "pwprt$$N.TMP"), so the file is at every moment the former one or the complete new one.
// Returns an empty text on success, else the reason the save failed (the former file is intact
// and no temporary file is left). A saved file whose directory could not be synced is a success;
// `warning` then says so (else it is emptied).
[[nodiscard]] std::string WritePasswordFile(const std::string& path, std::string_view bytes,
                                            std::string* warning = nullptr);

}  // namespace vantorel::access
