// The [Modbus] section as an operator writes it: the items that take effect, the defaults for
// what is missing, and each item that cannot be taken named, keeping its default, while the others
// still apply (a typo in one address must not open control to every client or to none).
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "plant/plant_settings.h"

using namespace vantorel;

namespace {

// One row of the table: the text of a [Modbus] section and all the loader should make of it.
// problems is the whole text the loader leaves in its problems string, empty when every item was
// taken.
struct Case {
    const char* name;
    const char* section;  // the file's text after "[Modbus]\r\n"
    bool enabled;
    std::string address;
    int port;
    plant::WordOrder order;
    bool allowControl;
    std::vector<std::string> clients;
    std::string problems;
};

TEST(ModbusSettings, TheSectionIsTakenItemByItem) {
    using plant::WordOrder;
    // Each failing row breaks one item only. The other fields then show that the rest still apply:
    // Port = 70000 keeps port 1502, yet Enabled = 1 still turns the server on.
    const std::vector<Case> cases = {
        {"empty section: the defaults, off",
         "",
         false,
         "127.0.0.1",
         1502,
         WordOrder::HighFirst,
         false,
         {},
         ""},
        {"everything given",
         "Enabled = 1\r\nListen Address = \"0.0.0.0\"\r\nPort = 5020\r\nWord Order = 1\r\nAllow Control = "
         "1\r\n"
         "Control Clients = \"10.0.0.5,  10.0.0.6 ,fe80::1\"\r\n",
         true,
         "0.0.0.0",
         5020,
         WordOrder::LowFirst,
         true,
         {"10.0.0.5", "10.0.0.6", "fe80::1"},
         ""},
        {"port 0: any free port",
         "Enabled = 1\r\nPort = 0\r\n",
         true,
         "127.0.0.1",
         0,
         WordOrder::HighFirst,
         false,
         {},
         ""},
        {"a port out of range keeps the default",
         "Enabled = 1\r\nPort = 70000\r\n",
         true,
         "127.0.0.1",
         1502,
         WordOrder::HighFirst,
         false,
         {},
         "\"Port\" must be a number from 0 to 65535"},
        {"a host name is not an address",
         "Listen Address = \"plc.local\"\r\n",
         false,
         "127.0.0.1",
         1502,
         WordOrder::HighFirst,
         false,
         {},
         "\"Listen Address\" \"plc.local\" is not an IP address"},
        {"one bad control client is left out, the others stay",
         "Allow Control = 1\r\nControl Clients = \"10.0.0.5, 10.0.0.300\"\r\n",
         false,
         "127.0.0.1",
         1502,
         WordOrder::HighFirst,
         true,
         {"10.0.0.5"},
         "\"Control Clients\": \"10.0.0.300\" is not an IP address"},
        {"Allow Control neither 0 nor 1 stays off",
         "Allow Control = yes\r\nControl Clients = \"10.0.0.5\"\r\n",
         false,
         "127.0.0.1",
         1502,
         WordOrder::HighFirst,
         false,
         {"10.0.0.5"},
         "\"Allow Control\" must be a number from 0 to 1"},
    };
    // One directory for the whole table; each row rewrites the same file.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Station.cfg");
    for (const Case& c : cases) {
        // All rows share one loop, so this names the row in every failure below it.
        SCOPED_TRACE(c.name);
        QFile f(path);
        // Truncate, or a shorter section would leave the end of the previous row's text in the
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The header ends in CRLF like the items, so an empty section gives a file of the header
        // line alone.
        f.write(QByteArray("[Modbus]\r\n") + c.section);
        f.close();
        // A fresh string for each row, so the comparison below sees only this row's problems,
        // whether the loader appends to the string or replaces it.
        std::string problems;
        const plant::ModbusSettings s = plant::LoadModbusSettings(path.toStdString(), &problems);
        EXPECT_EQ(s.enabled, c.enabled);
        EXPECT_EQ(s.listenAddress, c.address);
        EXPECT_EQ(s.port, c.port);
        EXPECT_EQ(s.wordOrder, c.order);
        EXPECT_EQ(s.allowControl, c.allowControl);
        EXPECT_EQ(s.controlClients, c.clients);
        EXPECT_EQ(problems, c.problems);
    }
    // No file at all: off, nothing to say.
    std::string problems;
    // A name in the directory that was never written.
    EXPECT_FALSE(plant::LoadModbusSettings(dir.filePath("missing.cfg").toStdString(), &problems).enabled);
    // A missing file is not a problem to report: the defaults simply hold.
    EXPECT_EQ(problems, "");
}

// What the Options panel saves is read back as it was, and the file's other sections stay.
TEST(ModbusSettings, ASaveIsReadBackAndKeepsTheOtherSections) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("Station.cfg");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Before the save: another section ahead of [Modbus], and a [Modbus] section whose items the
    // save must replace.
    f.write("[Run Log]\r\nEnabled = 1\r\n[Modbus]\r\nEnabled = 0\r\nPort = 1502\r\n");
    f.close();
    // Every field the first test checks is set away from its default there, so each shows in the
    // read-back only if the save wrote it.
    plant::ModbusSettings saved;
    saved.enabled = true;
    saved.listenAddress = "0.0.0.0";
    saved.port = 5020;
    saved.wordOrder = plant::WordOrder::LowFirst;
    saved.maxClients = 3;
    saved.allowControl = true;
    saved.controlClients = {"10.0.0.5", "fe80::1"};
    // 0 is success.
    ASSERT_EQ(plant::SaveModbusSettings(saved, path.toStdString()), 0);
    std::string problems;
    // Read back with the same loader. Empty problems means every written item was accepted as
    // written.
    const plant::ModbusSettings read = plant::LoadModbusSettings(path.toStdString(), &problems);
    EXPECT_EQ(problems, "");
    EXPECT_TRUE(read.enabled);
    EXPECT_EQ(read.listenAddress, "0.0.0.0");
    EXPECT_EQ(read.port, 5020);
    EXPECT_EQ(read.wordOrder, plant::WordOrder::LowFirst);
    EXPECT_EQ(read.maxClients, 3);
    EXPECT_TRUE(read.allowControl);
    EXPECT_EQ(read.controlClients, saved.controlClients);
    // f was closed after the first write; it is opened again to read the saved file whole.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The other section, with its CRLF endings, is still in the file after the save.
    EXPECT_TRUE(f.readAll().contains("[Run Log]\r\nEnabled = 1\r\n"));
}

}  // namespace
