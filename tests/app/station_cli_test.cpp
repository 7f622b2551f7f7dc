// The station's command line: --help and --version answer without a display, anything unknown is
// refused with the usage, and a missing panel resource names the file and the reason.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "tests/support/ci.h"
#include "tests/support/sim_process.h"

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program and waits up to 20 s. DISPLAY and WAYLAND_DISPLAY are always removed so no real
// display is reached. With display set, Qt's offscreen platform is given. Without it,
// QT_QPA_PLATFORM is removed as well, so a case that passes false shows the answer needs no
// display at all.
Outcome RunStation(const QString& program, const QStringList& args, bool display) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("DISPLAY");
    env.remove("WAYLAND_DISPLAY");
    if (display) {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    } else {
        env.remove("QT_QPA_PLATFORM");
    }
    p.setProcessEnvironment(env);
    p.start(program, args);
    // A timeout is recorded as a failure, but the run goes on and returns whatever output arrived.
    EXPECT_TRUE(p.waitForFinished(20000));
    // Only a normal exit reports its code; a crash gives -1, which no case expects.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
            QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

class StationCliTest : public ::testing::Test {
  protected:
    // Every test needs the built executable; without it SKIP_OR_FAIL_IN_CI decides before any case
    // runs.
    void SetUp() override {
        station = vantorel::testing::ProgramPath("vantorel");
        if (!QFile::exists(station)) {
            SKIP_OR_FAIL_IN_CI("the station is not built");
        }
    }
    QString station;
};

TEST_F(StationCliTest, HelpVersionAndUnknownArguments) {
    // Out and err are substrings that must appear, and an empty one always matches. A refused
    // argument exits with 2. The refusals run with a display, so they cannot pass merely because
    // the program has no platform.
    const struct {
        QStringList args;
        bool display;
        int exitCode;
        QString out;
        QString err;
    } cases[] = {
        {{"--help"}, false, 0, "--screenshots DIR", ""},
        {{"--version"}, false, 0, "vantorel ", ""},
        {{"--frobnicate"}, true, 2, "", "Usage: vantorel [options]"},
        {{"startup.cfg"}, true, 2, "", "unexpected argument 'startup.cfg'"},
    };
    for (const auto& c : cases) {
        const Outcome r = RunStation(station, c.args, c.display);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(c.out)) << r.out.toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }
    // A second --version run checks the whole form: the first line is the name and a three-part
    // number, and a licence identifier follows later. DotMatchesEverythingOption lets .* cross the
    // newlines.
    const QString version = RunStation(station, {"--version"}, false).out;
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^vantorel \\d+\\.\\d+\\.\\d+\n.*GPL-3\\.0-or-later"),
                                   QRegularExpression::DotMatchesEverythingOption)
                    .match(version)
                    .hasMatch())
        << version.toStdString();
}

TEST_F(StationCliTest, AMissingPanelResourceIsNamedWithTheReason) {
    // The panels are looked for beside the executable: a copy of it in a directory without them.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The copy sits in a fresh directory, so the panel file it looks for beside itself is absent.
    const QString copy = dir.path() + "/vantorel";
    ASSERT_TRUE(QFile::copy(station, copy));
    const Outcome r = RunStation(copy, {}, true);
    EXPECT_EQ(r.exitCode, 255);
    // The message names the directory searched, then the full file path, then the system's reason.
    EXPECT_TRUE(r.err.contains("cannot load panel 1 of VantorelV46.ui from " + dir.path() + ": " +
                               dir.path() + "/VantorelV46.ui: No such file or directory"))
        << r.err.toStdString();
}

}  // namespace
