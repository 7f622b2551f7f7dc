// What a loaded configuration means: values its fields cannot show are brought to what the fields
// show and a run does, in one place that the station, the recorder and vantorel-config share.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "config/after_load.h"
#include "config/config_file.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;
using vantorel::testing::ReadBytes;
using vantorel::testing::WriteBytes;

namespace {

config::Configuration LoadWithRules(const std::string& path) {
    core::SharedState s;
    s.file_name = path;
    config::Configuration cfg;
    config::LoadConfigurationFileFromDisk(s, cfg);
    config::ApplyAfterLoadRules(cfg);
    return cfg;
}

std::string RunTool(const QStringList& args, int* exitCode) {
    QProcess p;
    p.start(QStringLiteral(VANTOREL_PROGRAM_DIR "/vantorel-config"), args);
    p.waitForFinished(30000);
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput().toStdString();
}

}  // namespace

TEST(AfterLoad, ValuesTheFieldsCannotShowTakeTheMeaningARunGivesThem) {
    QTemporaryDir dir;
    const struct {
        const char* text;
        std::function<void(config::Configuration&)> change;  // from the default after a load
    } cases[] = {
        {"", [](config::Configuration&) {}},
        // Check boxes: any number but 0 ticks the box, and a run then takes the slot or column.
        {"[Sensor 3]\nSensor Enable = 2\nEnable Fixed Setvalue = -1\nEnable Reset = 7\n",
         [](config::Configuration& c) {
             c.sensor[3].enable = c.sensor[3].fixedSetValue = c.sensor[3].resetEnable = 1;
         }},
        {"[Output File Configuration]\nSave data to file = 2\nSave DATA6 to file = 2\n",
         [](config::Configuration& c) { c.output.saveData = c.output.saveColumn[6] = 1; }},
        // The fields' decimals and range: the run judges against what they show.
        {"[Sensor 1]\nSensor Setvalue = 5.0004\nSensor Tolerance = -1\n"
         "[Sensor 2]\nSensor Setvalue = -123456\nSensor Tolerance = 0.12351\n",
         [](config::Configuration& c) {
             c.sensor[1].setValue = 5.0;
             c.sensor[2].setValue = -99999.0;
             c.sensor[2].tolerance = 0.124;
         }},
        // The naming pair: the automatic check box decides; a disabled parameter is not in the name.
        {"[Output File Configuration]\nFilename Manually = 1\nFilename Automatically = 2\n"
         "Enable Product Parameter 2 = 1\nEnable Product Parameter 4 = 3\n"
         "[Product Parameters]\nEnable Parameter 4 = 1\n",
         [](config::Configuration& c) {
             c.output.automaticName = 1;
             c.output.manualName = 0;
             c.output.paramInName[4] = 1;
             c.product.enable[4] = 1;
         }},
        // A mode the selector does not offer runs as continuous interval recording; a counted
        // recording records at least one value (0 ran 65,536 cycles).
        {"[Record Mode Configuration]\nSelect data recording mode = 3\nSelect values to be recorded = 0\n",
         [](config::Configuration& c) {
             c.record.mode = core::RecordMode::Continuous;
             c.record.values = 1;
         }},
    };
    for (const auto& c : cases) {
        const std::string path = dir.filePath("case.cfg").toStdString();
        WriteBytes(path, c.text);
        config::Configuration expected;
        expected.output.manualName = 1;  // both naming boxes 0: manual naming
        c.change(expected);
        const config::Configuration loaded = LoadWithRules(path);
        EXPECT_EQ(loaded, expected) << c.text;
        // The rules hold their own results: applying them again changes nothing.
        config::Configuration again = loaded;
        config::ApplyAfterLoadRules(again);
        EXPECT_EQ(again, loaded) << c.text;
    }
}

TEST(AfterLoad, TheConfigurationToolShowsAndSavesWhatTheStationHas) {
    QTemporaryDir dir;
    const std::string in = dir.filePath("edited.cfg").toStdString();
    WriteBytes(in,
               "[Sensor 3]\nSensor Enable = 2\nSensor Tolerance = -1\n"
               "[Record Mode Configuration]\nSelect values to be recorded = 0\n");
    int code = -1;
    const std::string shown = RunTool({"show", QString::fromStdString(in)}, &code);
    EXPECT_EQ(code, 0);
    for (const char* line : {"Sensor Enable = 1 ", "<- 2 taken as 1 (a check box)\n", "Sensor Tolerance = 0 ",
                             "Filename Manually = 1 ", "Select values to be recorded = 1 "}) {
        EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown;
    }

    const std::string out = dir.filePath("normalized.cfg").toStdString();
    RunTool({"normalize", QString::fromStdString(in), QString::fromStdString(out)}, &code);
    EXPECT_EQ(code, 0);
    core::SharedState s;
    s.file_name = dir.filePath("station.cfg").toStdString();
    ASSERT_EQ(config::SaveConfigurationFileToDisk(s, LoadWithRules(in)), 0);
    EXPECT_EQ(ReadBytes(out), ReadBytes(s.file_name));
    EXPECT_EQ(LoadWithRules(out), LoadWithRules(in)) << "a normalised file means the same";
}

TEST(AfterLoad, ANumberIsHeldAsItsFieldShowsIt) {
    const struct {
        double value, min, max, expected;
    } cases[] = {
        {5.0004, -99999, 99999, 5.0},    {5.0005, -99999, 99999, 5.0},  // 5.000499999... as a double
        {5.00051, -99999, 99999, 5.001}, {-0.0004, -99999, 99999, 0.0}, {-1.0, 0, 99999, 0.0},
        {1e22, -99999, 99999, 99999.0},  {2.675, -99999, 99999, 2.675}, {0.1 + 0.2, -99999, 99999, 0.3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(config::AsFieldHoldsIt(c.value, c.min, c.max, 3), c.expected) << c.value;
    }
}
