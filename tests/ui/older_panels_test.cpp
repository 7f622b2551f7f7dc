// Panel files edited by an operator before a feature's controls existed: the station starts with
// the real windows, leaves that feature out, says so once, and everything else goes on. Each case
// takes a copy of the shipped panel files and removes the feature's elements from it, as deleting
// them in Designer would.
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>

#include "config/station_options.h"
#include "publish/publish_settings.h"
#include "tests/config/file_helpers.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

// Removes the elements named `names` from a panel file: a widget together with the layout item
// that holds it, or a panel with everything in it. The files are laid out one element a line with
// nested elements indented deeper, as Designer writes them.
void RemoveElements(const QString& path, const QStringList& names) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    const auto indent = [](const QByteArray& line) {
        qsizetype n = 0;
        while (n < line.size() && line[n] == ' ') {
            ++n;
        }
        return n;
    };
    for (const QString& name : names) {
        const QByteArray key = "name=\"" + name.toUtf8() + "\"";
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].trimmed().startsWith("<widget ") && lines[i].contains(key)) {
                at = i;
                break;
            }
        }
        ASSERT_GE(at, 0) << name.toStdString() << " is not in " << path.toStdString();
        qsizetype first = at;
        if (at > 0 && lines[at - 1].trimmed().startsWith("<item")) {
            first = at - 1;
        }
        qsizetype last = first;
        if (first != at || !lines[at].trimmed().endsWith("/>")) {
            last = first + 1;
            while (last < lines.size() &&
                   !(indent(lines[last]) == indent(lines[first]) && lines[last].trimmed().startsWith("</"))) {
                ++last;
            }
            ASSERT_LT(last, lines.size());
        }
        lines.remove(first, last - first + 1);
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(lines.join('\n'));
}

class GuiOlderPanelsTest : public StationFixture {
  protected:
    [[nodiscard]] std::string OptionsPath() const { return (Dir() + "/Station.cfg").toStdString(); }
    void Edit(const char* file, const QStringList& names) {
        RemoveElements(Dir() + "/" + QString::fromLatin1(file), names);
    }
    // Loads the station; it must run and report what it leaves out in exactly one message.
    std::string LoadAndReport(ModalAnswerer& answerer) {
        Load();
        core::ProcessSystemEvents();
        EXPECT_EQ(answerer.seen.size(), 1u);
        if (answerer.seen.empty()) {
            return {};
        }
        EXPECT_EQ(answerer.seen[0].title, "ATTENTION!");
        return answerer.seen[0].text;
    }
    // Space on the focused control, as the operator toggles a check box or presses a button.
    static void Press(QWidget* control) {
        FocusByClick(control);
        ASSERT_TRUE(WaitFor([&] { return control->hasFocus(); }, 2.0));
        ASSERT_TRUE(PressKey(Qt::Key_Space, QStringLiteral(" ")));
    }
};

QStringList CapabilityRow(int slot) {
    QStringList names;
    for (const char* field : {"Cp", "Cpk"}) {
        names << QStringLiteral("slot%1%2Caption").arg(slot).arg(QLatin1String(field))
              << QStringLiteral("slot%1%2").arg(slot).arg(QLatin1String(field));
    }
    return names;
}

TEST_F(GuiOlderPanelsTest, DisplayPanelsWithoutCapabilityFieldsShowNoCapabilityThere) {
    Edit(ui::kMainResource, CapabilityRow(3) + CapabilityRow(7));
    WriteBytes(OptionsPath(), "[Capability]\r\nEnabled = 1\r\n");
    ModalAnswerer answerer;
    const std::string text = LoadAndReport(answerer);
    EXPECT_NE(text.find("- Cp and Cpk on the displays of sensors 3, 7 (no fields slot<n>Cp and slot<n>Cpk)"),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Options"), std::string::npos) << text;
    EXPECT_TRUE(St().options.capability);

    // With the option on, the slots whose group has the fields show them; slot 3 shows none.
    EXPECT_FALSE(W().Slot(3).HasCapability());
    ASSERT_TRUE(W().Slot(2).HasCapability());
    core::LiveDisplay d;
    d.capabilityOn = true;
    d.capabilityValid = true;
    d.cp = 1.5;
    d.cpk = 1.4;
    d.value = 4.25;
    for (int slot : {2, 3}) {
        W().ShowLive(slot, d);
    }
    W().FlushCharts();
    EXPECT_TRUE(ui::IsVisible(W().Slot(2).W().cp));
    EXPECT_EQ(W().Slot(2).W().cpk->text(), QStringLiteral("1.40"));
    EXPECT_EQ(W().GetPanels().sens1234panel->findChild<QLineEdit*>(QStringLiteral("slot3Cp")), nullptr);
    EXPECT_EQ(W().Slot(3).W().value->text(), QStringLiteral("4.25"));  // the rest of the slot is painted
    EXPECT_TRUE(W().Options().Available());
}

TEST_F(GuiOlderPanelsTest, ConfigurationFileWithoutOptionsPanelHidesTheMenuItem) {
    Edit(ui::kConfResource, {QStringLiteral("panel6")});
    WriteBytes(OptionsPath(), "[Reconnect]\r\nEnabled = 1\r\n");
    ModalAnswerer answerer;
    const std::string text = LoadAndReport(answerer);
    EXPECT_NE(text.find("- Configure > Options… (the configuration panel file has no Options panel, panel6)"),
              std::string::npos)
        << text;
    // The options in the file still apply; only the panel to change them is missing.
    EXPECT_TRUE(St().options.reconnect);
    EXPECT_FALSE(W().Options().Available());
    EXPECT_EQ(W().GetPanels().optionspanel, nullptr);
    EXPECT_FALSE(W().Menus().Item(ui::kItemOptions)->isVisible());
    W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The other configuration panels are there as before.
    W().OnMenu(ui::kMenuConfigure, ui::kItemRecordMode);
    EXPECT_TRUE(ui::IsPopupInstalled(W().GetPanels().recordconfpanel));
}

TEST_F(GuiOlderPanelsTest, OptionsPanelWithoutPublishingKeepsTheFilesPublishingSettings) {
    // The whole section deleted, or only one of its fields: either way the section is left out.
    struct Case {
        const char* name;
        QStringList removed;
        const char* missing;
    } cases[] = {
        {"section", {QStringLiteral("optionsPublishSection")}, "optionPublish, pubBrokerUrl, pubClientId"},
        {"one field", {QStringLiteral("pubQos")}, "(no pubQos)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_app.reset();
        QFile::remove(QString::fromStdString(OptionsPath()));
        QFile::remove(Dir() + "/" + ui::kConfResource);
        CopyResources(Dir());
        Edit(ui::kConfResource, c.removed);
        publish::PublishSettings stored;
        stored.url = "mqtt://broker.plant:1883";
        stored.stationName = "line-3";
        stored.qos = 0;
        ASSERT_EQ(publish::SavePublishSettings(stored, OptionsPath()), 0);
        const std::string before = ReadBytes(OptionsPath());

        ModalAnswerer answerer;
        const std::string text = LoadAndReport(answerer);
        EXPECT_NE(text.find("- the Publishing section of the Options panel"), std::string::npos) << text;
        EXPECT_NE(text.find(c.missing), std::string::npos) << text;

        ASSERT_TRUE(W().Options().Available());
        EXPECT_TRUE(W().Menus().Item(ui::kItemOptions)->isVisible());
        W().OnMenu(ui::kMenuConfigure, ui::kItemOptions);
        ui::OptionsPanel& panel = W().Options();
        ASSERT_TRUE(ui::IsPopupInstalled(panel.Panel()));
        EXPECT_EQ(panel.publishing.url, nullptr);
        EXPECT_EQ(panel.publishing.enabled, nullptr);
        for (QWidget* w : panel.Panel()->findChildren<QWidget*>()) {
            if (w->objectName().startsWith(QStringLiteral("pub")) || w->objectName() == "optionPublish" ||
                w->objectName() == "optionsPublishSection") {
                EXPECT_FALSE(w->isVisible()) << w->objectName().toStdString();
            }
        }
        Press(panel.capability);
        Press(panel.save);
        EXPECT_FALSE(ui::IsPopupInstalled(panel.Panel()));
        EXPECT_TRUE(config::LoadStationOptions(OptionsPath()).options.capability);
        std::string problems;
        const publish::PublishSettings kept = publish::LoadPublishSettings(OptionsPath(), &problems);
        EXPECT_EQ(kept.url, stored.url);
        EXPECT_EQ(kept.stationName, stored.stationName);
        EXPECT_EQ(kept.qos, 0);
        EXPECT_TRUE(problems.empty()) << problems;
        EXPECT_NE(ReadBytes(OptionsPath()), before);
        ASSERT_EQ(answerer.seen.size(), 1u) << answerer.seen.back().text;
    }
}

}  // namespace
}  // namespace vantorel::testing
