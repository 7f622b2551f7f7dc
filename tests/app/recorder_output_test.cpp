// The recorder's reply lines and messages as a user meets them: lines reach stdout as they happen
// (also when stdout is a file), a stdout that nobody reads never holds the recording up (lines are
// left out of stdout, never out of the files, and counted), --quiet leaves them out, and every
// failure says what failed: the file, the device or the address, and the system's reason.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFileSystemWatcher>
#include <QProcess>
#include <QRegularExpression>
#include <QSerialPort>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>

#include "config/config_file.h"
#include "core/event_wait.h"
#include "core/shared_state.h"
#include "tests/support/recorder_config.h"
#include "tests/support/refusing_port.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

class RecorderOutputTest : public vantorel::testing::RecorderConfigTest {
  protected:
    void SetUp() override {
        RecorderConfigTest::SetUp();
        cfg.record.mode =
            core::RecordMode::Triggered;  // triggered: replies at the sensor's pace until stopped
    }
    QString DataFile() const { return dir.path() + "/_Flow.dat"; }
    // Data lines in the output file: every CR LF after the five of the header.
    int DataLines() const {
        QFile f(DataFile());
        return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count("\r\n")) - 5 : -1;
    }
    // Waits, woken by every change of the output file, until it holds `lines` data lines.
    bool WaitForDataLines(int lines, double seconds = 20.0) {
        QFileSystemWatcher watcher;
        const auto done = [&] {
            if (watcher.files().isEmpty() && QFile::exists(DataFile())) {
                watcher.addPath(DataFile());
            }
            return DataLines() >= lines;
        };
        QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, [] {});
        QObject::connect(&watcher, &QFileSystemWatcher::directoryChanged, [] {});
        watcher.addPath(dir.path());
        return core::WaitUntil(core::Timer() + seconds, done);
    }
    void Start(QProcess& p, const QStringList& args) {
        p.start(ProgramPath("vantorel-recorder"), args);
        ASSERT_TRUE(p.waitForStarted(5000));
    }
    // SIGTERM, then the exit code (-1 for a crash or a hang).
    static int Stop(QProcess& p) {
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        if (!p.waitForFinished(20000)) {
            p.kill();
            return -1;
        }
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(RecorderOutputTest, ReplyLinesReachAFileAsTheyHappen) {
    SimProcess sim({"--tcp", "0", "--rate", "20", "--quiet"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);
    const QString out = dir.path() + "/stdout.txt";
    QProcess p;
    p.setStandardOutputFile(out);
    Start(p, {Save()});
    ASSERT_TRUE(WaitForDataLines(5)) << p.readAllStandardError().toStdString();
    // Each reply's line goes to stdout before its file line is written.
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray lines = f.readAll();
    EXPECT_GE(lines.count('\n'), 5) << "while running, stdout held: " << lines.toStdString();
    EXPECT_TRUE(lines.endsWith('\n'));
    EXPECT_EQ(p.state(), QProcess::Running);
    EXPECT_EQ(Stop(p), 0);
}

TEST_F(RecorderOutputTest, AStdoutNobodyReadsNeverHoldsTheRecordingUp) {
    SimProcess sim({"--tcp", "0", "--rate", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);
    // stdout is a pipe (a FIFO) that is read only at the end: it fills after about 64 KiB.
    const QString fifo = dir.path() + "/stdout.fifo";
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    const int reader = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    QProcess p;
    p.setStandardOutputFile(fifo);
    Start(p, {Save()});
    // Far more lines than the pipe can hold (about 800 of them).
    const bool recorded = WaitForDataLines(4000);
    const int exitCode = Stop(p);
    ASSERT_TRUE(recorded) << "the recording stalled at " << DataLines() << " lines";
    EXPECT_EQ(exitCode, 0);

    int piped = 0;
    char buffer[65536];
    for (ssize_t n; (n = ::read(reader, buffer, sizeof(buffer))) > 0;) {
        piped += static_cast<int>(std::count(buffer, buffer + n, '\n'));
    }
    ::close(reader);
    const QString err = QString::fromUtf8(p.readAllStandardError());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(\\d+) reply lines were left out of stdout")).match(err);
    ASSERT_TRUE(m.hasMatch()) << err.toStdString();
    // Every reply is in the file; stdout has what it could take, and the rest is counted.
    EXPECT_EQ(DataLines(), piped + m.captured(1).toInt());
    EXPECT_GT(piped, 0);
}

// `recorder 2>&1 | consumer` with a consumer that stalls: stdout and stderr share one pipe that
// nobody reads, filled to its last byte while the run goes on. Status lines keep coming (a sensor
// that closes its connection every 20 frames, with reconnect on); the recording goes on, and
// SIGINT still ends the run at once with every file complete.
TEST_F(RecorderOutputTest, AStderrNobodyReadsNeverHoldsTheRecordingOrItsEndUp) {
    SimProcess sim({"--quiet", "--rate", "100", "--tcp", "0", "--tcp", "0", "--close-after", "20"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);
    cfg.sensor[3] = vantorel::testing::SimTcpSensor(sim.tcpPort(1), "Drop", 5.0, 0.5);
    const QString fifo = dir.path() + "/console.fifo";
    ASSERT_EQ(::mkfifo(qPrintable(fifo), 0600), 0);
    // The test's own end of the pipe: it keeps the pipe open and fills it, and never reads.
    const int pipeEnd = ::open(qPrintable(fifo), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(pipeEnd, 0);
    QProcess p;
    p.setStandardOutputFile(fifo);
    p.setStandardErrorFile(fifo);
    Start(p, {"--reconnect", "--run-log", Save()});
    ASSERT_TRUE(WaitForDataLines(20));

    // Fill the pipe: large writes, then single bytes into the last page, until it takes no byte.
    static char block[65536];
    while (::write(pipeEnd, block, sizeof(block)) > 0) {
    }
    while (::write(pipeEnd, block, 1) == 1) {
    }
    ASSERT_EQ(errno, EAGAIN);
    const auto logText = [&] {
        QFile f(dir.path() + "/_run.log");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    const int reconnectsBefore = static_cast<int>(logText().count("reconnected after"));
    // The run goes on while its status lines find the pipe full.
    const int linesWhenFull = DataLines();
    const bool goesOn = WaitForDataLines(linesWhenFull + 300);
    const int reconnectsWhileFull = static_cast<int>(logText().count("reconnected after")) - reconnectsBefore;
    char byte = 0;
    EXPECT_EQ(::write(pipeEnd, &byte, 1), -1) << "the pipe had room again";

    const auto signalled = std::chrono::steady_clock::now();
    ::kill(static_cast<pid_t>(p.processId()), SIGINT);
    const bool ended = p.waitForFinished(15000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signalled).count();
    if (!ended) {
        p.kill();
        p.waitForFinished(5000);
    }
    ::close(pipeEnd);
    EXPECT_TRUE(goesOn) << "the recording stalled at " << DataLines() << " lines once the pipe was full";
    EXPECT_GE(reconnectsWhileFull, 2) << "slot 3 gave no status lines while the pipe was full";
    ASSERT_TRUE(ended) << "SIGINT did not end the recorder";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    // Stop and summary are given at most 2 s of stderr that takes nothing.
    EXPECT_LT(seconds, 8.0);
    QFile data(DataFile());
    ASSERT_TRUE(data.open(QIODevice::ReadOnly));
    EXPECT_TRUE(data.readAll().endsWith("\r\n"));
    const QString log = logText();
    EXPECT_TRUE(log.contains("\tStop\r\n")) << log.toStdString();
    EXPECT_TRUE(log.contains("Summary\tSlot 2 Flow")) << log.toStdString();
    EXPECT_TRUE(log.endsWith("\r\n"));
}

TEST_F(RecorderOutputTest, QuietLeavesTheReplyLinesOut) {
    SimProcess sim({"--tcp", "0", "--rate", "50", "--quiet"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);
    QProcess p;
    Start(p, {"--quiet", Save()});
    ASSERT_TRUE(WaitForDataLines(10));
    EXPECT_EQ(Stop(p), 0);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    EXPECT_TRUE(p.readAllStandardError().contains("slot 2: TRY"));
}

struct Outcome {
    int exitCode = -1;
    QString err;
};

Outcome RunToEnd(const QStringList& args, const QString& workingDir = {}) {
    QProcess p;
    if (!workingDir.isEmpty()) {
        p.setWorkingDirectory(workingDir);
    }
    p.start(ProgramPath("vantorel-recorder"), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    EXPECT_TRUE(p.waitForFinished(30000));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardError())};
}

TEST_F(RecorderOutputTest, AConfigurationFileThatCannotBeReadExitsWithOne) {
    const struct {
        QString path;
        const char* reason;
    } cases[] = {{dir.path() + "/missing.cfg", "no such file"}, {dir.path(), "not a file"}};
    for (const auto& c : cases) {
        const Outcome r = RunToEnd({c.path});
        EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("cannot read the configuration file " + c.path + ": " + c.reason))
            << r.err.toStdString();
    }
}

TEST_F(RecorderOutputTest, AConfigurationWithoutAnEnabledSlotSaysSo) {
    cfg.record.mode = core::RecordMode::Counted;
    cfg.record.values = 1;
    cfg.record.interval = 0;
    const QString config = Save();
    const Outcome r = RunToEnd({config});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains("no slot is enabled in " + config)) << r.err.toStdString();
}

TEST_F(RecorderOutputTest, FailuresNameWhatFailedAndWhy) {
    SimProcess sim({"--quiet", "--tcp", "0", "--tcp", "0", "--silent"});
    ASSERT_TRUE(sim.ok());
    const vantorel::testing::RefusingPort closed;
    const int closedPort = closed.port();
    ASSERT_GT(closedPort, 0);
    cfg.record.mode = core::RecordMode::Counted;
    cfg.record.values = 1;
    cfg.record.interval = 0;
    const config::SensorConfig answering = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);

    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString workingDir;
        QString expected;
    };
    const QString missingDir = dir.path() + "/no-such-dir";
    const std::vector<Case> cases = {
        {"output directory missing",
         [&] {
             cfg.sensor[2] = answering;
             cfg.output.directory = missingDir.toStdString();
         },
         {},
         "Can not create Output File. | " + missingDir + "/_Flow.dat: No such file or directory"},
        {"the default directory D: is relative",
         [&] {
             cfg.sensor[2] = answering;
             cfg.output.directory = "D:";
         },
         dir.path(),
         "Can not create Output File. | " + dir.path() + "/D:/_Flow.dat: No such file or directory"},
        {"TCP server not listening",
         [&] { cfg.sensor[2] = vantorel::testing::SimTcpSensor(closedPort, "Flow", 5.0, 0.5); },
         {},
         QStringLiteral("slot 2: CONNECTION FAILURE: FailedToConnect (127.0.0.1:%1: Connection refused)")
             .arg(closedPort)},
        {"COM port without a device",
         [&] { cfg.sensor[2] = vantorel::testing::SimSerialSensor(200, "Flow", 5.0, 0.5); },
         {},
         "slot 2: CONNECTION FAILURE: No serial port found (/dev/ttyS199: No such file or directory)"},
        {"silent TCP sensor",
         [&] { cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(1), "Flow", 5.0, 0.5); },
         {},
         QStringLiteral("slot 2: CONNECTION FAILURE: no reply from 127.0.0.1:%1 within 3 s")
             .arg(sim.tcpPort(1))},
    };
    for (const Case& c : cases) {
        cfg = config::Configuration{};
        cfg.output.saveData = 1;
        cfg.output.directory = dir.path().toStdString();
        cfg.output.automaticName = 1;
        cfg.output.saveColumn[6] = 1;
        cfg.record.values = 1;
        cfg.record.interval = 0;
        c.arrange();
        const Outcome r = RunToEnd({"--overwrite", Save()}, c.workingDir);
        EXPECT_EQ(r.exitCode, 1) << c.what;
        EXPECT_TRUE(r.err.contains(c.expected)) << c.what << ": " << r.err.toStdString();
    }
}

}  // namespace
