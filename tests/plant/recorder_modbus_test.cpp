// The recorder with the Modbus server: a port it cannot have is said once and the run records in
// full; a listen address that is not one is wrong usage; a control client may pause, continue and
// stop its run, never start one.
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <cerrno>

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QThread>

#include "tests/support/recorder_config.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

// Adds nothing to its base: the tests use the cfg, dir and Save() it gives.
class RecorderModbus : public vantorel::testing::RecorderConfigTest {};

TEST_F(RecorderModbus, PortInUseIsSaidOnceAndTheRunRecords) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    // tcpPort(0) is the port of the simulator's first TCP sensor.
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 1.0);
    // Two values, so a full run leaves exactly two lines that start with a digit in the data file.
    cfg.record.values = 2;
    // The holder keeps a free localhost port bound for the whole test, so the recorder's listen on
    // it must fail.
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString listen = "127.0.0.1:" + QString::number(holder.serverPort());

    QProcess rec;
    rec.start(ProgramPath("vantorel-recorder"),
              {"--quiet", "--station-dir", dir.path(), "--modbus-listen", listen, Save()});
    ASSERT_TRUE(rec.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(rec.readAllStandardError());
    EXPECT_EQ(rec.exitCode(), 0) << err.toStdString();
    // A count of exactly 1 fails both when the message is missing and when it repeats.
    EXPECT_EQ(err.count("modbus: cannot listen on " + listen), 1) << err.toStdString();
    QFile file(dir.path() + "/_Tank.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll())
                  .count(QRegularExpression("^\\d", QRegularExpression::MultilineOption)),
              2);

    // A host name, no port, a port above 65535, and an IPv6 address with no colon before its port.
    // Each must end the recorder with exit code 2.
    for (const char* wrong : {"localhost:1502", "127.0.0.1", "127.0.0.1:70000", "[::1]1502"}) {
        QProcess bad;
        bad.start(ProgramPath("vantorel-recorder"),
                  {"--station-dir", dir.path(), "--modbus-listen", wrong, Save()});
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_EQ(bad.exitCode(), 2) << wrong;
    }
}

TEST_F(RecorderModbus, AControlClientPausesContinuesAndStopsTheRunButCannotStartOne) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 1.0);
    // Continuous recording every second keeps the run going until the client's Stop below.
    cfg.record.mode = core::RecordMode::Continuous;
    cfg.record.interval = 1;
    QFile options(dir.path() + "/Station.cfg");
    ASSERT_TRUE(options.open(QIODevice::WriteOnly));
    options.write("[Modbus]\r\nAllow Control = 1\r\nControl Clients = \"127.0.0.1\"\r\n");
    options.close();

    QProcess rec;
    // Makes waitForReadyRead wait for stderr, where the serving line is written.
    rec.setReadChannel(QProcess::StandardError);
    rec.start(ProgramPath("vantorel-recorder"),
              {"--quiet", "--station-dir", dir.path(), "--modbus-listen", "127.0.0.1:0", Save()});
    // The port it took, from its stderr.
    QString err;
    QRegularExpressionMatch serving;
    const QRegularExpression servingLine("modbus: serving on 127\\.0\\.0\\.1:(\\d+)");
    // Matches against all stderr so far, and reads more until the line appears or 10 s pass with
    // nothing new.
    while (!(serving = servingLine.match(err)).hasMatch() && rec.waitForReadyRead(10000)) {
        err += QString::fromLocal8Bit(rec.readAllStandardError());
    }
    ASSERT_TRUE(serving.hasMatch()) << err.toStdString();
    modbus_t* ctx = modbus_new_tcp("127.0.0.1", serving.captured(1).toInt());
    modbus_set_response_timeout(ctx, 5, 0);
    ASSERT_EQ(modbus_connect(ctx), 0) << modbus_strerror(errno);
    // 0 when the single coil write is acknowledged (modbus_write_bit returns 1); otherwise errno,
    // which is EMBXSFAIL when the server answers with a failure exception.
    const auto write = [&](int coil) { return modbus_write_bit(ctx, coil, 1) == 1 ? 0 : errno; };
    // Until the run records (run state 2), as a PLC would wait for it.
    uint16_t state = 0;
    // Up to 200 reads 50 ms apart, about 10 s. Input register 0 holds the run state.
    for (int i = 0; i < 200 && state != 2; ++i) {
        ASSERT_EQ(modbus_read_input_registers(ctx, 0, 1, &state), 1) << modbus_strerror(errno);
        QThread::msleep(50);
    }
    ASSERT_EQ(state, 2);
    EXPECT_EQ(write(0), EMBXSFAIL);  // the recorder starts its one run itself
    EXPECT_EQ(write(2), EMBXSFAIL);  // nothing to continue while recording
    // Coil 1 pauses. A second pause is refused while paused. Coil 2 then continues, and coil 3
    // stops the run, which ends the process.
    EXPECT_EQ(write(1), 0);
    EXPECT_EQ(write(1), EMBXSFAIL);
    EXPECT_EQ(write(2), 0);
    EXPECT_EQ(write(3), 0);
    modbus_close(ctx);
    modbus_free(ctx);
    ASSERT_TRUE(rec.waitForFinished(20000));
    // The stderr written after the serving line was found.
    err += QString::fromLocal8Bit(rec.readAllStandardError());
    EXPECT_EQ(rec.exitCode(), 0) << err.toStdString();
    // Each command is said once it is taken or refused, in the words of the coils written above.
    for (const char* said : {"modbus: Start from a client refused", "modbus: Continue from a client refused",
                             "modbus: Pause from a client taken", "modbus: Pause from a client refused",
                             "modbus: Continue from a client taken", "modbus: Stop from a client taken"}) {
        EXPECT_TRUE(err.contains(said)) << said << "\n" << err.toStdString();
    }
}

}  // namespace
