// vantorel-config: shows the configuration a station would load from a file, and rewrites a file
// in the station's own form, through the same load and save the station uses.
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "config/after_load.h"
#include "config/config_file.h"
#include "config/inifile/ini_store.h"
#include "core/station_dir.h"
#include "core/version.h"

namespace {

using vantorel::config::ItemSource;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "Usage: vantorel-config show FILE\n"
    "  or:  vantorel-config normalize IN OUT\n"
    "  or:  vantorel-config dirs [--station-dir DIR]\n"
    "  or:  vantorel-config --help | --version\n"
    "\n"
    "  show       print the configuration a station loads from FILE, section by section; items\n"
    "             that take their default (missing, blank or not a number), values the station\n"
    "             holds differently (a check box of 2 is 1, ...), values out of their range and\n"
    "             lines cut at 255 characters are marked\n"
    "  normalize  load IN and save it to OUT exactly as the station saves a configuration\n"
    "  dirs       print where the station reads its panel files and keeps its own files (the\n"
    "             station directory, set with --station-dir DIR or VANTOREL_STATION_DIR)\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read or written, 2 wrong usage.\n";

// Items read from the file show only their note; a defaulted item gets its reason, joined to any
// note with "; ", so a blank value with note "x" shows "default: value blank; x".
std::string Marker(const vantorel::config::LoadedItem& item) {
    std::string marker;
    switch (item.source) {
        case ItemSource::Missing:
            marker = "default: item missing";
            break;
        case ItemSource::Blank:
            marker = "default: value blank";
            break;
        case ItemSource::NotConverted:
            marker = "default: \"" + vantorel::ini::EscapeString(item.raw) + "\" does not convert";
            break;
        case ItemSource::File:
            return item.note;
    }
    return item.note.empty() ? marker : marker + "; " + item.note;
}

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The lambda takes unsigned char because std::tolower needs a value that fits in unsigned char;
// bytes above 0x7F would otherwise be negative.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The values each number item is meant to hold; a value outside them is marked, so that a
// hand-edited file shows where it says something the panels cannot show.
std::string RangeNote(const std::string& section, const std::string& tag, const std::string& value) {
    struct Range {
        long low;
        long high;
        const char* meaning;
    };
    static const Range kFlag{0, 1, "0 or 1"};
    // Range stays value-initialised until a branch picks one; branches without a range return
    // before it is used.
    Range range{};
    if (StartsWith(section, "Sensor ")) {
        if (tag == "Sensor Enable" || tag == "Enable Fixed Setvalue" || tag == "Enable Fixed Tolerance" ||
            tag == "Enable Reset") {
            range = kFlag;
        } else if (tag == "Communication Protocol") {
            range = {0, 1, "0 RS-232 or 1 TCP/IP"};
        } else if (tag == "Communication Port") {
            range = {1, 255, "COM port 1 to 255"};
        } else if (tag == "Baudrate") {
            range = {0, 4, "index 0 to 4 (9600 to 115200 baud); others run at 19200"};
        } else if (tag == "Port Number") {
            // Drops one character at each end of the value and reads its leading digits, stopping
            // once the number passes 65535 so it cannot overflow: "\"8080x\"" gives 8080 and is
            // accepted, while "\"70000\"" stops at 70000 and is out of range.
            long port = 0;
            std::size_t digits = 0;
            const std::string text = value.size() >= 2 ? value.substr(1, value.size() - 2) : value;
            while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])) &&
                   port <= 65535) {
                port = port * 10 + (text[digits++] - '0');
            }
            if (digits == 0 || port < 1 || port > 65535) {
                return "out of range: TCP port 1 to 65535 (the leading digits count)";
            }
            return {};
        } else {
            return {};
        }
    } else if (section == "Product Parameters" && StartsWith(tag, "Enable Parameter ")) {
        range = kFlag;
    } else if (section == "Output File Configuration" &&
               (tag == "Save data to file" || tag == "Filename Manually" || tag == "Filename Automatically" ||
                StartsWith(tag, "Enable Product Parameter ") || StartsWith(tag, "Save DATA"))) {
        range = kFlag;
    } else if (section == "Record Mode Configuration" && tag == "Select data recording mode") {
        range = {0, 2, "0 counted, 1 continuous, 2 triggered"};
    } else if (section == "Record Mode Configuration" && tag == "Select values to be recorded") {
        range = {1, 65535, "1 to 65535 values"};
    } else {
        return {};
    }
    char* end = nullptr;
    const long number = std::strtol(value.c_str(), &end, 10);
    // A value with no leading digits gets no range note; otherwise only the leading number counts,
    // so "3x" in a 0-to-2 item is marked and "1x" is not.
    if (end == value.c_str() || (number >= range.low && number <= range.high)) {
        return {};
    }
    return std::string("out of range: ") + range.meaning;
}

// Lines of the file longer than the store reads (255 characters): the rest of such a line is not
// read. Returns, for each, its section and item tag in lower case.
struct CutLine {
    // number counts from 1; length is the line's size after a trailing CR is dropped.
    int number;
    std::size_t length;
    std::string section;
    std::string tag;
};
std::vector<CutLine> FindCutLines(const std::string& path) {
    std::vector<CutLine> cut;
    std::ifstream in(path, std::ios::binary);
    std::string line;
    std::string section;
    for (int number = 1; std::getline(in, line); ++number) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        const std::size_t first = line.find_first_not_of(" \t");
        // A section header runs from the '[' after leading blanks to the first ']' of the line;
        // the header line's own length is checked below like any other line.
        if (first != std::string::npos && line[first] == '[' && line.find(']') != std::string::npos) {
            section = line.substr(first + 1, line.find(']') - first - 1);
        }
        // A line longer than the store reads is recorded with the text before its first '=' as its
        // tag (the whole line if there is none); tag and section are trimmed and lowered so Show
        // can match them without regard to case.
        if (line.size() > vantorel::ini::kMaxLineLength) {
            std::string tag = line.substr(0, line.find('='));
            const auto trim = [](std::string t) {
                const std::size_t b = t.find_first_not_of(" \t");
                const std::size_t e = t.find_last_not_of(" \t");
                return b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
            };
            cut.push_back({number, line.size(), Lower(trim(section)), Lower(trim(tag))});
        }
    }
    return cut;
}

// Loads `path` the way the station does; reports a file that cannot be read.
bool LoadForTool(const std::string& path, vantorel::core::SharedState& s,
                 vantorel::config::Configuration& cfg, vantorel::config::LoadReport& report) {
    std::error_code ec;
    // A missing file is reported here on its own; past this check, kCannotOpen means a file that
    // is there but cannot be opened.
    if (!std::filesystem::exists(path, ec)) {
        std::cerr << "vantorel-config: " << path << ": no such file\n";
        return false;
    }
    // The loader takes the file name from the shared state, not as an argument.
    s.file_name = path;
    report = vantorel::config::LoadConfigurationFileWithReport(s, cfg);
    // The values the station's fields and a run take, as the station has them after a load.
    vantorel::config::ApplyAfterLoadRules(cfg, &report);
    if (report.readResult == vantorel::ini::kCannotOpen) {
        std::cerr << "vantorel-config: " << path << ": the file cannot be opened\n";
        return false;
    }
    if (report.readResult != vantorel::ini::kSuccess) {
        std::cerr << "vantorel-config: " << path << ": read error (is it a directory?)\n";
        return false;
    }
    return true;
}

int Show(const std::string& path) {
    vantorel::core::SharedState s;
    vantorel::config::Configuration cfg;
    vantorel::config::LoadReport report;
    if (!LoadForTool(path, s, cfg, report)) {
        return kExitFailure;
    }
    const std::vector<CutLine> cutLines = FindCutLines(path);
    std::string section;
    for (const auto& item : report.items) {
        // Items come grouped by section in the report's order; a header is printed whenever the
        // section changes, with a blank line before every header but the first.
        if (item.section != section) {
            std::cout << (section.empty() ? "" : "\n") << "[" << item.section << "]\n";
            section = item.section;
        }
        std::string line = item.tag + " = " + item.value;
        std::vector<std::string> marks;
        if (std::string marker = Marker(item); !marker.empty()) {
            marks.push_back(std::move(marker));
        }
        // Range notes are checked only for values that came from the file, not for defaults.
        if (item.source == ItemSource::File) {
            if (std::string range = RangeNote(item.section, item.tag, item.value); !range.empty()) {
                marks.push_back(std::move(range));
            }
        }
        // Every cut line whose section and tag match the item, whatever their case, adds a mark,
        // so a tag cut on two lines is marked twice.
        for (const CutLine& cut : cutLines) {
            if (cut.section == Lower(item.section) && cut.tag == Lower(item.tag)) {
                marks.push_back("line " + std::to_string(cut.number) + " has " + std::to_string(cut.length) +
                                " characters: cut at " + std::to_string(vantorel::ini::kMaxLineLength));
            }
        }
        for (std::size_t i = 0; i < marks.size(); ++i) {
            if (i == 0) {
                // The first mark starts at column 48, or two blanks after the text if that is
                // longer: a 40-character line gets 8 blanks before "<- ", a 60-character one gets
                // 2.
                line.resize(std::max<std::size_t>(line.size() + 2, 48), ' ');
                line += "<- " + marks[i];
            } else {
                line += "; " + marks[i];
            }
        }
        std::cout << line << "\n";
    }
    // A failed flush (stdout closed, disk full) becomes exit status 1.
    return std::cout.flush() ? 0 : kExitFailure;
}

int Normalize(const std::string& in, const std::string& out) {
    vantorel::core::SharedState s;
    vantorel::config::Configuration cfg;
    vantorel::config::LoadReport report;
    if (!LoadForTool(in, s, cfg, report)) {
        return kExitFailure;
    }
    // The same state is reused with the output name, so the save writes to OUT what was loaded
    // from IN.
    s.file_name = out;
    const int result = vantorel::config::SaveConfigurationFileToDisk(s, cfg);
    if (result != vantorel::ini::kSuccess) {
        std::cerr << "vantorel-config: " << out
                  << ": cannot save: " << vantorel::config::SaveErrorText(result) << " (code " << result
                  << ")\n";
        return kExitFailure;
    }
    return 0;
}

// Where a station started with the same settings reads and keeps its files. Nothing is created.
int Dirs(int argc, char** argv) {
    QString option;
    // dirs takes either no further argument or exactly --station-dir DIR; any other count is wrong
    // usage.
    if (argc == 4 && std::string_view(argv[2]) == "--station-dir") {
        option = QString::fromLocal8Bit(argv[3]);
    } else if (argc != 2) {
        std::cerr << kUsage;
        return kExitUsage;
    }
    // The application object is created only here because applicationDirPath needs one; show and
    // normalize run without it.
    QCoreApplication app(argc, argv);
    const vantorel::core::StationDirs dirs =
        vantorel::core::ResolveStationDirs(QCoreApplication::applicationDirPath(), option);
    std::cout << "program directory: " << QDir::toNativeSeparators(dirs.programDir).toStdString() << "\n"
              << "panel files:       " << QDir::toNativeSeparators(dirs.panelDir).toStdString() << "\n"
              << "station directory: " << QDir::toNativeSeparators(dirs.stationDir).toStdString() << " ("
              << vantorel::core::OriginText(dirs.origin).toStdString() << ")\n";
    return std::cout.flush() ? 0 : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    // With no command, the empty view matches nothing and falls through to the usage text with
    // status 2.
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "--version") {
        std::cout << vantorel::core::VersionText("vantorel-config");
        return 0;
    }
    if (command == "dirs") {
        return Dirs(argc, argv);
    }
    // show and normalize need their exact argument counts; extra or missing arguments fall through
    // to wrong usage.
    if (command == "show" && argc == 3) {
        return Show(argv[2]);
    }
    if (command == "normalize" && argc == 4) {
        return Normalize(argv[2], argv[3]);
    }
    std::cerr << kUsage;
    return kExitUsage;
}
