// Files from real runs: the recorder records a simulated sensor (its channels counting up with
// every reply) in each naming and with several sets of saved columns; the review reads every
// reading in order, finds the run log beside the file with the slot's band, and its figures over
// the whole file are those of the run's own summary.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <map>

#include "review/band_track.h"
#include "review/run_log.h"
#include "review/selection_stats.h"
#include "tests/support/recorder_config.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using namespace vantorel::review;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

namespace {

constexpr const char* kColumnNames[10] = {"",    "CH_REF", "CH_DIR", "CH_DIF", "NORM",
                                          "INT", "GF",     "PP",     "VECTOR", "TEMP"};

struct RunCase {
    const char* name;
    std::vector<int> columns;  // Save DATAk to file
    bool manual;               // manual naming with --output-base, else automatic
    bool parameters;           // parameters 1 and 3 in the header (and, automatic, in the name)
    const char* file;          // the file's name in the directory
};

class RecordedRuns : public vantorel::testing::RecorderConfigTest,
                     public ::testing::WithParamInterface<RunCase> {};

// The recorder's summary figures of the slot: name -> value ("replies", "mean", ..., "Cp").
std::map<std::string, double> SummaryOf(const QString& err) {
    std::map<std::string, double> figures;
    const QRegularExpression line(QStringLiteral("^Summary Slot 2 Flow\\t(.*)$"),
                                  QRegularExpression::MultilineOption);
    const auto match = line.match(err);
    if (!match.hasMatch()) {
        return figures;
    }
    for (QString field : match.captured(1).split('\t')) {
        if (field.endsWith(" %")) {
            field.chop(2);
        }
        const int blank = static_cast<int>(field.lastIndexOf(' '));
        figures[field.left(blank).toStdString()] = field.mid(blank + 1).toDouble();
    }
    return figures;
}

TEST_P(RecordedRuns, EveryReadingInOrderAndTheRunsOwnFigures) {
    const RunCase& c = GetParam();
    SimProcess sim({"--tcp", "0", "--gf", "normal:50:2:7", "--pp", "const:1.5", "--channels", "count",
                    "--rate", "100", "--quiet"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 50.0, 3.0);
    cfg.record.mode = core::RecordMode::Triggered;
    cfg.output.saveColumn = {};
    for (const int k : c.columns) {
        cfg.output.saveColumn[static_cast<std::size_t>(k)] = 1;
    }
    if (c.parameters) {
        cfg.product.enable[1] = cfg.product.enable[3] = 1;
        cfg.product.text[1] = "A12";
        cfg.product.text[3] = "X";
        cfg.output.paramInName[1] = cfg.output.paramInName[3] = 1;
    }
    QStringList args = {"--run-log", "--capability", "--station-dir", dir.path()};
    if (c.manual) {
        cfg.output.manualName = 1;
        cfg.output.automaticName = 0;
        args << "--output-base" << dir.filePath("batch7.txt");
    }
    args << Save();

    QProcess recorder;
    recorder.start(ProgramPath("vantorel-recorder"), args);
    ASSERT_TRUE(recorder.waitForStarted(5000));
    // Stopped as an operator would, after 120 replies; every reply line is one data line.
    QByteArray out;
    const QDeadlineTimer deadline(30000);
    while (out.count('\n') < 120 && !deadline.hasExpired() &&
           recorder.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
        out += recorder.readAllStandardOutput();
    }
    ::kill(static_cast<pid_t>(recorder.processId()), SIGTERM);
    ASSERT_TRUE(recorder.waitForFinished(30000));
    const QString err = QString::fromUtf8(recorder.readAllStandardError());
    ASSERT_EQ(recorder.exitCode(), 0) << err.toStdString();

    const RecordedFile file = ReadRecordedFile(dir.filePath(c.file).toStdString());
    ASSERT_TRUE(file.HeaderRead()) << (file.problems.empty() ? "" : ProblemText(file.problems[0]));
    EXPECT_TRUE(file.problems.empty()) << ProblemText(file.problems[0]);
    EXPECT_EQ(file.sensorName, "Flow");
    EXPECT_EQ(file.parameters.size(), c.parameters ? 2u : 0u);
    std::vector<std::string> names;
    for (const int k : c.columns) {
        names.emplace_back(kColumnNames[k]);
    }
    EXPECT_EQ(file.columnNames, names);
    ASSERT_GE(file.Size(), 120u);

    // The counting channels: no reading lost, doubled or out of order.
    for (const char* counter : {"CH_REF", "TEMP"}) {
        const std::span<const double> values = file.Column(counter);
        for (std::size_t i = 1; i < values.size(); ++i) {
            ASSERT_EQ(values[i], values[i - 1] + 1) << counter << " at reading " << i;
        }
    }

    // The run log beside the file, with the slot's band.
    const std::string logPath = RunLogPathFor(file);
    ASSERT_FALSE(logPath.empty());
    const RunLog log = ReadRunLog(logPath);
    ASSERT_TRUE(log.read) << logPath;
    EXPECT_TRUE(log.problems.empty());
    const RunLogSlot* slot = SlotForFile(log, file);
    ASSERT_NE(slot, nullptr);
    ASSERT_EQ(slot->bands.size(), 1u);
    EXPECT_EQ(slot->bands[0].band, (Band{50.0, 3.0}));
    EXPECT_TRUE(log.stop);

    const std::map<std::string, double> summary = SummaryOf(err);
    ASSERT_FALSE(summary.empty()) << err.toStdString();
    EXPECT_EQ(summary.at("replies"), static_cast<double>(file.Size()));
    if (file.ColumnIndex("GF") < 0) {
        return;
    }
    const SelectionStats s = StatsOf(file, file.ColumnIndex("GF"), SelectAll(file), BandTrack(*slot));
    EXPECT_NEAR(*s.mean, summary.at("mean"), 0.00005 + 1e-9);
    EXPECT_NEAR(*s.deviation, summary.at("deviation"), 0.00005 + 1e-9);
    EXPECT_EQ(*s.smallest, summary.at("smallest"));
    EXPECT_EQ(*s.largest, summary.at("largest"));
    EXPECT_NEAR(*s.percentOut, summary.at("out of tolerance"), 0.005 + 1e-9);
    EXPECT_NEAR(*s.capability.cp, summary.at("Cp"), 0.0005 + 1e-9);
    EXPECT_NEAR(*s.capability.cpk, summary.at("Cpk"), 0.0005 + 1e-9);
    EXPECT_NEAR(*s.capability.pp, summary.at("Pp"), 0.0005 + 1e-9);
    EXPECT_NEAR(*s.capability.ppk, summary.at("Ppk"), 0.0005 + 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RecordedRuns,
    ::testing::Values(RunCase{"GfAutomaticWithParameters", {6}, false, true, "A12_X_Flow.dat"},
                      RunCase{"AllNineManual", {1, 2, 3, 4, 5, 6, 7, 8, 9}, true, false, "batch7_Flow.dat"},
                      RunCase{"CountersAndPpNoGf", {1, 7, 9}, false, false, "_Flow.dat"},
                      RunCase{"NoColumn", {}, true, true, "batch7_Flow.dat"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

}  // namespace
