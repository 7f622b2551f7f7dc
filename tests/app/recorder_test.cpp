// The headless recorder as a whole process: its exit codes, its reply lines, and SIGTERM as Stop.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <csignal>

#include "config/config_file.h"
#include "core/shared_state.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

struct Result {
    int exitCode = -1;
    QString out;
    QString err;
};

Result RunRecorder(const QStringList& args, int killAfterMs = -1) {
    QProcess p;
    p.start(ProgramPath("vantorel-recorder"), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    if (killAfterMs >= 0) {
        p.waitForFinished(killAfterMs);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    }
    EXPECT_TRUE(p.waitForFinished(30000));
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

class RecorderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        cfg.output.saveData = 1;
        cfg.output.directory = dir.path().toStdString();
        cfg.output.automaticName = 1;
        cfg.output.saveColumn[6] = 1;
        cfg.record.mode = 0;
        cfg.record.interval = 1;
        cfg.record.values = 2;
    }

    void TcpSlot(int n, int port, const std::string& name) {
        cfg.sensor[n] = vantorel::testing::SimTcpSensor(port, name, 5.0, 0.5);
    }

    QString Save() {
        auto s = std::make_unique<core::SharedState>();
        s->file_name = (dir.path() + "/run.cfg").toStdString();
        EXPECT_EQ(config::SaveConfigurationFileToDisk(*s, cfg), 0);
        return QString::fromStdString(s->file_name);
    }

    QTemporaryDir dir;
    config::Configuration cfg;
};

}  // namespace

TEST_F(RecorderTest, UsageErrorsExitWithTwo) {
    const QString missing = dir.path() + "/missing.cfg";
    for (const QStringList& args : {QStringList{}, QStringList{"--frobnicate", "x.cfg"},
                                    QStringList{"--param", "3=x", "x.cfg"}, QStringList{missing}}) {
        const Result r = RunRecorder(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

TEST_F(RecorderTest, CountedRunPrintsEveryReplyAndExitsWithZero) {
    SimProcess sim({"--tcp", "0", "--gf", "const:5.2", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(3, sim.tcpPort(0), "Tank");
    const Result r = RunRecorder({Save()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << r.out.toStdString();
    for (const QString& line : lines) {
        const QStringList f = line.split('\t');
        ASSERT_EQ(f.size(), 9) << line.toStdString();
        EXPECT_EQ(f[1], "3");
        EXPECT_EQ(f[2], "Tank");
        EXPECT_DOUBLE_EQ(f[3].toDouble(), 5.2);
        EXPECT_EQ(f[8], "IN");
    }
    EXPECT_TRUE(r.err.contains("slot 3: TRY"));
    EXPECT_TRUE(QFile::exists(dir.path() + "/_Tank.dat"));
    // The summary comes after every run; the log only with its option.
    EXPECT_TRUE(r.err.contains("Summary Slot 3 Tank\treplies 2\tmean 5.2000\t")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/_run.log"));
}

// GF 5.0, 5.2, 5.4 against 5 ± 0.5. After two values: mean 5.1, s = 0.1414, Cp = 1 / (6 s) = 1.179,
// Cpk = 0.4 / (3 s) = 0.943; after three: mean 5.2, s = 0.2, Cp = 0.833, Cpk = 0.3 / 0.6 = 0.500.
TEST_F(RecorderTest, SwitchesAddCapabilityColumnsAndTheRunLog) {
    SimProcess sim({"--tcp", "0", "--gf", "ramp:5.0:0.2", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(3, sim.tcpPort(0), "Tank");
    cfg.record.values = 3;
    const Result r = RunRecorder({"--capability", "--run-log", Save()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QStringList expected[] = {{"", ""}, {"1.179", "0.943"}, {"0.833", "0.500"}};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split('\t');
        ASSERT_EQ(f.size(), 11) << lines[i].toStdString();
        EXPECT_EQ(f[8], "IN");
        EXPECT_EQ(f.mid(9), expected[i]) << lines[i].toStdString();
    }
    EXPECT_TRUE(
        r.err.contains("Summary Slot 3 Tank\treplies 3\tmean 5.2000\tdeviation 0.2000\tsmallest "
                       "5.0000\tlargest 5.4000\tout of tolerance 0.00 %\tCp 0.833\tCpk 0.500\n"))
        << r.err.toStdString();
    QFile log(dir.path() + "/_run.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\tStart\tconfiguration "));
    EXPECT_TRUE(text.contains("\tSummary\tSlot 3 Tank\treplies 3\t"));
}

TEST_F(RecorderTest, FailedOrAbandonedStartExitsWithOne) {
    SimProcess sim({"--tcp", "0", "--silent", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Mute");
    const QString config = Save();

    // The sensor does not answer and --proceed is not given: the run is abandoned.
    Result r = RunRecorder({config});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Recording aborted.")) << r.err.toStdString();

    // An enabled run-time parameter without its value: refused before anything connects.
    cfg.product.enable[7] = 1;
    cfg.product.text[7] = "Batch";
    r = RunRecorder({Save()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("--param 7")) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("TRY"));
}

TEST_F(RecorderTest, SigtermStopsAContinuousRunWithCompleteFiles) {
    SimProcess sim({"--tcp", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(2, sim.tcpPort(0), "Flow");
    cfg.record.mode = 1;
    cfg.product.enable[6] = 1;
    cfg.product.text[6] = "Batch";
    const Result r = RunRecorder({"--param", "6=B-17", Save()}, 3500);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile f(dir.path() + "/_Flow.dat");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    EXPECT_TRUE(data.contains("Parameter 6:\tBatch = B-17\r\n"));
    EXPECT_TRUE(data.endsWith("\r\n"));
    EXPECT_GE(r.out.count('\n'), 2);
    EXPECT_EQ(data.count("\r\n") - 6, r.out.count('\n'));
}
