// The demo as a newcomer runs it: scripts/demo.sh --headless records from simulated sensors out of
// a program directory of its own, and leaves the station's own files in build/bin as they were.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "tests/support/sim_process.h"

namespace {

TEST(DemoScriptTest, TheHeadlessDemoLeavesTheStationsOwnFilesAlone) {
    // The script works on the tree it lives in, with its build in build/: only such a build runs it.
    const QDir programDir(QStringLiteral(VANTOREL_PROGRAM_DIR));
    const QString root = QFileInfo(programDir.absoluteFilePath("../..")).canonicalFilePath();
    const QString script = root + "/scripts/demo.sh";
    if (!QFile::exists(script) ||
        QFileInfo(programDir.absolutePath()).canonicalFilePath() != root + "/build/bin") {
        GTEST_SKIP() << "the build is not the tree's build/ directory";
    }
    const QStringList ownFiles = {"StartupFile.cfg", "ComPorts.cfg"};
    const auto contents = [&] {
        QStringList all;
        for (const QString& name : ownFiles) {
            QFile f(programDir.filePath(name));
            all << (f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll().toHex())
                                                : QStringLiteral("absent"));
        }
        return all;
    };
    const QStringList before = contents();

    QProcess demo;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VANTOREL_SKIP_INSTALL", "1");
    env.insert("VANTOREL_SKIP_BUILD", "1");
    demo.setProcessEnvironment(env);
    demo.start("bash", {script, "--headless"});
    ASSERT_TRUE(demo.waitForFinished(120000));
    const QString err = QString::fromUtf8(demo.readAllStandardError());
    ASSERT_EQ(demo.exitCode(), 0) << err.toStdString();
    // Ten counted cycles from four sensors, each reply a line.
    EXPECT_EQ(demo.readAllStandardOutput().count('\n'), 40) << err.toStdString();

    EXPECT_EQ(contents(), before);
    const QDir demoDir(root + "/build/demo/program");
    for (const QString& name : ownFiles) {
        EXPECT_TRUE(demoDir.exists(name)) << name.toStdString();
    }
}

}  // namespace
