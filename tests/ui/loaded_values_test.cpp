// What the windows show of a hand-edited configuration is what a run does with it; the file
// dialogs take only the extension they are for; text fields hold what the file keeps.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>

#include "config/config_file.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

using GuiLoadedValuesTest = StationFixture;

// Regression: a set value of 5.0004 showed "5.000" and was judged as 5.0004; a tolerance of -1
// showed "0.000" and turned every value red; record mode 3 left the selector where it was; a
// protocol of 2 showed as TCP/IP; a check box item of 2 was ticked but skipped by the run.
TEST_F(GuiLoadedValuesTest, TheFieldsShowWhatTheRunDoes) {
    Load();
    const QString file = Dir() + "/edited.cfg";
    WriteBytes(file.toStdString(),
               "[Sensor 1]\nSensor Enable = 2\nSensor Setvalue = 5.0004\nSensor Tolerance = -1\n"
               "[Sensor 2]\nSensor Enable = 1\nCommunication Protocol = 2\nIP Address = \"10.0.0.2\"\n"
               "[Record Mode Configuration]\nSelect data recording mode = 3\n");
    ModalAnswerer answers;
    answers.fileAnswers = {file};
    Menu(ui::kMenuFile, ui::kItemOpen);

    const config::Configuration& cfg = St().config;
    const ui::SlotWidgets& d1 = W().Slot(1).W();
    EXPECT_TRUE(W().Sensors().Row(1).enable->isChecked());
    EXPECT_EQ(cfg.sensor[1].enable, 1);
    for (const auto& [field, display, configured, judged] :
         {std::tuple{W().Sensors().Row(1).setValue, d1.setValue, cfg.sensor[1].setValue,
                     St().s().slot[1].displaySetValue},
          std::tuple{W().Sensors().Row(1).tolerance, d1.tolerance, cfg.sensor[1].tolerance,
                     St().s().slot[1].displayTolerance}}) {
        EXPECT_EQ(field->value(), configured);
        EXPECT_EQ(display->value(), configured);
        EXPECT_EQ(judged, configured) << "the run judges against what the field shows";
    }
    EXPECT_EQ(d1.setValue->text(), "5.000");
    EXPECT_EQ(cfg.sensor[1].setValue, 5.0);
    EXPECT_EQ(cfg.sensor[1].tolerance, 0.0);

    EXPECT_EQ(W().Record().C().mode->currentIndex(), 1);
    EXPECT_EQ(cfg.record.mode, core::RecordMode::Continuous);

    // Protocol 2: no link, and the panel shows none.
    EXPECT_EQ(W().Sensors().Row(2).protocol->currentIndex(), -1);
    EXPECT_FALSE(ui::IsVisible(W().Sensors().Row(2).ipAddress));
    EXPECT_FALSE(ui::IsVisible(W().Slot(2).W().ipAddress));
    EXPECT_FALSE(ui::IsVisible(W().Slot(2).W().comPort));
}

// Regression: "restrict extension" only added a default suffix, so "x.txt" was taken for a
// configuration file on Open and Save.
TEST_F(GuiLoadedValuesTest, TheConfigurationDialogsTakeOnlyConfigurationFiles) {
    Load();
    St().config.sensor[4].name = "Saved";
    ModalAnswerer answers;
    answers.fileAnswers = {Dir() + "/x.txt", Dir() + "/y"};
    Menu(ui::kMenuFile, ui::kItemSave);
    EXPECT_FALSE(QFile::exists(Dir() + "/x.txt"));
    EXPECT_TRUE(QFile::exists(Dir() + "/y.cfg"));
    EXPECT_TRUE(answers.Saw("Only files with the extension \".cfg\" can be chosen here."));

    WriteBytes((Dir() + "/other.txt").toStdString(), "[Sensor 4]\nSensorname = \"Text\"\n");
    answers.fileAnswers = {Dir() + "/other.txt", Dir() + "/y.cfg"};
    Menu(ui::kMenuFile, ui::kItemOpen);
    EXPECT_EQ(St().config.sensor[4].name, "Saved");
    EXPECT_TRUE(answers.fileAnswers.empty());
}

// Regression: fields counted characters while the file counts bytes, so a name of 60 "ü" (120
// bytes) was saved whole and came back cut inside a character.
TEST_F(GuiLoadedValuesTest, TextFieldsHoldWhatTheFileKeeps) {
    Load();
    St().config.sensor[1].enable = 1;
    W().ShowConfiguration();
    QLineEdit* name = W().Sensors().Row(1).name;
    TypeInto(name, QString(60, QChar(0x00FC)));
    EXPECT_EQ(name->text(), QString(49, QChar(0x00FC)));
    EXPECT_EQ(St().config.sensor[1].name, QString(49, QChar(0x00FC)).toStdString());

    core::SharedState s;
    s.file_name = (Dir() + "/names.cfg").toStdString();
    ASSERT_EQ(config::SaveConfigurationFileToDisk(s, St().config), 0);
    config::Configuration back;
    config::LoadConfigurationFileFromDisk(s, back);
    EXPECT_EQ(back.sensor[1].name, St().config.sensor[1].name);
}

}  // namespace
}  // namespace vantorel::testing
