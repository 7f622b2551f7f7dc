// The headless recorder gives a hand-edited configuration file the meaning the station gives it:
// check box items of 2 are ticked boxes, a number of values of 0 is one value, and a file without
// the naming items names its output files manually (the recorder then needs --output-base).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/config/file_helpers.h"
#include "tests/support/sim_process.h"

using namespace vantorel;
using vantorel::testing::ProgramPath;
using vantorel::testing::SimProcess;

TEST(RecorderAfterLoad, AHandEditedFileMeansWhatItMeansInTheStation) {
    SimProcess sim({"--quiet", "--gf", "const:4.2", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    QTemporaryDir dir;
    const std::string slot =
        "[Sensor 1]\nSensor Enable = 2\nCommunication Protocol = 1\nIP Address = \"127.0.0.1\"\n"
        "Port Number = \"" +
        std::to_string(sim.tcpPort(0)) + "\"\n";
    const std::string output = "[Output File Configuration]\nSave data to file = 2\nOutput Directory = \"" +
                               dir.path().toStdString() + "\"\nSave DATA6 to file = 2\n";
    // A 1 s interval gives the reply time to arrive before the cycle reads it (at 0 s that is a race).
    const std::string counted =
        "[Record Mode Configuration]\nSelect data recording mode = 0\nSelect record time interval = 1\n"
        "Select values to be recorded = 0\n";
    const struct {
        const char* what;
        std::string file;
        QStringList options;
        int exitCode;
        const char* dataFile;  // relative to dir; empty: none written
    } cases[] = {
        {"automatic naming",
         slot + output + "Filename Automatically = 1\n" + counted,
         {},
         0,
         "_Sensor 1.dat"},
        {"no naming items: manual naming, no file chosen", slot + output + counted, {}, 1, ""},
        {"no naming items: manual naming with --output-base",
         slot + output + counted,
         {"--output-base", dir.filePath("batch.txt")},
         0,
         "batch_Sensor 1.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const QString& f : QDir(dir.path()).entryList({"*.dat"})) {
            QFile::remove(dir.filePath(f));
        }
        const QString cfg = dir.filePath("run.cfg");
        vantorel::testing::WriteBytes(cfg.toStdString(), c.file);
        QProcess p;
        p.start(ProgramPath("vantorel-recorder"), QStringList(c.options) << cfg);
        ASSERT_TRUE(p.waitForFinished(30000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
        const QStringList lines =
            QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
        if (std::string(c.dataFile).empty()) {
            EXPECT_TRUE(lines.isEmpty());
            EXPECT_TRUE(QDir(dir.path()).entryList({"*.dat"}).isEmpty());
            EXPECT_TRUE(err.contains("No file name")) << err.toStdString();
            continue;
        }
        // One value, recorded with its GF column.
        EXPECT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
        QFile data(dir.filePath(c.dataFile));
        ASSERT_TRUE(data.open(QIODevice::ReadOnly)) << c.dataFile;
        const QList<QByteArray> fileLines = data.readAll().split('\n');
        ASSERT_EQ(fileLines.size(), 7);  // five header lines, one data line, nothing after its CR LF
        EXPECT_EQ(fileLines[4], "Date\tTime\tGF\t\r");
        EXPECT_TRUE(fileLines[5].endsWith("\t4.200000\t\r")) << fileLines[5].toStdString();
    }
}
