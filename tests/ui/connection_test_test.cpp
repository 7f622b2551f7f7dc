// The connection test panel against the sensor simulator: a test over TCP/IP and over RS-232, the
// try button dimmed during its test, Accept into the target slot and the help texts (the address
// history has its own tests).
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <functional>
#include <vector>

#include "sensorlink/address_history.h"
#include "tests/support/ci.h"
#include "tests/support/sim_process.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

// SetUp checks for the simulator program before loading the station, since the tests here start it
// and drive the panel of the loaded window.
class GuiConnectionTestPanelTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
            SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
        }
        Load();
    }
    // Shorthand for the connection test panel of the loaded window.
    ui::ConnectionTestPanel& P() { return W().ConnectionTest(); }

    // Runs a test and notes whether the try button was dimmed before the test showed "TRY" and
    // stayed dimmed until its reply was shown.
    bool TryAndWatchButton() {
        // One change of the try button's enabled state, with the reply text shown when it
        // happened.
        struct Change {
            bool enabled;
            QString reply;  // the reply display at the change
        };
        std::vector<Change> changes;
        // The watcher lives only for this call, so its lambda, which captures `changes` by
        // reference, is never called after the vector is gone.
        EnabledWatcher watcher(P().C().tryButton, [&](bool enabled) {
            changes.push_back({enabled, P().C().reply->text()});
        });
        P().C().tryButton->click();
        // The results are read right after the click, so the test has run to its end within it and
        // the button must be active again.
        EXPECT_FALSE(ui::IsDimmed(P().C().tryButton));
        // True only for exactly two changes: a disable while the reply did not yet read "TRY",
        // then an enable once the final reply was shown, e.g. {false, ""}, {true, "TANK SENSOR
        // A"}. A third change, or an enable while the reply still reads "TRY", gives false.
        return changes.size() == 2 && !changes[0].enabled && changes[0].reply != "TRY" &&
               changes[1].enabled && changes[1].reply == P().C().reply->text() && changes[1].reply != "TRY";
    }

    // Calls `onChange` with the widget's enabled state whenever it changes.
    class EnabledWatcher : public QObject {
      public:
        // Installs itself as an event filter on `widget`. The widget must outlive the watcher,
        // since the destructor removes the filter from it.
        EnabledWatcher(QWidget* widget, std::function<void(bool)> onChange)
            : m_widget(widget), m_onChange(std::move(onChange)) {
            m_widget->installEventFilter(this);
        }
        ~EnabledWatcher() override { m_widget->removeEventFilter(this); }

      protected:
        // isEnabled read at the EnabledChange event gives the new state. Returning false lets the
        // widget handle the event as usual.
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (watched == m_widget && event->type() == QEvent::EnabledChange) {
                m_onChange(m_widget->isEnabled());
            }
            return false;
        }

      private:
        QWidget* m_widget;
        std::function<void(bool)> m_onChange;
    };
};

TEST_F(GuiConnectionTestPanelTest, ATestOverTcpShowsTheIdentificationAndClosesTheLink) {
    // Port 0 lets the simulator pick a free port, which is read back with tcpPort(0).
    SimProcess sim({"--tcp", "0", "--id", "TANK SENSOR A", "--delay", "400"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    // Row 2 is enabled but is not the target, so the test can show later that Accept writes only
    // slot 3. Selecting row 3 opens the panel for it.
    W().Sensors().Row(2).enable->click();
    W().Sensors().Row(3).enable->click();
    W().Sensors().Row(3).select->click();
    // Index 1 is TCP/IP and index 0 RS-232. Choosing TCP/IP swaps the COM-port field for the
    // address field.
    ChooseIndex(P().C().protocol, 1);
    EXPECT_FALSE(ui::IsVisible(P().C().comPort));
    EXPECT_TRUE(ui::IsVisible(P().C().address));
    FocusByClick(P().C().address);  // keys go to the combo box, as an operator's do
    ASSERT_TRUE(TypeKeys("127.0.0.1"));
    TypeInto(P().C().tcpPort, QString::number(sim.tcpPort(0)));

    EXPECT_TRUE(TryAndWatchButton());
    EXPECT_EQ(P().C().reply->text().trimmed(), "TANK SENSOR A");
    // After a TCP/IP test no link is left open, and aktSensor is back at 0.
    EXPECT_EQ(St().s().tcpcon(), 0);
    EXPECT_EQ(St().s().aktSensor, 0);

    // Accept closes the panel and writes the link into slot 3's configuration, its sensor row and
    // its slot display, each showing the address field rather than the COM port.
    P().C().accept->click();
    EXPECT_FALSE(ui::IsPopupInstalled(P().Panel()));
    const config::SensorConfig& s3 = St().config.sensor[3];
    EXPECT_EQ(s3.protocol, core::Protocol::Tcp);
    EXPECT_EQ(s3.ipAddress, "127.0.0.1");
    EXPECT_EQ(s3.portNumber, std::to_string(sim.tcpPort(0)));
    EXPECT_EQ(St().config.sensor[2].ipAddress, "");  // only the target slot
    EXPECT_EQ(W().Sensors().Row(3).ipAddress->text(), "127.0.0.1");
    EXPECT_TRUE(ui::IsVisible(W().Sensors().Row(3).ipAddress));
    EXPECT_FALSE(ui::IsVisible(W().Sensors().Row(3).comPort));
    EXPECT_EQ(W().Slot(3).W().ipAddress->text(), "127.0.0.1");
    EXPECT_TRUE(ui::IsVisible(W().Slot(3).W().ipAddress));
}

// The panel opens with its target slot's own link and no reply of an earlier test, whatever it
// showed for the slot before: Accept without a change leaves the slot's link as it was.
TEST_F(GuiConnectionTestPanelTest, OpensWithTheSlotsOwnLinkSoAcceptChangesNothing) {
    // Slot 5 keeps an IP address though it uses RS-232, so the panel must show every stored field,
    // not only those of the chosen protocol.
    config::Configuration& c = St().config;
    c.sensor[4].protocol = core::Protocol::Tcp;
    c.sensor[4].ipAddress = "10.0.0.7";
    c.sensor[4].portNumber = "10002";
    c.sensor[5].protocol = core::Protocol::Rs232;
    c.sensor[5].comPort = 3;
    c.sensor[5].baudRate = 2;
    c.sensor[5].ipAddress = "10.0.0.9";
    W().ShowConfiguration();
    // Each slot opened after the other, and a reply left from a test of another slot.
    for (const int slot : {4, 5, 4}) {
        SCOPED_TRACE(slot);
        const config::SensorConfig before = c.sensor[slot];
        // A reply left over from before, which opening the panel must clear.
        P().ShowReply("TANK SENSOR A");
        // Enable is clicked only while unchecked, since a click toggles it and slot 4 comes up
        // twice.
        if (!W().Sensors().Row(slot).enable->isChecked()) {
            W().Sensors().Row(slot).enable->click();
        }
        W().Sensors().Row(slot).select->click();
        ASSERT_TRUE(ui::IsPopupInstalled(P().Panel()));
        // The panel names its target, e.g. "SENSOR 4".
        EXPECT_EQ(P().C().target->text(), QStringLiteral("SENSOR %1").arg(slot));
        EXPECT_EQ(P().C().reply->text(), "");
        const bool tcp = before.protocol == core::Protocol::Tcp;
        EXPECT_EQ(P().C().protocol->currentIndex(), tcp ? 1 : 0);
        EXPECT_EQ(ui::IsVisible(P().C().address), tcp);
        EXPECT_EQ(ui::IsVisible(P().C().comPort), !tcp);
        EXPECT_EQ(P().C().address->currentText().toStdString(), before.ipAddress);
        EXPECT_EQ(P().C().tcpPort->text().toStdString(), before.portNumber);
        EXPECT_EQ(P().C().comPort->value(), before.comPort);
        EXPECT_EQ(P().C().baudrate->currentIndex(), before.baudRate);

        // Accept with nothing changed must write back the same five fields.
        P().C().accept->click();
        EXPECT_FALSE(ui::IsPopupInstalled(P().Panel()));
        const config::SensorConfig& after = c.sensor[slot];
        EXPECT_EQ(after.protocol, before.protocol);
        EXPECT_EQ(after.ipAddress, before.ipAddress);
        EXPECT_EQ(after.portNumber, before.portNumber);
        EXPECT_EQ(after.comPort, before.comPort);
        EXPECT_EQ(after.baudRate, before.baudRate);
    }
}

TEST_F(GuiConnectionTestPanelTest, ATestOverRs232LeavesThePortOpenAndASilentSensorTimesOut) {
    // Two pseudo-terminals: the first answers "SERIAL SENSOR", the second, given --silent, never
    // answers.
    SimProcess sim({"--pty", "--id", "SERIAL SENSOR", "--delay", "400", "--pty", "--silent"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    // COM ports 11 and 12 are mapped to the two devices, so the panel's port numbers reach the
    // simulator.
    sensorlink::ComPortMap map;
    map.Set(11, sim.device(0));
    map.Set(12, sim.device(1));
    St().serial.SetPortMap(map);
    W().Sensors().Row(1).select->click();
    // Index 0 is RS-232.
    ChooseIndex(P().C().protocol, 0);
    P().C().comPort->setValue(11);
    ChooseIndex(P().C().baudrate, 1);

    EXPECT_TRUE(TryAndWatchButton());
    EXPECT_EQ(P().C().reply->text().trimmed(), "SERIAL SENSOR");
    // Unlike a TCP/IP test, the serial port stays open after the reply.
    EXPECT_TRUE(St().serial.IsOpen(11));

    // Port 12 leads to the silent device, so the next try ends in "TIMEOUT".
    P().C().comPort->setValue(12);
    P().C().tryButton->click();
    EXPECT_EQ(P().C().reply->text(), "TIMEOUT");

    // Accept stores what the panel shows, port 12 and baud index 1, even though its last test
    // timed out.
    P().C().accept->click();
    EXPECT_EQ(St().config.sensor[1].protocol, core::Protocol::Rs232);
    EXPECT_EQ(St().config.sensor[1].comPort, 12);
    EXPECT_EQ(St().config.sensor[1].baudRate, 1);
}

TEST_F(GuiConnectionTestPanelTest, RightClicksShowTheHelpTexts) {
    // Collects the modal messages shown, each with its title and text.
    ModalAnswerer answers;
    struct Help {
        QWidget* control;
        const char* text;
    };
    // Each control with its help text. For the address, the event goes to the combo box's line
    // edit, where a right-click lands.
    const Help helps[] = {
        {P().C().protocol, " Select RS232 or TCP/IP Interface. "},
        {P().C().comPort, " Select a serial COM-PORT."},
        {P().C().baudrate,
         "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work with the "
         "same "
         "Baudrate. "},
        {P().C().address->lineEdit(), " Select a Server by name or IP address."},
        {P().C().tcpPort, " Select a port number."},
        {P().C().tryButton, " Try to connect sensor."},
        {P().C().accept, " Accept settings and close panel."},
        {P().C().reply, " Displays serial interface status messages."},
    };
    for (const Help& h : helps) {
        // The context-menu event is sent straight to the control, at a point inside it, as a mouse
        // right-click would produce it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), h.control->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(h.control, &event);
        ASSERT_FALSE(answers.seen.empty());
        EXPECT_EQ(answers.seen.back().title, "INFO!");
        EXPECT_EQ(answers.seen.back().text, h.text);
    }
    // One message per control and no more, eight in all.
    EXPECT_EQ(answers.seen.size(), std::size(helps));
}

}  // namespace
}  // namespace vantorel::testing
