// The output file, product parameter and record mode panels: the naming pair, the product parameters
// in the file name, saving on and off, the character check and the record mode fields.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"

namespace vantorel::testing {
namespace {

using GuiPanelsTest = StationFixture;

// The configuration is set directly and shown. The automatic flag wins whenever it is set;
// otherwise manual is chosen, even when both are 0. The stored flags are rewritten to match, as 1
// or 0.
TEST_F(GuiPanelsTest, AfterALoadTheAutomaticCheckBoxDecidesTheNamingPair) {
    Load();
    const ui::OutputControls& out = W().Output().C();
    struct Case {
        int manual, automatic;
        bool manualAfter, automaticAfter;
    };
    for (const Case c : {Case{0, 0, true, false}, Case{1, 1, false, true}, Case{1, 0, true, false},
                         Case{0, 1, false, true}}) {
        SCOPED_TRACE(::testing::Message() << c.manual << c.automatic);
        // Saving is on so the naming boxes are shown; with saving off they are hidden.
        St().config.output.saveData = 1;
        St().config.output.manualName = c.manual;
        St().config.output.automaticName = c.automatic;
        W().ShowConfiguration();
        EXPECT_EQ(out.manual->isChecked(), c.manualAfter);
        EXPECT_EQ(out.automatic->isChecked(), c.automaticAfter);
        EXPECT_EQ(St().config.output.manualName, c.manualAfter ? 1 : 0);
        EXPECT_EQ(St().config.output.automaticName, c.automaticAfter ? 1 : 0);
        // The file-name boxes appear only with automatic naming.
        EXPECT_EQ(ui::IsVisible(out.paramInName[1]), c.automaticAfter);
    }
}

TEST_F(GuiPanelsTest, TheNamingCheckBoxesAreAPairAndSavingHidesTheFields) {
    Load();
    const ui::OutputControls& out = W().Output().C();
    // Turning saving on starts with manual naming checked and the file-name boxes hidden.
    out.saveData->click();
    EXPECT_EQ(St().config.output.saveData, 1);
    EXPECT_TRUE(out.manual->isChecked());
    EXPECT_FALSE(ui::IsVisible(out.paramInName[3]));
    // The two boxes act as a pair: exactly one stays checked, and clicking a checked one moves the
    // tick to the other.
    out.automatic->click();
    EXPECT_FALSE(out.manual->isChecked());
    EXPECT_TRUE(ui::IsVisible(out.paramInName[3]));
    out.automatic->click();
    EXPECT_TRUE(out.manual->isChecked());
    EXPECT_FALSE(ui::IsVisible(out.paramInName[3]));
    out.manual->click();  // clearing the manual one sets the automatic one
    EXPECT_TRUE(out.automatic->isChecked());
    EXPECT_EQ(St().config.output.automaticName, 1);

    // With saving off, every field of the panel hides except the saving box itself.
    out.saveData->click();  // off: only the check box stays
    for (QWidget* w : std::initializer_list<QWidget*>{
             out.dirButton, out.directory, out.extension, out.manual, out.automatic, out.columnsCaption,
             out.saveColumn[1], out.saveColumn[9], out.paramInName[1], out.paramInName[10]}) {
        EXPECT_FALSE(ui::IsVisible(w)) << w->objectName().toStdString();
    }
    EXPECT_TRUE(ui::IsVisible(out.saveData));
    // Automatic naming is still chosen from the earlier click, so the file-name boxes come back as
    // well.
    out.saveData->click();  // on: everything again, with automatic naming the file-name boxes too
    EXPECT_TRUE(ui::IsVisible(out.directory));
    EXPECT_TRUE(ui::IsVisible(out.saveColumn[5]));
    EXPECT_TRUE(ui::IsVisible(out.paramInName[10]));
}

TEST_F(GuiPanelsTest, ADisabledParameterCannotBePartOfTheFileName) {
    Load();
    St().config.product.enable[4] = 1;
    St().config.output.paramInName[4] = 1;
    W().ShowConfiguration();
    const ui::ProductControls& product = W().Product().C();
    QCheckBox* inName = W().Output().C().paramInName[4];
    EXPECT_TRUE(inName->isChecked());

    // Disabling parameter 4 dims its text and its file-name box, and clears that box in both the
    // widget and the configuration.
    product.enable[4]->click();  // off
    EXPECT_TRUE(ui::IsDimmed(product.text[4]));
    EXPECT_TRUE(ui::IsDimmed(inName));
    EXPECT_FALSE(inName->isChecked());
    EXPECT_EQ(St().config.output.paramInName[4], 0);

    // Enabling it again makes both usable, but the file-name choice is not restored.
    product.enable[4]->click();  // on: both usable, the file-name box stays cleared
    EXPECT_FALSE(ui::IsDimmed(product.text[4]));
    EXPECT_FALSE(ui::IsDimmed(inName));
    EXPECT_FALSE(inName->isChecked());
}

TEST_F(GuiPanelsTest, AParameterWithAForbiddenSignIsAnsweredAndKept) {
    Load();
    ModalAnswerer answers;
    W().Product().C().enable[2]->click();
    // The colon is forbidden in file names. It is answered with one message, yet the typed text is
    // kept in the configuration.
    TypeInto(W().Product().C().text[2], "Lot:7");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Don't use the signs / \\ : . * ? \" < > |");
    EXPECT_EQ(St().config.product.text[2], "Lot:7");
    TypeInto(W().Product().C().text[2], "Lot 7");
    EXPECT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(St().config.product.text[2], "Lot 7");
}

TEST_F(GuiPanelsTest, TheDirectoryChoiceFillsTheFieldAndCancelKeepsIt) {
    Load();
    W().Output().C().saveData->click();
    ModalAnswerer answers;
    // The answers are used in order: the first chooser returns the directory, the second returns
    // empty, as Cancel.
    answers.fileAnswers = {Dir(), ""};
    W().Output().C().dirButton->click();
    // The chosen directory is stored and shown with the platform's native separators.
    EXPECT_EQ(QString::fromStdString(St().config.output.directory), QDir::toNativeSeparators(Dir()));
    EXPECT_EQ(W().Output().C().directory->text(), QDir::toNativeSeparators(Dir()));
    ASSERT_FALSE(answers.seen.empty());
    EXPECT_EQ(answers.seen[0].title, "Select Directory");
    W().Output().C().dirButton->click();
    // The cancelled chooser leaves the field as it was.
    EXPECT_EQ(W().Output().C().directory->text(), QDir::toNativeSeparators(Dir()));
}

TEST_F(GuiPanelsTest, TheRecordModeShowsTheFieldsItUses) {
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemRecordMode);  // the panel open, as the operator has it
    const ui::RecordControls& rec = W().Record().C();
    struct Case {
        int mode;
        bool interval, values;
    };
    // Mode 2 shows neither field, mode 1 only the interval, and mode 0 both the interval and the
    // value count.
    for (const Case c : {Case{2, false, false}, Case{1, true, false}, Case{0, true, true}}) {
        ChooseIndex(rec.mode, c.mode);
        EXPECT_EQ(core::Stored(St().config.record.mode), c.mode);
        EXPECT_EQ(ui::IsVisible(rec.interval), c.interval) << c.mode;
        EXPECT_EQ(ui::IsVisible(rec.values), c.values) << c.mode;
    }
    // The fields are 16-bit; a counted recording records at least one value.
    St().config.record.values = 0;
    St().config.record.interval = 65535;
    W().ShowConfiguration();
    EXPECT_EQ(St().config.record.values, 1);
    EXPECT_EQ(rec.interval->value(), 65535);
    // A value typed into the field goes straight into the configuration.
    ASSERT_TRUE(TypeValue(rec.values, "250"));
    EXPECT_EQ(St().config.record.values, 250);
}

}  // namespace
}  // namespace vantorel::testing
