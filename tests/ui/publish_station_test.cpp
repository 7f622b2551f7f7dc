// The station with its windows publishing to a real Mosquitto broker: "Publish.cfg" in the program
// directory turns it on, a counted run started from the Run menu gives its readings, the run and the
// status on the broker, and the status line says how publishing goes.
#include <QDir>
#include <QDirIterator>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "config/config_file.h"

#include "publish/publish_settings.h"
#include "tests/support/broker_process.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/sim_process.h"
#include "tests/ui/real_input.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"
#include "ui/slot_display.h"

namespace vantorel::testing {
namespace {

using namespace std::chrono_literals;

class GuiPublishTest : public StationFixture {
  protected:
    // Turns publishing to `broker` on, under `prefix`, in the station directory's Publish.cfg.
    void WritePublishFile(const BrokerProcess& broker, const std::string& prefix) {
        publish::PublishSettings settings;
        settings.enabled = true;
        settings.url = broker.url();
        settings.topicPrefix = prefix;
        ASSERT_EQ(publish::SavePublishSettings(settings, (Dir() + "/Publish.cfg").toStdString()), 0);
    }
};

QJsonObject Json(const ReceivedMessage& m) {
    return QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object();
}

TEST_F(GuiPublishTest, PublishFileTurnsPublishingOnAndTheStatusLineShowsIt) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "hall/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    WritePublishFile(broker, "hall/line3");
    ASSERT_FALSE(HasFatalFailure());

    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "ramp:5:0.1"});
    ASSERT_TRUE(sim.ok());
    Load();
    ASSERT_NE(App().Publishing(), nullptr);
    ASSERT_TRUE(WaitFor([&] { return W().Status().Text().endsWith("publishing: connected"); }))
        << W().Status().Text().toStdString();

    config::Configuration& c = St().config;
    c.sensor[1].enable = 1;
    c.sensor[1].name = "Tank A";
    c.sensor[1].protocol = core::Protocol::Tcp;
    c.sensor[1].ipAddress = "127.0.0.1";
    c.sensor[1].portNumber = std::to_string(sim.tcpPort(0));
    c.sensor[1].setValue = 5.0;
    c.sensor[1].tolerance = 0.5;
    c.record.mode = core::RecordMode::Counted;
    c.record.interval = 1;
    c.record.values = 2;
    W().ShowConfiguration();
    ModalAnswerer answers;
    Menu(ui::kMenuRun, ui::kItemStart);  // returns when both cycles are done

    ASSERT_TRUE(sub.WaitFor(
        [](const std::vector<ReceivedMessage>& m) {
            return std::count_if(m.begin(), m.end(), [](const ReceivedMessage& r) {
                       return r.topic == "hall/line3/slot/1/reading";
                   }) == 2;
        },
        10s));
    const std::vector<ReceivedMessage> readings = sub.On("hall/line3/slot/1/reading");
    EXPECT_NE(readings[0].payload.find("\"gf\":5,"), std::string::npos) << readings[0].payload;
    EXPECT_NE(readings[1].payload.find("\"gf\":5.1,"), std::string::npos) << readings[1].payload;
    EXPECT_NE(readings[1].payload.find("\"seq\":2}"), std::string::npos) << readings[1].payload;
    ASSERT_EQ(sub.On("hall/line3/run").size(), 1u);
    EXPECT_NE(sub.On("hall/line3/run")[0].payload.find("\"name\":\"Tank A\""), std::string::npos);

    // Closing the station says "offline" on its way out.
    m_app.reset();
    ASSERT_TRUE(sub.WaitFor(
        [](const std::vector<ReceivedMessage>& m) {
            return !m.empty() && m.back().topic == "hall/line3/status" &&
                   m.back().payload.find("\"state\":\"offline\"") != std::string::npos;
        },
        10s));
    QStringList states;
    for (const ReceivedMessage& m : sub.On("hall/line3/status")) {
        states << QJsonDocument::fromJson(QByteArray::fromStdString(m.payload)).object()["state"].toString();
    }
    EXPECT_EQ(states.join(',').toStdString(), "idle,recording,stopped,offline");
}

// The operator narrows the band of a running slot: the run log and the broker say when and from
// what, so every reading can be judged against the band it met; the run record names the
// configuration that was loaded, not the file the last printout used.
TEST_F(GuiPublishTest, ABandChangedDuringARunIsLoggedAndPublishedBetweenItsReadings) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "hall/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    WritePublishFile(broker, "hall/line3");
    ASSERT_FALSE(HasFatalFailure());
    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "const:5.0", "--rate", "20"});
    ASSERT_TRUE(sim.ok());

    config::Configuration cfg;
    cfg.sensor[1] = SimTcpSensor(sim.tcpPort(0), "Tank A", 5.0, 0.5);
    cfg.output.saveData = 1;
    cfg.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    cfg.output.automaticName = 1;
    cfg.record.mode = core::RecordMode::Triggered;  // readings come while the operator types
    const std::string loaded = QDir::toNativeSeparators(Dir() + "/line3.cfg").toStdString();
    const std::string other = QDir::toNativeSeparators(Dir() + "/other.cfg").toStdString();
    core::SharedState writer;
    writer.file_name = loaded;
    ASSERT_EQ(config::SaveConfigurationFileToDisk(writer, cfg), 0);

    Load();
    St().options.runLog = true;
    ModalAnswerer answers;
    answers.fileAnswers = {QString::fromStdString(loaded), QString::fromStdString(other)};
    Menu(ui::kMenuFile, ui::kItemOpen);
    // Print Configuration takes the file name for the file it prints; its dialog is cancelled.
    ASSERT_TRUE(QFile::copy(QString::fromStdString(loaded), QString::fromStdString(other)));
    QTimer cancel;
    QObject::connect(&cancel, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            if (modal->inherits("QPrintDialog")) {
                qobject_cast<QDialog*>(modal)->reject();
            }
        }
    });
    cancel.start(5);
    Menu(ui::kMenuPrint, ui::kItemPrintConfiguration);
    cancel.stop();
    ASSERT_EQ(St().s().file_name, other);

    const ui::SlotWidgets& w = W().Slot(1).W();
    int step = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        const double replies = St().s().slot[1].anzDataSens;
        if (step == 0 && replies >= 3) {
            TypeValue(w.setValue, "5.25");
            step = 1;
        } else if (step == 1 && replies >= 6) {
            TypeValue(w.tolerance, "0.125");
            step = 2;
        } else if (step == 2 && replies >= 9) {
            step = 3;
            Menu(ui::kMenuRun, ui::kItemStop);
        }
    });
    poll.start(10);
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, [&] { Menu(ui::kMenuRun, ui::kItemStop); });
    safety.start(60000);
    Menu(ui::kMenuRun, ui::kItemStart);
    poll.stop();
    ASSERT_EQ(step, 3);

    // The run log: each change with the slot, the old and the new value and the band from then on.
    QFile log(QString::fromStdString(App().Runs().Journal().Path()));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains("\tStart\tconfiguration " + QString::fromStdString(loaded) + "\t"))
        << text.toStdString();
    const qsizetype setAt =
        text.indexOf("\tSlot 1 Tank A\tset value 5.0000 -> 5.2500\tband 4.7500 .. 5.7500\r\n");
    const qsizetype tolAt =
        text.indexOf("\tSlot 1 Tank A\ttolerance 0.5000 -> 0.1250\tband 5.1250 .. 5.3750\r\n");
    EXPECT_GT(setAt, 0) << text.toStdString();
    EXPECT_GT(tolAt, setAt) << text.toStdString();
    // 5.0 is out of the new band: its episode starts after the change.
    EXPECT_GT(text.indexOf("\tSlot 1 Tank A\tout of tolerance\t5.0000\tband 5.1250 .. 5.3750"), tolAt);

    // The broker: one message per change, in order with the readings.
    ASSERT_TRUE(sub.WaitFor(
        [](const std::vector<ReceivedMessage>& m) {
            return std::count_if(m.begin(), m.end(), [](const ReceivedMessage& r) {
                       return r.topic == "hall/line3/status" &&
                              r.payload.find("stopped") != std::string::npos;
                   }) == 1;
        },
        10s));
    const std::vector<ReceivedMessage> bands = sub.On("hall/line3/slot/1/band");
    ASSERT_EQ(bands.size(), 2u);
    const QJsonObject first = Json(bands[0]);
    const QJsonObject second = Json(bands[1]);
    EXPECT_EQ(first["name"].toString(), "Tank A");
    EXPECT_EQ(first["slot"].toInt(), 1);
    EXPECT_EQ(first["previous_set_value"].toDouble(), 5.0);
    EXPECT_EQ(first["set_value"].toDouble(), 5.25);
    EXPECT_EQ(first["tolerance"].toDouble(), 0.5);
    EXPECT_EQ(second["previous_tolerance"].toDouble(), 0.5);
    EXPECT_EQ(second["tolerance"].toDouble(), 0.125);
    EXPECT_EQ(second["lower"].toDouble(), 5.125);
    EXPECT_EQ(second["upper"].toDouble(), 5.375);
    const int firstAfter = first["after_seq"].toInt();
    const int secondAfter = second["after_seq"].toInt();
    EXPECT_GE(firstAfter, 3);
    EXPECT_GT(secondAfter, firstAfter);
    // Each reading was judged against the band the messages say it met.
    for (const ReceivedMessage& m : sub.On("hall/line3/slot/1/reading")) {
        const QJsonObject r = Json(m);
        const int seq = r["seq"].toInt();
        const double lower = seq <= firstAfter ? 4.5 : seq <= secondAfter ? 4.75 : 5.125;
        EXPECT_EQ(r["lower"].toDouble(), lower) << m.payload;
    }
    ASSERT_EQ(sub.On("hall/line3/run").size(), 1u);
    EXPECT_EQ(Json(sub.On("hall/line3/run")[0])["config_file"].toString().toStdString(), loaded);
}

// The broker is down when the station starts and is restarted empty during a triggered run: the
// status line follows the link, the windows answer throughout, every reply is in the file, and the
// broker learns the station's state again after each restart, a pause included.
TEST_F(GuiPublishTest, ABrokerDownAtStartAndRestartedDuringARunCostsTheRunNothing) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    broker.Stop();  // its port is known now, and nothing listens there
    WritePublishFile(broker, "hall/line7");
    ASSERT_FALSE(HasFatalFailure());
    SimProcess sim({"--quiet", "--tcp", "0", "--gf", "ramp:5:0.01", "--rate", "20"});
    ASSERT_TRUE(sim.ok());

    Load();
    const auto statusLine = [&] { return W().Status().Text(); };
    ASSERT_TRUE(WaitFor([&] { return statusLine().contains("publishing: connecting"); }))
        << statusLine().toStdString();
    config::Configuration& c = St().config;
    c.sensor[1] = SimTcpSensor(sim.tcpPort(0), "Tank A", 5.0, 0.5);
    c.output.saveData = 1;
    c.output.directory = QDir::toNativeSeparators(Dir()).toStdString();
    c.output.automaticName = 1;
    c.record.mode = core::RecordMode::Triggered;
    W().ShowConfiguration();
    ModalAnswerer answers;

    // The event loop's longest silence, apart from the test's own blocking calls (the broker's
    // start and stop), which restart the measure.
    QElapsedTimer sinceBeat;
    qint64 longestSilence = 0;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout,
                     [&] { longestSilence = std::max(longestSilence, sinceBeat.restart()); });
    sinceBeat.start();
    beat.start(20);

    W().OnMenu(ui::kMenuRun, ui::kItemStart);
    const auto replies = [&] { return St().s().slot[1].anzDataSens; };
    ASSERT_TRUE(WaitFor([&] { return replies() >= 20; }, 20.0));
    EXPECT_TRUE(statusLine().contains("publishing: connecting")) << statusLine().toStdString();

    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "hall/line7/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    sinceBeat.restart();
    const auto recordingSeen = [&] {
        int n = 0;
        for (const ReceivedMessage& m : sub.On("hall/line7/status")) {
            n += Json(m)["state"].toString() == "recording";
        }
        return n;
    };
    const auto lastState = [&] {
        const std::vector<ReceivedMessage> status = sub.On("hall/line7/status");
        return status.empty() ? QString() : Json(status.back())["state"].toString();
    };
    ASSERT_TRUE(WaitFor([&] { return statusLine().endsWith("publishing: connected"); }, 30.0))
        << statusLine().toStdString();
    ASSERT_TRUE(WaitFor([&] { return recordingSeen() >= 1; }));

    // Restarted empty during the run: the station's state is on the broker again.
    broker.Stop();
    sinceBeat.restart();
    ASSERT_TRUE(WaitFor([&] { return statusLine().contains("publishing: reconnecting"); }))
        << statusLine().toStdString();
    const double repliesAtStop = replies();
    ASSERT_TRUE(WaitFor([&] { return replies() >= repliesAtStop + 20; }, 20.0));
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    sinceBeat.restart();
    ASSERT_TRUE(WaitFor([&] { return statusLine().endsWith("publishing: connected"); }, 30.0))
        << statusLine().toStdString();
    ASSERT_TRUE(WaitFor([&] { return recordingSeen() >= 2; }))
        << "the state was not published again after the restart";
    ASSERT_TRUE(WaitFor([&] { return sub.On("hall/line7/run").size() >= 2; }));

    W().OnMenu(ui::kMenuRun, ui::kItemPause);
    ASSERT_TRUE(WaitFor([&] { return lastState() == "paused"; })) << lastState().toStdString();
    W().OnMenu(ui::kMenuRun, ui::kItemContinue);
    ASSERT_TRUE(WaitFor([&] { return lastState() == "recording"; })) << lastState().toStdString();
    W().OnMenu(ui::kMenuRun, ui::kItemStop);
    WaitForRunEnd();
    ASSERT_TRUE(WaitFor([&] { return lastState() == "stopped"; })) << lastState().toStdString();
    beat.stop();
    EXPECT_LT(longestSilence, 500);

    // Every reply is in the file, and the last one reached the broker too.
    QStringList files;
    for (QDirIterator it(Dir(), {"*.dat"}, QDir::Files); it.hasNext();) {
        files << it.next();
    }
    ASSERT_EQ(files.size(), 1) << files.join(", ").toStdString();
    QFile file(files[0]);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const int lines =
        static_cast<int>(QString::fromLatin1(file.readAll())
                             .count(QRegularExpression("^\\d", QRegularExpression::MultilineOption)));
    EXPECT_EQ(lines, static_cast<int>(replies()));
    EXPECT_TRUE(WaitFor([&] {
        const std::vector<ReceivedMessage> readings = sub.On("hall/line7/slot/1/reading");
        return !readings.empty() && Json(readings.back())["seq"].toInt() == lines;
    })) << lines;
}

TEST_F(GuiPublishTest, WithoutPublishFileNothingChanges) {
    Load();
    EXPECT_EQ(App().Publishing(), nullptr);
    EXPECT_EQ(&St().ui(), static_cast<core::StationView*>(&W()));
    EXPECT_FALSE(W().Status().Text().contains("publishing"));
}

}  // namespace
}  // namespace vantorel::testing
