// Publishing settings (broker URL, "Publish.cfg", defaults) and the message texts, checked with an
// independent JSON parser.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <filesystem>

#include "config/station_options.h"
#include "publish/messages.h"
#include "publish/publish_settings.h"

using namespace vantorel::publish;
namespace core = vantorel::core;

// Each row goes through ParseBrokerUrl. A refused row must also leave an error text that contains
// the URL as given, so the message shows which value was turned down.
TEST(BrokerUrl, AcceptsMqttAndMqttsWithDefaultPortsAndRefusesTheRest) {
    // The expected outcome for one URL: tls, host and port are only compared when ok is true, so
    // refused rows leave them empty or zero.
    struct Row {
        const char* url;
        bool ok;
        bool tls;
        const char* host;
        int port;
        const char* why;
    };
    const Row rows[] = {
        {"mqtt://broker.plant", true, false, "broker.plant", 1883, "default port"},
        {"mqtts://broker.plant", true, true, "broker.plant", 8883, "TLS default port"},
        {"mqtt://127.0.0.1:18830/", true, false, "127.0.0.1", 18830, "port and trailing slash"},
        {"mqtts://[::1]:8884", true, true, "::1", 8884, "IPv6 in brackets"},
        {"tcp://broker:1883", false, false, "", 0, "other scheme"},
        {"mqtt://", false, false, "", 0, "no host"},
        {"mqtt://broker:", false, false, "", 0, "empty port"},
        {"mqtt://broker:70000", false, false, "", 0, "port out of range"},
        {"mqtt://broker:18x", false, false, "", 0, "port not a number"},
        {"mqtt://user@broker", false, false, "", 0, "credentials belong in the settings"},
    };
    for (const Row& row : rows) {
        // The trace adds the URL and its reason to every failure inside the loop, which otherwise
        // would report only the shared line.
        SCOPED_TRACE(std::string(row.url) + ": " + row.why);
        std::string error;
        const auto address = ParseBrokerUrl(row.url, &error);
        // ASSERT_EQ returns from the whole test, so once one row fails the rows after it are not
        // checked.
        ASSERT_EQ(address.has_value(), row.ok) << error;
        if (row.ok) {
            EXPECT_EQ(address->tls, row.tls);
            EXPECT_EQ(address->host, row.host);
            EXPECT_EQ(address->port, row.port);
        } else {
            EXPECT_NE(error.find(row.url), std::string::npos) << error;
        }
    }
}

// Three stages share one path: loading a file that does not exist, a full save and load, and
// loading a hand-written file with values out of range.
TEST(PublishFile, RoundTripsAndKeepsDefaultsForMissingOrBadItems) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("Publish.cfg").toStdString();

    std::string problems;
    // The temporary directory is empty, so a missing file must give the defaults (disabled, QoS 1,
    // queue limit 100000) and no problem text.
    PublishSettings none = LoadPublishSettings(path, &problems);
    EXPECT_FALSE(none.enabled);
    EXPECT_EQ(none.qos, 1);
    EXPECT_EQ(none.queueLimit, 100000u);
    EXPECT_TRUE(problems.empty());

    PublishSettings s;
    s.enabled = true;
    s.url = "mqtts://broker:8883";
    s.clientId = "station-7";
    s.user = "line";
    // A quote, a backslash and a space in the values show that such characters survive being
    // written to the file and read back.
    s.password = "p\"w\\d";
    s.caFile = "/etc/plant/ca.pem";
    s.topicPrefix = "plant/hall 2";
    s.stationName = "Line 7";
    // QoS 0 and a limit of 500 differ from the defaults, so reading them back proves they were
    // written rather than defaulted.
    s.qos = 0;
    s.queueLimit = 500;
    ASSERT_EQ(SavePublishSettings(s, path), 0);
    const PublishSettings back = LoadPublishSettings(path, &problems);
    EXPECT_TRUE(problems.empty()) << problems;
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.url, s.url);
    EXPECT_EQ(back.clientId, s.clientId);
    EXPECT_EQ(back.user, s.user);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.caFile, s.caFile);
    EXPECT_EQ(back.topicPrefix, s.topicPrefix);
    EXPECT_EQ(back.stationName, s.stationName);
    EXPECT_EQ(back.qos, 0);
    EXPECT_EQ(back.queueLimit, 500u);

    QFile f(QString::fromStdString(path));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // A file in the format's own shape, with CRLF endings and spaces around '='. QoS 2 and Queue
    // Limit 0 are refused and fall back to 1 and 100000, while the valid Enabled line still
    // applies, and the problem text names each refused key.
    f.write("[Publish]\r\nEnabled = 1\r\nQoS = 2\r\nQueue Limit = 0\r\n");
    f.close();
    const PublishSettings bad = LoadPublishSettings(path, &problems);
    EXPECT_TRUE(bad.enabled);
    EXPECT_EQ(bad.qos, 1);
    EXPECT_EQ(bad.queueLimit, 100000u);
    EXPECT_NE(problems.find("QoS"), std::string::npos) << problems;
    EXPECT_NE(problems.find("Queue Limit"), std::string::npos) << problems;
}

// In "hall/2 #line+1" each '/', '#' and '+' becomes '_' and the space stays, giving "hall_2
// _line_1". The prefix is "vantorel/" plus that name and the client id is "vantorel-" plus it.
TEST(PublishDefaults, StationNameBecomesOneTopicLevel) {
    PublishSettings s;
    s.stationName = "hall/2 #line+1";
    const PublishSettings d = WithDefaults(s, "host");
    EXPECT_EQ(d.stationName, "hall_2 _line_1");
    EXPECT_EQ(d.topicPrefix, "vantorel/hall_2 _line_1");
    EXPECT_EQ(d.clientId, "vantorel-hall_2 _line_1");
    // With no station name, the host name passed in takes its place.
    EXPECT_EQ(WithDefaults(PublishSettings{}, "pc-17").topicPrefix, "vantorel/pc-17");
    PublishSettings trailing;
    trailing.topicPrefix = "plant/line/";
    // A prefix the user gave keeps its text, but its trailing '/' is removed.
    EXPECT_EQ(WithDefaults(trailing, "h").topicPrefix, "plant/line");
}

// A name that breaks naive escaping must still give JSON that Qt's own parser reads, with the
// other fields intact.
TEST(Messages, ReadingIsValidJsonWhateverTheName) {
    // Quotes, backslashes, control bytes and bytes that are not UTF-8 in a sensor name.
    const std::string name = std::string("A\"b\\c\td\x01") + "\xC3\xA9" + "\xFF" + "\xE2\x82";
    Reading r;
    r.slot = 3;
    r.name = name;
    r.gf = 4.7;
    r.pp = 1.0;
    r.mean = 5.08;
    r.deviation = 0.248998;
    r.percentOut = 12.5;
    r.lower = 4.5;
    r.upper = 5.5;
    r.inTolerance = true;
    r.seq = 42;
    // The station argument carries a quote too, so it is escaped as well.
    const std::string json = ReadingJson(r, "2026-12-12T15:17:45.115+01:00", "line\"1");
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error).object();
    // The parse is asserted first so the field checks below never run on a failed parse, and the
    // failure prints the whole text.
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json;
    // After parsing, the quote, backslash, tab, control byte and the valid two-byte character come
    // back as they were, and the three bytes that are not valid UTF-8 read as three U+FFFD
    // characters.
    EXPECT_EQ(o["name"].toString(),
              QString::fromUtf8("A\"b\\c\td\x01\xC3\xA9\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"));
    EXPECT_EQ(o["station"].toString(), "line\"1");
    EXPECT_EQ(o["slot"].toInt(), 3);
    EXPECT_DOUBLE_EQ(o["gf"].toDouble(), 4.7);
    EXPECT_DOUBLE_EQ(o["deviation"].toDouble(), 0.248998);
    EXPECT_DOUBLE_EQ(o["percent_out"].toDouble(), 12.5);
    EXPECT_TRUE(o["in_tolerance"].toBool());
    EXPECT_EQ(o["seq"].toInt(), 42);
    EXPECT_EQ(o["time"].toString(), "2026-12-12T15:17:45.115+01:00");
    // Capability only with its option; blank indices are null.
    EXPECT_FALSE(o.contains("cp") || o.contains("cpk"));
    r.capabilityOn = true;
    r.cp = 1.25;
    r.cpk = 0.5;
    // r is captured by reference, so each call serialises the fields as they are at that moment.
    const auto withCapability = [&] {
        return QJsonDocument::fromJson(QByteArray::fromStdString(ReadingJson(r, "t", "s"))).object();
    };
    EXPECT_TRUE(withCapability()["cp"].isNull());
    EXPECT_TRUE(withCapability()["cpk"].isNull());
    r.capabilityValid = true;
    EXPECT_DOUBLE_EQ(withCapability()["cp"].toDouble(), 1.25);
    EXPECT_DOUBLE_EQ(withCapability()["cpk"].toDouble(), 0.5);
}

// Byte-for-byte texts fix the key order and the number form: 1.0 prints as 1, and the default
// percentOut prints as 0. The optional groups come before the closing brace, so the shared prefix
// in reading has no '}' and each case appends its own ending.
TEST(Messages, StatusRunAndReadingAreTheDocumentedTextsByteForByte) {
    Reading r;
    r.slot = 1;
    r.name = "Tank A";
    r.gf = 4.7;
    r.pp = 1.0;
    r.mean = 5.08;
    r.deviation = 0.248998;
    r.lower = 4.5;
    r.upper = 5.5;
    r.inTolerance = true;
    r.seq = 17;
    const std::string reading =
        R"({"time":"T","station":"line-3","slot":1,"name":"Tank A","gf":4.7,"pp":1,"mean":5.08,)"
        R"("deviation":0.248998,"percent_out":0,"lower":4.5,"upper":5.5,"in_tolerance":true,"seq":17)";
    EXPECT_EQ(ReadingJson(r, "T", "line-3"), reading + "}");
    r.capabilityOn = true;
    r.capabilityValid = true;
    r.cp = 1.5;
    r.cpk = 0.75;
    r.ppIndex = 1.25;
    r.ppk = 0.5;
    // The capability group is written in the order cp, cpk, pp_index, ppk.
    EXPECT_EQ(ReadingJson(r, "T", "line-3"), reading + R"(,"cp":1.5,"cpk":0.75,"pp_index":1.25,"ppk":0.5})");
    r.capabilityValid = false;
    EXPECT_EQ(ReadingJson(r, "T", "line-3"),
              reading + R"(,"cp":null,"cpk":null,"pp_index":null,"ppk":null})");
    r.capabilityOn = false;
    // With the chart option on, cl, ucl, lcl and mr are null until set, rule_set is written as a
    // string, and rules is an empty array while no bit is set.
    r.chartOn = true;
    r.ruleSet = "nelson";
    EXPECT_EQ(ReadingJson(r, "T", "line-3"),
              reading + R"(,"cl":null,"ucl":null,"lcl":null,"mr":null,"rule_set":"nelson","rules":[]})");
    r.cl = 5.0;
    r.ucl = 5.75;
    r.lcl = 4.25;
    r.mr = 0.5;
    // Bit n-1 stands for rule n: bits 0 and 4 are set here, giving [1,5].
    r.rules = 0b0001'0001;  // rules 1 and 5
    EXPECT_EQ(ReadingJson(r, "T", "line-3"),
              reading + R"(,"cl":5,"ucl":5.75,"lcl":4.25,"mr":0.5,"rule_set":"nelson","rules":[1,5]})");
    // In these two calls, mode is written with the state "recording" and left out with "paused".
    EXPECT_EQ(StatusJson("recording", core::RecordMode::Triggered, "T", "line-3"),
              R"({"time":"T","station":"line-3","state":"recording","mode":"triggered"})");
    EXPECT_EQ(StatusJson("paused", core::RecordMode::Triggered, "T", "line-3"),
              R"({"time":"T","station":"line-3","state":"paused"})");
    RunInfo run;
    run.mode = core::RecordMode::Counted;
    run.interval = 1;
    run.values = 100;
    run.configFile = "/data/line3.cfg";
    // A parameter with an empty label gets no "label" key, as number 1 shows, while number 6 keeps
    // its label. In the slot entries the set value 5.0 prints as 5.
    run.parameters = {{1, "", "P-100"}, {6, "Batch", "B-17"}};
    run.sensors = {{1, "Tank A", 5.0, 0.5}, {4, "B", 12.25, 1.0}};
    EXPECT_EQ(RunJson(run, "T", "line-3"),
              R"({"time":"T","station":"line-3","mode":"counted","interval":1,"values":100,)"
              R"("config_file":"/data/line3.cfg","parameters":[{"number":1,"value":"P-100"},)"
              R"({"number":6,"label":"Batch","value":"B-17"}],"slots":[{"slot":1,"name":"Tank A",)"
              R"("set_value":5,"tolerance":0.5},{"slot":4,"name":"B","set_value":12.25,"tolerance":1}]})");
    // Empty lists are still written, as [] rather than left out.
    run.parameters.clear();
    run.sensors.clear();
    EXPECT_EQ(RunJson(run, "T", "s"),
              R"({"time":"T","station":"s","mode":"counted","interval":1,"values":100,)"
              R"("config_file":"/data/line3.cfg","parameters":[],"slots":[]})");
}

TEST(Messages, ClockGivesMillisecondsAndTheZoneOffset) {
    // The zone has a winter offset of +01:00 and a summer offset of +02:00. tzset is needed after
    // each setenv so the C library's local-time conversion sees the change.
    setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
    tzset();
    IsoClock clock;
    // Format takes milliseconds since the epoch and prints local time with three-digit
    // milliseconds and a colon in the offset. Both values are checked against their expected
    // texts.
    EXPECT_EQ(clock.Format(1765552665115), "2025-12-12T16:17:45.115+01:00");  // winter
    EXPECT_EQ(clock.Format(1752333465007), "2025-07-12T17:17:45.007+02:00");  // summer
    setenv("TZ", "UTC0", 1);
    tzset();
    IsoClock utc;
    // With UTC, 999 ms after the epoch is the first second of it, with .999 and +00:00.
    EXPECT_EQ(utc.Format(999), "1970-01-01T00:00:00.999+00:00");
    // TZ is removed again so later tests in the process use the default zone.
    unsetenv("TZ");
    tzset();
}

// A station directory with a Publish.cfg of its own has it folded into Station.cfg once: the
// settings read the same from there, the other options stay, and the old file is not read again.
TEST(PublishFile, AnOldPublishFileIsFoldedIntoTheStationFileOnce) {
    QTemporaryDir dir;
    const std::string stationDir = dir.path().toStdString();
    const std::string old = dir.filePath("Publish.cfg").toStdString();
    const std::string station = dir.filePath("Station.cfg").toStdString();
    PublishSettings s;
    s.enabled = true;
    s.url = "mqtt://broker:1884";
    s.password = "p\"w\\d";
    s.qos = 0;
    ASSERT_EQ(SavePublishSettings(s, old), 0);
    {
        QFile options(dir.filePath("Station.cfg"));
        ASSERT_TRUE(options.open(QIODevice::WriteOnly));
        options.write("[Capability]\r\nEnabled = 1\r\n");
    }

    std::string problem;
    // The fold returns the Station.cfg path, renames Publish.cfg to Publish.cfg.folded, and keeps
    // the existing Capability section byte for byte.
    EXPECT_EQ(FoldPublishSettings(stationDir, &problem), station);
    EXPECT_TRUE(problem.empty()) << problem;
    EXPECT_FALSE(QFile::exists(dir.filePath("Publish.cfg")));
    EXPECT_TRUE(QFile::exists(dir.filePath("Publish.cfg.folded")));
    const PublishSettings back = LoadPublishSettings(station, &problem);
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.url, s.url);
    EXPECT_EQ(back.password, s.password);
    EXPECT_EQ(back.qos, 0);
    QFile options(dir.filePath("Station.cfg"));
    ASSERT_TRUE(options.open(QIODevice::ReadOnly));
    EXPECT_TRUE(options.readAll().contains("[Capability]\r\nEnabled = 1\r\n"));
    options.close();

    // A second Publish.cfg appearing later is not read: Station.cfg holds the settings now.
    PublishSettings other;
    // This second file differs from s, so reading s.url afterwards proves that the second fold did
    // not take its values.
    other.url = "mqtt://elsewhere:1883";
    ASSERT_EQ(SavePublishSettings(other, old), 0);
    EXPECT_EQ(FoldPublishSettings(stationDir, &problem), station);
    EXPECT_EQ(LoadPublishSettings(station, &problem).url, s.url);
}

// Station.cfg can hold the broker's password: a file the station creates with one is readable by
// its owner only, a fold keeps the privacy Publish.cfg had, and a replaced file keeps its mode (the
// station options saved into it too). Real files, under the usual umask.
TEST(PublishFile, APasswordIsNeverInAFileOthersCanRead) {
    using std::filesystem::perms;
    // Under umask 022 a file created with no special mode is 0644, which the "usual" expectation
    // relies on. The old mask is restored at the end.
    const mode_t savedMask = ::umask(022);
    const auto modeOf = [](const std::string& path) {
        // Masking with perms::all compares only the nine permission bits, without the set-id and
        // sticky bits.
        return std::filesystem::status(path).permissions() & perms::all;
    };
    PublishSettings secret;
    secret.url = "mqtt://broker:1883";
    secret.password = "s3cret";
    // A copy without a password, to show that only a password makes a new file private.
    PublishSettings open = secret;
    open.password.clear();
    const perms ownerOnly = perms::owner_read | perms::owner_write;
    const perms usual = ownerOnly | perms::group_read | perms::others_read;  // 0644
    const perms group = ownerOnly | perms::group_read;                       // 0640

    {
        SCOPED_TRACE("a new Station.cfg");
        QTemporaryDir dir;
        const std::string station = dir.filePath("Station.cfg").toStdString();
        // A new file with a password comes out 0600 in spite of the umask.
        ASSERT_EQ(SavePublishSettings(secret, station), 0);
        EXPECT_EQ(modeOf(station), ownerOnly);
        // Removing the file makes the next save create it anew; replacing an existing file keeps
        // that file's mode, as the last block shows.
        std::filesystem::remove(station);
        ASSERT_EQ(SavePublishSettings(open, station), 0);
        EXPECT_EQ(modeOf(station), usual) << "a file without a password follows the umask";
    }
    // Each row gives the mode of Publish.cfg, whether Station.cfg exists and with which mode, and
    // the mode expected after the fold. In these rows the result allows only what both files
    // allowed: 0600 into 0644 gives 0600, and 0644 into 0640 gives 0640.
    const struct {
        const char* why;
        perms publishMode;
        bool stationExists;
        perms stationMode;
        perms folded;
    } folds[] = {
        {"a 0600 Publish.cfg, no Station.cfg", ownerOnly, false, {}, ownerOnly},
        {"a 0640 Publish.cfg, no Station.cfg", group, false, {}, group},
        {"a 0600 Publish.cfg into a 0644 Station.cfg", ownerOnly, true, usual, ownerOnly},
        {"a 0644 Publish.cfg into a 0640 Station.cfg", usual, true, group, group},
    };
    for (const auto& c : folds) {
        SCOPED_TRACE(c.why);
        QTemporaryDir dir;
        const std::string old = dir.filePath("Publish.cfg").toStdString();
        const std::string station = dir.filePath("Station.cfg").toStdString();
        ASSERT_EQ(SavePublishSettings(secret, old), 0);
        // The mode is set after saving, because saving with a password would create the file 0600.
        std::filesystem::permissions(old, c.publishMode);
        if (c.stationExists) {
            QFile options(QString::fromStdString(station));
            ASSERT_TRUE(options.open(QIODevice::WriteOnly));
            // An existing Station.cfg with another section, into which the fold writes.
            options.write("[Run Log]\r\nEnabled = 1\r\n");
            options.close();
            std::filesystem::permissions(station, c.stationMode);
        }
        std::string problem;
        ASSERT_EQ(FoldPublishSettings(dir.path().toStdString(), &problem), station) << problem;
        EXPECT_EQ(LoadPublishSettings(station, &problem).password, "s3cret");
        EXPECT_EQ(modeOf(station), c.folded);
    }
    {
        SCOPED_TRACE("a replaced file keeps its mode");
        QTemporaryDir dir;
        const std::string station = dir.filePath("Station.cfg").toStdString();
        // A file first saved without a password, and so 0644 under the umask, is given each mode
        // and then saved with a password. The mode stays as it was, 0644 included.
        for (const perms mode : {group, usual}) {
            ASSERT_EQ(SavePublishSettings(open, station), 0);
            std::filesystem::permissions(station, mode);
            ASSERT_EQ(SavePublishSettings(secret, station), 0);
            EXPECT_EQ(modeOf(station), mode);
        }
        // Saving the station options into a 0600 file keeps that mode, and the password written
        // before can still be loaded from it.
        std::filesystem::permissions(station, ownerOnly);
        vantorel::config::StationOptions options;
        options.runLog = true;
        ASSERT_EQ(vantorel::config::SaveStationOptions(station, options), 0);
        EXPECT_EQ(modeOf(station), ownerOnly);
        std::string problem;
        EXPECT_EQ(LoadPublishSettings(station, &problem).password, "s3cret");
    }
    ::umask(savedMask);
}
