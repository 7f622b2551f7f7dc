// What the main window tells the operator around a Start: the status line names the run being
// prepared, a slot that cannot be reached says why on its status display, and the no-data
// indicator stands out as an alarm on the slot's display and on its summary tile.
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPort>

#include "sensorlink/serial_ports.h"
#include "tests/support/refusing_port.h"
#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"
#include "ui/status_line.h"

namespace vantorel::testing {
namespace {

class GuiRunFeedbackTest : public StationFixture {
  protected:
    void SetUp() override {
        StationFixture::SetUp();
        Load();
    }
    // Starts a run and notes, when the question about the unreachable slot comes, the status line
    // and the slot's status display; the question is answered No.
    void StartAndWatch(int slot) {
        ModalAnswerer answers;
        answers.onMessage = [&](const ModalAnswerer::Seen& seen) {
            if (seen.text.rfind("Can not establish connection", 0) == 0) {
                statusLine = W().Status().Text().toStdString();
                slotStatus = W().Slot(slot).W().status->text().toStdString();
            }
        };
        Menu(ui::kMenuRun, ui::kItemStart);
        EXPECT_TRUE(answers.Saw("Recording aborted."));
    }
    std::string statusLine;
    std::string slotStatus;
};

TEST_F(GuiRunFeedbackTest, TheStatusLineNamesTheRunBeingPrepared) {
    const RefusingPort refusing;
    const int port = refusing.port();
    ASSERT_GT(port, 0);
    struct Case {
        uint16_t mode;
        const char* expected;
    };
    const Case cases[] = {{0, "Preparing | Counted interval recording | Cycle 0 of 25"},
                          {1, "Preparing | Continuous interval recording | Cycle 0"},
                          {2, "Preparing | Triggered recording | "}};
    for (const Case& c : cases) {
        St().config.sensor[1] = SimTcpSensor(port, "Tank", 5.0, 0.5);
        St().config.record.mode = core::RecordModeFromStored(c.mode);
        St().config.record.values = 25;
        StartAndWatch(1);
        EXPECT_EQ(statusLine, c.expected) << "mode " << c.mode;
    }
}

TEST_F(GuiRunFeedbackTest, AnUnreachableSlotSaysWhyOnItsStatus) {
    const RefusingPort refusing;
    const int port = refusing.port();
    ASSERT_GT(port, 0);
    St().config.sensor[1] = SimTcpSensor(port, "Tank", 5.0, 0.5);
    StartAndWatch(1);
    EXPECT_EQ(slotStatus, "CONNECTION FAILURE: FailedToConnect (127.0.0.1:" + std::to_string(port) +
                              ": Connection refused)");

    // A COM port that leads to no device.
    sensorlink::ComPortMap map;
    map.Set(9, (Dir() + "/no-such-adapter").toStdString());
    St().serial.SetPortMap(map);
    St().config.sensor[1].enable = 0;
    St().config.sensor[2] = SimSerialSensor(9, "Line", 5.0, 0.5);
    StartAndWatch(2);
    EXPECT_EQ(slotStatus, "CONNECTION FAILURE: No serial port found (" + Dir().toStdString() +
                              "/no-such-adapter: No such file or directory)");

    // A port that another program holds.
    if (!QFile::exists(ProgramPath("vantorel-sensorsim"))) {
        return;
    }
    SimProcess sim({"--pty", "--quiet"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    QSerialPort holder(QString::fromStdString(sim.device(0)));
    ASSERT_TRUE(holder.open(QIODevice::ReadWrite)) << holder.errorString().toStdString();
    map.Set(9, sim.device(0));
    St().serial.SetPortMap(map);
    StartAndWatch(2);
    EXPECT_EQ(slotStatus, "CONNECTION FAILURE: Cannot open port (" + sim.device(0) +
                              ": Permission error while locking the device)");
}

// Share of the label's pixels that are alarm red, and whether it holds light (text) pixels.
struct Look {
    double red = 0.0;
    bool light = false;
};
Look LookOf(QWidget* label) {
    const QImage image = label->grab().toImage();
    int red = 0;
    bool light = false;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 180 && c.green() < 60 && c.blue() < 60;
            light = light || (c.red() > 230 && c.green() > 230 && c.blue() > 230);
        }
    }
    return {static_cast<double>(red) / std::max(1, image.width() * image.height()), light};
}

TEST_F(GuiRunFeedbackTest, TheNoDataIndicatorIsARedAlarmInBothPlaces) {
    W().ShowNoData(3, true);
    const ui::SlotWidgets& w = W().Slot(3).W();
    for (QLabel* indicator : {w.noData, w.mainNoData}) {
        ASSERT_TRUE(indicator->isVisible()) << indicator->objectName().toStdString();
        const Look look = LookOf(indicator);
        EXPECT_GT(look.red, 0.5) << indicator->objectName().toStdString();
        EXPECT_TRUE(look.light) << indicator->objectName().toStdString() << ": no readable text";
    }
    W().ShowNoData(3, false);
    EXPECT_FALSE(w.noData->isVisible());
    EXPECT_FALSE(w.mainNoData->isVisible());
}

}  // namespace
}  // namespace vantorel::testing
