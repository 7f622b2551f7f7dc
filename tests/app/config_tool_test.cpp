// vantorel-config as a user runs it: exit codes, messages, and that normalize writes exactly what
// the station's save writes.
#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>

#include "core/version.h"
#include "tests/config/file_helpers.h"

using namespace vantorel;

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
    std::string err;
};

ToolRun RunTool(const QStringList& args) {
    QProcess process;
    process.start(QStringLiteral(VANTOREL_PROGRAM_DIR "/vantorel-config"), args);
    ToolRun run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        return run;
    }
    run.exitCode = process.exitCode();
    run.out = process.readAllStandardOutput().toStdString();
    run.err = process.readAllStandardError().toStdString();
    return run;
}

}  // namespace

TEST(ConfigTool, ExitCodesAndMessages) {
    QTemporaryDir dir;
    const QString good = dir.filePath("good.cfg");
    vantorel::testing::WriteBytes(good.toStdString(),
                                  "[Sensor 3]\r\nSensor Enable = 1\r\nBaudrate = fast\r\n");
    // Each run writes to one stream only: the result to stdout on success, the reason to stderr
    // on failure.
    enum Stream { kOut, kErr };
    const struct {
        QStringList args;
        int exitCode;
        Stream stream;     // the stream that must carry `text`; the other one stays empty
        std::string text;  // expected in that stream
    } cases[] = {
        {{"--help"}, 0, kOut, "Usage: vantorel-config show FILE\n"},
        {{"--version"}, 0, kOut, std::string("vantorel-config ") + core::Version() + "\nCopyright"},
        {{"dirs", "--station-dir", dir.filePath("st")},
         0,
         kOut,
         "station directory: " + dir.filePath("st").toStdString() + " (the --station-dir option)\n"},
        {{"dirs", "--station-dir"}, 2, kErr, "Usage: vantorel-config show FILE\n"},
        {{}, 2, kErr, "Usage: vantorel-config show FILE\n"},
        {{"show"}, 2, kErr, "Usage: vantorel-config show FILE\n"},
        {{"normalize", good}, 2, kErr, "Usage: vantorel-config show FILE\n"},
        {{"frobnicate", good}, 2, kErr, "Usage: vantorel-config show FILE\n"},
        {{"show", dir.filePath("absent.cfg")}, 1, kErr, "absent.cfg: no such file\n"},
        {{"show", dir.path()}, 1, kErr, ": read error"},
        {{"normalize", dir.filePath("absent.cfg"), dir.filePath("out.cfg")},
         1,
         kErr,
         "absent.cfg: no such file\n"},
        {{"normalize", good, dir.filePath("no/dir/out.cfg")}, 1, kErr, "out.cfg: cannot save: "},
        {{"normalize", good, dir.path()}, 1, kErr, ": cannot save: "},
        {{"show", good}, 0, kOut, "[Sensor 3]\nSensorname = \"Sensor 3\""},
        {{"show", good}, 0, kOut, "Sensor Enable = 1\n"},
    };
    for (const auto& c : cases) {
        const ToolRun run = RunTool(c.args);
        const std::string what = c.args.join(' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        const std::string& carrying = c.stream == kOut ? run.out : run.err;
        const std::string& silent = c.stream == kOut ? run.err : run.out;
        EXPECT_NE(carrying.find(c.text), std::string::npos) << what << "\n" << carrying;
        EXPECT_EQ(silent, "") << what;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath("out.cfg")));
}

// The hand-edited file and what normalize must make of it are both fixtures: the expected bytes
// are written out (CR LF lines, every item of every section in the station's order, values quoted
// as the station saves them, the after-load rules applied, the unknown section left out), not
// produced by the load and save the tool itself uses.
TEST(ConfigTool, ShowMarksDefaultsAndNormalizeSavesAsTheStationDoes) {
    QTemporaryDir dir;
    const QString fixtures = QStringLiteral(VANTOREL_APP_FIXTURES);
    const QString in = fixtures + "/hand-edited.cfg";

    const ToolRun shown = RunTool({"show", in});
    EXPECT_EQ(shown.exitCode, 0);
    for (const char* line :
         {"[Sensor 2]\nSensorname = \"Pump\"\nSensor Enable = 0 ", "<- default: value blank\n",
          "Communication Port = 1 ", "<- low 16 bits of 65537\n", "Baudrate = 1 ",
          "<- default: \"fast\" does not convert\n", "IP Address = \"\" ", "<- default: item missing\n",
          "[Record Mode Configuration]\n"}) {
        EXPECT_NE(shown.out.find(line), std::string::npos) << line << "\n" << shown.out;
    }

    const std::string out = dir.filePath("normalized.cfg").toStdString();
    const ToolRun normalized = RunTool({"normalize", in, QString::fromStdString(out)});
    EXPECT_EQ(normalized.exitCode, 0) << normalized.err;
    const std::string expected =
        vantorel::testing::ReadBytes((fixtures + "/hand-edited.normalized.cfg").toStdString());
    ASSERT_GT(expected.size(), 3000u);
    EXPECT_EQ(vantorel::testing::ReadBytes(out), expected);
}
