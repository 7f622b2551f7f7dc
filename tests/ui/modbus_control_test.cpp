// The run commanded from a PLC: the station with its windows serves Modbus with control allowed for
// the loopback client, and an independent client (libmodbus) writes the coils Start, Pause,
// Continue and Stop. Each acts as the Run menu's item would, and leaves the menus as that item
// would; what the menu refuses is refused with 0x04, and a Start that would need somebody at the
// station is refused, the reason on the status line.
#include <modbus/modbus.h>

#include <QFile>
#include <QMessageBox>
#include <atomic>
#include <cerrno>
#include <thread>

#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/status_line.h"
#include "ui/toolkit.h"

namespace vantorel::testing {
namespace {

class ModbusControlTest : public StationFixture {
  protected:
    void WriteOptions(int port, const std::string& clients) {
        QFile f(Dir() + "/Station.cfg");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Modbus]\r\nEnabled = 1\r\nPort = %1\r\nAllow Control = 1\r\n"
                               "Control Clients = \"%2\"\r\n")
                    .arg(port)
                    .arg(QString::fromStdString(clients))
                    .toUtf8());
    }

    // Writes `value` to coil `coil` from a client on a thread of its own while this thread
    // processes events (the station answers here). 0, or the errno of the exception.
    int WriteCoil(int coil, int value) {
        std::atomic<bool> done = false;
        int result = -2;
        std::thread t([&] {
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", m_port);
            modbus_set_response_timeout(ctx, 5, 0);
            if (modbus_connect(ctx) == 0) {
                result = modbus_write_bit(ctx, coil, value) == 1 ? 0 : errno;
                modbus_close(ctx);
            }
            modbus_free(ctx);
            done = true;
        });
        core::WaitUntil(core::Timer() + 10.0, [&] { return done.load(); });
        t.join();
        return result;
    }

    void LoadWithSensor(const SimProcess& sim) {
        // Port 0: the server takes a free port and says which.
        WriteOptions(0, "10.0.0.5, 127.0.0.1");
        ASSERT_FALSE(HasFatalFailure());
        Load();
        ASSERT_NE(App().Plant(), nullptr);
        m_port = App().Plant()->Server().Port();
        ASSERT_NE(m_port, 0);
        config::Configuration& c = St().config;
        c.sensor[1].enable = 1;
        c.sensor[1].name = "Tank A";
        c.sensor[1].protocol = core::Protocol::Tcp;
        c.sensor[1].ipAddress = "127.0.0.1";
        c.sensor[1].portNumber = std::to_string(sim.tcpPort(0));
        c.sensor[1].setValue = 5.0;
        c.sensor[1].tolerance = 0.5;
        c.record.mode = core::RecordMode::Continuous;
        c.record.interval = 1;
        c.output.saveData = 0;
        W().ShowConfiguration();
    }

    // The Run menu's items that can be chosen now, in menu order.
    std::string Enabled() {
        std::string items;
        for (const auto& [item, name] :
             {std::pair{ui::kItemStart, "Start"}, std::pair{ui::kItemPause, "Pause"},
              std::pair{ui::kItemContinue, "Continue"}, std::pair{ui::kItemStop, "Stop"}}) {
            if (!ui::IsMenuDimmed(W().Menus().Item(item))) {
                items += items.empty() ? name : std::string(" ") + name;
            }
        }
        return items;
    }

    int m_port = 0;
};

TEST_F(ModbusControlTest, CoilsActAsTheRunMenuAndWhatItRefusesGives0x04) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    LoadWithSensor(sim);
    ASSERT_FALSE(HasFatalFailure());
    ModalAnswerer answers;
    ASSERT_EQ(Enabled(), "Start");

    // Nothing to pause, continue or stop while idle; a write of 0 does nothing.
    EXPECT_EQ(WriteCoil(1, 1), EMBXSFAIL);
    EXPECT_EQ(WriteCoil(2, 1), EMBXSFAIL);
    EXPECT_EQ(WriteCoil(3, 1), EMBXSFAIL);
    EXPECT_EQ(WriteCoil(0, 0), 0);
    EXPECT_FALSE(App().Runs().Active());

    ASSERT_EQ(WriteCoil(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return App().Runs().Status().state == core::RunState::Running; }));
    ASSERT_TRUE(WaitFor([&] { return App().Runs().Status().cycles >= 1; }));
    EXPECT_EQ(Enabled(), "Pause Stop");
    EXPECT_EQ(WriteCoil(0, 1), EMBXSFAIL);  // no second run

    ASSERT_EQ(WriteCoil(1, 1), 0);
    EXPECT_EQ(App().Runs().Status().state, core::RunState::Paused);
    EXPECT_EQ(Enabled(), "Continue Stop");
    EXPECT_EQ(W().Status().Text().left(6), QStringLiteral("Paused"));
    EXPECT_EQ(WriteCoil(1, 1), EMBXSFAIL);

    ASSERT_EQ(WriteCoil(2, 1), 0);
    EXPECT_EQ(App().Runs().Status().state, core::RunState::Running);
    EXPECT_EQ(Enabled(), "Pause Stop");

    ASSERT_EQ(WriteCoil(3, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return !App().Runs().Active(); }));
    EXPECT_EQ(Enabled(), "Start");
    EXPECT_TRUE(answers.seen.empty()) << answers.seen.front().text;
    EXPECT_EQ(App().Plant()->Server().Counts().refusedWrites, 0u);
}

TEST_F(ModbusControlTest, AStartThatNeedsSomebodyAtTheStationIsRefusedAndSaysWhy) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    LoadWithSensor(sim);
    ASSERT_FALSE(HasFatalFailure());

    // A run-time parameter would have to be typed.
    St().config.product.enable[7] = 1;
    St().config.product.text[7] = "Batch";
    EXPECT_EQ(WriteCoil(0, 1), EMBXSFAIL);
    EXPECT_TRUE(W().Status().Text().endsWith(
        "Modbus Start refused: run-time parameters must be typed at the station"))
        << W().Status().Text().toStdString();
    St().config.product.enable[7] = 0;

    // A message box is open at the station.
    QMessageBox box(QMessageBox::Information, "About", "open", QMessageBox::Ok, &W());
    box.open();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == &box; }));
    EXPECT_EQ(WriteCoil(0, 1), EMBXSFAIL);
    EXPECT_TRUE(W().Status().Text().endsWith("Modbus Start refused: a window is open at the station"));
    box.close();
    ASSERT_TRUE(WaitFor([&] { return QApplication::activeModalWidget() == nullptr; }));
    EXPECT_FALSE(App().Runs().Active());
    EXPECT_EQ(Enabled(), "Start");

    // With nothing in the way it starts; the run-state fields stay beside the notice.
    ASSERT_EQ(WriteCoil(0, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return App().Runs().Status().state == core::RunState::Running; }));
    EXPECT_TRUE(W().Status().Text().startsWith("Running | Continuous interval recording"))
        << W().Status().Text().toStdString();
    ASSERT_EQ(WriteCoil(3, 1), 0);
    ASSERT_TRUE(WaitFor([&] { return !App().Runs().Active(); }));
}

}  // namespace
}  // namespace vantorel::testing
