#include "recording/output_files.h"

#include "core/event_wait.h"

#include <fcntl.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>
#include <system_error>

#ifdef _WIN32
#include <io.h>
#include <sys/stat.h>
#else
#include <unistd.h>
#endif

#include "config/display_copy.h"
#include "recording/record_vars.h"
#include "recording/run_journal.h"

namespace vantorel::recording {

namespace {

// What the file system takes: a name of at most 255 bytes, and on Linux a whole path shorter
// than PATH_MAX (4096, the terminator included).
constexpr std::size_t kComponentMax = 255;
#ifdef _WIN32
constexpr std::size_t kWholePathLimit = 260;
#else
constexpr std::size_t kWholePathLimit = 4096;
#endif

constexpr int kColumnCount = 9;
constexpr const char* kColumnNames[kColumnCount + 1] = {
    "", "CH_REF\t", "CH_DIR\t", "CH_DIF\t", "NORM\t", "INT\t", "GF\t", "PP\t", "VECTOR\t", "TEMP\t"};

// --- the few file operations this needs: raw bytes, no newline translation, one write a piece

#ifdef _WIN32
int OpenTruncate(const std::string& path) {
    return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenAppend(const std::string& path) {
    return _open(path.c_str(), _O_RDWR | _O_CREAT | _O_APPEND | _O_BINARY, _S_IREAD | _S_IWRITE);
}
bool Put(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size)) == static_cast<int>(size);
}
void CloseFile(int fd) {
    _close(fd);
}
void LocalTime(std::time_t t, std::tm& out) {
    localtime_s(&out, &t);
}
#else
int OpenTruncate(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
}
int OpenAppend(const std::string& path) {
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
}
bool Put(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size) == static_cast<ssize_t>(size);
}
void CloseFile(int fd) {
    ::close(fd);
}
void LocalTime(std::time_t t, std::tm& out) {
    localtime_r(&t, &out);
}
#endif

// Appends a data line whole or not at all. On a full disk (or past a file-size limit) a write can
// take the first part of a line only; the file is then cut back to where the line began, so the
// lines written before stay intact and the next line that fits starts on a line of its own.
bool PutWhole(int fd, const char* data, std::size_t size) {
#ifdef _WIN32
    const auto before = _lseeki64(fd, 0, SEEK_END);
    if (Put(fd, data, size)) {
        return true;
    }
    if (before >= 0) {
        _chsize_s(fd, before);
    }
    return false;
#else
    const off_t before = ::lseek(fd, 0, SEEK_END);
    if (Put(fd, data, size)) {
        return true;
    }
    if (before >= 0 && ::ftruncate(fd, before) != 0) {
        // Nothing more can be done: the line is counted as lost either way.
    }
    return false;
#endif
}

// Writes all of `text`, going on after a partial write. Returns 0, or the system's reason the
// rest could not be written: a full disk or a file-size limit stops a write part-way without one,
// and the next write gives it.
int PutAll(int fd, std::string_view text) {
#ifdef _WIN32
    errno = 0;
    return Put(fd, text.data(), text.size()) ? 0 : (errno != 0 ? errno : ENOSPC);
#else
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return n < 0 ? errno : EIO;
        }
    }
    return 0;
#endif
}

// The path as the operator should read it, with the system's reason.
std::string FileFailure(const std::string& path, int error) {
    // A relative directory (the default "D:" is one on Linux) is named as the full path it stands
    // for, so the operator sees where the file was looked for.
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(std::filesystem::path(path), ec);
    return (ec ? path : full.string()) + ": " + std::strerror(error);
}

[[nodiscard]] bool SavingOff(const core::SharedState& s) {
    return s.saveData == 0;
}

[[nodiscard]] bool Enabled(const core::SharedState& s, int n) {
    return s.slot[n].enableSensor == 1;
}

// The name as it becomes part of the file name.
[[nodiscard]] std::string FileNamePart(const core::SensorSlot& sl) {
    return core::Bounded(sl.displayName, core::kSensorNameMax);
}

// Two names that would name the same file. Windows file names ignore the case of letters.
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b) {
#ifdef _WIN32
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
#else
    return a == b;
#endif
}

[[nodiscard]] bool PathFits(const std::string& path) {
    if (path.size() >= kWholePathLimit || path.find('\0') != std::string::npos) {
        return false;
    }
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find(kPathSeparator, start);
        if (end == std::string::npos) {
            end = path.size();
        }
        if (end - start > kComponentMax) {
            return false;
        }
        start = end + 1;
    }
    return true;
}

// Automatic naming: the directory, a separator, then every parameter chosen for the name with
// "_" after it. An empty directory stands for the program directory, never the root.
[[nodiscard]] std::string AutomaticBase(station::Station& st) {
    const core::SharedState& s = st.s();
    const config::OutputFileConfig& out = st.config.output;
    std::string base = out.directory.empty() ? s.proj_dir : out.directory;
    if (!base.empty() && base.back() != kPathSeparator) {
        base += kPathSeparator;
    }
    for (int p = 1; p <= 10; ++p) {
        if (out.paramInName[p] != 0 && !s.prodParaBuf[p].empty()) {
            base += s.prodParaBuf[p];
            base += '_';
        }
    }
    return base;
}

[[nodiscard]] std::string Extension(const station::Station& st) {
    return core::Bounded(st.config.output.extension, config::kExtensionLimit);
}

[[nodiscard]] std::string OutputPath(const std::string& base, const std::string& name,
                                     const std::string& ext) {
    std::string path = base;
    if (path.empty() || path.back() != '_') {
        path += '_';
    }
    path += name;
    path += '.';
    path += ext;
    return path;
}

constexpr char kNotRecorded[] = "\nRecording will not be done.";

// The checks on names and paths of the enabled slots. `base` is null while the base path is not
// known yet (manual naming before its dialog). Shows the first fault found and returns 0.
int CheckNames(station::Station& st, const std::string* base) {
    core::SharedState& s = st.s();
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!Enabled(s, n)) {
            continue;
        }
        const std::string name = FileNamePart(s.slot[n]);
        if (config::HasForbiddenSign(name) || name.find('\0') != std::string::npos) {
            st.ui().Message("ATTENTION!", "The name of sensor slot " + std::to_string(n) + " (\"" + name +
                                              "\") holds one of the signs / \\ : . * ? \" < > |, which "
                                              "cannot be part of a file name." +
                                              kNotRecorded);
            return 0;
        }
    }
    for (int a = 1; a <= core::kSlotCount; ++a) {
        if (!Enabled(s, a)) {
            continue;
        }
        const std::string nameA = FileNamePart(s.slot[a]);
        for (int b = a + 1; b <= core::kSlotCount; ++b) {
            if (Enabled(s, b) && SameFile(nameA, FileNamePart(s.slot[b]))) {
                st.ui().Message("ATTENTION!", "Sensor slots " + std::to_string(a) + " and " +
                                                  std::to_string(b) + " have the same name (\"" + nameA +
                                                  "\") and would write into the same output file. Give "
                                                  "every enabled sensor a name of its own." +
                                                  kNotRecorded);
                return 0;
            }
        }
    }
    if (base != nullptr) {
        const std::string ext = Extension(st);
        for (int n = 1; n <= core::kSlotCount; ++n) {
            if (Enabled(s, n) && !PathFits(OutputPath(*base, FileNamePart(s.slot[n]), ext))) {
                st.ui().Message("ATTENTION!", "The output file path of sensor slot " + std::to_string(n) +
                                                  " is too long for the file system (a file name may hold "
                                                  "255 bytes, a whole path " +
                                                  std::to_string(kWholePathLimit - 1) +
                                                  "). Choose a shorter directory, fewer product parameters "
                                                  "in the file name or a shorter sensor name." +
                                                  kNotRecorded);
                return 0;
            }
        }
    }
    return 1;
}

char* PutTwoDigits(char* out, int value) {
    *out++ = static_cast<char>('0' + (value / 10) % 10);
    *out++ = static_cast<char>('0' + value % 10);
    return out;
}

// "MM-DD-YYYY\tHH:MM:SS\t" of `when`, local time; returns the length (20).
std::size_t FormatDateTime(char* out, std::time_t when) {
    std::tm tm{};
    LocalTime(when, tm);
    char* p = out;
    p = PutTwoDigits(p, tm.tm_mon + 1);
    *p++ = '-';
    p = PutTwoDigits(p, tm.tm_mday);
    *p++ = '-';
    const int year = tm.tm_year + 1900;
    p = PutTwoDigits(p, year / 100);
    p = PutTwoDigits(p, year % 100);
    *p++ = '\t';
    p = PutTwoDigits(p, tm.tm_hour);
    *p++ = ':';
    p = PutTwoDigits(p, tm.tm_min);
    *p++ = ':';
    p = PutTwoDigits(p, tm.tm_sec);
    *p++ = '\t';
    return static_cast<std::size_t>(p - out);
}

}  // namespace

void ShowLostData(station::Station& st, int slot) {
    core::SensorSlot& sl = st.s().slot[slot];
    std::string text;
    if (sl.lostLines > 0) {
        text = "Output file not writable: " + std::to_string(sl.lostLines) +
               (sl.lostLines == 1 ? " line lost" : " lines lost");
    }
    if (sl.droppedBytes > 0) {
        text += text.empty() ? "Out of step: " : "; out of step: ";
        text += std::to_string(sl.droppedBytes) + (sl.droppedBytes == 1 ? " byte dropped" : " bytes dropped");
    }
    sl.droppedShown = sl.droppedBytes;
    sl.lostShown = sl.lostLines;
    sl.droppedShownAt = core::Timer();
    st.ui().ShowSlotStatus(slot, text);
}

namespace {

// A full disk loses every line until there is room again: the status says so at the first line
// lost and then at most once a second, not once per reply (the recorder would flood its stderr).
constexpr double kLostShowSeconds = 1.0;

void NoteLostLine(station::Station& st, int slot) {
    core::SensorSlot& sl = st.s().slot[slot];
    ++sl.lostLines;
    if (sl.lostShown == 0 || core::Timer() - sl.droppedShownAt >= kLostShowSeconds) {
        ShowLostData(st, slot);
    }
}

}  // namespace

void ShowFinalLostData(station::Station& st) {
    for (int n = 1; n <= core::kSlotCount; ++n) {
        const core::SensorSlot& sl = st.s().slot[n];
        if (sl.lostLines != sl.lostShown) {
            ShowLostData(st, n);
        }
    }
}

int CheckOutputNames(station::Station& st) {
    if (SavingOff(st.s())) {
        return 1;
    }
    if (st.config.output.manualName != 0) {
        return CheckNames(st, nullptr);
    }
    const std::string base = AutomaticBase(st);
    return CheckNames(st, &base);
}

int InitOutputPath(station::Station& st, bool* explained) {
    if (explained != nullptr) {
        *explained = false;
    }
    core::SharedState& s = st.s();
    if (SavingOff(s)) {
        for (int n = 1; n <= core::kSlotCount; ++n) {
            s.slot[n].recordFileNameSens = kSavingDisabled;
        }
        s.outputBase = AutomaticBase(st);
        return 1;
    }

    std::string base;
    if (st.config.output.manualName != 0) {
        core::FileSelectRequest request;
        request.defaultDirectory = s.proj_dir;
        request.title = "OUTPUT FILE NAME";
        request.restrictExtension = true;
        request.allowCancel = true;
        request.allowMakeDirectory = true;
        const core::FileChoice choice = st.ui().SelectFile(request);
        if (choice.result <= 0) {
            return 0;
        }
        // Everything from the first "." on is dropped, even when it is part of a directory name.
        base = choice.path.substr(0, choice.path.find('.'));
    } else {
        base = AutomaticBase(st);
    }

    // Checked again here: the base path of manual naming is known only now, and the names could
    // have changed while the links were being opened.
    if (CheckNames(st, &base) != 1) {
        if (explained != nullptr) {
            *explained = true;
        }
        return 0;
    }
    s.outputBase = base;

    const std::string ext = Extension(st);
    std::string message = "Attention! The following file(s) already exist(s):\r\n";
    bool anyExists = false;
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!Enabled(s, n)) {
            continue;
        }
        core::SensorSlot& sl = s.slot[n];
        sl.sensorName = FileNamePart(sl);
        sl.recordFileNameSens = OutputPath(base, sl.sensorName, ext);
        std::error_code ec;
        if (std::filesystem::exists(sl.recordFileNameSens, ec)) {
            message += sl.recordFileNameSens;
            message += "\r\n";
            anyExists = true;
        }
    }
    if (!anyExists) {
        return 1;
    }
    message += "\r\nDo you want to delete the existing file(s) and run the data recording?";
    return st.ui().Confirm("ATTENTION!", message) ? 1 : 0;
}

int WriteFileHeaders(station::Station& st, std::string* failure) {
    core::SharedState& s = st.s();
    if (SavingOff(s)) {
        return 1;
    }
    for (int n = 1; n <= core::kSlotCount; ++n) {
        if (!Enabled(s, n)) {
            continue;
        }
        const std::string& path = s.slot[n].recordFileNameSens;
        const int fd = OpenTruncate(path);
        if (fd < 0) {
            const int error = errno;
            if (failure != nullptr) {
                *failure = FileFailure(path, error);
            }
            return 0;
        }
        const int error = WriteHeader(st, fd, s.slot[n].sensorName);
        CloseFile(fd);
        if (error != 0) {
            // A file without its whole header tells its reader nothing and would take the data
            // lines after a cut-off line: it goes, and the Start fails as for a file that cannot
            // be created.
            std::error_code ec;
            std::filesystem::remove(std::filesystem::path(path), ec);
            if (failure != nullptr) {
                *failure = FileFailure(path, error);
            }
            return 0;
        }
    }
    return 1;
}

int WriteHeader(station::Station& st, int fileHandle, const std::string& sensorName) {
    const core::SharedState& s = st.s();
    const config::ProductParameters& pp = st.config.product;
    // The header is built whole and written with one call, like a data line: a program killed at
    // any moment leaves the file without it or with all of it, never ending inside a line.
    std::string header = "\t\tData Monitoring Results \r\n\r\nSensor:\t" + sensorName;
    for (int p = 1; p <= 10; ++p) {
        if (pp.enable[p] != 0) {
            header += "\r\nParameter " + std::to_string(p) + ":\t" + ProductParameterText(st, p);
        }
    }
    header += "\r\n\r\nDate\tTime\t";
    for (int k = 1; k <= kColumnCount; ++k) {
        if (s.saveDataColumn[k] == 1) {
            header += kColumnNames[k];
        }
    }
    header += "\r\n";
    return PutAll(fileHandle, header);
}

namespace {

// One data line of `slot` from the decoded words `r`, stamped with `when`.
void WriteLine(station::Station& st, int slot, const core::MeasurementRecord& r, std::time_t when) {
    core::SharedState& s = st.s();
    if (s.saveData != 1 || !core::IsSlot(slot)) {
        return;
    }
    core::SensorSlot& sl = s.slot[slot];
    const int fd = OpenAppend(sl.recordFileNameSens);
    if (fd < 0) {
        NoteLostLine(st, slot);
        if (st.journal) {
            st.journal->WriteResult(st, slot, false);
        }
        return;
    }

    const uint16_t integers[kColumnCount + 1] = {
        0, r.dataChRef, r.dataChDir, r.dataChDif, r.dataNorm, r.dataInt, 0, 0, r.dataVec, r.dataTemp};
    // The whole line is built in a stack buffer and written with one call: a line costs no
    // allocation, and it is in the file whole or not at all. 20 bytes of date and time, nine
    // columns of at most 309 digits, a point, six decimals and a tab each (GF and PP are at most
    // 6553.5, integers at most five digits), and CR LF.
    char line[kColumnCount * 320 + 32];
    char* const end = line + sizeof(line);
    char* p = line + FormatDateTime(line, when);
    for (int k = 1; k <= kColumnCount; ++k) {
        if (s.saveDataColumn[k] != 1) {
            continue;
        }
        std::to_chars_result res{};
        if (k == 6 || k == 7) {
            const double value = k == 6 ? r.dataGfDouble : r.dataPPDouble;
            // to_chars, unlike "%f", does not take the decimal point from the locale.
            res = std::to_chars(p, end - 3, value, std::chars_format::fixed, 6);
        } else {
            res = std::to_chars(p, end - 3, integers[k]);
        }
        p = res.ptr;
        if (k != kColumnCount) {
            *p++ = '\t';
        }
    }
    *p++ = '\r';
    *p++ = '\n';
    const bool written = PutWhole(fd, line, static_cast<std::size_t>(p - line));
    CloseFile(fd);
    if (!written) {
        NoteLostLine(st, slot);
    }
    if (st.journal) {
        st.journal->WriteResult(st, slot, written);
    }
}

}  // namespace

void WriteDataToFile(station::Station& st, int slot) {
    WriteLine(st, slot, st.s().record, std::time(nullptr));
}

void WriteReading(station::Station& st, const Reading& reading) {
    WriteLine(st, reading.slot, reading.channels, reading.time);
}

}  // namespace vantorel::recording
