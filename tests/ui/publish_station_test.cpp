// The station with its windows publishing to a real Mosquitto broker: "Publish.cfg" in the program
// directory turns it on, a counted run started from the Run menu gives its readings, the run and the
// status on the broker, and the status line says how publishing goes.
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>

#include "publish/publish_settings.h"
#include "tests/support/broker_process.h"
#include "tests/support/mqtt_subscriber.h"
#include "tests/support/sim_process.h"
#include "tests/ui/ui_fixture.h"
#include "ui/menu_bar.h"

namespace vantorel::testing {
namespace {

using namespace std::chrono_literals;

class GuiPublishTest : public StationFixture {};

TEST_F(GuiPublishTest, PublishFileTurnsPublishingOnAndTheStatusLineShowsIt) {
    BrokerProcess broker;
    ASSERT_TRUE(broker.Start()) << broker.log().toStdString();
    MqttSubscriber sub(broker.port(), "hall/#");
    ASSERT_TRUE(sub.WaitSubscribed(10s));
    publish::PublishSettings settings;
    settings.enabled = true;
    settings.url = broker.url();
    settings.topicPrefix = "hall/line3";
    ASSERT_EQ(publish::SavePublishSettings(settings, (Dir() + "/Publish.cfg").toStdString()), 0);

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

TEST_F(GuiPublishTest, WithoutPublishFileNothingChanges) {
    Load();
    EXPECT_EQ(App().Publishing(), nullptr);
    EXPECT_EQ(&St().ui(), static_cast<core::StationView*>(&W()));
    EXPECT_FALSE(W().Status().Text().contains("publishing"));
}

}  // namespace
}  // namespace vantorel::testing
