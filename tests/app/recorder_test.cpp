// The headless recorder as a whole process: its exit codes, its reply lines, the answers to the
// station's questions, SIGTERM as Stop, and numbers under a decimal-comma locale.
#include <gtest/gtest.h>

#include <locale.h>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "core/shared_state.h"
#include "tests/support/ci.h"
#include "tests/support/recorder_config.h"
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

// Runs a program of the program directory to its end. With `stopAfterLines` > 0 it gets SIGTERM
// once that many lines have come on its stdout.
Result RunProgram(const QString& program, const QStringList& args, int stopAfterLines = 0,
                  const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(ProgramPath(program), args);
    EXPECT_TRUE(p.waitForStarted(5000));
    QByteArray out;
    if (stopAfterLines > 0) {
        const QDeadlineTimer deadline(30000);
        while (out.count('\n') < stopAfterLines && !deadline.hasExpired() &&
               p.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
            out += p.readAllStandardOutput();
        }
        EXPECT_GE(out.count('\n'), stopAfterLines) << "no reply line came before the run ended";
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
    }
    EXPECT_TRUE(p.waitForFinished(30000));
    Result r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(out + p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

Result RunRecorder(const QStringList& args, int stopAfterLines = 0,
                   const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    return RunProgram("vantorel-recorder", args, stopAfterLines, env);
}

QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The data lines of an output file (the lines after the column names), each without its date and
// time and without its CR LF.
std::vector<std::string> DataColumns(const QByteArray& file) {
    std::vector<std::string> columns;
    bool data = false;
    for (const QByteArray& line : file.split('\n')) {
        if (data && !line.isEmpty()) {
            columns.push_back(
                line.mid(line.indexOf('\t', line.indexOf('\t') + 1) + 1).chopped(1).toStdString());
        }
        data = data || line.startsWith("Date\tTime\t");
    }
    return columns;
}

class RecorderTest : public vantorel::testing::RecorderConfigTest {
  protected:
    void TcpSlot(int n, int port, const std::string& name) {
        cfg.sensor[n] = vantorel::testing::SimTcpSensor(port, name, 5.0, 0.5);
    }
};

}  // namespace

TEST_F(RecorderTest, UsageErrorsExitWithTwo) {
    // An existing, valid configuration file: only the option parser can refuse these.
    const QString config = Save();
    const struct {
        QStringList args;
        QString inMessage;
    } cases[] = {
        {{}, "no configuration file"},           {{"--frobnicate", config}, "--frobnicate"},
        {{"--param", "3=x", config}, "--param"}, {{"--param", "7", config}, "--param"},
        {{"--output-base"}, "--output-base"},    {{config, config}, "one configuration file"},
    };
    for (const auto& c : cases) {
        const Result r = RunRecorder(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(r.exitCode, 2) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.startsWith("vantorel-recorder: ")) << what << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.section('\n', 0, 0).contains(c.inMessage)) << what << "\n" << r.err.toStdString();
        EXPECT_EQ(r.out, "") << what;
    }
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.dat"}).isEmpty());
}

TEST_F(RecorderTest, CountedRunPrintsEveryReplyAndExitsWithZero) {
    // GF 4.8, 5.2, 5.6 against 5.0 +- 0.5: two inside, the third outside.
    SimProcess sim({"--tcp", "0", "--gf", "ramp:4.8:0.4", "--pp", "const:1.5", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(3, sim.tcpPort(0), "Tank");
    cfg.record.values = 3;
    const QDateTime before = QDateTime::currentDateTime();
    const Result r = RunRecorder({Save()});
    const QDateTime after = QDateTime::currentDateTime();
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();

    // After each reply: GF, PP, mean, sample deviation, % out, verdict.
    const char* const expected[] = {
        "4.800000 1.500000 4.800000 0.000000 0.00 IN",
        "5.200000 1.500000 5.000000 0.282843 0.00 IN",
        "5.600000 1.500000 5.200000 0.400000 33.33 OUT",
    };
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    QDateTime previous = before.addMSecs(-1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(lines[i].toStdString());
        const QStringList f = lines[i].split('\t');
        ASSERT_EQ(f.size(), 9);
        const QDateTime time = QDateTime::fromString(f[0], "yyyy-MM-dd HH:mm:ss.zzz");
        ASSERT_TRUE(time.isValid()) << f[0].toStdString();
        EXPECT_GE(time, previous);
        EXPECT_LE(time, after);
        previous = time;
        EXPECT_EQ(f[1], "3");
        EXPECT_EQ(f[2], "Tank");
        EXPECT_EQ(f.mid(3).join(' ').toStdString(), expected[i]);
    }
    EXPECT_TRUE(r.err.contains("slot 3: TRY\n"));
    // The file of the same run holds the same replies (GF is the one column saved).
    EXPECT_EQ(DataColumns(ReadFile(dir.path() + "/_Tank.dat")),
              (std::vector<std::string>{"4.800000\t", "5.200000\t", "5.600000\t"}));
    // The summary comes after every run; the log only with its option.
    EXPECT_TRUE(r.err.contains("Summary Slot 3 Tank\treplies 3\tmean 5.2000\t")) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.path() + "/_run.log"));
}

// GF 5.0, 5.2, 5.4 against 5 ± 0.5; the columns after IN/OUT are Pp, Ppk, Cp, Cpk. After two
// values: mean 5.1, s = 0.1414, Pp = 1 / (6 s) = 1.179, Ppk = 0.4 / (3 s) = 0.943; moving range 0.2,
// within sigma 0.2 / 1.128 = 0.1773, Cp = 0.940, Cpk = 0.752. After three: mean 5.2, s = 0.2,
// Pp = 0.833, Ppk = 0.3 / 0.6 = 0.500, Cp = 0.940, Cpk = 0.564.
TEST_F(RecorderTest, SwitchesAddCapabilityColumnsAndTheRunLog) {
    SimProcess sim({"--tcp", "0", "--gf", "ramp:5.0:0.2", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(3, sim.tcpPort(0), "Tank");
    cfg.record.values = 3;
    const Result r = RunRecorder({"--capability", "--run-log", Save()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3) << r.out.toStdString();
    const QStringList expected[] = {
        {"", "", "", ""}, {"1.179", "0.943", "0.940", "0.752"}, {"0.833", "0.500", "0.940", "0.564"}};
    for (int i = 0; i < 3; ++i) {
        const QStringList f = lines[i].split('\t');
        ASSERT_EQ(f.size(), 13) << lines[i].toStdString();
        EXPECT_EQ(f[8], "IN");
        EXPECT_EQ(f.mid(9), expected[i]) << lines[i].toStdString();
    }
    EXPECT_TRUE(
        r.err.contains("Summary Slot 3 Tank\treplies 3\tmean 5.2000\tdeviation 0.2000\tsmallest "
                       "5.0000\tlargest 5.4000\tout of tolerance 0.00 %\tCp 0.940\tCpk 0.564\tPp 0.833\tPpk "
                       "0.500\n"))
        << r.err.toStdString();
    QFile log(dir.path() + "/_run.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("\tStart\tconfiguration "));
    EXPECT_TRUE(text.contains("\tSummary\tSlot 3 Tank\treplies 3\t"));
}
// Limits frozen in the station's windows judge the recorder's run from its first reading, for the
// sensor name and set value they were frozen with; the recorder leaves the file as it was.
TEST_F(RecorderTest, FrozenLimitsOfTheStationDirectoryJudgeTheRun) {
    SimProcess sim({"--tcp", "0", "--gf", "ramp:5.0:0.2", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(3, sim.tcpPort(0), "Tank");
    cfg.record.values = 3;
    // CL 5, MR-bar 0.1128: sigma 0.1, limits 4.7 .. 5.3; the ramp's third reading, 5.4, is beyond.
    const QByteArray limits =
        "[Slot 3]\r\nSensor Name = \"Tank\"\r\nSet Value = 5\r\nCentre = 5\r\nMean Moving Range = 0.1128\r\n"
        "[Slot 4]\r\nSensor Name = \"Tank\"\r\nSet Value = 5\r\nCentre = 9\r\nMean Moving Range = 1\r\n";
    QFile file(dir.path() + "/ControlLimits.cfg");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(limits);
    file.close();
    const Result r = RunRecorder({"--control-charts", "--run-log", "--station-dir", dir.path(), Save()});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QByteArray log = ReadFile(dir.path() + "/_run.log");
    EXPECT_TRUE(log.contains("\tSlot 3 Tank\tout of control\tN1\t5.4000\tlimits 4.7000 .. 5.3000\r\n"))
        << log.toStdString();
    EXPECT_TRUE(r.err.contains("\trule violations N1 1, N2 0, N3 0, N5 0\n")) << r.err.toStdString();
    EXPECT_EQ(ReadFile(dir.path() + "/ControlLimits.cfg"), limits);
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
    cfg.record.mode = core::RecordMode::Continuous;
    cfg.product.enable[6] = 1;
    cfg.product.text[6] = "Batch";
    const Result r = RunRecorder({"--param", "6=B-17", Save()}, 1);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains("stopping")) << r.err.toStdString();
    const QByteArray data = ReadFile(dir.path() + "/_Flow.dat");
    EXPECT_TRUE(data.contains("Parameter 6:\tBatch = B-17\r\n"));
    EXPECT_TRUE(data.endsWith("\r\n"));
    // Every reply printed is in the file, complete.
    const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_GE(lines.size(), 1);
    EXPECT_EQ(DataColumns(data).size(), static_cast<std::size_t>(lines.size()));
    for (const std::string& columns : DataColumns(data)) {
        EXPECT_EQ(columns, "5.000000\t");
    }
}

// `--reconnect` as an operator runs it: a triggered recording whose sensor closes its connection
// after every 10 frames. After the set-up's lines (TRY, the identification), its stderr says each
// drop (the no-data lamp, then the status) and return of the slot, in order; the slot stays in the
// run, and every reply printed is in the file. Without the switch the slot leaves the run at the
// first close and says so once.
TEST_F(RecorderTest, ReconnectKeepsADroppingSensorInTheRunAndSaysSoOnStderr) {
    for (const bool reconnect : {true, false}) {
        SCOPED_TRACE(reconnect ? "--reconnect" : "without --reconnect");
        SimProcess sim({"--tcp", "0", "--quiet", "--rate", "20", "--close-after", "10"});
        ASSERT_TRUE(sim.ok());
        TcpSlot(2, sim.tcpPort(0), "Drop");
        cfg.record.mode = core::RecordMode::Triggered;
        QProcess p;
        p.start(ProgramPath("vantorel-recorder"), reconnect
                                                      ? QStringList{"--reconnect", "--overwrite", Save()}
                                                      : QStringList{"--overwrite", Save()});
        ASSERT_TRUE(p.waitForStarted(5000));
        // Nine replies on the identification's connection, then nine on each later one: 30 lines
        // span at least two reconnects. Without reconnect, the end is the slot's leaving.
        QByteArray out;
        QByteArray err;
        const QDeadlineTimer deadline(30000);
        // Ready-read waits on stdout only; stderr is taken at each turn as well.
        while (!deadline.hasExpired() &&
               (reconnect ? out.count('\n') < 30 : !err.contains("Sensor is Disconnected."))) {
            p.waitForReadyRead(100);
            out += p.readAllStandardOutput();
            err += p.readAllStandardError();
        }
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        ASSERT_TRUE(p.waitForFinished(15000));
        out += p.readAllStandardOutput();
        err += p.readAllStandardError();
        EXPECT_EQ(p.exitCode(), 0) << err.toStdString();
        const QStringList slotLines =
            QString::fromUtf8(err).split('\n', Qt::SkipEmptyParts).filter(QRegularExpression("^slot 2: "));
        ASSERT_GE(slotLines.size(), 3) << err.toStdString();
        EXPECT_EQ(slotLines[0], "slot 2: TRY");
        const QStringList after = slotLines.mid(2);
        if (reconnect) {
            // "no data" and "reconnecting (1)" at each close, "reconnected" at each return.
            ASSERT_GE(after.size(), 6) << err.toStdString();
            const char* const cycle[] = {"slot 2: no data", "slot 2: reconnecting (1)",
                                         "slot 2: reconnected"};
            for (qsizetype i = 0; i < after.size(); ++i) {
                EXPECT_EQ(after[i], cycle[i % 3]) << err.toStdString();
            }
        } else {
            EXPECT_EQ(after.join('|'), "slot 2: no data|slot 2: Sensor is Disconnected.")
                << err.toStdString();
        }
        const qsizetype lines = out.count('\n');
        EXPECT_EQ(DataColumns(ReadFile(dir.path() + "/_Drop.dat")).size(), static_cast<std::size_t>(lines));
        EXPECT_EQ(lines >= 30, reconnect) << lines << " reply lines";
    }
}

// Each answer to a question of the Start, through a real run. The recorder recognises a question
// by its text: should a question be reworded, its answer would silently become No, and the run
// here would not take place.
TEST_F(RecorderTest, ProceedOverwriteAndOutputBaseAnswerTheirQuestions) {
    SimProcess sim({"--tcp", "0", "--silent", "--tcp", "0", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(1), "Good");
    cfg.record.values = 1;

    {
        SCOPED_TRACE("--proceed");
        TcpSlot(4, sim.tcpPort(0), "Mute");
        const QString config = Save();
        const Result r = RunRecorder({"--proceed", config});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("Can not establish connection to Sensor: | Mute")) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("-> Yes\n")) << r.err.toStdString();
        ASSERT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
        EXPECT_EQ(r.out.section('\t', 1, 2), "1\tGood");
        EXPECT_EQ(DataColumns(ReadFile(dir.path() + "/_Good.dat")).size(), 1u);
        EXPECT_FALSE(QFile::exists(dir.path() + "/_Mute.dat"));
        cfg.sensor[4] = {};
    }
    {
        SCOPED_TRACE("--overwrite");
        const QString path = dir.path() + "/_Good.dat";
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly | QIODevice::Truncate));
        old.write("an earlier run\r\n");
        old.close();
        const Result r = RunRecorder({"--overwrite", Save()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("already exist(s): | " + path)) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains("-> Yes\n")) << r.err.toStdString();
        const QByteArray data = ReadFile(path);
        EXPECT_TRUE(data.startsWith("\t\tData Monitoring Results \r\n")) << data.toStdString();
        EXPECT_FALSE(data.contains("an earlier run"));
        EXPECT_EQ(DataColumns(data), std::vector<std::string>{"5.000000\t"});
    }
    {
        SCOPED_TRACE("--output-base");
        cfg.output.manualName = 1;
        cfg.output.automaticName = 0;
        ASSERT_FALSE(dir.path().contains('.')) << "the chosen name is cut at its first dot";
        ASSERT_TRUE(QDir(dir.path()).mkdir("runs"));
        const Result r = RunRecorder({"--output-base", dir.path() + "/runs/batch7.txt", Save()});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        EXPECT_EQ(r.out.count('\n'), 1) << r.out.toStdString();
        EXPECT_EQ(DataColumns(ReadFile(dir.path() + "/runs/batch7_Good.dat")),
                  std::vector<std::string>{"5.000000\t"});
    }
}

// A decimal-comma locale changes no number the programs write or read: reply lines, output files
// and configuration files keep the decimal point.
TEST_F(RecorderTest, DecimalCommaLocaleKeepsTheDecimalPoint) {
    const char* const german = "de_DE.UTF-8";
    locale_t probe = ::newlocale(LC_ALL_MASK, german, nullptr);
    if (probe == nullptr) {
        SKIP_OR_FAIL_IN_CI(std::string(german) +
                           " is not generated on this machine (scripts/install-deps.sh generates it)");
    }
    ::freelocale(probe);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", german);
    env.insert("LANG", german);
    {
        // The environment really does write numbers with a decimal comma.
        QProcess printf;
        printf.setProcessEnvironment(env);
        printf.start("/usr/bin/printf", {"%.1f", "1.5"});
        ASSERT_TRUE(printf.waitForFinished(10000));
        ASSERT_EQ(printf.readAllStandardOutput(), "1,5");
    }

    SimProcess sim({"--tcp", "0", "--gf", "const:5.3", "--pp", "const:1.5", "--quiet"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Komma");
    // 5.3 lies inside 5.25 +- 0.1; read without their fractions (5 +- 0) the band would leave it out.
    cfg.sensor[1].setValue = 5.25;
    cfg.sensor[1].tolerance = 0.1;
    cfg.record.values = 1;
    const QString config = Save();
    ASSERT_TRUE(ReadFile(config).contains("= 5.25\r\n")) << ReadFile(config).toStdString();

    const Result r = RunRecorder({config}, 0, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList f = r.out.trimmed().split('\t');
    ASSERT_EQ(f.size(), 9) << r.out.toStdString();
    EXPECT_EQ(f.mid(3).join(' ').toStdString(), "5.300000 1.500000 5.300000 0.000000 0.00 IN");
    EXPECT_EQ(DataColumns(ReadFile(dir.path() + "/_Komma.dat")), std::vector<std::string>{"5.300000\t"});

    // The configuration tool reads and writes the file alike in both locales.
    const QString german_out = dir.path() + "/de.cfg";
    const QString plain_out = dir.path() + "/c.cfg";
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    plain.insert("LC_ALL", "C");
    EXPECT_EQ(RunProgram("vantorel-config", {"normalize", config, german_out}, 0, env).exitCode, 0);
    EXPECT_EQ(RunProgram("vantorel-config", {"normalize", config, plain_out}, 0, plain).exitCode, 0);
    EXPECT_FALSE(ReadFile(german_out).isEmpty());
    EXPECT_EQ(ReadFile(german_out), ReadFile(plain_out));
    EXPECT_TRUE(ReadFile(german_out).contains("= 5.25\r\n"));
    const Result shown = RunProgram("vantorel-config", {"show", config}, 0, env);
    EXPECT_TRUE(shown.out.contains("= 5.25")) << shown.out.toStdString();
    EXPECT_FALSE(shown.out.contains("5,25")) << shown.out.toStdString();
}
