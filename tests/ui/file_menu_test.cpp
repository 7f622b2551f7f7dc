// The start-up file and the File menu: the configuration on the panels before the window first
// shows, Open (also of a new name), Save, and Save as start-up file.
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>

#include "config/config_file.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

// Adds two helpers to the station fixture: Sample builds a configuration that differs from the
// defaults in slot 2, product text 1, the output naming and the record mode, and WriteConfig puts
// such a configuration on disk, so each test can check which of these values reached the panels or
// a file.
class GuiFileMenuTest : public StationFixture {
  protected:
    // Writes a configuration file through the configuration file module itself.
    void WriteConfig(const QString& path, const config::Configuration& cfg) {
        // A local shared state carries only the target name, so writing the file leaves the
        // fixture's own station state as it was.
        core::SharedState s;
        s.file_name = path.toStdString();
        // An ASSERT in a helper returns only from the helper, so the calling test goes on after a
        // failed write.
        ASSERT_EQ(config::SaveConfigurationFileToDisk(s, cfg), 0);
    }
    static config::Configuration Sample() {
        config::Configuration cfg;
        cfg.sensor[2].enable = 1;
        cfg.sensor[2].name = "Tank B";
        cfg.sensor[2].setValue = 7.5;
        cfg.sensor[2].protocol = core::Protocol::Tcp;
        cfg.sensor[2].ipAddress = "192.0.2.20";
        cfg.product.enable[1] = 1;
        cfg.product.text[1] = "LOT-9";
        cfg.output.saveData = 1;
        // Both naming flags at 0 is the case the load turns into manual naming; the Save test
        // reads manualName back as 1 for this reason.
        cfg.output.manualName = 0;
        cfg.output.automaticName = 0;
        // Triggered mode is what hides the record interval field checked after the load.
        cfg.record.mode = core::RecordMode::Triggered;
        return cfg;
    }
};

TEST_F(GuiFileMenuTest, TheStartupFileIsOnThePanelsBeforeTheWindowShows) {
    WriteConfig(Dir() + "/StartupFile.cfg", Sample());
    ModalAnswerer answers;
    // The app is built after the start-up file is written into Dir(), so Load finds it there.
    m_app = std::make_unique<ui::StationApp>(Dir());
    ASSERT_EQ(m_app->Load(), 0);
    // The panels must already hold the file's values while the window is still hidden.
    EXPECT_FALSE(W().isVisible());
    const ui::SlotWidgets& d = W().Slot(2).W();
    EXPECT_EQ(d.name->text(), "Tank B");
    EXPECT_EQ(d.mainName->text(), "Tank B");
    EXPECT_DOUBLE_EQ(d.setValue->value(), 7.5);
    EXPECT_TRUE(ui::IsVisible(d.value));
    // The Tcp protocol is what makes the address field visible for slot 2.
    EXPECT_TRUE(ui::IsVisible(d.ipAddress));
    EXPECT_EQ(d.ipAddress->text(), "192.0.2.20");
    EXPECT_EQ(W().Product().C().text[1]->text(), "LOT-9");
    // Both naming check boxes 0 in the file: manual naming after the load.
    EXPECT_TRUE(W().Output().C().manual->isChecked());
    EXPECT_FALSE(W().Output().C().automatic->isChecked());
    EXPECT_FALSE(ui::IsVisible(W().Record().C().interval));
    // Loading a valid start-up file raises no dialog at all.
    EXPECT_TRUE(answers.seen.empty());
}

// Regression: paths were cut to 259 bytes, so a file deep in a directory tree was looked for (and
// saved) under a different, shortened name.
TEST_F(GuiFileMenuTest, LongPathsAreUsedWhole) {
    Load();
    ModalAnswerer answers;
    QString deep = Dir();
    // Each pass adds 44 characters, so the loop ends past 320, well beyond the 259 bytes that once
    // cut paths.
    while (deep.size() < 320) {
        deep += "/a-rather-long-directory-name-for-line-three";
    }
    ASSERT_TRUE(QDir().mkpath(deep));
    const QString file = deep + "/sample.cfg";
    WriteConfig(file, Sample());
    answers.fileAnswers = {file};
    Menu(ui::kMenuFile, ui::kItemOpen);
    EXPECT_EQ(St().config.sensor[2].name, "Tank B");
    // The station keeps the full path as its file name, not a shortened one.
    EXPECT_EQ(St().s().file_name, file.toStdString());

    // The name is changed in the model only; Save must still write it back under the same long
    // path.
    St().config.sensor[2].name = "Tank C";
    answers.fileAnswers = {file};
    Menu(ui::kMenuFile, ui::kItemSave);
    config::Configuration reread;
    core::SharedState s;
    s.file_name = file.toStdString();
    // A fresh state and configuration read the file independently of the station.
    config::LoadConfigurationFileFromDisk(s, reread);
    EXPECT_EQ(reread.sensor[2].name, "Tank C");
}

TEST_F(GuiFileMenuTest, OpenLoadsAndRefreshesANewNameGivesTheDefaults) {
    Load();
    ModalAnswerer answers;
    const QString file = Dir() + "/sample.cfg";
    WriteConfig(file, Sample());
    answers.fileAnswers = {file};
    Menu(ui::kMenuFile, ui::kItemOpen);
    EXPECT_EQ(W().Slot(2).W().name->text(), "Tank B");
    EXPECT_EQ(St().config.record.mode, core::RecordMode::Triggered);

    // A name with no file behind it resets everything to the defaults, seen in the slot name, the
    // hidden value field and the 1000 record values.
    answers.fileAnswers = {Dir() + "/brand-new.cfg"};
    Menu(ui::kMenuFile, ui::kItemOpen);
    EXPECT_EQ(W().Slot(2).W().name->text(), "Sensor 2");
    EXPECT_FALSE(ui::IsVisible(W().Slot(2).W().value));
    EXPECT_EQ(St().config.record.values, 1000);

    // An empty answer counts as a cancelled dialog, so the name set next must survive the Open.
    answers.fileAnswers = {""};  // cancelled: nothing changes
    St().config.sensor[1].name = "Kept";
    Menu(ui::kMenuFile, ui::kItemOpen);
    EXPECT_EQ(St().config.sensor[1].name, "Kept");
}

TEST_F(GuiFileMenuTest, SaveWritesTheChosenFileAndReportsAFailure) {
    Load();
    ModalAnswerer answers;
    St().config = Sample();
    // The sample is pushed to the panels first, since the saved naming follows the panel.
    W().ShowConfiguration();
    answers.fileAnswers = {Dir() + "/saved"};  // the extension is added
    Menu(ui::kMenuFile, ui::kItemSave);
    ASSERT_TRUE(QFile::exists(Dir() + "/saved.cfg"));
    // A successful Save raises no dialog of its own besides the file dialog.
    EXPECT_EQ(answers.seen.size(), 1u);  // the file dialog only

    core::SharedState s;
    config::Configuration back;
    s.file_name = (Dir() + "/saved.cfg").toStdString();
    config::LoadConfigurationFileFromDisk(s, back);
    EXPECT_EQ(back.sensor[2].name, "Tank B");
    EXPECT_EQ(back.output.manualName, 1);  // as the panel shows it

    answers.fileAnswers = {Dir() + "/no-such-dir/x.cfg"};
    Menu(ui::kMenuFile, ui::kItemSave);
    // The seen entries are the first Save's file dialog, the second Save's file dialog and then
    // the error.
    ASSERT_EQ(answers.seen.size(), 3u);
    EXPECT_EQ(answers.seen[2].title, "ATTENTION!");
    EXPECT_NE(answers.seen[2].text.find("could not be saved"), std::string::npos);
}

TEST_F(GuiFileMenuTest, SaveAsStartupFileAlwaysWritesTheProgramDirectory) {
    Load();
    ModalAnswerer answers;
    // A default start-up file is written first, so the later read shows whether Save as start-up
    // file overwrote it.
    WriteConfig(Dir() + "/StartupFile.cfg", config::Configuration());
    const QString other = Dir() + "/other.cfg";
    WriteConfig(other, Sample());
    answers.fileAnswers = {other};
    Menu(ui::kMenuFile, ui::kItemOpen);
    // This writes to the program directory even though other.cfg is the file last opened.
    Menu(ui::kMenuFile, ui::kItemSaveStartup);
    ASSERT_FALSE(answers.seen.empty());
    EXPECT_EQ(answers.seen.back().title, "INFO!");
    EXPECT_EQ(answers.seen.back().text, "File has been saved as \nstartup configuration file.");
    core::SharedState s;
    config::Configuration back;
    s.file_name = (Dir() + "/StartupFile.cfg").toStdString();
    config::LoadConfigurationFileFromDisk(s, back);
    EXPECT_EQ(back.sensor[2].name, "Tank B");
}

}  // namespace
}  // namespace vantorel::testing
