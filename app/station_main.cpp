// The station's entry point: the windows over the monitoring core. The program directory is the
// directory of the executable; the panel resources, the start-up file and the history live there.
#include <QApplication>
#include <QCommandLineParser>

#include "ui/screenshots.h"
#include "ui/station_app.h"
#include "ui/style.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantorel Station"));
    vantorel::ui::ApplyStationStyle(app);

    // One hidden option, for the documentation pictures only.
    QCommandLineParser parser;
    QCommandLineOption pictures(QStringLiteral("screenshots"), QString(), QStringLiteral("directory"));
    pictures.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(pictures);
    parser.process(app);

    const QString programDir = QCoreApplication::applicationDirPath();
    if (parser.isSet(pictures)) {
        return vantorel::ui::TakeScreenshots(programDir, parser.value(pictures));
    }
    return vantorel::ui::StationMain(programDir);
}
