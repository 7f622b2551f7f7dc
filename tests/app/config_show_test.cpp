// What `vantorel-config show` tells about a hand-edited file: values outside what their item means
// are marked (or shown as the station takes them, with the value the file holds), and so is a line
// longer than the 255 characters a line is read to.
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/support/sim_process.h"

namespace {

// The hand-edited file lists slot 3's items, then two output items and three record-mode items,
// each with a value the station does not take as written, next to a few it does.
TEST(ConfigShowTest, ValuesOutOfRangeAndCutLinesAreMarked) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + "/hand.cfg";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        "[Sensor 3]\r\n"
        "Sensorname = \"" +
        QByteArray(300, 'n') +
        "\"\r\n"
        "Sensor Enable = 2\r\n"
        "Communication Protocol = 2\r\n"
        "Communication Port = 0\r\n"
        "Baudrate = 7\r\n"
        "Port Number = \"x1\"\r\n"
        "[Output File Configuration]\r\n"
        "Save DATA6 to file = 1\r\n"
        "Save DATA7 to file = 3\r\n"
        "[Record Mode Configuration]\r\n"
        "Select data recording mode = 3\r\n"
        "Select values to be recorded = 0\r\n"
        "Select record time interval = 0\r\n");
    // Closing puts every written byte in the file before the tool reads it.
    file.close();

    QProcess p;
    p.start(vantorel::testing::ProgramPath("vantorel-config"), {"show", path});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n');
    // Returns the first line at or after `from` that begins with `start`, or an empty string when
    // none does; the loop below fails on that empty string.
    const auto lineOf = [&](const QString& start, int from = 0) {
        for (int i = from; i < lines.size(); ++i) {
            if (lines[i].startsWith(start)) {
                return lines[i];
            }
        }
        return QString();
    };
    // Each search starts at slot 3's header, so an item never matches the same item of an earlier
    // slot.
    const int slot3 = static_cast<int>(lines.indexOf("[Sensor 3]"));
    ASSERT_GE(slot3, 0);
    // `item` is the start of the shown line, with the value as the station takes it: "Sensor
    // Enable = 1" while the file holds 2.
    const struct {
        QString item;
        QString mark;  // "" = no mark
    } cases[] = {
        {"Sensorname = ", "line 2 has 315 characters: cut at 255"},
        {"Sensor Enable = 1", "2 taken as 1"},
        {"Communication Protocol = 2", "out of range: 0 RS-232 or 1 TCP/IP"},
        {"Communication Port = 0", "out of range: COM port 1 to 255"},
        {"Baudrate = 7", "out of range: index 0 to 4"},
        {"Port Number = \"x1\"", "out of range: TCP port 1 to 65535"},
        {"Save DATA6 to file = 1", ""},
        {"Save DATA7 to file = 1", "3 taken as 1"},
        {"Select data recording mode = 1", "3 taken as 1"},
        {"Select values to be recorded = 1", "0 taken as 1"},
        {"Select record time interval = 0", ""},
    };
    for (const auto& c : cases) {
        const QString line = lineOf(c.item, slot3);
        ASSERT_FALSE(line.isEmpty()) << c.item.toStdString();
        if (c.mark.isEmpty()) {
            // A line without a mark must carry no "<-" at all.
            EXPECT_FALSE(line.contains("<-")) << line.toStdString();
        } else {
            EXPECT_TRUE(line.contains(c.mark)) << line.toStdString();
        }
    }
    // Slot 1 is all defaults: nothing out of range there.
    EXPECT_FALSE(lineOf("Communication Port = 1").contains("out of range"));
}

}  // namespace
