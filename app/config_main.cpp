// vantorel-config: shows the configuration a station would load from a file, and rewrites a file
// in the station's own form, through the same load and save the station uses.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

#include "config/after_load.h"
#include "config/config_file.h"
#include "config/inifile/ini_store.h"

namespace {

using vantorel::config::ItemSource;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage =
    "usage: vantorel-config show FILE\n"
    "       vantorel-config normalize IN OUT\n"
    "\n"
    "  show       print the configuration a station loads from FILE, section by section; items\n"
    "             that take their default (missing, blank or not a number) are marked, as are\n"
    "             values the station's fields hold differently (a check box of 2 is 1, ...)\n"
    "  normalize  load IN and save it to OUT exactly as the station saves a configuration\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read or written, 2 wrong usage.\n";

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

// Loads `path` the way the station does; reports a file that cannot be read.
bool LoadForTool(const std::string& path, vantorel::core::SharedState& s,
                 vantorel::config::Configuration& cfg, vantorel::config::LoadReport& report) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
        std::cerr << "vantorel-config: " << path << ": no such file\n";
        return false;
    }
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
    std::string section;
    for (const auto& item : report.items) {
        if (item.section != section) {
            std::cout << (section.empty() ? "" : "\n") << "[" << item.section << "]\n";
            section = item.section;
        }
        std::string line = item.tag + " = " + item.value;
        const std::string marker = Marker(item);
        if (!marker.empty()) {
            line.resize(std::max<std::size_t>(line.size() + 2, 48), ' ');
            line += "<- " + marker;
        }
        std::cout << line << "\n";
    }
    return std::cout.flush() ? 0 : kExitFailure;
}

int Normalize(const std::string& in, const std::string& out) {
    vantorel::core::SharedState s;
    vantorel::config::Configuration cfg;
    vantorel::config::LoadReport report;
    if (!LoadForTool(in, s, cfg, report)) {
        return kExitFailure;
    }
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

}  // namespace

int main(int argc, char** argv) {
    const std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::cout << kUsage;
        return 0;
    }
    if (command == "show" && argc == 3) {
        return Show(argv[2]);
    }
    if (command == "normalize" && argc == 4) {
        return Normalize(argv[2], argv[3]);
    }
    std::cerr << kUsage;
    return kExitUsage;
}
