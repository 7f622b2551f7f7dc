// Start-up of the station: missing or damaged panel resources, the start without a start-up file,
// the View menu and the close rules of the pop-up panels.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

using ui::kMenuConfigure;
using ui::kMenuView;

// A named way to damage a copied resource directory. The name shows in the test names and, through
// PrintTo, in failure messages.
struct BrokenResource {
    const char* name;
    std::function<void(const QString& dir)> damage;
};

// Lets gtest print a case by its name alone rather than dumping the bytes of the struct and its
// std::function.
void PrintTo(const BrokenResource& r, std::ostream* os) {
    *os << r.name;
}

// Plain parameterised test rather than the station fixture, so each case starts from its own fresh
// copy of the resources.
class GuiBrokenResourceTest : public ::testing::TestWithParam<BrokenResource> {};

TEST_P(GuiBrokenResourceTest, EndsWithMinusOneAndNoWindow) {
    QTemporaryDir dir;
    CopyResources(dir.path());
    // The damage must come after the copy and before StationMain, so that start-up reads the
    // damaged set.
    GetParam().damage(dir.path());
    ModalAnswerer answers;
    // A damaged start-up must fail with -1 and show no message, since the ModalAnswerer must
    // record no pop-up.
    EXPECT_EQ(ui::StationMain(dir.path()), -1);
    EXPECT_TRUE(answers.seen.empty());
    // A top-level widget that was built but stays hidden passes; only a visible one fails, and its
    // objectName says which.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
    }
}

// Reads the whole file, applies the change and writes the result back. Truncate keeps a shorter
// result from leaving the old file's tail behind. An ASSERT here returns from Rewrite only, but
// the failure still counts against the test.
void Rewrite(const QString& path, const std::function<QByteArray(QByteArray)>& change) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = change(f.readAll());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

INSTANTIATE_TEST_SUITE_P(
    Resources, GuiBrokenResourceTest,
    ::testing::Values(BrokenResource{"MainFileMissing",
                                     [](const QString& d) { QFile::remove(d + "/VantorelV46.ui"); }},
                      BrokenResource{"PasswordFileMissing",
                                     [](const QString& d) { QFile::remove(d + "/VantorelPWCtrlV46.ui"); }},
                      BrokenResource{"ConfFileDamaged",
                                     [](const QString& d) {
                                         // Keeps the first half of the bytes, for example 50 of
                                         // 101, so the file can no longer be parsed.
                                         Rewrite(d + "/VantorelConfV46.ui",
                                                 [](QByteArray t) { return t.left(t.size() / 2); });
                                     }},
                      BrokenResource{"PanelMissing",
                                     [](const QString& d) {
                                         Rewrite(d + "/VantorelConfV46.ui", [](QByteArray t) {
                                             // The file stays well formed, so start-up has to fail
                                             // because the object named panel4 is missing, not
                                             // because of a parse error.
                                             return t.replace("name=\"panel4\"", "name=\"panelX\"");
                                         });
                                     }},
                      BrokenResource{"ControlMissing",
                                     [](const QString& d) {
                                         Rewrite(d + "/VantorelV46.ui", [](QByteArray t) {
                                             // Same as the panel case, but for a single control on
                                             // the main file.
                                             return t.replace("name=\"slot3Mean\"", "name=\"slot3Average\"");
                                         });
                                     }}),
    [](const ::testing::TestParamInfo<BrokenResource>& info) { return std::string(info.param.name); });

using GuiStartupTest = StationFixture;

TEST_F(GuiStartupTest, WithoutStartupFileTheDefaultsShowAndNoMessage) {
    ModalAnswerer answers;
    Load();
    for (int n = 1; n <= 8; ++n) {
        const ui::SlotWidgets& w = W().Slot(n).W();
        // Without a start-up file, each slot's name falls back to "Sensor n", on both its own
        // display and the main page.
        EXPECT_EQ(w.name->text(), QStringLiteral("Sensor %1").arg(n));
        EXPECT_EQ(w.mainName->text(), QStringLiteral("Sensor %1").arg(n));
        // Every slot starts disabled: its displays are hidden, its name stays.
        EXPECT_FALSE(ui::IsVisible(w.value));
        EXPECT_FALSE(ui::IsVisible(w.mainValue));
        EXPECT_TRUE(ui::IsVisible(w.mainName));
        EXPECT_FALSE(ui::IsVisible(w.noData));
    }
    EXPECT_EQ(St().s().anzframe, 18);
    EXPECT_EQ(St().s().sync, 0x55);
    // The project directory is the fixture's directory, made absolute and written with native
    // separators.
    EXPECT_EQ(QString::fromStdString(St().s().proj_dir),
              QDir::toNativeSeparators(QDir(Dir()).absolutePath()));
    // The run menu at start: only Start can be chosen.
    EXPECT_FALSE(ui::IsMenuDimmed(W().Menus().Item(ui::kItemStart)));
    for (int item : {ui::kItemPause, ui::kItemContinue, ui::kItemStop}) {
        EXPECT_TRUE(ui::IsMenuDimmed(W().Menus().Item(item)));
    }
    // The predicate never holds, so this only turns the event loop for 0.05 s. A queued pop-up
    // would then show up before the check below.
    WaitFor([] { return false; }, 0.05);
    EXPECT_TRUE(answers.seen.empty());
}

TEST_F(GuiStartupTest, ClosingTheMainWindowEndsTheProgram) {
    Load();
    // The close is queued, so it runs inside the event loop that App().Run() enters. Run must then
    // return 0.
    QTimer::singleShot(0, &W(), [this] { W().close(); });
    EXPECT_EQ(App().Run(), 0);
    EXPECT_FALSE(W().isVisible());
}

TEST_F(GuiStartupTest, ViewMenuShowsOnePageOrNone) {
    Load();
    QWidget* page1 = W().GetPanels().sens1234panel;
    QWidget* page2 = W().GetPanels().sens5678panel;
    EXPECT_TRUE(page1->isVisible());
    EXPECT_FALSE(page2->isVisible());
    // Each View item shows at most one sensor page and hides the other.
    Menu(kMenuView, ui::kItemViewSensors5678);
    EXPECT_FALSE(page1->isVisible());
    EXPECT_TRUE(page2->isVisible());
    Menu(kMenuView, ui::kItemViewSensors1234);
    EXPECT_TRUE(page1->isVisible());
    EXPECT_FALSE(page2->isVisible());
    Menu(kMenuView, ui::kItemHideSensors);
    EXPECT_FALSE(page1->isVisible());
    EXPECT_FALSE(page2->isVisible());
    // Hiding both sensor pages leaves the main panel's summary shown.
    EXPECT_TRUE(W().GetPanels().mainpanel->findChild<QWidget*>("summary")->isVisible());
    // 99 is no View item, so the pages stay as Hide left them.
    Menu(kMenuView, 99);  // unknown numbers are ignored
    EXPECT_FALSE(page1->isVisible());
}

TEST_F(GuiStartupTest, ClosingAConfigurationPanelRemindsAndRemovesEveryPopup) {
    Load();
    ModalAnswerer answers;
    const ui::Panels& p = W().GetPanels();
    Menu(kMenuConfigure, ui::kItemSensors);
    ASSERT_TRUE(ui::IsPopupInstalled(p.sensconfpanel));
    // The connection test opened over the sensor panel closes alone.
    W().Sensors().Row(2).enable->click();
    W().Sensors().Row(2).select->click();
    ASSERT_TRUE(ui::IsPopupInstalled(p.comconfpanel));
    EXPECT_EQ(W().ConnectionTest().C().target->text(), "SENSOR 2");
    ui::ClosePopup(p.comconfpanel);
    EXPECT_FALSE(ui::IsPopupInstalled(p.comconfpanel));
    EXPECT_TRUE(ui::IsPopupInstalled(p.sensconfpanel));
    EXPECT_TRUE(answers.seen.empty());
    // The sensor panel's close reminds the operator to save, then removes every pop-up.
    W().Sensors().Row(2).select->click();
    ui::ClosePopup(p.sensconfpanel);
    EXPECT_FALSE(ui::IsPopupInstalled(p.sensconfpanel));
    EXPECT_FALSE(ui::IsPopupInstalled(p.comconfpanel));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "INFO!");
    EXPECT_EQ(answers.seen[0].text, ui::kSaveReminder);

    // Opens three panels but closes only the record panel. All three must be gone afterwards, with
    // exactly one more reminder, which makes two in all.
    for (int item : {ui::kItemProductParameters, ui::kItemOutputFile, ui::kItemRecordMode}) {
        Menu(kMenuConfigure, item);
    }
    EXPECT_TRUE(ui::IsPopupInstalled(p.recordconfpanel));
    ui::ClosePopup(p.recordconfpanel);
    for (QWidget* panel : {p.prodparaconfpanel, p.outputpathconfpanel, p.recordconfpanel}) {
        EXPECT_FALSE(ui::IsPopupInstalled(panel));
    }
    EXPECT_EQ(answers.seen.size(), 2u);
}

TEST_F(GuiStartupTest, PrintItemsSayTheyAreNotAvailable) {
    Load();
    ModalAnswerer answers;
    Menu(ui::kMenuPrint, ui::kItemPrintData);
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].text, "Printing is not available in this version.");
    // The notice must not leave the File menu dimmed.
    EXPECT_FALSE(ui::IsMenuDimmed(W().Menus().Menu(ui::kMenuFile)));
}

}  // namespace
}  // namespace vantorel::testing
