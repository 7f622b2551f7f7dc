// Loading and saving the configuration file: eleven sections in a fixed order, every item with its
// default, texts bounded to what the station's fields keep.
#include "config/config_file.h"

#include <filesystem>
#include <utility>

#include "config/inifile/ini_store.h"
#include "core/station_files.h"

namespace vantorel::config {

namespace {

// Buffer sizes of the texts as they are read: the read limit plus the terminator.
constexpr std::size_t kNameBuffer = kNameLimit + 1;
constexpr std::size_t kIpBuffer = kIpLimit + 1;
constexpr std::size_t kPortBuffer = kPortLimit + 1;
constexpr std::size_t kParamBuffer = kParamLimit + 1;
constexpr std::size_t kDirectoryBuffer = kDirectoryLimit + 1;
constexpr std::size_t kExtensionBuffer = kExtensionLimit + 1;

// Section names as the file holds them; lookups compare names ignoring ASCII case and surrounding
// white space, so a hand-edited header such as [ product parameters ] still matches.
constexpr const char* kProductSection = "Product Parameters";
constexpr const char* kOutputSection = "Output File Configuration";
constexpr const char* kRecordSection = "Record Mode Configuration";

// Gives slot n's section, e.g. 3 gives "Sensor 3"; ReadSensorConfFromIniFile also uses this text
// as the default slot name.
std::string SlotSection(int n) {
    return "Sensor " + std::to_string(n);
}
// Builds numbered tags, e.g. Numbered("Save DATA", 4, " to file") gives "Save DATA4 to file".
std::string Numbered(const char* prefix, int n, const char* suffix = "") {
    return prefix + std::to_string(n) + suffix;
}

// Renders a text as the report shows it: escaped the way the store writes strings, then wrapped in
// quotes, e.g. a"b becomes "a\"b".
std::string QuotedText(const std::string& text) {
    std::string quoted(1, '"');
    quoted += ini::EscapeString(text);
    quoted += '"';
    return quoted;
}

// Reads the items of one section; every getter result of 0 or below gives the default. With a
// report it also notes where each value came from.
class SectionReader {
  public:
    // Keeps the store and report pointers without owning them, so both must outlive the reader;
    // the report may be null, and then nothing is noted.
    SectionReader(ini::IniStore* ini, std::string section, LoadReport* report)
        : m_ini(ini), m_section(std::move(section)), m_report(report) {}

    // The fallback is assigned again whenever the result is 0 or below, so the returned value
    // never depends on what the getter left in it after a failed read.
    int32_t Int(const std::string& tag, int32_t fallback) {
        int32_t value = fallback;
        const int result = ini::Ini_GetInt(m_ini, m_section, tag, &value);
        if (result <= 0) {
            value = fallback;
        }
        Note(tag, result, ini::FormatInt(value));
        return value;
    }

    // Read as a 32-bit integer, stored as its low 16 bits.
    uint16_t Low16(const std::string& tag, int32_t fallback) {
        int32_t value = fallback;
        const int result = ini::Ini_GetInt(m_ini, m_section, tag, &value);
        if (result <= 0) {
            value = fallback;
        }
        // Example: 70000 is stored as 4464 (70000 - 65536) and the report notes "low 16 bits of
        // 70000"; -1 becomes 65535. A value already in 0..65535 gets no note.
        const auto stored = static_cast<uint16_t>(value);
        Note(tag, result, ini::FormatInt(stored),
             stored == value ? std::string() : "low 16 bits of " + ini::FormatInt(value));
        return stored;
    }

    double Double(const std::string& tag, double fallback) {
        double value = fallback;
        const int result = ini::Ini_GetDouble(m_ini, m_section, tag, &value);
        if (result <= 0) {
            value = fallback;
        }
        Note(tag, result, ini::FormatDouble(value));
        return value;
    }

    // A text of at most bufferSize - 1 bytes.
    std::string Text(const std::string& tag, std::size_t bufferSize, const std::string& fallback) {
        // A buffer of bufferSize zero bytes; the text read into it is terminated, so c_str stops
        // where the copied text ends.
        std::string buffer(bufferSize, '\0');
        const int result = ini::Ini_GetStringIntoBuffer(m_ini, m_section, tag, buffer.data(), bufferSize);
        // The buffer holds at most bufferSize - 1 bytes and stops early at an embedded zero byte,
        // so a missing, blank or unconverted item gives the fallback, and anything else gives the
        // copied prefix.
        std::string value = result <= 0 ? fallback : std::string(buffer.c_str());
        // A value exactly at the limit may have been cut by the buffer, so the whole text is
        // fetched again. Example: with kExtensionBuffer (4), a stored "data" reads as "dat"; the
        // refetch then lets core::Bounded make the cut from the whole text.
        if (result > 0 && value.size() == bufferSize - 1) {
            // Cut to the limit: at a character boundary, so that the field and the next save hold
            // whole characters.
            std::string whole;
            // Only a whole text that is longer than the buffer's value and begins with the same
            // bytes is cut again.
            if (m_ini->GetString(m_section, tag, whole) > 0 && whole.size() > value.size() &&
                whole.compare(0, value.size(), value) == 0) {
                value = core::Bounded(whole, bufferSize - 1);
            }
        }
        // The second fetch below exists only for the report; without a report, Text makes no
        // lookup beyond the one for a value at the limit.
        if (m_report != nullptr) {
            std::string note;
            std::string whole;
            // Compares against the final value, so a cut by the buffer and a cut by Bounded are
            // both noted, e.g. "cut to 3 characters" (the count is bytes).
            if (result > 0 && m_ini->GetString(m_section, tag, whole) > 0 && whole != value) {
                note = "cut to " + std::to_string(value.size()) + " characters";
            }
            Note(tag, result, QuotedText(value), std::move(note));
        }
        return value;
    }

  private:
    // Appends one item to the report; with no report it returns at once. The value arrives already
    // formatted, so ints, doubles and texts are reported alike.
    void Note(const std::string& tag, int result, std::string value, std::string note = {}) {
        if (m_report == nullptr) {
            return;
        }
        LoadedItem item{m_section, tag, std::move(value), ItemSource::File, {}, std::move(note)};
        // A negative result means the item exists but did not convert, and its raw file text is
        // kept. A result of 0 covers an absent item or section and a blank value alike; FindItem
        // tells them apart.
        if (result < 0) {
            item.source = ItemSource::NotConverted;
            if (const ini::IniItem* found = m_ini->FindItem(m_section, tag)) {
                item.raw = found->value;
            }
        } else if (result == 0) {
            item.source =
                m_ini->FindItem(m_section, tag) != nullptr ? ItemSource::Blank : ItemSource::Missing;
        }
        m_report->items.push_back(std::move(item));
    }

    ini::IniStore* m_ini;
    std::string m_section;
    LoadReport* m_report;
};

// Reads one slot section into a fresh SensorConfig. Every missing or unusable item takes the
// default written here, and the name defaults to the section name, e.g. "Sensor 5".
SensorConfig ReadSensorConfFromIniFile(ini::IniStore* ini, const std::string& section, LoadReport* report) {
    SectionReader read(ini, section, report);
    SensorConfig c;
    c.name = read.Text("Sensorname", kNameBuffer, section);
    c.enable = read.Int("Sensor Enable", 0);
    c.fixedSetValue = read.Int("Enable Fixed Setvalue", 0);
    c.fixedTolerance = read.Int("Enable Fixed Tolerance", 0);
    c.resetEnable = read.Int("Enable Reset", 0);
    c.setValue = read.Double("Sensor Setvalue", 0.0);
    c.tolerance = read.Double("Sensor Tolerance", 0.0);
    // The protocol is kept in the file as a number; its low 16 bits are mapped back to the enum by
    // ProtocolFromStored.
    c.protocol = core::ProtocolFromStored(read.Low16("Communication Protocol", 0));
    c.comPort = read.Low16("Communication Port", 1);
    c.baudRate = read.Low16("Baudrate", 1);
    c.ipAddress = read.Text("IP Address", kIpBuffer, "");
    c.portNumber = read.Text("Port Number", kPortBuffer, "10001");
    return c;
}

void ReadProdParaFromIniFile(ini::IniStore* ini, ProductParameters& p, LoadReport* report) {
    SectionReader read(ini, kProductSection, report);
    // Items are numbered 1..10 as the arrays in Configuration are indexed; index 0 is neither read
    // nor written.
    for (int n = 1; n <= 10; ++n) {
        p.enable[n] = read.Int(Numbered("Enable Parameter ", n), 0);
        p.text[n] = read.Text(Numbered("Parameter ", n), kParamBuffer, "");
    }
}

void ReadOutputFileConfFromIniFile(ini::IniStore* ini, OutputFileConfig& o, LoadReport* report) {
    SectionReader read(ini, kOutputSection, report);
    o.saveData = read.Int("Save data to file", 0);
    o.directory = read.Text("Output Directory", kDirectoryBuffer, "D:");
    o.extension = read.Text("File Extension", kExtensionBuffer, "dat");
    o.manualName = read.Int("Filename Manually", 0);
    o.automaticName = read.Int("Filename Automatically", 0);
    // Ten product-parameter flags but only nine data columns; the two bounds match the array sizes
    // 11 and 10 in OutputFileConfig.
    for (int n = 1; n <= 10; ++n) {
        o.paramInName[n] = read.Int(Numbered("Enable Product Parameter ", n), 0);
    }
    for (int n = 1; n <= 9; ++n) {
        o.saveColumn[n] = read.Int(Numbered("Save DATA", n, " to file"), 0);
    }
}

void ReadRecModeConfFromIniFile(ini::IniStore* ini, RecordModeConfig& r, LoadReport* report) {
    SectionReader read(ini, kRecordSection, report);
    r.mode = core::RecordModeFromStored(read.Low16("Select data recording mode", 0));
    // The defaults 1 and 1000 are the same as RecordModeConfig's own defaults, so a missing item
    // leaves the struct's default value.
    r.interval = read.Low16("Select record time interval", 1);
    r.values = read.Low16("Select values to be recorded", 1000);
}

// Puts the items of one section in order and keeps the first failure, so that a store that could
// not be built completely is never written.
class SectionWriter {
  public:
    // Holds a reference to the caller's failure code, which every writer of one save shares, so
    // the first failure in any section is the one reported.
    SectionWriter(ini::IniStore* ini, std::string section, int& failure)
        : m_ini(ini), m_section(std::move(section)), m_failure(failure) {}

    void Int(const std::string& tag, int32_t value) { Keep(ini::Ini_PutInt(m_ini, m_section, tag, value)); }
    void Double(const std::string& tag, double value) {
        Keep(ini::Ini_PutDouble(m_ini, m_section, tag, value));
    }
    void Text(const std::string& tag, const std::string& value) {
        Keep(ini::Ini_PutString(m_ini, m_section, tag, value.c_str()));
    }

  private:
    // A failure code of 0 means nothing has failed yet. Only the first negative result is kept;
    // later failures and any successes leave it unchanged.
    void Keep(int result) {
        if (result < 0 && m_failure == 0) {
            m_failure = result;
        }
    }

    ini::IniStore* m_ini;
    std::string m_section;
    int& m_failure;
};

// Puts the items in the same order the reader reads them. Each tag is new in the fresh store, so
// PutRawString appends it and the file keeps this order.
void WriteSensorConfToIniFile(ini::IniStore* ini, const std::string& section, const SensorConfig& c,
                              int& failure) {
    SectionWriter put(ini, section, failure);
    put.Text("Sensorname", c.name);
    put.Int("Sensor Enable", c.enable);
    put.Int("Enable Fixed Setvalue", c.fixedSetValue);
    put.Int("Enable Fixed Tolerance", c.fixedTolerance);
    put.Int("Enable Reset", c.resetEnable);
    put.Double("Sensor Setvalue", c.setValue);
    put.Double("Sensor Tolerance", c.tolerance);
    // Stored turns the enum into the number that ReadSensorConfFromIniFile reads back through
    // Low16.
    put.Int("Communication Protocol", core::Stored(c.protocol));
    put.Int("Communication Port", c.comPort);
    put.Int("Baudrate", c.baudRate);
    put.Text("IP Address", c.ipAddress);
    put.Text("Port Number", c.portNumber);
}

void WriteProdParaToIniFile(ini::IniStore* ini, const ProductParameters& p, int& failure) {
    SectionWriter put(ini, kProductSection, failure);
    for (int n = 1; n <= 10; ++n) {
        put.Int(Numbered("Enable Parameter ", n), p.enable[n]);
        put.Text(Numbered("Parameter ", n), p.text[n]);
    }
}

void WriteOutputFileConfToIniFile(ini::IniStore* ini, const OutputFileConfig& o, int& failure) {
    SectionWriter put(ini, kOutputSection, failure);
    put.Int("Save data to file", o.saveData);
    put.Text("Output Directory", o.directory);
    put.Text("File Extension", o.extension);
    put.Int("Filename Manually", o.manualName);
    put.Int("Filename Automatically", o.automaticName);
    for (int n = 1; n <= 10; ++n) {
        put.Int(Numbered("Enable Product Parameter ", n), o.paramInName[n]);
    }
    for (int n = 1; n <= 9; ++n) {
        put.Int(Numbered("Save DATA", n, " to file"), o.saveColumn[n]);
    }
}

void WriteRecModeConfToIniFile(ini::IniStore* ini, const RecordModeConfig& r, int& failure) {
    SectionWriter put(ini, kRecordSection, failure);
    put.Int("Select data recording mode", core::Stored(r.mode));
    put.Int("Select record time interval", r.interval);
    put.Int("Select values to be recorded", r.values);
}

// The link settings of the last slot handled stay in the working set.
void KeepWorkingSet(core::SharedState& s, const SensorConfig& c) {
    // Called for every slot in turn, so after the loops in Load and in a save only slot 8's link
    // values remain.
    s.comprotocol = c.protocol;
    s.comport = c.comPort;
    s.baudrate = c.baudRate;
    // Bounded to the working set's own text limits, kIpAddressMax and kPortTextMax, not to the
    // file limits.
    s.ipBuf = core::Bounded(c.ipAddress, core::kIpAddressMax);
    s.portNumStr = core::Bounded(c.portNumber, core::kPortTextMax);
}

void Load(core::SharedState& s, Configuration& cfg, LoadReport* report) {
    // Ini_New can give a null store when memory runs out; every Ini_ call then returns kNoStore
    // without touching it.
    ini::IniText ini = ini::Ini_New(0);
    // A read that fails midway keeps whatever the parser took in before the error, so items read
    // up to then are still used.
    const int readResult = ini::Ini_ReadFromFile(ini.get(), s.file_name);
    if (report != nullptr) {
        report->readResult = readResult;
    }
    // A file that cannot be read leaves the defaults, which come from no file.
    s.configFile = readResult == ini::kSuccess ? s.file_name : std::string();
    // Slots are numbered 1..8 both in the array and in the section names.
    for (int n = 1; n <= 8; ++n) {
        cfg.sensor[n] = ReadSensorConfFromIniFile(ini.get(), SlotSection(n), report);
        KeepWorkingSet(s, cfg.sensor[n]);
    }
    ReadProdParaFromIniFile(ini.get(), cfg.product, report);
    ReadOutputFileConfFromIniFile(ini.get(), cfg.output, report);
    ReadRecModeConfFromIniFile(ini.get(), cfg.record, report);
    ini::Ini_Dispose(ini);
}

}  // namespace

void LoadConfigurationFileFromDisk(core::SharedState& s, Configuration& cfg) {
    // With a null report, SectionReader skips every note and the extra text lookups.
    Load(s, cfg, nullptr);
}

LoadReport LoadConfigurationFileWithReport(core::SharedState& s, Configuration& cfg) {
    LoadReport report;
    Load(s, cfg, &report);
    return report;
}

int SaveConfigurationFileToDisk(core::SharedState& s, const Configuration& cfg) {
    ini::IniText ini = ini::Ini_New(0);
    // A null store starts failure at kOutOfMemory; Keep then ignores the kNoStore that each put
    // returns, so the save reports out of memory and writes nothing.
    int failure = ini ? ini::kSuccess : ini::kOutOfMemory;
    for (int n = 1; n <= 8; ++n) {
        WriteSensorConfToIniFile(ini.get(), SlotSection(n), cfg.sensor[n], failure);
        // The working set is updated even when the save later fails.
        KeepWorkingSet(s, cfg.sensor[n]);
    }
    WriteProdParaToIniFile(ini.get(), cfg.product, failure);
    WriteOutputFileConfToIniFile(ini.get(), cfg.output, failure);
    WriteRecModeConfToIniFile(ini.get(), cfg.record, failure);
    // The file is written only when every put succeeded. Otherwise the first failure is returned
    // and the file on disk is never opened.
    const int result = failure != ini::kSuccess ? failure : ini::Ini_WriteToFile(ini.get(), s.file_name);
    ini::Ini_Dispose(ini);
    // configFile changes only on success, so after a failure it still holds its earlier value.
    if (result == ini::kSuccess) {
        s.configFile = s.file_name;
    }
    return result;
}

// Maps each listed INI result code to a text for the operator; any other code is shown as "write
// error" followed by its number.
std::string SaveErrorText(int code) {
    switch (code) {
        case ini::kSuccess:
            return "saved";
        case ini::kOutOfMemory:
            return "out of memory";
        case ini::kNoStore:
            return "no configuration store could be created";
        case ini::kStatusUnavailable:
            return "the status of the file or of a temporary file cannot be obtained";
        case ini::kIoError:
            return "input/output error while writing the file";
        case ini::kNotWritable:
            return "the file cannot be written there (access denied, no such directory, or not a regular "
                   "file)";
        case ini::kDiskFull:
            return "the disk is full";
        case ini::kNoTemporaryName:
            return "no free temporary file name: ini$$0.TMP to ini$$999.TMP all exist in the directory";
        case ini::kCannotOpenTemporary:
            return "the temporary file cannot be created in the file's directory";
        default:
            return "write error " + std::to_string(code);
    }
}

bool SaveStartupFile(core::SharedState& s, const Configuration& cfg, core::StationView& view) {
    // file_name is changed before the save and keeps the new path even if the save fails; the
    // failure message names that path.
    s.file_name = (std::filesystem::path(s.proj_dir) / core::kStartupFile).string();
    const int result = SaveConfigurationFileToDisk(s, cfg);
    if (result == ini::kSuccess) {
        view.Message("INFO!", "File has been saved as \nstartup configuration file.");
        return true;
    }
    view.Message("ATTENTION!", "The startup configuration file could not be saved:\n" + s.file_name + "\n" +
                                   SaveErrorText(result) + ".");
    return false;
}

}  // namespace vantorel::config
