// The configuration file: the bytes a save writes, what a load makes of missing, blank, malformed
// and oversized items, the working set left behind, and saves that fail.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/inifile/ini_store.h"
#include "tests/config/file_helpers.h"
#include "tests/support/scripted_view.h"

using namespace vantorel;
using vantorel::testing::FileSizeLimit;
using vantorel::testing::ReadBytes;
using vantorel::testing::TemporaryFiles;
using vantorel::testing::WriteBytes;

namespace {

// Each caller gets its own initialised state, so working-set fields set by one load or save cannot
// carry into another case.
std::unique_ptr<core::SharedState> NewState() {
    auto s = std::make_unique<core::SharedState>();
    core::InitSharedState(*s);
    return s;
}

// Appends whole pieces until the text is at least the length, then cuts it. For example,
// Repeat("ab", 5) builds "ababab" and returns "ababa". The piece must not be empty, or the loop
// never ends.
std::string Repeat(const std::string& piece, std::size_t length) {
    std::string text;
    while (text.size() < length) {
        text += piece;
    }
    return text.substr(0, length);
}

// Every field away from its default; texts at their read limits, with bytes that need escaping.
config::Configuration FullConfiguration() {
    // Values as an operator types them: "%.16g" gives them back exactly.
    constexpr double kSetValues[] = {0,    0.5, 1234.5678, -0.001, 1e-300, 65535.75, 3.141592653589793,
                                     1e22, -2.5};
    config::Configuration cfg;
    // Sensor slots are used 1 to 8, as the file's sections number them.
    for (int n = 1; n <= 8; ++n) {
        config::SensorConfig& c = cfg.sensor[n];
        // The quote, backslash and tab force the save to escape the name, and the cut to
        // kNameLimit puts it exactly at its read limit.
        c.name = Repeat("N\"\\\t" + std::to_string(n), config::kNameLimit);
        c.enable = 1;
        // Odd slots fix the set value and even slots fix the tolerance, so both flags are seen as
        // 1 and as 0.
        c.fixedSetValue = n % 2;
        c.fixedTolerance = 1 - n % 2;
        c.resetEnable = 1;
        c.setValue = kSetValues[n];
        // Tolerances read the table from the other end, negated. Slot 1 gets -kSetValues[8] = 2.5
        // and slot 8 gets -kSetValues[1] = -0.5.
        c.tolerance = -kSetValues[9 - n];
        // Slots 5 and 6 hold protocol numbers the station does not know: they mean "no link" and
        // must come back from a save as they were.
        c.protocol = n == 5   ? core::ProtocolFromStored(7)
                     : n == 6 ? core::ProtocolFromStored(65535)
                              : core::Protocol::Tcp;
        // Ports count down from 65534 to 65527, near the top of the 16-bit range.
        c.comPort = static_cast<uint16_t>(65535 - n);
        c.baudRate = 4;
        c.ipAddress = Repeat("host" + std::to_string(n) + ".", config::kIpLimit);
        c.portNumber = Repeat(std::to_string(n), config::kPortLimit);
    }
    for (int n = 1; n <= 10; ++n) {
        // Odd parameters are enabled but left out of the name, and even ones the reverse, so
        // neither flag follows the other.
        cfg.product.enable[n] = n % 2;
        cfg.product.text[n] = Repeat("P" + std::to_string(n) + " ", config::kParamLimit);
        cfg.output.paramInName[n] = 1 - n % 2;
    }
    for (int n = 1; n <= 9; ++n) {
        cfg.output.saveColumn[n] = n % 2;
    }
    cfg.output.saveData = 1;
    // The backslashes in the directory need escaping on save.
    cfg.output.directory = Repeat("C:\\Data\\", config::kDirectoryLimit);
    cfg.output.extension = "txt";
    cfg.output.manualName = 1;
    cfg.output.automaticName = 1;
    // Record settings are given in member order, with one count at the 16-bit maximum.
    cfg.record = {core::RecordMode::Triggered, 65535, 0};
    return cfg;
}

class ConfigFile : public ::testing::Test {
  protected:
    std::string Path(const char* name) const { return m_dir.filePath(name).toStdString(); }

    // The load starts from the full configuration rather than the default. Any field the load
    // leaves untouched therefore differs from an expectation built on defaults.
    config::Configuration LoadText(const std::string& text) {
        WriteBytes(Path("load.cfg"), text);
        m_state->file_name = Path("load.cfg");
        config::Configuration cfg = FullConfiguration();  // a load must set every field
        config::LoadConfigurationFileFromDisk(*m_state, cfg);
        return cfg;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<core::SharedState> m_state = NewState();
};

}  // namespace

// The first section is compared byte for byte: CRLF endings, quoted texts and a blank line after
// the section. The whole file is then parsed back to check the section and item order: eight
// sensors, then product, output and record, eleven sections in all.
TEST_F(ConfigFile, DefaultsAreWrittenAsElevenSectionsInFixedOrder) {
    m_state->file_name = Path("default.cfg");
    ASSERT_EQ(config::SaveConfigurationFileToDisk(*m_state, config::Configuration{}), 0);
    const std::string file = ReadBytes(m_state->file_name);
    EXPECT_EQ(file.substr(0, file.find("[Sensor 2]")),
              "[Sensor 1]\r\n"
              "Sensorname = \"Sensor 1\"\r\n"
              "Sensor Enable = 0\r\n"
              "Enable Fixed Setvalue = 0\r\n"
              "Enable Fixed Tolerance = 0\r\n"
              "Enable Reset = 0\r\n"
              "Sensor Setvalue = 0\r\n"
              "Sensor Tolerance = 0\r\n"
              "Communication Protocol = 0\r\n"
              "Communication Port = 1\r\n"
              "Baudrate = 1\r\n"
              "IP Address = \"\"\r\n"
              "Port Number = \"10001\"\r\n"
              "\r\n");

    ini::IniStore store;
    store.ReadFromBytes(file);
    std::vector<std::string> outline;
    for (const auto& section : store.sections()) {
        // IniStore gives values without their quotes, so the sensor name appears here as Sensor 1
        // rather than "Sensor 1".
        std::string line = section.name + ":";
        for (const auto& item : section.items) {
            line += " " + item.tag + "=" + item.value + ";";
        }
        outline.push_back(line);
    }
    std::vector<std::string> expected;
    for (int n = 1; n <= 8; ++n) {
        expected.push_back(
            "Sensor " + std::to_string(n) + ": Sensorname=Sensor " + std::to_string(n) +
            "; Sensor Enable=0; Enable Fixed Setvalue=0; Enable Fixed Tolerance=0; Enable Reset=0;"
            " Sensor Setvalue=0; Sensor Tolerance=0; Communication Protocol=0; Communication Port=1;"
            " Baudrate=1; IP Address=; Port Number=10001;");
    }
    std::string product = "Product Parameters:";
    std::string output =
        "Output File Configuration: Save data to file=0; Output Directory=D:; File Extension=dat;"
        " Filename Manually=0; Filename Automatically=0;";
    // Product items alternate between enable and text for each parameter. The output section has
    // its five fixed items, then ten parameter flags, then nine column flags.
    for (int n = 1; n <= 10; ++n) {
        product += " Enable Parameter " + std::to_string(n) + "=0; Parameter " + std::to_string(n) + "=;";
        output += " Enable Product Parameter " + std::to_string(n) + "=0;";
    }
    for (int n = 1; n <= 9; ++n) {
        output += " Save DATA" + std::to_string(n) + " to file=0;";
    }
    expected.insert(expected.end(), {product, output,
                                     "Record Mode Configuration: Select data recording mode=0;"
                                     " Select record time interval=1; Select values to be recorded=1000;"});
    EXPECT_EQ(outline, expected);
    // The file ends with the last item's CRLF followed by the blank line closing the record
    // section.
    EXPECT_EQ(file.substr(file.size() - 4), "\r\n\r\n");
}

// After the round trip, a second save of the loaded configuration must reproduce the first file's
// bytes exactly.
TEST_F(ConfigFile, EveryFieldAtItsReadLimitSurvivesSaveAndLoad) {
    const config::Configuration saved = FullConfiguration();
    m_state->file_name = Path("full.cfg");
    ASSERT_EQ(config::SaveConfigurationFileToDisk(*m_state, saved), 0);
    const std::string file = ReadBytes(m_state->file_name);
    config::Configuration loaded;
    config::LoadConfigurationFileFromDisk(*m_state, loaded);
    EXPECT_EQ(loaded, saved);

    // A save and load of the loaded configuration gives the very same bytes.
    m_state->file_name = Path("again.cfg");
    ASSERT_EQ(config::SaveConfigurationFileToDisk(*m_state, loaded), 0);
    EXPECT_EQ(ReadBytes(m_state->file_name), file);
}

TEST_F(ConfigFile, TextsLongerThanTheirReadLimitAreCut) {
    config::Configuration saved = FullConfiguration();
    const struct {
        std::function<std::string&(config::Configuration&)> field;
        std::size_t limit;
    } cases[] = {
        {[](config::Configuration& c) -> std::string& { return c.sensor[2].name; }, config::kNameLimit},
        {[](config::Configuration& c) -> std::string& { return c.sensor[8].ipAddress; }, config::kIpLimit},
        {[](config::Configuration& c) -> std::string& { return c.sensor[5].portNumber; }, config::kPortLimit},
        {[](config::Configuration& c) -> std::string& { return c.product.text[10]; }, config::kParamLimit},
        {[](config::Configuration& c) -> std::string& { return c.output.directory; },
         config::kDirectoryLimit},
        {[](config::Configuration& c) -> std::string& { return c.output.extension; },
         config::kExtensionLimit},
    };
    for (const auto& c : cases) {
        // Each text is five characters over its limit. After the load it must equal the first
        // limit characters, which is the same as Repeat with the limit itself.
        c.field(saved) = Repeat("0123456789", c.limit + 5);
    }
    m_state->file_name = Path("long.cfg");
    ASSERT_EQ(config::SaveConfigurationFileToDisk(*m_state, saved), 0);
    config::Configuration loaded;
    config::LoadConfigurationFileFromDisk(*m_state, loaded);
    for (const auto& c : cases) {
        EXPECT_EQ(c.field(loaded), Repeat("0123456789", c.limit));
    }
}

TEST_F(ConfigFile, MissingBlankAndMalformedItemsTakeTheirDefaults) {
    const struct {
        const char* text;
        std::function<void(config::Configuration&)> change;  // from the default configuration
    } cases[] = {
        {"[Sensor 3]\r\nSensor Enable = 1\r\n", [](config::Configuration& c) { c.sensor[3].enable = 1; }},
        {"[ sensor 4 ]\nIP Address = \"10.0.0.2\"\n",  // no name, no port; header in other case
         [](config::Configuration& c) { c.sensor[4].ipAddress = "10.0.0.2"; }},
        {"[Sensor 2]\rCommunication Port = 65537\rBaudrate = -1\rCommunication Protocol = TCP\r"
         "Sensorname = \rPort Number = \"\"\rSensor Setvalue = 1.5x\rSensor Tolerance =\r",
         [](config::Configuration& c) {
             // The lines end in CR alone. 65537 & 0xFFFF = 1. "TCP" and "1.5x" are not converted,
             // so the protocol and set value keep their defaults, and so does the blank tolerance.
             c.sensor[2].comPort = 1;       // low 16 bits
             c.sensor[2].baudRate = 65535;  // low 16 bits of -1
             c.sensor[2].name = "";         // a text that is present but empty is kept
             c.sensor[2].portNumber = "";
         }},
        {"[Record Mode Configuration]\nSelect values to be recorded = 70000\nSelect record time interval =\n"
         "Select data recording mode = 2 ; triggered\n",
         [](config::Configuration& c) { c.record.values = 70000 & 0xFFFF; }},
        {"[Output File Configuration]\nFile Extension = \"text\"\nOutput Directory = \"E:\\\\Out\"\n"
         "Save DATA9 to file = 1\nSave DATA10 to file = 1\n[Product Parameters]\nParameter 10 = \"x\"\n",
         [](config::Configuration& c) {
             // "text" is cut to the extension's read limit of three characters. The doubled
             // backslash in the file comes back as one. There is no DATA10 column, so that item
             // changes nothing.
             c.output.extension = "tex";
             c.output.directory = "E:\\Out";
             c.output.saveColumn[9] = 1;
             c.product.text[10] = "x";
         }},
        {"\x01\xff garbage [[[ ]\0 = = \n", [](config::Configuration&) {}},
    };
    for (const auto& c : cases) {
        config::Configuration expected;
        c.change(expected);
        EXPECT_EQ(LoadText(c.text), expected) << c.text;
    }
}

// A missing file resets a full configuration to the defaults. The working set takes the default
// sensor link and replaces the stale address.
TEST_F(ConfigFile, AMissingFileGivesTheDefaultConfiguration) {
    m_state->file_name = Path("does-not-exist.cfg");
    m_state->ipBuf = "stale";
    config::Configuration cfg = FullConfiguration();
    config::LoadConfigurationFileFromDisk(*m_state, cfg);
    EXPECT_EQ(cfg, config::Configuration{});
    EXPECT_EQ(m_state->comprotocol, core::Protocol::Rs232);
    EXPECT_EQ(m_state->comport, 1);
    EXPECT_EQ(m_state->baudrate, 1);
    EXPECT_EQ(m_state->ipBuf, "");
    EXPECT_EQ(m_state->portNumStr, "10001");
}

// The working set must equal slot 8 both after a save and after loading that file with a fresh
// state. Slot 7 gets a different address, so copying from the wrong slot would show.
TEST_F(ConfigFile, LoadAndSaveLeaveSlot8InTheWorkingSet) {
    config::Configuration cfg = FullConfiguration();
    cfg.sensor[8] = {"eight", 1, 0, 0, 0, 0.0, 0.0, core::Protocol::Tcp, 8, 3, "10.0.0.8", "10008"};
    cfg.sensor[7].ipAddress = "10.0.0.7";
    for (const bool save : {true, false}) {
        auto s = NewState();
        s->file_name = Path("slot8.cfg");
        if (save) {
            ASSERT_EQ(config::SaveConfigurationFileToDisk(*s, cfg), 0);
        } else {
            config::Configuration loaded;
            config::LoadConfigurationFileFromDisk(*s, loaded);
        }
        EXPECT_EQ(s->comprotocol, core::Protocol::Tcp);
        EXPECT_EQ(s->comport, 8);
        EXPECT_EQ(s->baudrate, 3);
        EXPECT_EQ(s->ipBuf, "10.0.0.8");
        EXPECT_EQ(s->portNumStr, "10008");
    }
}

// The tag "Sensor Reset" is not one the load knows, so it adds no item, and the 120-character name
// exceeds the read limit.
TEST_F(ConfigFile, TheReportTellsWhereEachValueCameFrom) {
    WriteBytes(Path("report.cfg"),
               "[Sensor 1]\nSensor Enable =\nBaudrate = fast\nCommunication Port = 65537\n"
               "Sensorname = \"" +
                   std::string(120, 'n') + "\"\nSensor Reset = 1\n");
    m_state->file_name = Path("report.cfg");
    config::Configuration cfg;
    const config::LoadReport report = config::LoadConfigurationFileWithReport(*m_state, cfg);
    EXPECT_EQ(report.readResult, 0);
    // One item per known tag in fixed order, present in the file or not: 8 sensors × 12, 20
    // product, 24 output and 3 record, 143 in all.
    ASSERT_EQ(report.items.size(), 8u * 12 + 20 + 24 + 3);
    const struct {
        std::size_t index;
        const char* tag;
        const char* value;
        config::ItemSource source;
        const char* raw;
        const char* note;
    } cases[] = {
        {0, "Sensorname", nullptr, config::ItemSource::File, "", "cut to 99 characters"},
        {1, "Sensor Enable", "0", config::ItemSource::Blank, "", ""},
        {8, "Communication Port", "1", config::ItemSource::File, "", "low 16 bits of 65537"},
        {9, "Baudrate", "1", config::ItemSource::NotConverted, "fast", ""},
        {10, "IP Address", "\"\"", config::ItemSource::Missing, "", ""},
        {12, "Sensorname", "\"Sensor 2\"", config::ItemSource::Missing, "", ""},
    };
    for (const auto& c : cases) {
        const config::LoadedItem& item = report.items[c.index];
        EXPECT_EQ(item.tag, c.tag);
        if (c.value != nullptr) {
            EXPECT_EQ(item.value, c.value) << c.tag;
        }
        EXPECT_EQ(item.source, c.source) << c.tag;
        EXPECT_EQ(item.raw, c.raw) << c.tag;
        EXPECT_EQ(item.note, c.note) << c.tag;
    }
    EXPECT_EQ(report.items.back().section, "Record Mode Configuration");
    EXPECT_EQ(report.items.back().tag, "Select values to be recorded");
    EXPECT_EQ(report.items.back().value, "1000");

    // A file that cannot be opened is reported through readResult.
    m_state->file_name = Path("missing.cfg");
    EXPECT_EQ(config::LoadConfigurationFileWithReport(*m_state, cfg).readResult, ini::kCannotOpen);
}

TEST_F(ConfigFile, AFailedSaveIsReportedAndKeepsTheFormerFile) {
    const std::string target = Path("former.cfg");
    const std::string former = "[Sensor 1]\r\nSensorname = \"former\"\r\n\r\n";
    WriteBytes(target, former);
    const config::Configuration cfg = FullConfiguration();
    m_state->file_name = target;
    {
        // The full configuration is larger than the 1000-byte limit, so the save must fail. The
        // former file stays untouched, and no temporary file remains in the directory.
        FileSizeLimit limit(1000);  // the text is written and flushed, then the space runs out
        EXPECT_EQ(config::SaveConfigurationFileToDisk(*m_state, cfg), ini::kIoError);
    }
    EXPECT_EQ(ReadBytes(target), former);
    EXPECT_TRUE(TemporaryFiles(m_dir.path().toStdString()).empty());

    // Saving into a directory that does not exist gives kNotWritable, and SaveErrorText turns that
    // code into the operator's message.
    m_state->file_name = Path("no-such-dir/x.cfg");
    const int code = config::SaveConfigurationFileToDisk(*m_state, cfg);
    EXPECT_EQ(code, ini::kNotWritable);
    EXPECT_EQ(config::SaveErrorText(code),
              "the file cannot be written there (access denied, no such directory, or not a regular file)");
}

TEST_F(ConfigFile, SavingTheStartupFileConfirmsOnlyASuccess) {
    const config::Configuration cfg = FullConfiguration();
    {
        vantorel::testing::ScriptedView view;
        m_state->proj_dir = m_dir.path().toStdString();
        // A successful save writes StartupFile.cfg into proj_dir, makes it the current file name
        // and shows one INFO message. Reloading it gives the same configuration.
        EXPECT_TRUE(config::SaveStartupFile(*m_state, cfg, view));
        EXPECT_EQ(m_state->file_name, m_dir.filePath("StartupFile.cfg").toStdString());
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].title, "INFO!");
        EXPECT_EQ(view.messages[0].text, "File has been saved as \nstartup configuration file.");
        config::Configuration loaded;
        config::LoadConfigurationFileFromDisk(*m_state, loaded);
        EXPECT_EQ(loaded, cfg);
    }
    {
        vantorel::testing::ScriptedView view;
        // Proj_dir names a directory that does not exist, so the save fails. The single ATTENTION
        // message carries both the full path and the reason.
        m_state->proj_dir = m_dir.filePath("gone").toStdString();
        EXPECT_FALSE(config::SaveStartupFile(*m_state, cfg, view));
        ASSERT_EQ(view.messages.size(), 1u);
        EXPECT_EQ(view.messages[0].title, "ATTENTION!");
        EXPECT_NE(view.messages[0].text.find(m_dir.filePath("gone/StartupFile.cfg").toStdString()),
                  std::string::npos);
        // The reason as the operator reads it, named here rather than taken from the product's table.
        EXPECT_NE(view.messages[0].text.find("the file cannot be written there (access denied, no such "
                                             "directory, or not a regular file)"),
                  std::string::npos)
            << view.messages[0].text;
    }
}
