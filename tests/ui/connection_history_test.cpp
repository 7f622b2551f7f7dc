// The server address history of the connection test panel, fed the way an operator feeds it: keys
// typed into the focused address combo box and Return, a pick from its list with the mouse, and an
// address typed and tried with the Try button. Each must land at the top of the list and in the
// history file, and come back at the next start.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "sensorlink/address_history.h"
#include "tests/support/ci.h"
#include "tests/support/sim_process.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"

namespace vantorel::testing {
namespace {

class GuiConnectionHistoryTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        Load();
    }
    ui::ConnectionTestPanel& P() { return W().ConnectionTest(); }
    QComboBox* Address() { return P().C().address; }
    std::string HistoryPath() const { return (Dir() + "/IPComboBox.ini").toStdString(); }
    std::vector<std::string> Stored() const { return sensorlink::LoadAddressHistory(HistoryPath()); }

    // Opens the panel from slot 1's select button and switches it to TCP/IP with the keyboard.
    void OpenForTcp() {
        Click(W().Sensors().Row(1).select);
        ASSERT_TRUE(ui::IsPopupInstalled(P().Panel()));
        FocusByClick(P().C().protocol);
        ASSERT_TRUE(PressKey(Qt::Key_End));
        ASSERT_EQ(P().C().protocol->currentIndex(), 1);
    }
    // Clicks into the address field, clears it and types `text` key by key.
    void TypeAddress(const QString& text) {
        FocusByClick(Address());
        // The keys go to the combo box: its inner field hands the focus to it.
        ASSERT_EQ(QApplication::focusWidget(), Address());
        Address()->lineEdit()->selectAll();
        ASSERT_TRUE(PressKey(Qt::Key_Backspace));
        ASSERT_TRUE(TypeKeys(text));
        ASSERT_EQ(Address()->currentText(), text);
    }
};

TEST_F(GuiConnectionHistoryTest, AddressesTypedAndCommittedWithReturnAreKept) {
    ModalAnswerer answers;
    OpenForTcp();
    for (const char* address : {"127.0.0.1", "localhost", "sensor-3.plant", "localhost"}) {
        TypeAddress(address);
        ASSERT_TRUE(PressKey(Qt::Key_Return));
    }
    const std::vector<std::string> expected{"localhost", "sensor-3.plant", "127.0.0.1"};
    EXPECT_EQ(Stored(), expected);
    ASSERT_EQ(Address()->count(), 3);
    EXPECT_EQ(Address()->itemText(0), "localhost");
    EXPECT_EQ(Address()->currentText(), "localhost");
    // Return confirmed the field and did nothing else: the panel is still open, nothing asked.
    EXPECT_TRUE(ui::IsPopupInstalled(P().Panel()));
    EXPECT_TRUE(answers.seen.empty());

    // Too long for a record: refused with a message, the history unchanged.
    TypeAddress(QString(100, 'h'));
    ASSERT_TRUE(PressKey(Qt::Key_Return));
    ASSERT_EQ(answers.seen.size(), 1u);
    EXPECT_EQ(answers.seen[0].title, "ATTENTION!");
    EXPECT_EQ(Stored(), expected);

    // The next start of the station lists them in the same order.
    ui::RemovePopup(1);
    m_app.reset();
    Load();
    ASSERT_EQ(Address()->count(), 3);
    EXPECT_EQ(Address()->itemText(0), "localhost");
    EXPECT_EQ(Address()->itemText(2), "127.0.0.1");
}

TEST_F(GuiConnectionHistoryTest, AnAddressPickedFromTheListMovesToTheTop) {
    ASSERT_TRUE(sensorlink::SaveAddressHistory(HistoryPath(), {"alpha", "beta", "gamma"}));
    m_app.reset();
    Load();
    OpenForTcp();
    PickFromList(Address(), 2);
    EXPECT_EQ(Address()->currentText(), "gamma");
    EXPECT_EQ(Stored(), (std::vector<std::string>{"gamma", "alpha", "beta"}));
    EXPECT_EQ(Address()->itemText(0), "gamma");
}

TEST_F(GuiConnectionHistoryTest, AnAddressTypedAndTriedIsKept) {
    if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
        SKIP_OR_FAIL_IN_CI("the sensor simulator is not built");
    }
    SimProcess sim({"--tcp", "0", "--id", "HISTORY SENSOR", "--quiet"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    OpenForTcp();
    TypeAddress("127.0.0.1");  // no Return
    FocusByClick(P().C().tcpPort);
    P().C().tcpPort->selectAll();
    ASSERT_TRUE(PressKey(Qt::Key_Backspace));
    ASSERT_TRUE(TypeKeys(QString::number(sim.tcpPort(0))));
    Click(P().C().tryButton);
    EXPECT_EQ(P().C().reply->text().trimmed(), "HISTORY SENSOR");
    EXPECT_EQ(Stored(), std::vector<std::string>{"127.0.0.1"});

    // A test over RS-232 uses no address and stores none.
    TypeAddress("other-host");
    FocusByClick(P().C().protocol);
    ASSERT_TRUE(PressKey(Qt::Key_Home));
    P().C().comPort->setValue(250);  // no such device
    Click(P().C().tryButton);
    EXPECT_EQ(Stored(), std::vector<std::string>{"127.0.0.1"});
}

}  // namespace
}  // namespace vantorel::testing
