// The INI text store: a text file of named sections with tagged items, held in memory in the order
// it was read or built, parsed from any bytes and written back with CR LF line ends through a
// temporary file that replaces the target only when it is complete. Pure C++ (no Qt), so the
// fuzzer and small tools can use it on their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace vantorel::ini {

// Results. Getters return kFound or kMissing; everything else returns kSuccess or a negative code.
inline constexpr int kFound = 1;
inline constexpr int kMissing = 0;
inline constexpr int kSuccess = 0;
inline constexpr int kOutOfMemory = -12;
inline constexpr int kNoStore = -65;
inline constexpr int kStatusUnavailable = -91;  // status of the target or a temporary name unknown
inline constexpr int kIoError = -93;            // any other input/output error
inline constexpr int kNotWritable = -95;        // target not writable, access denied
inline constexpr int kDiskFull = -97;
inline constexpr int kCannotOpen = -5001;       // reading: the file cannot be opened
inline constexpr int kReadError = -5002;        // reading: the file reported an error
inline constexpr int kNoTemporaryName = -5003;  // ini$$0.TMP .. ini$$999.TMP all exist
inline constexpr int kCannotOpenTemporary = -5004;
inline constexpr int kNotAnInteger = -5021;
inline constexpr int kNotANumber = -5023;

inline constexpr std::size_t kMaxLineLength = 255;  // longer lines are cut when read
inline constexpr std::size_t kMaxValuePiece = 80;   // longer values are written in numbered pieces

struct IniItem {
    std::string tag;    // without surrounding white space
    std::string value;  // raw text as in the file: still escaped, without the surrounding quotes
    bool quoted = false;
    int line = 0;  // file line it was read from; 0 when put
};

struct IniSection {
    std::string name;  // without surrounding white space
    std::vector<IniItem> items;
    int line = 0;
};

// One store per file being read or written. Sections keep the order in which they were read or
// created; a file may hold the same section name or tag twice, and every lookup finds the first.
class IniStore {
  public:
    // Parses the bytes as the text of a file and appends its sections. Any bytes are accepted;
    // the work is linear in their length. Returns kSuccess.
    int ReadFromBytes(std::string_view bytes);
    // The same for a file: kSuccess, kCannotOpen (store unchanged) or kReadError (the store keeps
    // what was parsed before the error).
    int ReadFromFile(const std::string& path);

    // Writes the whole store to `path` (support::ReplaceFile with temporary files "ini$$N.TMP"):
    // the target is either the former file or the complete new one, with the former file's mode.
    // kSuccess or a negative code. A saved file whose directory could not be synced is a success;
    // `warning` then says so (else it is emptied).
    int WriteToFile(const std::string& path, std::string* warning = nullptr) const;
    // Hands every line of the file text, without its terminator, to `sink`; stops when the sink
    // returns false. Returns whether every line was taken.
    bool WriteGeneric(const std::function<bool(std::string_view line)>& sink) const;
    // The exact bytes WriteToFile puts into the file.
    [[nodiscard]] std::string WriteToString() const;

    // Putters: an existing item with the same tag is replaced in its place (further items with
    // that tag are removed); otherwise the item is appended, creating the section at the end when
    // it does not exist. kSuccess or kOutOfMemory (nothing changed).
    int PutInt(std::string_view section, std::string_view tag, int32_t value);
    int PutDouble(std::string_view section, std::string_view tag, double value);
    int PutString(std::string_view section, std::string_view tag, std::string_view text);
    int PutRawString(std::string_view section, std::string_view tag, std::string_view raw, bool quoted);

    // The unescaped value, all of it (zero bytes included). kFound or kMissing (out is empty).
    int GetString(std::string_view section, std::string_view tag, std::string& out);
    // The unescaped value as a C text: at most size - 1 bytes and a terminator, ending early at a
    // zero byte. The buffer is emptied first. kFound or kMissing.
    int GetStringIntoBuffer(std::string_view section, std::string_view tag, char* buffer, std::size_t size);
    // kFound and the value; kMissing (section or item missing, or value blank; value unchanged);
    // kNotAnInteger / kNotANumber when the raw text does not convert (value unchanged).
    int GetInt(std::string_view section, std::string_view tag, int32_t& value);
    int GetDouble(std::string_view section, std::string_view tag, double& value);

    // The first item with this tag in the first section with this name, or nullptr.
    [[nodiscard]] const IniItem* FindItem(std::string_view section, std::string_view tag);
    [[nodiscard]] const std::vector<IniSection>& sections() const { return m_sections; }

  private:
    friend class Parser;
    IniSection* FindSection(std::string_view name);
    const std::string& Unescaped(const IniItem& item);

    std::vector<IniSection> m_sections;
    std::size_t m_lastSection = static_cast<std::size_t>(-1);  // index of the latest lookup's section
    std::string m_scratch;                                     // unescaped text of the latest string read
};

// --- The operations under the names the configuration code uses. A null store gives kNoStore. ---
using IniText = std::unique_ptr<IniStore>;

// The sorting flag is accepted for the callers' sake; sections and items always keep their order.
[[nodiscard]] IniText Ini_New(int sortingFlag);
void Ini_Dispose(IniText& store);
int Ini_ReadFromFile(IniStore* store, const std::string& path);
int Ini_ReadFromBytes(IniStore* store, std::string_view bytes);
int Ini_WriteToFile(IniStore* store, const std::string& path);
int Ini_PutInt(IniStore* store, std::string_view section, std::string_view tag, int32_t value);
int Ini_PutDouble(IniStore* store, std::string_view section, std::string_view tag, double value);
// A null text counts as empty.
int Ini_PutString(IniStore* store, std::string_view section, std::string_view tag, const char* text);
int Ini_GetStringIntoBuffer(IniStore* store, std::string_view section, std::string_view tag, char* buffer,
                            std::size_t size);
int Ini_GetInt(IniStore* store, std::string_view section, std::string_view tag, int32_t* value);
int Ini_GetDouble(IniStore* store, std::string_view section, std::string_view tag, double* value);

// --- Text helpers, shared with the callers that show values as the file holds them. ---
[[nodiscard]] bool IsWhiteSpace(char c);
[[nodiscard]] std::string_view TrimWhiteSpace(std::string_view text);
// Equal after removing surrounding white space, letters compared case-insensitively.
[[nodiscard]] bool StrICmpWithoutSurrWhiteSpace(std::string_view a, std::string_view b);
[[nodiscard]] std::string EscapeString(std::string_view text);
[[nodiscard]] std::string UnescapeString(std::string_view raw);
void UnescapeInto(std::string_view raw, std::string& out);  // the same, reusing out's storage
[[nodiscard]] std::string FormatInt(int32_t value);         // "%ld"
[[nodiscard]] std::string FormatDouble(double value);       // "%.16g", independent of the C locale
// kFound and the value, kMissing for a blank text, kNotAnInteger otherwise.
int StrToInt(std::string_view text, int32_t& value);
// kFound and the value, kMissing for a blank text, kNotANumber otherwise.
int StrToDouble(std::string_view text, double& value);

}  // namespace vantorel::ini
