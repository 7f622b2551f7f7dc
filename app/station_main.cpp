// The station's entry point: the windows over the monitoring core. The panel resources come from the
// program directory (or the installation's data directory); the start-up file, the history and the
// other files the station keeps live in the station directory (core/station_dir.h).
#include <QApplication>
#include <QCommandLineParser>
#include <cstdio>
#include <string_view>

#include "core/station_dir.h"
#include "core/version.h"

#include "ui/screenshots.h"
#include "ui/station_app.h"
#include "ui/style.h"

int main(int argc, char** argv) {
    // Answered before the windowing system is reached, so it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--version") {
            std::fputs(vantorel::core::VersionText("vantorel").c_str(), stdout);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel Station"));
    vantorel::ui::ApplyStationStyle(app);

    // One hidden option, for the documentation pictures only.
    QCommandLineParser parser;
    QCommandLineOption pictures(QStringLiteral("screenshots"), QString(), QStringLiteral("directory"));
    pictures.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(pictures);
    parser.setApplicationDescription(QStringLiteral("Monitors and records up to eight measuring sensors."));
    parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and licence."));
    const QCommandLineOption stationDir(
        vantorel::core::kStationDirOption,
        QStringLiteral("Keeps the station's own files in <directory> "
                       "(default: VANTOREL_STATION_DIR, the program "
                       "directory of a build tree, else ~/.local/share/vantorel)."),
        QStringLiteral("directory"));
    parser.addOption(version);
    parser.addOption(stationDir);
    parser.process(app);

    const QString programDir = QCoreApplication::applicationDirPath();
    if (parser.isSet(pictures)) {
        return vantorel::ui::TakeScreenshots(programDir, parser.value(pictures));
    }
    return vantorel::ui::StationMain(
        vantorel::core::ResolveStationDirs(programDir, parser.value(stationDir)));
}
