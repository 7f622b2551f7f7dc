// vantorel-review's command line as a script runs it: exit codes 0, 1 and 2, the messages on
// stderr (FILE:LINE: reason), the --stats lines, the CSV export, bounds inclusive to the second,
// and the band from --band, --config or the run log beside the files.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "config/config_file.h"
#include "core/shared_state.h"
#include "tests/review/review_files.h"
#include "tests/support/sim_process.h"

using vantorel::testing::Header;
using vantorel::testing::kGoodLines;
using vantorel::testing::ReadBytes;
using vantorel::testing::WriteBytes;

namespace {

// The result of one run. code stays -1 when the program did not finish within 30 s or did not exit
// normally, so checks on the code fail instead of waiting.
struct ReviewRun {
    int code = -1;
    std::string out;
    std::string err;
};

// Runs vantorel-review with args to completion and collects stdout and stderr separately. On a
// timeout or crash it kills the process and returns empty output.
ReviewRun Review(const QStringList& args) {
    QProcess process;
    process.start(vantorel::testing::ProgramPath("vantorel-review"), args);
    ReviewRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        process.kill();
        return run;
    }
    run.code = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

// The first line of every --stats output: tab separated and LF ended, unlike the CR LF files it
// reads.
constexpr char kStatsHeader[] =
    "file\tcount\tmean\tsd\tmin\tmax\tpercent_out\tcp\tcpk\tpp\tppk\tfirst\tlast\n";

class ReviewCli : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The space in this name reaches the program as part of one argument, since QProcess
        // passes arguments without a shell.
        tankA = Path("A12_Tank A.dat");
        // The three readings, then a torn last line.
        WriteBytes(tankA.toStdString(),
                   Header("Tank A", "GF\tPP\t") + std::string(kGoodLines) + "12-12-2026\t19:10:46\t5.1");
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    QString tankA;
};

// Figures for 5.0, 5.2 and 4.9 with band 5±0.1: the mean is 15.1 / 3 = 5.033333, and the sample sd
// is sqrt(0.046667 / 2) = 0.152753. Only 5.2 lies outside 4.9..5.1, so 1 of 3 gives 33.33. pp =
// 0.2 / (6 × 0.152753) = 0.218 and ppk = 0.066667 / (3 × 0.152753) = 0.145. cp and cpk come out
// lower, so they rest on a different spread than the sample sd.
TEST_F(ReviewCli, StatsLineAndTheSkippedLineOnStderr) {
    const ReviewRun run = Review({"--stats", tankA, "--band", "5,0.1"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string(kStatsHeader) + tankA.toStdString() +
                           "\t3\t5.033333\t0.152753\t4.900000\t5.200000\t33.33\t0.150\t0.100\t0.218\t0.145\t"
                           "2026-12-12T19:10:44\t2026-12-12T19:10:45\n");
    EXPECT_EQ(run.err, tankA.toStdString() +
                           ":10: torn last line (no line end), not read: "
                           "\"12-12-2026\\t19:10:46\\t5.1\"\n");
}

// Without a band the judgement and the indices are empty; one reading has no deviation.
TEST_F(ReviewCli, EmptyWhereUndefined) {
    // --to accepts the space form and is inclusive, so both readings at 19:10:44 count. PP is 1.2
    // in both, so sd is 0, and with no band the five judgement fields stay empty.
    const ReviewRun run = Review({"--stats", "--to", "2026-12-12 19:10:44", tankA, "--column", "PP"});
    EXPECT_EQ(run.code, 0);
    EXPECT_EQ(run.out, std::string(kStatsHeader) + tankA.toStdString() +
                           "\t2\t1.200000\t0.000000\t1.200000\t1.200000\t\t\t\t\t\t2026-12-12T19:10:44\t"
                           "2026-12-12T19:10:44\n");
    // A --from after the last reading leaves no reading: count 0, and all eleven later fields are
    // empty, first and last included.
    const ReviewRun none = Review({"--stats", "--from", "2026-12-13T00:00:00", tankA});
    EXPECT_EQ(none.out, std::string(kStatsHeader) + tankA.toStdString() + "\t0\t\t\t\t\t\t\t\t\t\t\t\n");
    // A column the file did not save: no readings of it, and stderr says why.
    const ReviewRun noColumn = Review({"--stats", tankA, "--column", "TEMP"});
    // An unsaved column is not an error: the exit is 0 and the output is the same empty line as
    // for no readings.
    EXPECT_EQ(noColumn.code, 0);
    EXPECT_EQ(noColumn.out, none.out);
    EXPECT_NE(noColumn.err.find(tankA.toStdString() + ": no column TEMP in this file\n"), std::string::npos);
}

// A file that cannot be opened or is not an output file: exit 1, said on stderr, the others done.
TEST_F(ReviewCli, TheOtherFilesAreStillDone) {
    const QString text = Path("notes.txt");
    WriteBytes(text.toStdString(), "shopping list\n");
    const QString missing = Path("missing.dat");
    const ReviewRun run = Review({"--stats", missing, tankA, text});
    // The missing file and the non-output file give exit 1, yet tankA's line is still printed; the
    // missing file gets no line at all.
    EXPECT_EQ(run.code, 1);
    EXPECT_EQ(run.out.substr(0, sizeof(kStatsHeader) - 1), kStatsHeader);
    EXPECT_NE(run.out.find(tankA.toStdString() + "\t3\t"), std::string::npos);
    EXPECT_EQ(run.out.find("missing.dat"), std::string::npos);
    EXPECT_NE(run.err.find(missing.toStdString() + ": cannot be opened: No such file or directory\n"),
              std::string::npos);
    // The text file is rejected at its first line.
    EXPECT_NE(run.err.find(text.toStdString() + ":1: not an output file: "), std::string::npos);

    const QString csv = Path("out.csv");
    // The export also carries on past a file that cannot be opened. The header keeps the file
    // column because two files were given. The first 32 bytes are the 25-byte header plus the
    // start of the first time.
    EXPECT_EQ(Review({"--export", csv, tankA, missing}).code, 1);
    EXPECT_EQ(ReadBytes(csv.toStdString()).substr(0, 32), "time,reading,GF,PP,file\r\n2026-12");
}

TEST_F(ReviewCli, WrongUsageIsExitTwo) {
    // Each case must give exit 2, stderr starting with "vantorel-review: " and the message, usage
    // text after it, and nothing on stdout.
    const std::vector<std::pair<QStringList, std::string>> cases = {
        {{"--stats"}, "no files given"},
        {{"--export", "o.csv"}, "no files given"},
        {{"--stats", tankA, "--bogus"}, "unknown option --bogus"},
        {{"--stats", tankA, "--from"}, "--from needs a value"},
        {{"--stats", tankA, "--from", "12-12-2026 19:10:44"}, "--from takes YYYY-MM-DD HH:MM:SS"},
        {{"--stats", tankA, "--to", "2026-12-12 19:10"}, "--to takes YYYY-MM-DD HH:MM:SS"},
        {{"--stats", tankA, "--from", "2026-12-12 19:10:45", "--to", "2026-12-12 19:10:44"},
         "--from is after --to"},
        {{"--stats", tankA, "--band", "5"}, "--band takes SET,TOL"},
        {{"--stats", tankA, "--band", "5,0.1", "--config", "x.cfg"},
         "--band and --config cannot be given together"},
        {{"--stats", tankA, "--export", "o.csv"}, "--stats and --export cannot be given together"},
        {{"--export", "o.txt", tankA}, "--export writes OUT.csv, OUT.png, OUT.svg or OUT.pdf"},
        {{"--export", "o.csv", tankA, "--size", "800x600"}, "--size is for an image export"},
        {{"--export", "o.png", tankA, "--size", "800"}, "--size takes WxH"},
        {{"--stats", tankA, "--column", "GF", "--column", "PP"}, "--column given twice"},
    };
    for (const auto& [args, message] : cases) {
        const ReviewRun run = Review(args);
        EXPECT_EQ(run.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(run.err.rfind("vantorel-review: " + message, 0), 0u) << run.err;
        EXPECT_NE(run.err.find("Usage: vantorel-review"), std::string::npos);
        EXPECT_EQ(run.out, "");
    }
#ifndef VANTOREL_REVIEW_WINDOW
    // The window's build draws pictures (tests/review_ui); this one says it cannot.
    for (const char* image : {"chart.png", "chart.SVG", "chart.pdf"}) {
        // Without the window build an image export is refused whole, and no file is made.
        // "chart.SVG" shows the extension is matched regardless of case, since ".txt" gets a
        // different message.
        const ReviewRun run = Review({"--export", Path(image), tankA});
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(run.err, "vantorel-review: image export needs the window build\n");
        EXPECT_FALSE(QFile::exists(Path(image)));
    }
#endif
}

// Both bounds inclusive to the second, a T accepted; several files get the file column.
TEST_F(ReviewCli, ExportBetweenInclusiveBounds) {
    // Tank B has readings just before, inside and just after the bounds, and only its 19:10:45
    // reading falls inside. It has no PP, so that field is empty. Its reading number 2 is its
    // position in its own file.
    const QString other = Path("_Tank B.dat");
    WriteBytes(other.toStdString(), Header("Tank B", "GF\t", "") +
                                        "12-12-2026\t19:10:43\t1.000000\t\r\n"
                                        "12-12-2026\t19:10:45\t2.000000\t\r\n"
                                        "12-12-2026\t19:10:46\t3.000000\t\r\n");
    const QString csv = Path("out.csv");
    const ReviewRun run = Review(
        {"--export", csv, "--from", "2026-12-12T19:10:44", "--to", "2026-12-12 19:10:45", tankA, other});
    EXPECT_EQ(run.code, 0) << run.err;
    EXPECT_EQ(ReadBytes(csv.toStdString()),
              "time,reading,GF,PP,file\r\n"
              "2026-12-12T19:10:44,1,5.000000,1.200000," +
                  tankA.toStdString() +
                  "\r\n"
                  "2026-12-12T19:10:44,2,5.200000,1.200000," +
                  tankA.toStdString() +
                  "\r\n"
                  "2026-12-12T19:10:45,3,4.900000,1.300000," +
                  tankA.toStdString() +
                  "\r\n"
                  "2026-12-12T19:10:45,2,2.000000,," +
                  other.toStdString() + "\r\n");
    // One file: no file column.
    EXPECT_EQ(Review({"--export", csv, other}).code, 0);
    // 24 bytes: the 17-byte header "time,reading,GF\r\n" followed by the start of the first time.
    EXPECT_EQ(ReadBytes(csv.toStdString()).substr(0, 24), "time,reading,GF\r\n2026-12");
}

// The band of a file's slot from a configuration file, by sensor name; the run log beside the
// files comes first.
TEST_F(ReviewCli, BandFromTheConfigurationOrTheRunLog) {
    // Slot 3 is named Tank A with band 5±0.1, the same band as --band above, so the figures must
    // match: 33.33, 0.150 and 0.100.
    vantorel::config::Configuration cfg;
    cfg.sensor[3].name = "Tank A";
    cfg.sensor[3].enable = 1;
    cfg.sensor[3].setValue = 5.0;
    cfg.sensor[3].tolerance = 0.1;
    auto s = std::make_unique<vantorel::core::SharedState>();
    s->file_name = Path("line.cfg").toStdString();
    // SaveConfigurationFileToDisk writes to s->file_name; 0 is the result the test requires.
    ASSERT_EQ(vantorel::config::SaveConfigurationFileToDisk(*s, cfg), 0);

    const ReviewRun fromConfig = Review({"--stats", tankA, "--config", Path("line.cfg")});
    EXPECT_EQ(fromConfig.code, 0);
    EXPECT_NE(fromConfig.out.find("\t33.33\t0.150\t0.100\t"), std::string::npos) << fromConfig.out;

    // A run log beside the file with tolerance 0.3 wins over --band 5,0.1. In 4.7..5.3 no reading
    // is out, giving 0.00. cp triples, 0.150 × 3 ≈ 0.451, and cpk grows fourfold as its nearer
    // margin goes from 0.066667 to 0.266667.
    WriteBytes(Path("A12_run.log").toStdString(),
               "2026-12-12 19:10:40.000\tSlot 2 Tank A\tset value 5.0000\ttolerance 0.3000\tCOM 1\tfile "
               "/data/A12_Tank A.dat\r\n");
    const ReviewRun fromLog = Review({"--stats", tankA, "--band", "5,0.1"});
    EXPECT_NE(fromLog.out.find("\t0.00\t0.451\t0.401\t"), std::string::npos) << fromLog.out;

    // A --config path that does not exist gives exit 1, not the usage exit 2.
    const ReviewRun badConfig = Review({"--stats", tankA, "--config", Path("none.cfg")});
    EXPECT_EQ(badConfig.code, 1);
    EXPECT_NE(badConfig.err.find("none.cfg: no such file"), std::string::npos);
}

}  // namespace
