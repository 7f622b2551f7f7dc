/*
 * Starts a station from its directory in one fixed order. The directory is prepared first. The
 * shared state is reset and given the directory. The COM port map, station options and frozen
 * limits are read next. The configuration is loaded and the after-load rules are applied. The
 * publishing settings are then folded and resolved. StationFile builds every path used. Problems
 * are not shown here: they are gathered in the returned report, and each caller decides how to
 * tell them.
 */
#include "startup/station_startup.h"

#include <QDir>
#include <QFileInfo>

#include "config/after_load.h"
#include "config/config_file.h"
#include "core/station_dir.h"
#include "core/station_files.h"
#include "sensorlink/com_port_map.h"

namespace vantorel::startup {

// The file name is read as Latin-1 and joined to the directory. The separators are then turned
// into the platform's native ones.
std::string StationFile(const QString& stationDir, const char* name) {
    return QDir::toNativeSeparators(QDir(stationDir).filePath(QString::fromLatin1(name))).toStdString();
}

StartupReport StartStation(station::Station& st, const StartupRequest& request) {
    StartupReport report;
    if (request.prepareStationDir) {
        report.stationDirProblem = core::PrepareStationDir(request.stationDir);
    }
    core::SharedState& s = st.s();
    core::InitSharedState(s);
    // proj_dir is set after InitSharedState, and the publishing settings below are folded from it.
    s.proj_dir = QDir::toNativeSeparators(request.stationDir).toStdString();

    sensorlink::ComPortMap ports;
    ports.Load(StationFile(request.stationDir, core::kComPortMapFile));
    st.serial.SetPortMap(ports);

    report.optionsFile = StationFile(request.stationDir, core::kStationOptionsFile);
    report.options = config::LoadStationOptions(report.optionsFile);
    st.options = report.options.options;
    // A forced option can only switch an option on. A file's off with a forced on gives on; a
    // file's on with a forced off stays on. report.options keeps the file's values from before
    // this step.
    st.options.reconnect = st.options.reconnect || request.forced.reconnect;
    st.options.runLog = st.options.runLog || request.forced.runLog;
    st.options.capability = st.options.capability || request.forced.capability;
    st.options.controlCharts = st.options.controlCharts || request.forced.controlCharts;

    // Read only here: the windows write the file when the operator freezes or clears limits.
    report.frozenLimitsFile = StationFile(request.stationDir, core::kFrozenLimitsFile);
    const config::FrozenLimitsLoad frozen = config::LoadFrozenLimits(report.frozenLimitsFile);
    // The table is taken whether or not the file was damaged; damage only adds the problem text to
    // the report.
    st.frozenLimits = frozen.table;
    if (frozen.damaged) {
        report.frozenLimitsProblem = config::DamagedFrozenLimitsText(report.frozenLimitsFile, frozen.problem);
    }

    // An explicit configuration file counts as loaded without any check that it exists. Only the
    // default start-up file is checked with isFile, and when it is missing the configuration keeps
    // its defaults.
    if (!request.configFile.empty()) {
        s.file_name = request.configFile;
        report.configLoaded = true;
    } else {
        s.file_name = StationFile(request.stationDir, core::kStartupFile);
        report.configLoaded = QFileInfo(QString::fromStdString(s.file_name)).isFile();
    }
    if (report.configLoaded) {
        config::LoadConfigurationFileFromDisk(s, st.config);
    }
    // A run and the fields take what the configuration means, not every value the file may hold.
    config::ApplyAfterLoadRules(st.config);

    // Both calls are given the same publishProblem, folding first and resolving after. The
    // request's publish options are laid over the folded settings.
    report.publishing =
        publish::ResolvePublishSettings(publish::FoldPublishSettings(s.proj_dir, &report.publishProblem),
                                        request.publishOptions, &report.publishProblem);
    return report;
}

}  // namespace vantorel::startup
