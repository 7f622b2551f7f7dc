// The station's entry point: the windows over the monitoring core. The panel resources come from
// the program directory (or the installation's data directory); the start-up file, the address
// history and the password file live in the station directory.
#include <QApplication>
#include <QCommandLineParser>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/station_dir.h"
#include "core/station_files.h"
#include "core/version.h"
#include "ui/screenshots.h"
#include "ui/station_app.h"
#include "ui/style.h"

namespace {

constexpr int kExitUsage = 2;

// The text of --help: %1 to %4 are the names of the station directory's files.
constexpr const char* kUsageTemplate =
    "Usage: vantorel [options]\n"
    "\n"
    "The Vantorel station with its windows. It loads its panels (VantorelV46.ui, VantorelConfV46.ui,\n"
    "VantorelPWCtrlV46.ui) from the directory of the executable, or from the installation's data\n"
    "directory, and the start-up configuration %1, the COM port map %2, the\n"
    "server address list %3 and the password file %4 from the station directory.\n"
    "\n"
    "Options:\n"
    "  --station-dir DIR  keep the station's own files in DIR (default: VANTOREL_STATION_DIR, the\n"
    "                     program directory of a build tree, else ~/.local/share/vantorel)\n"
    "  --screenshots DIR  record a few seconds from sensors the start-up file names and write\n"
    "                     pictures of every window and panel to DIR as PNG files, then end\n"
    "                     (used by scripts/screenshots.sh)\n"
    "  --help             this text\n"
    "  --version          the station's version and licence\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n"
    "Exit status: 0 after the main window was closed, -1 (255) when a panel resource cannot be\n"
    "loaded, 2 wrong usage.\n";

std::string UsageText() {
    using namespace vantorel::core;
    return QString::fromLatin1(kUsageTemplate)
        .arg(QString::fromLatin1(kStartupFile), QString::fromLatin1(kComPortMapFile),
             QString::fromLatin1(kAddressHistoryFile), QString::fromLatin1(kPasswordFile))
        .toStdString();
}

}  // namespace

int main(int argc, char** argv) {
    // An output file that reaches the size limit of the process (ulimit -f) must not end the
    // station: the write fails with EFBIG and is reported as any failed write.
    std::signal(SIGXFSZ, SIG_IGN);
    // Help and version need no display: they are answered before the windows start.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::fputs(UsageText().c_str(), stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::fputs(vantorel::core::VersionText("vantorel").c_str(), stdout);
            return 0;
        }
    }

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel Station"));
    vantorel::ui::ApplyStationStyle(app);

    // What is left once Qt has taken its own options.
    QCommandLineParser parser;
    QCommandLineOption pictures(QStringLiteral("screenshots"), QString(), QStringLiteral("directory"));
    parser.addOption(pictures);
    const QCommandLineOption stationDir(vantorel::core::kStationDirOption, QString(),
                                        QStringLiteral("directory"));
    parser.addOption(stationDir);
    if (!parser.parse(QCoreApplication::arguments()) || !parser.positionalArguments().isEmpty()) {
        const QString problem =
            parser.errorText().isEmpty()
                ? QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first())
                : parser.errorText();
        std::fprintf(stderr, "vantorel: %s\n\n%s", qPrintable(problem), UsageText().c_str());
        return kExitUsage;
    }

    const QString programDir = QCoreApplication::applicationDirPath();
    if (parser.isSet(pictures)) {
        return vantorel::ui::TakeScreenshots(programDir, parser.value(pictures));
    }
    return vantorel::ui::StationMain(
        vantorel::core::ResolveStationDirs(programDir, parser.value(stationDir)));
}
