// The headless recorder publishing to a real Mosquitto broker: a counted run gives every reading in
// order with the values the recorder printed, the run and the status messages; a broker that goes
// away and comes back during a triggered run costs no line of the recording; a broker that comes
// back empty, or a connection that breaks, is given the station's state again; the last will
// announces a recorder that died; a wrong password is reported and the run still records.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>
#include <map>
#include <set>

#include "config/config_file.h"
#include "core/shared_state.h"
#include "publish/publish_settings.h"
#include "tests/support/broker_process.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/recorder_config.h"
#include "tests/support/sim_process.h"
#include "tests/support/tcp_relay.h"

using namespace vantorel;
using namespace std::chrono_literals;
using vantorel::testing::BrokerProcess;
using vantorel::testing::MqttSubscriber;
using vantorel::testing::ProgramPath;
using vantorel::testing::ReceivedMessage;
using vantorel::testing::SimProcess;

namespace {

QJsonObject Json(const std::string& payload) {
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return doc.object();
}

// The recorder as a child process whose output is read while it runs.
class Recorder {
  public:
    Recorder(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        m_p.setProcessEnvironment(env);
        m_p.start(program, args);
        EXPECT_TRUE(m_p.waitForStarted(5000));
    }
    ~Recorder() {
        if (m_p.state() != QProcess::NotRunning) {
            m_p.kill();
            m_p.waitForFinished(5000);
        }
    }
    // Waits until `done` holds for (stdout, stderr) so far, or the process ends, or the deadline.
    bool WaitFor(const std::function<bool()>& done, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        for (;;) {
            Drain();
            if (done()) {
                return true;
            }
            if (deadline.hasExpired() || m_p.state() == QProcess::NotRunning) {
                return false;
            }
            m_p.waitForReadyRead(static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)));
        }
    }
    int Finish(int signal = 0) {
        if (signal) {
            ::kill(static_cast<pid_t>(m_p.processId()), signal);
        }
        EXPECT_TRUE(m_p.waitForFinished(30000));
        Drain();
        return m_p.exitStatus() == QProcess::NormalExit ? m_p.exitCode() : -1;
    }
    [[nodiscard]] int Lines() const { return static_cast<int>(out.count('\n')); }

    QString out;
    QString err;

  private:
    void Drain() {
        out += QString::fromUtf8(m_p.readAllStandardOutput());
        err += QString::fromUtf8(m_p.readAllStandardError());
    }
    QProcess m_p;
};

class RecorderPublishTest : public vantorel::testing::RecorderConfigTest {
  protected:
    void SetUp() override {
        RecorderConfigTest::SetUp();
        cfg.record.values = 3;
        env = QProcessEnvironment::systemEnvironment();
        env.remove(publish::kUserVariable);
        env.remove(publish::kPasswordVariable);
    }

    // Data lines of a slot's output file: they start with the date, the header lines do not.
    int FileDataLines(const QString& name) {
        QFile f(dir.path() + "/_" + name + ".dat");
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
        return static_cast<int>(QString::fromLatin1(f.readAll())
                                    .count(QRegularExpression("^\\d", QRegularExpression::MultilineOption)));
    }

    // A copy of the recorder in a program directory of its own, whose Publish.cfg holds
    // `settings`; returns the copy's path.
    QString RecorderWith(const publish::PublishSettings& settings) {
        const QString program = programDir.filePath("vantorel-recorder");
        EXPECT_TRUE(QFile::exists(program) || QFile::copy(ProgramPath("vantorel-recorder"), program));
        QFile(program).setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        EXPECT_EQ(publish::SavePublishSettings(settings, programDir.filePath("Publish.cfg").toStdString()),
                  0);
        return program;
    }

    QProcessEnvironment env;
    QTemporaryDir programDir;
};

// The states received on a status topic, in order.
QStringList States(const std::vector<ReceivedMessage>& messages) {
    QStringList states;
    for (const ReceivedMessage& m : messages) {
        states << Json(m.payload)["state"].toString();
    }
    return states;
}

// What a subscriber arriving now finds retained under `prefix`: topic -> payload.
std::map<std::string, std::string> RetainedUnder(int port, const std::string& prefix) {
    MqttSubscriber late(port, prefix + "/+");
    EXPECT_TRUE(late.WaitSubscribed(10s));
    // Retained messages come right after the subscription is granted; anything later is live.
    late.WaitFor([](const auto& m) { return m.size() >= 2; }, 2s);
    std::map<std::string, std::string> retained;
    for (const ReceivedMessage& m : late.Messages()) {
        if (m.retained) {
            retained[m.topic] = m.payload;
        }
    }
    return retained;
}

TEST_F(RecorderPublishTest, CountedRunPublishesEveryReadingInOrderWithRunAndStatus) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "plant/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));

    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "ramp:4:0.5", "--tcp", "0", "--gf", "ramp:7:1"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank A", 5.0, 0.5);
    cfg.sensor[2] = vantorel::testing::SimTcpSensor(sim.tcpPort(1), "Tank B", 8.0, 1.0);
    Recorder rec(ProgramPath("vantorel-recorder"),
                 {"--mqtt-url", QString::fromStdString(broker.url()), "--mqtt-topic", "plant/line1",
                  "--station-name", "line1", "--capability", Save()},
                 env);
    ASSERT_EQ(rec.Finish(), 0) << rec.err.toStdString();

    // The recorder's own reply lines are the oracle for the published values.
    const QStringList lines = rec.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 6) << rec.out.toStdString();
    ASSERT_TRUE(sub.WaitFor(
        [](const std::vector<ReceivedMessage>& m) {
            return std::count_if(m.begin(), m.end(), [](const ReceivedMessage& r) {
                       return r.topic.find("/reading") != std::string::npos;
                   }) == 6;
        },
        10s));
    std::vector<ReceivedMessage> readings;
    for (const ReceivedMessage& m : sub.Messages()) {
        if (m.topic.find("/reading") != std::string::npos) {
            readings.push_back(m);
        }
    }
    const double expectedGf[6] = {4.0, 7.0, 4.5, 8.0, 5.0, 9.0};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(readings[i].payload);
        const QStringList f = lines[i].split('\t');
        const int slot = i % 2 + 1;
        EXPECT_EQ(readings[i].topic, "plant/line1/slot/" + std::to_string(slot) + "/reading");
        EXPECT_FALSE(readings[i].retained);
        const QJsonObject o = Json(readings[i].payload);
        EXPECT_EQ(o["seq"].toInt(), i + 1);
        EXPECT_EQ(o["slot"].toInt(), slot);
        EXPECT_EQ(o["station"].toString(), "line1");
        EXPECT_EQ(o["name"].toString(), f[2]);
        EXPECT_DOUBLE_EQ(o["gf"].toDouble(), expectedGf[i]);
        EXPECT_NEAR(o["gf"].toDouble(), f[3].toDouble(), 1e-6);
        EXPECT_NEAR(o["pp"].toDouble(), f[4].toDouble(), 1e-6);
        EXPECT_NEAR(o["mean"].toDouble(), f[5].toDouble(), 1e-6);
        EXPECT_NEAR(o["deviation"].toDouble(), f[6].toDouble(), 1e-6);
        EXPECT_NEAR(o["percent_out"].toDouble(), f[7].toDouble(), 0.005);
        EXPECT_EQ(o["in_tolerance"].toBool(), f[8] == "IN");
        EXPECT_DOUBLE_EQ(o["lower"].toDouble(), slot == 1 ? 4.5 : 7.0);
        EXPECT_DOUBLE_EQ(o["upper"].toDouble(), slot == 1 ? 5.5 : 9.0);
        // Pp, Ppk, Cp and Cpk as the reply line gives them (3 decimals); null while the line
        // leaves them empty (one value so far).
        ASSERT_EQ(f.size(), 13);
        const char* const keys[] = {"pp_index", "ppk", "cp", "cpk"};
        for (int k = 0; k < 4; ++k) {
            SCOPED_TRACE(keys[k]);
            if (i < 2) {
                EXPECT_TRUE(o[keys[k]].isNull());
                EXPECT_TRUE(f[9 + k].isEmpty());
            } else {
                EXPECT_NEAR(o[keys[k]].toDouble(), f[9 + k].toDouble(), 0.0005);
            }
        }
        if (i == 2) {
            // Tank A after 4.0 and 4.5 against 5.0 +- 0.5: mean 4.25, s = 0.35355, Pp = 1 / (6 s),
            // Ppk = (4.25 - 4.5) / (3 s); moving range 0.5, within sigma 0.5 / 1.128, Cp = 0.376,
            // Cpk = -0.188.
            EXPECT_NEAR(o["pp_index"].toDouble(), 0.471405, 1e-5);
            EXPECT_NEAR(o["ppk"].toDouble(), -0.235702, 1e-5);
            EXPECT_NEAR(o["cp"].toDouble(), 0.376, 1e-9);
            EXPECT_NEAR(o["cpk"].toDouble(), -0.188, 1e-9);
        }
        // Time in ISO 8601 with milliseconds and the zone offset.
        EXPECT_TRUE(
            QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$")
                .match(o["time"].toString())
                .hasMatch())
            << o["time"].toString().toStdString();
    }

    const std::vector<ReceivedMessage> runs = sub.On("plant/line1/run");
    ASSERT_EQ(runs.size(), 1u);
    const QJsonObject run = Json(runs[0].payload);
    EXPECT_EQ(run["mode"].toString(), "counted");
    EXPECT_EQ(run["values"].toInt(), 3);
    const QJsonArray sensors = run["slots"].toArray();
    ASSERT_EQ(sensors.size(), 2);
    EXPECT_EQ(sensors[1].toObject()["name"].toString(), "Tank B");
    EXPECT_DOUBLE_EQ(sensors[1].toObject()["set_value"].toDouble(), 8.0);
    EXPECT_DOUBLE_EQ(sensors[1].toObject()["tolerance"].toDouble(), 1.0);

    QStringList states;
    for (const ReceivedMessage& m : sub.On("plant/line1/status")) {
        states << Json(m.payload)["state"].toString();
    }
    EXPECT_EQ(states.join(',').toStdString(), "idle,recording,stopped,offline");
    EXPECT_TRUE(rec.err.contains("publishing: connected")) << rec.err.toStdString();
    EXPECT_FALSE(rec.err.contains("dropped")) << rec.err.toStdString();

    // The last status and the run stay on the broker for whoever subscribes later.
    MqttSubscriber late(broker.port(), "plant/line1/+");
    ASSERT_TRUE(late.WaitFor([](const auto& m) { return m.size() == 2; }, 10s));
    for (const ReceivedMessage& m : late.Messages()) {
        EXPECT_TRUE(m.retained) << m.topic;
        if (m.topic == "plant/line1/status") {
            EXPECT_EQ(Json(m.payload)["state"].toString(), "offline");
        }
    }
}

TEST_F(RecorderPublishTest, BrokerAwayDuringTriggeredRunCostsNoRecordingAndPublishingResumes) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "vantorel/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));

    // A program directory of its own, so that its Publish.cfg (with a small queue) is the one read.
    QTemporaryDir programDir;
    ASSERT_TRUE(QFile::copy(ProgramPath("vantorel-recorder"), programDir.filePath("vantorel-recorder")));
    QFile(programDir.filePath("vantorel-recorder"))
        .setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    publish::PublishSettings settings;
    settings.enabled = true;
    settings.url = broker.url();
    settings.stationName = "line2";
    settings.queueLimit = 50;
    ASSERT_EQ(publish::SavePublishSettings(settings, programDir.filePath("Publish.cfg").toStdString()), 0);

    SimProcess sim({"--quiet", "--tcp", "0", "--rate", "200", "--gf", "ramp:1:0.1"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Flow", 5.0, 0.5);
    cfg.record.mode = core::RecordMode::Triggered;
    Recorder rec(programDir.filePath("vantorel-recorder"), {Save()}, env);

    const auto readings = [](const std::vector<ReceivedMessage>& m) {
        return std::count_if(m.begin(), m.end(), [](const ReceivedMessage& r) {
            return r.topic == "vantorel/line2/slot/1/reading";
        });
    };
    ASSERT_TRUE(sub.WaitFor([&](const auto& m) { return readings(m) >= 20; }, 20s)) << rec.err.toStdString();

    const int connectedBefore = rec.err.count("publishing: connected");
    broker.Stop();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.contains("publishing: reconnecting"); }, 10000))
        << rec.err.toStdString();
    // The recording goes on while the broker is away: far more replies than the queue holds.
    const int linesAtStop = rec.Lines();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.Lines() >= linesAtStop + 300; }, 20000))
        << rec.err.toStdString();
    ASSERT_TRUE(rec.WaitFor(
        [&] { return rec.err.contains(QRegularExpression("publishing: \\d+ messages dropped")); }, 5000))
        << rec.err.toStdString();

    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.count("publishing: connected") > connectedBefore; }, 30000))
        << rec.err.toStdString();
    const int linesAtRestart = rec.Lines();
    // Readings published after the restart arrive.
    ASSERT_TRUE(sub.WaitFor(
        [&](const auto& m) {
            for (const ReceivedMessage& r : m) {
                if (r.topic == "vantorel/line2/slot/1/reading" &&
                    Json(r.payload)["seq"].toInt() > linesAtRestart) {
                    return true;
                }
            }
            return false;
        },
        20s))
        << rec.err.toStdString() << "\nreceived " << sub.Messages().size() << ", last "
        << sub.Messages().back().payload;

    ASSERT_EQ(rec.Finish(SIGTERM), 0) << rec.err.toStdString();
    // Every reply is in the file and on stdout, as without publishing.
    EXPECT_EQ(FileDataLines("Flow"), rec.Lines());
    // The queue drains before the recorder ends: the last reply arrives too.
    EXPECT_TRUE(sub.WaitFor(
        [&](const auto& m) {
            return !m.empty() && m.back().topic == "vantorel/line2/status" &&
                   Json(m.back().payload)["state"].toString() == "offline";
        },
        10s));

    // The publisher's account is exact: every reading of the run was sent or dropped, and it names
    // the dropped ones.
    const QRegularExpressionMatch account =
        QRegularExpression(
            "\\npublishing: (\\d+) readings, (\\d+) sent, (\\d+) dropped\\n"
            "publishing: dropped readings: ([^\\n]*)\\n")
            .match(rec.err);
    ASSERT_TRUE(account.hasMatch()) << rec.err.toStdString();
    const int handed = account.captured(1).toInt();
    const int sent = account.captured(2).toInt();
    const int dropped = account.captured(3).toInt();
    EXPECT_EQ(handed, rec.Lines());
    EXPECT_EQ(sent + dropped, handed);
    EXPECT_GE(dropped, 250);
    std::set<int> droppedSeqs;
    for (const QString& run : account.captured(4).split(", ")) {
        const QRegularExpressionMatch m = QRegularExpression("^slot 1 (\\d+)(?:-(\\d+))?$").match(run);
        ASSERT_TRUE(m.hasMatch()) << run.toStdString();
        const int first = m.captured(1).toInt();
        const int last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        for (int seq = first; seq <= last; ++seq) {
            EXPECT_TRUE(droppedSeqs.insert(seq).second) << "dropped twice: " << seq;
        }
    }
    EXPECT_EQ(static_cast<int>(droppedSeqs.size()), dropped);

    // At the subscriber: only readings of the run, none that was counted as dropped, and a reading
    // that came twice (QoS 1 sends again what the broker had not acknowledged) is the same reading.
    // The broker was stopped and started again without persistence, so readings it had
    // acknowledged but not yet passed on are lost there: received is at most sent.
    std::set<int> seqs;
    std::map<int, std::string> firstPayload;
    for (const ReceivedMessage& r : sub.On("vantorel/line2/slot/1/reading")) {
        const int seq = Json(r.payload)["seq"].toInt();
        EXPECT_GE(seq, 1);
        EXPECT_LE(seq, handed);
        EXPECT_FALSE(droppedSeqs.count(seq)) << "received and counted as dropped: " << seq;
        const auto [at, isNew] = firstPayload.emplace(seq, r.payload);
        EXPECT_TRUE(isNew || at->second == r.payload) << "two readings with seq " << seq;
        seqs.insert(seq);
    }
    EXPECT_LE(static_cast<int>(seqs.size()), sent);
    EXPECT_EQ(*seqs.rbegin(), rec.Lines());
}

TEST_F(RecorderPublishTest, ABrokerThatComesBackEmptyIsGivenTheStateAndTheRunAgain) {
    // A broker without persistence restarted on the same port knows nothing of the station; QoS 0,
    // where nothing the broker lost is sent again by the client library.
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    publish::PublishSettings settings;
    settings.enabled = true;
    settings.url = broker.url();
    settings.stationName = "line4";
    settings.qos = 0;
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 0.5);
    cfg.record.mode = core::RecordMode::Continuous;
    Recorder rec(RecorderWith(settings), {Save()}, env);
    ASSERT_TRUE(
        rec.WaitFor([&] { return rec.err.contains("publishing: connected") && rec.Lines() >= 1; }, 20000))
        << rec.err.toStdString();
    ASSERT_EQ(RetainedUnder(broker.port(), "vantorel/line4").size(), 2u);

    broker.Stop();
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.contains("publishing: reconnecting"); }, 10000))
        << rec.err.toStdString();
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "vantorel/line4/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.count("publishing: connected") == 2; }, 30000))
        << rec.err.toStdString();
    // Readings go on after the restart...
    ASSERT_TRUE(sub.WaitFor(
        [](const auto& m) {
            return std::any_of(m.begin(), m.end(), [](const ReceivedMessage& r) {
                return r.topic == "vantorel/line4/slot/1/reading";
            });
        },
        10s));
    // ...and whoever subscribes later finds the station recording and the run it records.
    const std::map<std::string, std::string> retained = RetainedUnder(broker.port(), "vantorel/line4");
    ASSERT_TRUE(retained.count("vantorel/line4/status")) << rec.err.toStdString();
    const QJsonObject status = Json(retained.at("vantorel/line4/status"));
    EXPECT_EQ(status["state"].toString(), "recording");
    EXPECT_EQ(status["mode"].toString(), "continuous");
    ASSERT_TRUE(retained.count("vantorel/line4/run"));
    const QJsonArray sensors = Json(retained.at("vantorel/line4/run"))["slots"].toArray();
    ASSERT_EQ(sensors.size(), 1);
    EXPECT_EQ(sensors[0].toObject()["name"].toString(), "Tank");

    ASSERT_EQ(rec.Finish(SIGTERM), 0) << rec.err.toStdString();
    EXPECT_EQ(FileDataLines("Tank"), rec.Lines());
    EXPECT_TRUE(sub.WaitFor(
        [](const auto& m) {
            return !m.empty() && m.back().topic == "vantorel/line4/status" &&
                   Json(m.back().payload)["state"].toString() == "offline";
        },
        10s));
}

TEST_F(RecorderPublishTest, TheLastWillAnnouncesALostRecorderUntilItIsBack) {
    // The recorder reaches the broker through a relay, so that its connection can break while the
    // broker and the recorder stay up.
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    vantorel::testing::TcpRelay relay(broker.port());
    ASSERT_GT(relay.port(), 0);
    MqttSubscriber sub(broker.port(), "vantorel/line5/status");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 0.5);
    cfg.record.mode = core::RecordMode::Continuous;
    Recorder rec(ProgramPath("vantorel-recorder"),
                 {"--mqtt-url", "mqtt://127.0.0.1:" + QString::number(relay.port()), "--station-name",
                  "line5", Save()},
                 env);
    const auto last = [&](const QString& state) {
        return sub.WaitFor([&](const auto& m) { return !m.empty() && States(m).back() == state; }, 20s);
    };
    ASSERT_TRUE(last("recording")) << rec.err.toStdString();

    // A broken connection: the broker announces the recorder offline; once it is back, its state.
    relay.Cut();
    ASSERT_TRUE(last("offline")) << States(sub.Messages()).join(',').toStdString();
    ASSERT_TRUE(last("recording")) << States(sub.Messages()).join(',').toStdString() << "\n"
                                   << rec.err.toStdString();
    EXPECT_GE(relay.accepted(), 2);
    std::map<std::string, std::string> retained = RetainedUnder(broker.port(), "vantorel/line5");
    ASSERT_TRUE(retained.count("vantorel/line5/status"));
    EXPECT_EQ(Json(retained["vantorel/line5/status"])["state"].toString(), "recording");
    EXPECT_TRUE(retained.count("vantorel/line5/run"));

    // A recorder killed outright: the will, and it stays.
    EXPECT_EQ(rec.Finish(SIGKILL), -1);
    ASSERT_TRUE(last("offline")) << States(sub.Messages()).join(',').toStdString();
    retained = RetainedUnder(broker.port(), "vantorel/line5");
    EXPECT_EQ(Json(retained["vantorel/line5/status"])["state"].toString(), "offline");
}

TEST_F(RecorderPublishTest, BrokerDownAtStartIsConnectedWhenItComes) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    broker.Stop();  // its port is known now, and nothing listens there

    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 0.5);
    cfg.record.mode = core::RecordMode::Continuous;
    Recorder rec(ProgramPath("vantorel-recorder"),
                 {"--mqtt-url", QString::fromStdString(broker.url()), "--station-name", "late", Save()}, env);
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.contains("publishing: connecting"); }, 10000))
        << rec.err.toStdString();

    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "vantorel/late/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    ASSERT_TRUE(rec.WaitFor([&] { return rec.err.contains("publishing: connected"); }, 30000))
        << rec.err.toStdString();
    // The readings queued while the broker was away follow, and new ones after them: at least
    // three beyond those queued before the connection, in the order of the run from its first.
    const int queuedAtConnect = rec.Lines();
    const auto readings = [](const std::vector<ReceivedMessage>& m) {
        std::vector<int> seqs;
        for (const ReceivedMessage& r : m) {
            if (r.topic == "vantorel/late/slot/1/reading") {
                seqs.push_back(Json(r.payload)["seq"].toInt());
            }
        }
        return seqs;
    };
    ASSERT_TRUE(sub.WaitFor(
        [&](const auto& m) { return static_cast<int>(readings(m).size()) >= queuedAtConnect + 3; }, 20s))
        << readings(sub.Messages()).size() << " readings, " << queuedAtConnect << " queued";
    ASSERT_EQ(rec.Finish(SIGTERM), 0) << rec.err.toStdString();
    EXPECT_FALSE(rec.err.contains("dropped")) << rec.err.toStdString();
    const std::vector<int> seqs = readings(sub.Messages());
    for (std::size_t i = 0; i < seqs.size(); ++i) {
        ASSERT_EQ(seqs[i], static_cast<int>(i) + 1) << ::testing::PrintToString(seqs);
    }
    EXPECT_TRUE(rec.err.contains(QString("publishing: %1 readings, %1 sent\n").arg(rec.Lines())))
        << rec.err.toStdString();
}

TEST_F(RecorderPublishTest, PublishingOptionsWithoutAValidValueAreUsageErrors) {
    const QString config = Save();
    for (const QStringList& args :
         {QStringList{"--mqtt-url", "tcp://127.0.0.1:1883", config},
          QStringList{"--mqtt-url", "mqtt://host:0", config}, QStringList{config, "--station-name"}}) {
        Recorder rec(ProgramPath("vantorel-recorder"), args, env);
        EXPECT_EQ(rec.Finish(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(rec.err.contains(args[0] == "--mqtt-url" ? args[1] : "--station-name needs a value"))
            << rec.err.toStdString();
    }
}

TEST_F(RecorderPublishTest, MqttsUsesTheCaFileAndRefusesABrokerItCannotVerify) {
    vantorel::testing::BrokerOptions options;
    options.tls = true;
    BrokerProcess broker(options);
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 0.5);
    cfg.record.values = 2;
    const QString config = Save();

    // The CA file comes from the [Publish] section of Station.cfg beside a copy of the recorder.
    QTemporaryDir programDir;
    ASSERT_TRUE(QFile::copy(ProgramPath("vantorel-recorder"), programDir.filePath("vantorel-recorder")));
    QFile(programDir.filePath("vantorel-recorder"))
        .setPermissions(QFileDevice::ExeOwner | QFileDevice::ReadOwner);
    for (const bool withCa : {true, false}) {
        SCOPED_TRACE(withCa ? "with the test's CA" : "with the system's CAs");
        publish::PublishSettings settings;
        settings.enabled = true;
        settings.url = broker.url();
        settings.stationName = "secure";
        settings.caFile = withCa ? broker.caFile() : std::string();
        ASSERT_EQ(publish::SavePublishSettings(settings, programDir.filePath("Station.cfg").toStdString()),
                  0);
        Recorder rec(programDir.filePath("vantorel-recorder"), {"--overwrite", config}, env);
        ASSERT_EQ(rec.Finish(), 0) << rec.err.toStdString();
        EXPECT_EQ(rec.Lines(), 2);
        // QoS 1: nothing dropped means the broker acknowledged every message.
        EXPECT_EQ(rec.err.contains("publishing: connected"), withCa) << rec.err.toStdString();
        EXPECT_EQ(rec.err.contains("dropped"), !withCa) << rec.err.toStdString();
        EXPECT_EQ(rec.err.contains("certificate verify failed"), !withCa) << rec.err.toStdString();
    }
}

TEST_F(RecorderPublishTest, WrongPasswordIsReportedAndTheRunStillRecords) {
    BrokerProcess broker({"station", "right-one"});
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    cfg.sensor[1] = vantorel::testing::SimTcpSensor(sim.tcpPort(0), "Tank", 5.0, 0.5);
    env.insert(publish::kUserVariable, "station");
    env.insert(publish::kPasswordVariable, "wrong-one");
    Recorder rec(ProgramPath("vantorel-recorder"),
                 {"--mqtt-url", QString::fromStdString(broker.url()), Save()}, env);
    ASSERT_EQ(rec.Finish(), 0) << rec.err.toStdString();
    EXPECT_EQ(rec.Lines(), 3);
    EXPECT_EQ(FileDataLines("Tank"), 3);
    EXPECT_TRUE(
        rec.err.contains("publishing: the broker refused the connection: Connection Refused: not authorised"))
        << rec.err.toStdString();
    EXPECT_FALSE(rec.err.contains("publishing: connected"));
    EXPECT_FALSE(rec.err.contains("wrong-one"));
    EXPECT_TRUE(rec.err.contains("messages dropped")) << rec.err.toStdString();
}

}  // namespace
