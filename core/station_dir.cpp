#include "core/station_dir.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QtGlobal>

#ifndef VANTOREL_DATA_FROM_BIN
#error "VANTOREL_DATA_FROM_BIN (the data directory relative to the executables) must be defined"
#endif

namespace vantorel::core {

QString InstalledDataDir(const QString& programDir) {
    return QDir::cleanPath(QDir(programDir).filePath(QStringLiteral(VANTOREL_DATA_FROM_BIN)));
}

StationDirs ResolveStationDirs(const QString& programDir, const QString& optionDir) {
    StationDirs dirs;
    dirs.programDir = QDir::cleanPath(QDir(programDir).absolutePath());
    const QString dataDir = InstalledDataDir(dirs.programDir);
    dirs.installed = QFileInfo(dataDir).isDir();
    dirs.panelDir = dirs.installed ? dataDir : dirs.programDir;

    const QString fromEnv = qEnvironmentVariable(kStationDirEnv);
    if (!optionDir.isEmpty()) {
        dirs.stationDir = optionDir;
        dirs.origin = StationDirOrigin::Option;
    } else if (!fromEnv.isEmpty()) {
        dirs.stationDir = fromEnv;
        dirs.origin = StationDirOrigin::Environment;
    } else if (!dirs.installed && QFileInfo(dirs.programDir).isWritable()) {
        // A build tree or a portable copy: everything stays together. An installation's bin
        // directory never holds data, even for root, who could write it.
        dirs.stationDir = dirs.programDir;
        dirs.origin = StationDirOrigin::ProgramDir;
    } else {
        // The same directory for every program of the station, whatever name the running one has.
        dirs.stationDir =
            QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath("vantorel");
        dirs.origin = StationDirOrigin::UserData;
    }
    dirs.stationDir = QDir::cleanPath(QDir(dirs.stationDir).absolutePath());
    return dirs;
}

QString PrepareStationDir(const QString& dir) {
    const QFileInfo info(dir);
    if (info.exists() && !info.isDir()) {
        return QStringLiteral("%1 is not a directory").arg(dir);
    }
    if (!info.exists() && !QDir().mkpath(dir)) {
        return QStringLiteral("cannot create the directory %1").arg(dir);
    }
    // Permission bits do not tell the whole story (read-only mounts, root): try a file.
    QTemporaryFile probe(QDir(dir).filePath(QStringLiteral(".write-test-XXXXXX")));
    if (!probe.open()) {
        return QStringLiteral("cannot write in %1: %2").arg(dir, probe.errorString());
    }
    return {};
}

QString OriginText(StationDirOrigin origin) {
    switch (origin) {
        case StationDirOrigin::Option:
            return QStringLiteral("the --station-dir option");
        case StationDirOrigin::Environment:
            return QString::fromLatin1(kStationDirEnv);
        case StationDirOrigin::ProgramDir:
            return QStringLiteral("the program directory");
        case StationDirOrigin::UserData:
            return QStringLiteral("the user's data directory");
    }
    return {};
}

}  // namespace vantorel::core
