// vantorel-config: shows the configuration a station would load from a file, and rewrites a file
// in the station's own form, through the same load and save the station uses.
#include <QCoreApplication>
#include <QDir>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>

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
    "             that take their default (missing, blank or not a number) are marked\n"
    "  normalize  load IN and save it to OUT exactly as the station saves a configuration\n"
    "  dirs       print where the station reads its panel files and keeps its own files (the\n"
    "             station directory, set with --station-dir DIR or VANTOREL_STATION_DIR)\n"
    "\n"
    "Exit status: 0 success, 1 the file cannot be read or written, 2 wrong usage.\n";

std::string Marker(const vantorel::config::LoadedItem& item) {
    switch (item.source) {
        case ItemSource::Missing:
            return "default: item missing";
        case ItemSource::Blank:
            return "default: value blank";
        case ItemSource::NotConverted:
            return "default: \"" + vantorel::ini::EscapeString(item.raw) + "\" does not convert";
        case ItemSource::File:
            break;
    }
    return item.note;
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

// Where a station started with the same settings reads and keeps its files. Nothing is created.
int Dirs(int argc, char** argv) {
    QString option;
    if (argc == 4 && std::string_view(argv[2]) == "--station-dir") {
        option = QString::fromLocal8Bit(argv[3]);
    } else if (argc != 2) {
        std::cerr << kUsage;
        return kExitUsage;
    }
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
    if (command == "show" && argc == 3) {
        return Show(argv[2]);
    }
    if (command == "normalize" && argc == 4) {
        return Normalize(argv[2], argv[3]);
    }
    std::cerr << kUsage;
    return kExitUsage;
}
