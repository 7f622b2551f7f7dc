// The Options panel on the real windows: reached from the Configure menu, check boxes toggled,
// publishing settings typed and saved with the keyboard into "Station.cfg", a damaged file
// reported once at start, and the item dimmed with the Configure menu under the password lock.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>

#include "access/password_file.h"
#include "config/station_options.h"
#include "plant/plant_settings.h"
#include "publish/publish_settings.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/options_panel.h"

namespace vantorel::testing {
namespace {

class GuiOptionsTest : public StationFixture {
  protected:
    // Every check on the file goes through this one path in the fixture's directory. Several tests
    // also rely on the file being absent after a refused save, so that absence is checked here
    // too.
    [[nodiscard]] std::string OptionsPath() const { return (Dir() + "/Station.cfg").toStdString(); }
    // Space on the focused control, as the operator toggles a check box or presses a button.
    static void Press(QWidget* control) {
        // FocusByClick alone may not have moved the focus yet. The Space key goes to whatever
        // widget holds focus, so the wait for hasFocus keeps it from landing on the previous
        // control.
        FocusByClick(control);
        // A fatal assertion here ends only this helper, not the calling test, so the test carries
        // on and fails at its next expectation.
        ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }, 2.0));
        ASSERT_TRUE(PressKey(Qt::Key_Space, QStringLiteral(" ")));
    }
    // Replaces a spin box's number with `text` typed on the keyboard and confirms it with Return.
    static void TypeIntoSpinBox(QSpinBox* spin, const QString& text) {
        // The focus is set only for the widget's own state. The key events below go straight to
        // spin through sendEvent, so nothing waits for focus.
        spin->setFocus();
        // Selecting everything makes the typed digits replace the number rather than join it. For
        // example, "500" typed over 100000 leaves 500.
        spin->selectAll();
        for (QChar ch : text) {
            // Key code 0 with only the text set, so the spin box's editor receives plain
            // characters one at a time.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
            QCoreApplication::sendEvent(spin, &press);
        }
        // Return makes the spin box take the typed text as its value before anything else reads
        // it.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(spin, &enter);
    }
};

TEST_F(GuiOptionsTest, OptionsChosenAndSavedFromTheConfigureMenu) {
    // The answerer records every message box in seen. This test expects none at all, across the
    // restart as well.
    ModalAnswerer answerer;
    Load();
    // A fresh directory has no options file, so all three options start off.
    EXPECT_FALSE(St().options.reconnect || St().options.runLog || St().options.capability);

    QAction* item = W().Menus().Item(ui::kItemOptions);
    ASSERT_NE(item, nullptr);
    // The item must sit in the Configure menu's QMenu, not merely exist somewhere in the menus.
    EXPECT_EQ(item->parent(), W().Menus().Menu(ui::kMenuConfigure)->menu());
    item->trigger();
    ui::OptionsPanel& panel = W().Options();
    ASSERT_TRUE(ui::IsPopupInstalled(panel.Panel()));
    EXPECT_FALSE(panel.reconnect->isChecked() || panel.runLog->isChecked() || panel.capability->isChecked());

    // Only two of the three boxes are toggled, so the saved result tells the options apart: runLog
    // must stay off.
    Press(panel.reconnect);
    Press(panel.capability);
    Press(panel.save);
    // A successful Save closes the panel.
    EXPECT_FALSE(ui::IsPopupInstalled(panel.Panel()));
    EXPECT_TRUE(St().options.reconnect);
    EXPECT_FALSE(St().options.runLog);
    EXPECT_TRUE(St().options.capability);
    // Reading the file through the loader shows what a later start would see, separately from the
    // running state.
    const config::OptionsLoad saved = config::LoadStationOptions(OptionsPath());
    EXPECT_TRUE(saved.options.reconnect && !saved.options.runLog && saved.options.capability);

    // A restart reads them back; toggling without Save changes nothing.
    m_app.reset();
    Load();
    EXPECT_TRUE(St().options.reconnect && St().options.capability);
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    EXPECT_TRUE(W().Options().reconnect->isChecked());
    // runLog is toggled but the panel is closed without Save, so neither the running state nor the
    // file may change.
    Press(W().Options().runLog);
    ui::ClosePopup(W().Options().Panel());
    EXPECT_FALSE(St().options.runLog);
    EXPECT_FALSE(config::LoadStationOptions(OptionsPath()).options.runLog);
    EXPECT_TRUE(answerer.seen.empty());
}

TEST_F(GuiOptionsTest, PublishingSettingsAreSavedBesideTheOptions) {
    ModalAnswerer answerer;
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    ui::OptionsPanel& panel = W().Options();
    // This reference is used again after the panel is reopened, so the test relies on the panel's
    // widgets being the same objects on each opening.
    const ui::OptionsPanel::Publishing& p = panel.publishing;
    ASSERT_NE(p.url, nullptr);
    EXPECT_FALSE(p.enabled->isChecked());
    EXPECT_EQ(p.password->echoMode(), QLineEdit::Password);
    // The defaults are QoS index 1 and a queue limit of 100000.
    EXPECT_EQ(p.qos->currentIndex(), 1);
    EXPECT_EQ(p.queueLimit->value(), 100000);

    // runLog is toggled as well, so the refused save below can be seen to leave the ordinary
    // options untouched too.
    Press(panel.runLog);
    Press(p.enabled);
    TypeInto(p.url, QStringLiteral("broker.plant:1883"), false);
    TypeInto(p.stationName, QStringLiteral("line-3"), false);
    TypeInto(p.password, QStringLiteral("s3cret"), false);
    ChooseIndex(p.qos, 0);
    TypeIntoSpinBox(p.queueLimit, QStringLiteral("500"));
    // Publishing on with a URL the publisher cannot use: said at once, nothing written.
    Press(panel.save);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text,
              "Publishing cannot be turned on: broker URL \"broker.plant:1883\": must start with mqtt:// or "
              "mqtts://.");
    EXPECT_TRUE(ui::IsPopupInstalled(panel.Panel()));
    EXPECT_FALSE(QFile::exists(QString::fromStdString(OptionsPath())));
    EXPECT_FALSE(St().options.runLog);

    // Adding the scheme is the only change, so the same save now succeeds.
    TypeInto(p.url, QStringLiteral("mqtt://broker.plant:1883"), false);
    Press(panel.save);
    EXPECT_FALSE(ui::IsPopupInstalled(panel.Panel()));
    EXPECT_TRUE(St().options.runLog);
    std::string problems;
    // Load complaints are appended to problems; empty means the publishing part of the file read
    // cleanly.
    publish::PublishSettings saved = publish::LoadPublishSettings(OptionsPath(), &problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_TRUE(saved.enabled);
    EXPECT_EQ(saved.url, "mqtt://broker.plant:1883");
    EXPECT_EQ(saved.stationName, "line-3");
    EXPECT_EQ(saved.password, "s3cret");
    EXPECT_EQ(saved.qos, 0);
    // The 500 typed into the spin box is stored as an unsigned count.
    EXPECT_EQ(saved.queueLimit, 500u);
    EXPECT_TRUE(config::LoadStationOptions(OptionsPath()).options.runLog);

    // Publishing off again: the URL is not checked, the settings stay in the file.
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    EXPECT_TRUE(p.enabled->isChecked());
    EXPECT_EQ(p.url->text(), QStringLiteral("mqtt://broker.plant:1883"));
    // With publishing turned off, the URL is not checked at all. The unusable text is saved
    // exactly as typed.
    Press(p.enabled);
    TypeInto(p.url, QStringLiteral("not a url"), false);
    Press(panel.save);
    EXPECT_FALSE(ui::IsPopupInstalled(panel.Panel()));
    saved = publish::LoadPublishSettings(OptionsPath(), &problems);
    EXPECT_FALSE(saved.enabled);
    EXPECT_EQ(saved.url, "not a url");

    // A restart shows what the file holds; saving only an option keeps the publishing settings.
    m_app.reset();
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    const ui::OptionsPanel::Publishing& q = W().Options().publishing;
    EXPECT_EQ(q.stationName->text(), QStringLiteral("line-3"));
    EXPECT_EQ(q.qos->currentIndex(), 0);
    EXPECT_EQ(q.queueLimit->value(), 500);
    EXPECT_TRUE(W().Options().runLog->isChecked());
    // Saving only the capability option rewrites the file but keeps the publishing settings in it.
    Press(W().Options().capability);
    Press(W().Options().save);
    EXPECT_TRUE(config::LoadStationOptions(OptionsPath()).options.capability);
    EXPECT_EQ(publish::LoadPublishSettings(OptionsPath(), nullptr).stationName, "line-3");
    // Still one message, the refused URL; none of the later saves showed any message.
    EXPECT_EQ(answerer.seen.size(), 1u);
}

TEST_F(GuiOptionsTest, ControlChartAndModbusSettingsAreSavedAndShownAgain) {
    ModalAnswerer answerer;
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    ui::OptionsPanel& panel = W().Options();
    const ui::OptionsPanel::ControlCharts& c = panel.charts;
    const ui::OptionsPanel::Modbus& m = panel.modbus;
    ASSERT_NE(c.enabled, nullptr);
    ASSERT_NE(m.enabled, nullptr);
    // The defaults: off, a baseline of 25, Nelson 1, 2, 3 and 5, all eight Nelson rules offered.
    EXPECT_FALSE(c.enabled->isChecked());
    EXPECT_EQ(c.baseline->value(), 25);
    EXPECT_EQ(c.ruleSet->currentIndex(), 0);
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(c.rule[k]->isChecked(), k == 0 || k == 1 || k == 2 || k == 4) << k;
        EXPECT_TRUE(ui::IsVisible(c.rule[k])) << k;
    }
    EXPECT_TRUE(c.rule[0]->text().startsWith(QStringLiteral("N1: ")));
    EXPECT_EQ(m.port->value(), 1502);
    EXPECT_EQ(m.listenAddress->text(), QStringLiteral("127.0.0.1"));

    // Western Electric 2 and 4, a baseline of 40 typed; only the set's four rules are offered.
    Press(c.enabled);
    TypeIntoSpinBox(c.baseline, QStringLiteral("40"));
    c.ruleSet->setFocus();
    // Index 1 is the Western Electric set. It has four rules, so rule[4] and the rules after it
    // are hidden.
    ChooseIndex(c.ruleSet, 1);
    EXPECT_FALSE(ui::IsVisible(c.rule[4]));
    EXPECT_TRUE(c.rule[1]->text().startsWith(QStringLiteral("WE2: ")));
    // The ticks carry over from the Nelson defaults. This clears WE1 and WE3 and sets WE4 whatever
    // their state, leaving WE2 and WE4 ticked.
    for (int k : {0, 2}) {
        if (c.rule[k]->isChecked()) {
            Press(c.rule[k]);
        }
    }
    if (!c.rule[3]->isChecked()) {
        Press(c.rule[3]);
    }
    // No rule at all is refused.
    Press(c.rule[1]);
    Press(c.rule[3]);
    Press(panel.save);
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "Choose at least one run rule for the control charts.");
    EXPECT_TRUE(ui::IsPopupInstalled(panel.Panel()));
    Press(c.rule[1]);
    Press(c.rule[3]);

    // The Modbus server: an address that is none is refused with its field named.
    Press(m.enabled);
    TypeInto(m.listenAddress, QStringLiteral("0.0.0.0"), false);
    TypeIntoSpinBox(m.port, QStringLiteral("5020"));
    m.wordOrder->setFocus();
    ChooseIndex(m.wordOrder, 1);
    TypeIntoSpinBox(m.maxClients, QStringLiteral("4"));
    Press(m.allowControl);
    // "plc-3" is a host name, not an IP address. The list is refused, and the message names the
    // offending entry.
    TypeInto(m.controlClients, QStringLiteral("10.0.0.7, plc-3"), false);
    Press(panel.save);
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(
        answerer.seen[1].text,
        "The Modbus server settings cannot be saved: the control client \"plc-3\" is not an IP address.");
    // Still no file: a refused Modbus part blocks the whole save, even though the chart settings
    // were valid.
    EXPECT_FALSE(QFile::exists(QString::fromStdString(OptionsPath())));
    TypeInto(m.controlClients, QStringLiteral("10.0.0.7, 10.0.0.8"), false);
    Press(panel.save);
    EXPECT_FALSE(ui::IsPopupInstalled(panel.Panel()));
    // The count stays at 2, because the accepted save shows no message.
    EXPECT_EQ(answerer.seen.size(), 2u);

    const config::OptionsLoad saved = config::LoadStationOptions(OptionsPath());
    EXPECT_FALSE(saved.damaged) << saved.problem;
    EXPECT_TRUE(saved.options.controlCharts);
    EXPECT_EQ(saved.options.controlBaseline, 40);
    // The chosen rules are stored as their names joined by commas.
    EXPECT_EQ(saved.options.controlRules, "WE2,WE4");
    EXPECT_EQ(St().options.controlRules, "WE2,WE4");
    std::string problems;
    const plant::ModbusSettings server = plant::LoadModbusSettings(OptionsPath(), &problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_TRUE(server.enabled);
    EXPECT_EQ(server.listenAddress, "0.0.0.0");
    EXPECT_EQ(server.port, 5020);
    // Word order index 1 in the combo box is saved as LowFirst.
    EXPECT_EQ(server.wordOrder, plant::WordOrder::LowFirst);
    EXPECT_EQ(server.maxClients, 4);
    EXPECT_TRUE(server.allowControl);
    EXPECT_EQ(server.controlClients, (std::vector<std::string>{"10.0.0.7", "10.0.0.8"}));

    // The next start shows what the file holds.
    m_app.reset();
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    const ui::OptionsPanel::ControlCharts& c2 = W().Options().charts;
    const ui::OptionsPanel::Modbus& m2 = W().Options().modbus;
    EXPECT_TRUE(c2.enabled->isChecked());
    EXPECT_EQ(c2.baseline->value(), 40);
    EXPECT_EQ(c2.ruleSet->currentIndex(), 1);
    // After the restart only the Western Electric set's four rules are checked; rules 1 and 3 are
    // ticked.
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(c2.rule[k]->isChecked(), k == 1 || k == 3) << k;
    }
    EXPECT_EQ(m2.port->value(), 5020);
    EXPECT_EQ(m2.wordOrder->currentIndex(), 1);
    // The list is shown again joined with ", ", matching what was typed.
    EXPECT_EQ(m2.controlClients->text(), QStringLiteral("10.0.0.7, 10.0.0.8"));
}

TEST_F(GuiOptionsTest, DamagedFileIsReportedOnceAndTurnsEverythingOff) {
    // The file is written before the answerer and Load, so the first load sees it. "maybe" is the
    // damage; the valid Reconnect section is still not applied.
    WriteBytes(OptionsPath(), "[Reconnect]\r\nEnabled = 1\r\n[Run Log]\r\nEnabled = maybe\r\n");
    ModalAnswerer answerer;
    Load();
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].title, "ATTENTION!");
    // The message text comes from DamagedOptionsText with the path and the first problem found.
    EXPECT_EQ(answerer.seen[0].text,
              config::DamagedOptionsText(OptionsPath(), "[Run Log] Enabled is neither 0 nor 1"));
    // A damaged file switches every option off, including the Reconnect that the file did set.
    EXPECT_FALSE(St().options.reconnect || St().options.runLog || St().options.capability);
}

TEST_F(GuiOptionsTest, FailedSaveSaysWhyAndChangesNothing) {
    // A directory where the file should be: it cannot be read at start nor replaced by a save.
    ASSERT_TRUE(QDir(Dir()).mkdir(QStringLiteral("Station.cfg")));
    ModalAnswerer answerer;
    Load();
    ASSERT_EQ(answerer.seen.size(), 1u);  // the damaged file, once
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    Press(W().Options().capability);
    Press(W().Options().save);
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[1].title, "ATTENTION!");
    // rfind with position 0 is a starts-with test. Only the message's opening and path are fixed;
    // the reason after the colon is not checked.
    EXPECT_EQ(answerer.seen[1].text.rfind("The options could not be saved to\n" + OptionsPath() + ":\n", 0),
              0u)
        << answerer.seen[1].text;
    // A failed save keeps the panel open and leaves the running capability option off.
    EXPECT_TRUE(ui::IsPopupInstalled(W().Options().Panel()));
    EXPECT_FALSE(St().options.capability);
}

TEST_F(GuiOptionsTest, OptionsItemIsDimmedWithTheConfigureMenuUnderTheLock) {
    // A password file in the station's directory puts the lock on at start.
    WriteBytes((Dir() + "/pwprt.zip").toStdString(), access::PasswordFileText("Night Shift", "ON", 5));
    ModalAnswerer answerer;
    Load();
    EXPECT_TRUE(ui::IsMenuDimmed(W().Menus().Menu(ui::kMenuConfigure)));
    // The menu is dimmed as a whole: its items, Options among them, cannot be reached.
    EXPECT_FALSE(W().Menus().Menu(ui::kMenuConfigure)->isEnabled());
}

TEST_F(GuiOptionsTest, CapabilityFieldsShowOnlyWithTheOptionInTheirColours) {
    ModalAnswerer answerer;
    Load();
    // The capability fields of slot 2 exist but stay hidden while the option is off.
    const ui::SlotWidgets& w = W().Slot(2).W();
    ASSERT_NE(w.cp, nullptr);
    ASSERT_NE(w.cpk, nullptr);
    EXPECT_FALSE(ui::IsVisible(w.cp));
    EXPECT_FALSE(ui::IsVisible(w.cpk));

    core::LiveDisplay d;
    // Both flags are needed: capabilityOn shows the fields and capabilityValid gives them numbers.
    d.capabilityOn = true;
    d.capabilityValid = true;
    struct Case {
        double cp, cpk;
        const char* cpText;
        uint32_t cpColour, cpkColour;
    } cases[] = {
        {1.33, 1.3299, "1.33", core::kGreen, core::kYellow},
        {1.0, 0.99, "1.00", core::kYellow, core::kRed},
    };
    for (const Case& c : cases) {
        d.cp = c.cp;
        d.cpk = c.cpk;
        W().ShowLive(2, d);
        // Without the flush, the text and colour would still hold the previous case.
        W().FlushCharts();  // the displays paint at the screen's pace
        EXPECT_TRUE(ui::IsVisible(w.cp));
        EXPECT_EQ(w.cp->text().toStdString(), c.cpText);
        EXPECT_EQ(ui::TextBackground(w.cp), c.cpColour);
        EXPECT_EQ(ui::TextBackground(w.cpk), c.cpkColour);
    }
    // Not defined yet: blank.
    d.capabilityValid = false;
    W().ShowLive(2, d);
    W().FlushCharts();
    EXPECT_TRUE(w.cp->text().isEmpty());
    EXPECT_TRUE(w.cpk->text().isEmpty());
    // The option off: the fields (and their captions) are hidden again.
    W().ShowLive(2, core::LiveDisplay{});
    W().FlushCharts();
    EXPECT_FALSE(ui::IsVisible(w.cp));
    EXPECT_FALSE(ui::IsVisible(w.cpk));
}

}  // namespace
}  // namespace vantorel::testing
