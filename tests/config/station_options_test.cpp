// The station options file: missing, written and read back (keeping what other features keep in
// it), damaged in the ways an edited or broken file is, and a save that fails.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <string>

#include "config/station_options.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::FileSizeLimit;
using vantorel::testing::ReadBytes;
using vantorel::testing::TemporaryFiles;
using vantorel::testing::WriteBytes;

namespace {

bool AllOff(const config::StationOptions& o) {
    return !o.reconnect && !o.runLog && !o.capability && !o.controlCharts;
}

TEST(StationOptions, MissingFileLeavesEveryOptionOffWithoutComplaint) {
    QTemporaryDir dir;
    const config::OptionsLoad load = config::LoadStationOptions(dir.filePath("Station.cfg").toStdString());
    EXPECT_FALSE(load.found);
    EXPECT_FALSE(load.damaged);
    EXPECT_TRUE(AllOff(load.options));
}

TEST(StationOptions, WrittenFileReadsBackAndKeepsOtherSections) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Station.cfg").toStdString();
    // Another feature's section, already in the file, survives a save of the options.
    WriteBytes(path, "[Publish]\r\nBroker = \"mqtt.local\"\r\n[Capability]\r\nEnabled = 1\r\n");
    config::StationOptions options;
    options.reconnect = true;
    options.runLog = false;
    options.capability = false;
    ASSERT_EQ(config::SaveStationOptions(path, options), 0);
    EXPECT_EQ(ReadBytes(path),
              "[Publish]\r\nBroker = \"mqtt.local\"\r\n\r\n[Capability]\r\nEnabled = 0\r\n\r\n"
              "[Reconnect]\r\nEnabled = 1\r\n\r\n[Run Log]\r\nEnabled = 0\r\n\r\n"
              "[Control Charts]\r\nEnabled = 0\r\nBaseline = 25\r\nRules = \"N1,N2,N3,N5\"\r\n\r\n");
    const config::OptionsLoad load = config::LoadStationOptions(path);
    EXPECT_TRUE(load.found);
    EXPECT_FALSE(load.damaged);
    EXPECT_TRUE(load.options.reconnect);
    EXPECT_FALSE(load.options.runLog);
    EXPECT_FALSE(load.options.capability);
    EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());

    // Every option on, from a file the store wrote itself.
    options = {true, true, true};
    ASSERT_EQ(config::SaveStationOptions(path, options), 0);
    const config::OptionsLoad all = config::LoadStationOptions(path);
    EXPECT_TRUE(all.options.reconnect && all.options.runLog && all.options.capability);
}

TEST(StationOptions, DamagedFileTurnsEveryOptionOffAndSaysWhy) {
    struct Case {
        const char* why;
        std::string bytes;
        const char* problem;
    };
    const Case cases[] = {
        {"a value that is not a number", "[Reconnect]\r\nEnabled = 1\r\n[Run Log]\r\nEnabled = yes\r\n",
         "[Run Log] Enabled is neither 0 nor 1"},
        {"a number other than 0 or 1", "[Reconnect]\r\nEnabled = 1\r\n[Capability]\r\nEnabled = 2\r\n",
         "[Capability] Enabled is neither 0 nor 1"},
        {"a baseline too short for a moving range",
         "[Reconnect]\r\nEnabled = 1\r\n[Control Charts]\r\nEnabled = 1\r\nBaseline = 1\r\n",
         "[Control Charts] Baseline is not a number from 2 to 1000"},
        {"rules of both sets", "[Reconnect]\r\nEnabled = 1\r\n[Control Charts]\r\nRules = \"N1,WE2\"\r\n",
         nullptr},
        {"a rule that does not exist", "[Reconnect]\r\nEnabled = 1\r\n[Control Charts]\r\nRules = \"N9\"\r\n",
         nullptr},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("Station.cfg").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        WriteBytes(path, c.bytes);
        const config::OptionsLoad load = config::LoadStationOptions(path);
        EXPECT_TRUE(load.damaged);
        if (c.problem != nullptr) {
            EXPECT_EQ(load.problem, c.problem);
        } else {
            EXPECT_EQ(load.problem.rfind("[Control Charts] Rules: ", 0), 0u) << load.problem;
        }
        // Reconnect was readable and on, but a half-read file switches nothing on.
        EXPECT_TRUE(AllOff(load.options));
        EXPECT_NE(config::DamagedOptionsText(path, load.problem).find(path), std::string::npos);
    }

    // A file that cannot be read (here a directory in its place).
    const std::string blocked = dir.filePath("Blocked.cfg").toStdString();
    std::filesystem::create_directory(blocked);
    const config::OptionsLoad load = config::LoadStationOptions(blocked);
    EXPECT_TRUE(load.damaged);
    EXPECT_EQ(load.problem, "it cannot be read");
    EXPECT_TRUE(AllOff(load.options));

    // Blank items and unknown sections are no damage: the option keeps its default.
    WriteBytes(path, "[Reconnect]\r\nEnabled =\r\n[Something else]\r\nX = 7\r\n");
    const config::OptionsLoad blank = config::LoadStationOptions(path);
    EXPECT_FALSE(blank.damaged);
    EXPECT_TRUE(AllOff(blank.options));
}

// The control charts' section: its baseline and rule set are read back as written, the rules in
// their canonical text; without the items the defaults hold.
TEST(StationOptions, ControlChartSettingsReadBackAndDefault) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Station.cfg").toStdString();
    WriteBytes(path, "[Control Charts]\r\nEnabled = 1\r\n");
    config::OptionsLoad load = config::LoadStationOptions(path);
    ASSERT_FALSE(load.damaged) << load.problem;
    EXPECT_TRUE(load.options.controlCharts);
    EXPECT_EQ(load.options.controlBaseline, 25);
    EXPECT_EQ(load.options.controlRules, "N1,N2,N3,N5");

    config::StationOptions options;
    options.controlCharts = true;
    options.controlBaseline = 40;
    options.controlRules = "WE1,WE2,WE3,WE4";
    ASSERT_EQ(config::SaveStationOptions(path, options), 0);
    load = config::LoadStationOptions(path);
    ASSERT_FALSE(load.damaged) << load.problem;
    EXPECT_EQ(load.options.controlBaseline, 40);
    EXPECT_EQ(load.options.controlRules, "WE1,WE2,WE3,WE4");

    WriteBytes(path, "[Control Charts]\r\nEnabled = 1\r\nRules = \" n5 , N1 \"\r\n");
    load = config::LoadStationOptions(path);
    ASSERT_FALSE(load.damaged) << load.problem;
    EXPECT_EQ(load.options.controlRules, "N1,N5");
}

TEST(StationOptions, FailedSaveKeepsTheFormerFile) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Station.cfg").toStdString();
    const std::string former = "[Reconnect]\r\nEnabled = 1\r\n";
    WriteBytes(path, former);
    {
        FileSizeLimit limit(8);
        EXPECT_LT(config::SaveStationOptions(path, config::StationOptions{false, true, true}), 0);
    }
    EXPECT_EQ(ReadBytes(path), former);
    EXPECT_TRUE(TemporaryFiles(dir.path().toStdString()).empty());
}

}  // namespace
