// The recorder with the Modbus server: a port it cannot have is said once and the run records in
// full; a listen address that is not one is wrong usage.
#include <gtest/gtest.h>

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>

#include "tests/support/recorder_config.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

class RecorderModbus : public vantorel::testing::RecorderConfigTest {};

TEST_F(RecorderModbus, PortInUseIsSaidOnceAndTheRunRecords) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 1.0);
    cfg.record.values = 2;
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::LocalHost, 0));
    const QString listen = "127.0.0.1:" + QString::number(holder.serverPort());

    QProcess rec;
    rec.start(ProgramPath("vantorel-recorder"),
              {"--quiet", "--station-dir", dir.path(), "--modbus-listen", listen, Save()});
    ASSERT_TRUE(rec.waitForFinished(30000));
    const QString err = QString::fromLocal8Bit(rec.readAllStandardError());
    EXPECT_EQ(rec.exitCode(), 0) << err.toStdString();
    EXPECT_EQ(err.count("modbus: cannot listen on " + listen), 1) << err.toStdString();
    QFile file(dir.path() + "/_Tank.dat");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromLatin1(file.readAll())
                  .count(QRegularExpression("^\\d", QRegularExpression::MultilineOption)),
              2);

    for (const char* wrong : {"localhost:1502", "127.0.0.1", "127.0.0.1:70000", "[::1]1502"}) {
        QProcess bad;
        bad.start(ProgramPath("vantorel-recorder"),
                  {"--station-dir", dir.path(), "--modbus-listen", wrong, Save()});
        ASSERT_TRUE(bad.waitForFinished(10000));
        EXPECT_EQ(bad.exitCode(), 2) << wrong;
    }
}

}  // namespace
