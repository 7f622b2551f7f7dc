// The sensor configuration panel: what a slot's enable check box shows and hides, the name check,
// the fixed set value and tolerance, the Reset buttons and the link displays.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"
#include "ui/strip_chart.h"

namespace vantorel::testing {
namespace {

using GuiSensorConfigTest = StationFixture;

// Every control that shows or hides with slot 3, with where it should be when the slot is enabled
// over RS-232 (serial) or over TCP/IP (tcp).
struct Expectation {
    const char* what;
    QWidget* control;
    bool serial;
    bool tcp;
};

std::vector<Expectation> SlotControls(ui::StationWindow& w, int n) {
    const ui::SensorConfigRow& r = w.Sensors().Row(n);
    const ui::SlotWidgets& d = w.Slot(n).W();
    return {
        {"config name", r.name, true, true},
        {"config set value", r.setValue, true, true},
        {"config tolerance", r.tolerance, true, true},
        {"fixed set value", r.fixSetValue, true, true},
        {"fixed tolerance", r.fixTolerance, true, true},
        {"reset enable", r.resetEnable, true, true},
        {"select button", r.select, true, true},
        {"config COM port", r.comPort, true, false},
        {"config baud rate", r.baudrate, true, false},
        {"config IP address", r.ipAddress, false, true},
        {"config TCP port", r.tcpPort, false, true},
        {"chart", d.chart, true, true},
        {"set value", d.setValue, true, true},
        {"tolerance", d.tolerance, true, true},
        {"reset", d.reset, true, true},
        {"value", d.value, true, true},
        {"PP", d.pp, true, true},
        {"mean", d.mean, true, true},
        {"deviation", d.deviation, true, true},
        {"percent out", d.percentOut, true, true},
        {"COM port display", d.comPort, true, false},
        {"IP address display", d.ipAddress, false, true},
        {"status", d.status, true, true},
        {"main value", d.mainValue, true, true},
        {"main vector", d.mainVector, true, true},
    };
}

TEST_F(GuiSensorConfigTest, DisablingAndEnablingSlot3ShowsItsControls) {
    Load();
    for (const int protocol : {0, 1, 7}) {
        SCOPED_TRACE(protocol);
        St().config.sensor[3].enable = 1;
        St().config.sensor[3].protocol = core::ProtocolFromStored(static_cast<uint16_t>(protocol));
        W().ShowConfiguration();
        W().ShowNoData(3, true);
        const ui::SensorConfigRow& r = W().Sensors().Row(3);
        const ui::SlotWidgets& d = W().Slot(3).W();

        r.enable->click();  // off
        EXPECT_EQ(St().config.sensor[3].enable, 0);
        for (const Expectation& e : SlotControls(W(), 3)) {
            EXPECT_FALSE(ui::IsVisible(e.control)) << e.what;
        }
        EXPECT_FALSE(ui::IsVisible(d.noData));
        EXPECT_FALSE(ui::IsVisible(d.mainNoData));
        for (QWidget* stays : std::initializer_list<QWidget*>{r.enable, r.protocol, d.name, d.mainName}) {
            EXPECT_TRUE(ui::IsVisible(stays));
        }

        r.enable->click();  // on again
        // Protocol 7 selects no link: neither the serial nor the TCP link controls show.
        for (const Expectation& e : SlotControls(W(), 3)) {
            const bool shown = protocol == 0 ? e.serial : protocol == 1 ? e.tcp : e.serial && e.tcp;
            EXPECT_EQ(ui::IsVisible(e.control), shown) << e.what;
        }
        // Only a run shows the no-data indicators.
        EXPECT_FALSE(ui::IsVisible(d.noData));
        // The other slots are not touched.
        EXPECT_FALSE(ui::IsVisible(W().Slot(2).W().value));
    }
}

TEST_F(GuiSensorConfigTest, CaptionsHideWithTheirControls) {
    Load();
    const ui::SlotWidgets& d = W().Slot(1).W();
    auto captionOf = [&](QWidget* control) -> QLabel* {
        for (QLabel* l : W().findChildren<QLabel*>()) {
            if (l->buddy() == control) {
                return l;
            }
        }
        return nullptr;
    };
    ASSERT_NE(captionOf(d.mean), nullptr);
    EXPECT_FALSE(ui::IsVisible(captionOf(d.mean)));
    W().Sensors().Row(1).enable->click();
    EXPECT_TRUE(ui::IsVisible(captionOf(d.mean)));
}

TEST_F(GuiSensorConfigTest, ANameWithAForbiddenSignIsRefusedOthersReachEveryDisplay) {
    Load();
    ModalAnswerer answers;
    St().config.sensor[1].enable = 1;
    St().config.sensor[2].enable = 1;
    W().ShowConfiguration();
    QLineEdit* name2 = W().Sensors().Row(2).name;

    TypeInto(name2, "Tank.2");
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
    EXPECT_EQ(answers.seen[0].text, "Don't use the signs / \\ : . * ? \" < > |");
    EXPECT_EQ(name2->text(), "Tank.2");  // the field keeps what was typed
    EXPECT_EQ(W().Slot(2).W().name->text(), "Sensor 2");
    EXPECT_EQ(W().Slot(2).W().mainName->text(), "Sensor 2");

    // A good name copies all eight names, the refused one of a different slot included.
    St().config.sensor[5].name = "Pump:5";
    TypeInto(name2, "Tank 2");
    EXPECT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(W().Slot(2).W().name->text(), "Tank 2");
    EXPECT_EQ(W().Slot(2).W().mainName->text(), "Tank 2");
    EXPECT_EQ(W().Slot(5).W().name->text(), "Pump:5");
    EXPECT_EQ(St().config.sensor[2].name, "Tank 2");
    // The field holds at most 99 characters.
    TypeInto(name2, QString(120, 'x'));
    EXPECT_EQ(St().config.sensor[2].name.size(), 99u);
}

TEST_F(GuiSensorConfigTest, FixedSetValueAndToleranceDecideWhereTheyAreChanged) {
    Load();
    W().OnMenu(ui::kMenuConfigure, ui::kItemSensors);  // the sensor panel open beside the displays
    St().config.sensor[1].enable = 1;
    St().config.sensor[1].setValue = 5.0;
    St().config.sensor[1].tolerance = 0.5;
    St().config.sensor[4].setValue = 12.5;
    W().ShowConfiguration();
    const ui::SensorConfigRow& r = W().Sensors().Row(1);
    const ui::SlotWidgets& d = W().Slot(1).W();
    // Not fixed: the configured value is dimmed, the display's field is operable; yet it is copied.
    EXPECT_TRUE(ui::IsDimmed(r.setValue));
    EXPECT_TRUE(ui::IsOperable(d.setValue));
    EXPECT_DOUBLE_EQ(d.setValue->value(), 5.0);
    EXPECT_DOUBLE_EQ(d.tolerance->value(), 0.5);
    EXPECT_DOUBLE_EQ(W().Slot(4).W().setValue->value(), 12.5);

    r.fixSetValue->click();
    EXPECT_FALSE(ui::IsDimmed(r.setValue));
    EXPECT_FALSE(ui::IsOperable(d.setValue));
    EXPECT_TRUE(ui::IsOperable(d.tolerance));
    r.fixTolerance->click();
    EXPECT_FALSE(ui::IsOperable(d.tolerance));

    // Committing one slot's set value copies all eight to the displays and the run's copies.
    ASSERT_TRUE(TypeValue(r.setValue, "6.25"));
    EXPECT_DOUBLE_EQ(d.setValue->value(), 6.25);
    EXPECT_DOUBLE_EQ(St().s().slot[1].displaySetValue, 6.25);
    EXPECT_DOUBLE_EQ(St().s().slot[4].displaySetValue, 12.5);

    // The operator's edit on the display goes to what the run reads.
    r.fixSetValue->click();
    ASSERT_TRUE(TypeValue(d.setValue, "7.5"));
    EXPECT_DOUBLE_EQ(St().s().slot[1].displaySetValue, 7.5);
    EXPECT_DOUBLE_EQ(St().config.sensor[1].setValue, 6.25);
}

TEST_F(GuiSensorConfigTest, ResetButtonsAreDimmedUnlessResetIsEnabled) {
    Load();
    for (int n = 1; n <= 8; ++n) {
        EXPECT_TRUE(ui::IsDimmed(W().Slot(n).W().reset));
    }
    W().Sensors().Row(6).resetEnable->click();
    EXPECT_FALSE(ui::IsDimmed(W().Slot(6).W().reset));
    EXPECT_TRUE(ui::IsDimmed(W().Slot(5).W().reset));
}

TEST_F(GuiSensorConfigTest, LinkDisplaysFollowTheConfigurationAndWorkingSetEndsAtSlot8) {
    Load();
    St().config.sensor[2].enable = 1;
    St().config.sensor[2].protocol = core::Protocol::Tcp;
    St().config.sensor[2].ipAddress = "192.0.2.7";
    St().config.sensor[8].comPort = 11;
    St().config.sensor[8].ipAddress = "sensor8.local";
    W().ShowConfiguration();
    EXPECT_EQ(W().Slot(2).W().ipAddress->text(), "192.0.2.7");
    EXPECT_EQ(W().Slot(8).W().comPort->text(), "COM 11");
    EXPECT_EQ(St().s().comport, 11);
    EXPECT_EQ(St().s().ipBuf, "sensor8.local");
    // The link settings are changed through the connection test, not typed here.
    EXPECT_FALSE(ui::IsOperable(W().Sensors().Row(2).ipAddress));
    EXPECT_FALSE(ui::IsOperable(W().Sensors().Row(2).protocol));
}

}  // namespace
}  // namespace vantorel::testing
