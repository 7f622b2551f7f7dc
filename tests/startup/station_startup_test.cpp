// The start shared by the station and the recorder, on real station directories: every file of
// the directory read in its place, the configuration brought to what its fields show, an older
// publishing file folded in, and each problem handed back for the front end to tell.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

#include "config/after_load.h"
#include "config/configuration.h"
#include "startup/station_startup.h"
#include "tests/config/file_helpers.h"

namespace vantorel::testing {
namespace {

std::string In(const QTemporaryDir& dir, const char* name) {
    return dir.filePath(QString::fromLatin1(name)).toStdString();
}

TEST(StationStartup, ReadsEveryFileOfTheStationDirectory) {
    QTemporaryDir dir;
    WriteBytes(In(dir, "ComPorts.cfg"), "[COM Ports]\r\nCOM7 = \"/dev/ttyLine7\"\r\n");
    WriteBytes(In(dir, "Station.cfg"), "[Run Log]\r\nEnabled = 1\r\n");
    WriteBytes(In(dir, "ControlLimits.cfg"),
               "[Slot 2]\r\nSensor Name = \"Kiln\"\r\nSet Value = 5\r\nCentre = 5.1\r\n"
               "Mean Moving Range = 0.2\r\n");
    WriteBytes(In(dir, "Publish.cfg"),
               "[Publish]\r\nEnabled = 1\r\nBroker URL = \"mqtt://broker.example:1884\"\r\n");
    // Values the fields cannot show: a check box of 2, a mode the selector does not offer.
    WriteBytes(In(dir, "StartupFile.cfg"),
               "[Sensor 2]\r\nSensorname = \"Kiln\"\r\nSensor Enable = 2\r\n"
               "[Record Mode Configuration]\r\nSelect data recording mode = 3\r\n");

    station::Station st;
    st.s().anzframe = 0;  // the shared state starts afresh
    startup::StartupRequest request;
    request.stationDir = dir.path();
    request.forced.capability = true;
    const startup::StartupReport report = startup::StartStation(st, request);

    EXPECT_TRUE(report.stationDirProblem.isEmpty()) << report.stationDirProblem.toStdString();
    EXPECT_EQ(st.s().anzframe, 18);
    EXPECT_EQ(QString::fromStdString(st.s().proj_dir), QDir::toNativeSeparators(dir.path()));
    EXPECT_EQ(st.serial.PortMap().DevicePath(7), "/dev/ttyLine7");

    EXPECT_FALSE(report.options.damaged);
    EXPECT_EQ(report.optionsFile, In(dir, "Station.cfg"));
    EXPECT_TRUE(st.options.runLog);
    EXPECT_TRUE(st.options.capability);  // forced on
    EXPECT_FALSE(st.options.reconnect);

    EXPECT_TRUE(report.configLoaded);
    EXPECT_EQ(st.s().file_name, In(dir, "StartupFile.cfg"));
    EXPECT_EQ(st.config.sensor[2].name, "Kiln");
    EXPECT_EQ(st.config.sensor[2].enable, 1);
    EXPECT_EQ(st.config.record.mode, core::RecordMode::Continuous);

    EXPECT_TRUE(report.publishProblem.empty()) << report.publishProblem;
    EXPECT_TRUE(report.publishing.enabled);
    EXPECT_EQ(report.publishing.url, "mqtt://broker.example:1884");
    EXPECT_TRUE(QFile::exists(dir.filePath("Publish.cfg.folded")));
    EXPECT_NE(ReadBytes(In(dir, "Station.cfg")).find("[Publish]"), std::string::npos);

    // The frozen control limits, read (never written: the recorder starts here too).
    EXPECT_EQ(report.frozenLimitsFile, In(dir, "ControlLimits.cfg"));
    EXPECT_TRUE(report.frozenLimitsProblem.empty()) << report.frozenLimitsProblem;
    ASSERT_TRUE(st.frozenLimits[2]);
    EXPECT_EQ(st.frozenLimits[2]->sensorName, "Kiln");
    EXPECT_EQ(st.frozenLimits[2]->centre, 5.1);
    EXPECT_FALSE(st.frozenLimits[1]);
}

TEST(StationStartup, ProblemsAreHandedBackAndTheStartGoesOn) {
    QTemporaryDir top;
    // The recorder names its configuration file; the station directory is blocked by a file.
    const std::string config = top.filePath("run.cfg").toStdString();
    WriteBytes(config, "[Sensor 1]\r\nSensor Enable = 1\r\n");
    WriteBytes(top.filePath("blocker").toStdString(), "");
    const QString stationDir = top.filePath("blocker/station");

    station::Station st;
    startup::StartupRequest request;
    request.stationDir = stationDir;
    request.configFile = config;
    request.forced.reconnect = true;
    request.publishOptions.url = "mqtt://127.0.0.1:1999";
    const startup::StartupReport report = startup::StartStation(st, request);

    EXPECT_TRUE(report.stationDirProblem.contains("cannot create the directory " + stationDir))
        << report.stationDirProblem.toStdString();
    EXPECT_TRUE(report.configLoaded);
    EXPECT_EQ(st.s().file_name, config);
    EXPECT_EQ(st.config.sensor[1].enable, 1);
    EXPECT_TRUE(st.options.reconnect);
    EXPECT_TRUE(report.publishing.enabled);
    EXPECT_EQ(report.publishing.url, "mqtt://127.0.0.1:1999");

    // A damaged options file turns every option off but the forced ones; a station directory
    // without a start-up file keeps the default configuration.
    QTemporaryDir dir;
    WriteBytes(In(dir, "Station.cfg"), "[Reconnect]\r\nEnabled = 1\r\n[Run Log]\r\nEnabled = 7\r\n");
    WriteBytes(In(dir, "ControlLimits.cfg"), "[Slot 3]\r\nSensor Name = \"Oven\"\r\nCentre = 5\r\n");
    station::Station other;
    startup::StartupRequest plain;
    plain.stationDir = dir.path();
    plain.forced.capability = true;
    const startup::StartupReport damaged = startup::StartStation(other, plain);
    EXPECT_TRUE(damaged.options.damaged);
    EXPECT_NE(damaged.options.problem.find("Run Log"), std::string::npos) << damaged.options.problem;
    EXPECT_FALSE(other.options.reconnect);
    EXPECT_FALSE(other.options.runLog);
    EXPECT_TRUE(other.options.capability);
    EXPECT_FALSE(damaged.configLoaded);
    EXPECT_NE(damaged.frozenLimitsProblem.find("[Slot 3]"), std::string::npos) << damaged.frozenLimitsProblem;
    EXPECT_FALSE(other.frozenLimits[3]);
    config::Configuration defaults;
    config::ApplyAfterLoadRules(defaults);
    EXPECT_EQ(other.config, defaults);
}

}  // namespace
}  // namespace vantorel::testing
