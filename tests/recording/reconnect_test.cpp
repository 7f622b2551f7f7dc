// Reconnecting a slot whose sensor went away during a run: TCP sensors that close their
// connections, a sensor gone for good, and a serial device that vanishes and comes back under its
// name; with the option off the slot leaves the run.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QFile>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTime>
#include <QTimer>
#include <algorithm>

#include <cerrno>
#include <csignal>
#include <functional>
#include <memory>

#include "core/event_wait.h"
#include "tests/recording/run_fixture.h"

namespace vantorel::recording_test {
namespace {

// Notes, for each "reconnected" status of slot 1, how many of its replies had been shown by then.
class ReconnectView : public SequenceView {
  public:
    using SequenceView::SequenceView;
    void ShowSlotStatus(int slot, const std::string& text) override {
        SequenceView::ShowSlotStatus(slot, text);
        if (slot == 1 && text == "reconnected") {
            repliesAtReconnect.push_back(liveCount[1]);
        }
        if (slot == 1 && text.rfind("reconnecting (", 0) == 0) {
            ++reconnectingShown;
        }
        if (text.rfind("reconnect", 0) == 0) {
            lampAtStatus.emplace_back(slot, noData[slot]);
        }
    }
    void ShowNoData(int slot, bool visible) override {
        SequenceView::ShowNoData(slot, visible);
        if (visible) {
            lampLit[slot] = true;
        }
    }
    std::vector<int> repliesAtReconnect;
    int reconnectingShown = 0;
    // (slot, lamp lit) at every "reconnecting (n)" and "reconnected" status.
    std::vector<std::pair<int, bool>> lampAtStatus;
    bool lampLit[9] = {};
};

class ReconnectTest : public RunTest {
  protected:
    ReconnectView rview{st};
    void SetUp() override {
        RunTest::SetUp();
        st.view = &rview;
    }
};

int Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

uint16_t WordAt(const QByteArray& bytes, int word) {
    return static_cast<uint16_t>((static_cast<uint8_t>(bytes[2 * word]) << 8) |
                                 static_cast<uint8_t>(bytes[2 * word + 1]));
}

// A data reply as a sensor sends it: 00 55 00 05, GF x 10 in word 7, a sequence number in word 13.
QByteArray DataReply(uint16_t sequence, uint16_t gfTenths) {
    QByteArray frame(core::kFrameBytes, '\0');
    const auto put = [&frame](int word, uint16_t value) {
        frame[2 * word] = static_cast<char>(value >> 8);
        frame[2 * word + 1] = static_cast<char>(value & 0xFF);
    };
    put(0, 0x0055);
    put(1, 5);
    put(7, gfTenths);
    put(13, sequence);
    return frame;
}

// A loopback port that takes no connection and refuses none: it listens with no room for a waiting
// connection, and one connection of its own fills that room, so the connects of others go
// unanswered (their SYNs are dropped) until they time out.
class BlackHole {
  public:
    explicit BlackHole(int port) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        const int one = 1;
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_listener, 0) != 0) {
            return;
        }
        m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
        if (::connect(m_filler, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            return;
        }
        // A probe must still be waiting a moment later.
        const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        const int result = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
        if (result < 0 && errno == EINPROGRESS) {
            pollfd p{probe, POLLOUT, 0};
            m_ok = ::poll(&p, 1, 200) == 0;
        }
        ::close(probe);
    }
    ~BlackHole() {
        for (const int fd : {m_filler, m_listener}) {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    }
    BlackHole(const BlackHole&) = delete;
    BlackHole& operator=(const BlackHole&) = delete;
    [[nodiscard]] bool ok() const { return m_ok; }

  private:
    int m_listener = -1;
    int m_filler = -1;
    bool m_ok = false;
};

// A TCP sensor played by the test, for what the simulator does not do: it answers the
// identification request, and on the start command calls `started(socket, connection)` with the
// number of the connection (from 0), which sends what the case needs.
class PlayedSensor {
  public:
    explicit PlayedSensor(std::function<void(QTcpSocket*, int)> started) : m_started(std::move(started)) {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                const int connection = m_connections++;
                auto in = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, connection, in] {
                    in->append(socket->readAll());
                    while (in->size() >= core::kFrameBytes) {
                        const uint16_t command = WordAt(*in, 1);
                        const uint16_t parameter = WordAt(*in, 2);
                        in->remove(0, core::kFrameBytes);
                        if (command == 7) {
                            socket->write(QByteArray("PLAYED SENSOR").leftJustified(core::kFrameBytes, ' '));
                        } else if (command == 50 && parameter == 1) {
                            m_started(socket, connection);
                        }
                    }
                });
            }
        });
    }
    [[nodiscard]] int port() const { return m_server.serverPort(); }
    [[nodiscard]] int connections() const { return m_connections; }
    // Stops listening: a connect to the port is refused from now on.
    void Close() { m_server.close(); }

  private:
    QTcpServer m_server;
    std::function<void(QTcpSocket*, int)> m_started;
    int m_connections = 0;
};

}  // namespace

// A sensor that closes its connection after every 20 frames (2 s at 10 frames a second) during a
// 10-s triggered run; the other sensor sends on undisturbed.
TEST_F(ReconnectTest, TriggeredRunTakesFramesFromEveryConnectionAndLogsEachDrop) {
    SimProcess sim({"--quiet", "--rate", "10", "--channels", "count", "--tcp", "0", "--close-after", "20",
                    "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Dropping");
    TcpSlot(2, sim.tcpPort(1), "Steady");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.reconnect = true;
    st.options.runLog = true;
    // The windows never wait on a reconnect: the event loop keeps turning at least every 100 ms.
    double longestGap = 0.0;
    double last = core::Timer();
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, core::Timer() - last);
        last = core::Timer();
        // Stop some replies after the fourth reconnect, well before the fifth drop (about 10 s in:
        // connections of 2 s, half a second between them).
        if (rview.repliesAtReconnect.size() == 4 &&
            rview.liveCount[1] >= rview.repliesAtReconnect.back() + 5) {
            run.Stop();
        }
    });
    tick.start(20);
    const StopAtTheLatest safety(run, 30000);  // only if the sensor never comes back

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    const int drops = Count(lines, "Slot 1 Dropping\tdisconnected");
    EXPECT_EQ(drops, 4) << ::testing::PrintToString(lines);
    ASSERT_EQ(static_cast<int>(rview.repliesAtReconnect.size()), drops);
    EXPECT_EQ(Count(lines, "Slot 1 Dropping\treconnected after 1 attempt(s)"), drops);
    EXPECT_EQ(Count(lines, "Slot 1 Dropping\treconnecting (1)"), drops);
    // "reconnecting (1)" once per drop; every first attempt succeeded.
    EXPECT_EQ(rview.reconnectingShown, drops);
    // Frames from every connection: replies before the first drop, between each reconnect and
    // the next, and after the last one.
    EXPECT_GT(rview.repliesAtReconnect.front(), 5);
    for (std::size_t i = 1; i < rview.repliesAtReconnect.size(); ++i) {
        EXPECT_GT(rview.repliesAtReconnect[i], rview.repliesAtReconnect[i - 1] + 5);
    }
    EXPECT_GT(rview.liveCount[1], rview.repliesAtReconnect.back());
    // Every reply shown is in the file, and none of slot 1's frames is shown twice.
    EXPECT_EQ(DataLines(File("Dropping")), rview.liveCount[1]);
    for (std::size_t i = 1; i < rview.sequence[1].size(); ++i) {
        EXPECT_GT(rview.sequence[1][i], rview.sequence[1][i - 1]);
    }
    // The other slot recorded in full: consecutive sequence numbers from 0, about 10 s of them.
    EXPECT_GE(rview.liveCount[2], 90);
    for (std::size_t i = 0; i < rview.sequence[2].size(); ++i) {
        ASSERT_EQ(rview.sequence[2][i], static_cast<int>(i));
    }
    EXPECT_EQ(DataLines(File("Steady")), rview.liveCount[2]);
    EXPECT_EQ(st.s().slot[1].enableSensor, 1);
    EXPECT_LT(longestGap, 0.5);
}

// A sensor that has dropped shows the no-data lamp from its drop until its first reading after
// the reconnect: its last value on the displays is no longer the sensor's now. A sensor that is
// only quiet, as a triggered sensor may be between its triggers, never shows it.
TEST_F(ReconnectTest, LampShowsWhileTheSensorIsAwayAndNeverForAQuietOne) {
    SimProcess sim(
        {"--quiet", "--rate", "10", "--tcp", "0", "--close-after", "10", "--tcp", "0", "--rate", "0.4"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Dropping");
    TcpSlot(2, sim.tcpPort(1), "Quiet");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.reconnect = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (rview.repliesAtReconnect.size() == 2 &&
            rview.liveCount[1] >= rview.repliesAtReconnect.back() + 3) {
            run.Stop();
        }
    });
    watch.start(20);
    const StopAtTheLatest safety(run, 30000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    ASSERT_EQ(rview.repliesAtReconnect.size(), 2u);
    // "reconnecting (1)" and "reconnected" for each of the two drops, the lamp lit at each.
    EXPECT_EQ(rview.lampAtStatus,
              (std::vector<std::pair<int, bool>>{{1, true}, {1, true}, {1, true}, {1, true}}));
    EXPECT_FALSE(rview.noData[1]) << "readings came after the last reconnect";
    EXPECT_FALSE(rview.lampLit[2]) << "a quiet sensor is not a lost one";
}

TEST_F(ReconnectTest, WithoutTheOptionTheSlotLeavesTheRun) {
    SimProcess sim({"--quiet", "--rate", "10", "--tcp", "0", "--close-after", "20", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Dropping");
    TcpSlot(2, sim.tcpPort(1), "Steady");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.runLog = true;
    // Stop once slot 1 has left and slot 2 has recorded on for a second after it.
    int repliesAtLeave = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (repliesAtLeave < 0 && st.s().slot[1].enableSensor == 0) {
            repliesAtLeave = rview.liveCount[2];
        }
        if (repliesAtLeave >= 0 && rview.liveCount[2] >= repliesAtLeave + 10) {
            run.Stop();
        }
    });
    watch.start(20);
    const StopAtTheLatest safety(run, 30000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_EQ(rview.lastStatus[1], "Sensor is Disconnected.");
    EXPECT_TRUE(rview.noData[1]) << "a sensor that left the run shows its lamp";
    EXPECT_EQ(st.s().slot[1].enableSensor, 0);
    EXPECT_TRUE(rview.repliesAtReconnect.empty());
    EXPECT_EQ(rview.reconnectingShown, 0);
    EXPECT_LE(rview.liveCount[1], 19);
    ASSERT_GE(repliesAtLeave, 0);
    EXPECT_GE(rview.liveCount[2], repliesAtLeave + 10);
    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    EXPECT_EQ(Count(lines, "Slot 1 Dropping\tdisconnected, leaves the run"), 1);
}

// The sensor's first connection ends 20 bytes into its third reply. Those 20 bytes are dropped and
// logged; they are never completed with the first bytes of the next connection, whose replies are
// all recorded from their own bytes.
TEST_F(ReconnectTest, AConnectionLostInsideAReplyLosesThatReplyAndNothingElse) {
    PlayedSensor sensor([](QTcpSocket* socket, int connection) {
        if (connection == 0) {
            socket->write(DataReply(0, 50) + DataReply(1, 51) + DataReply(2, 52).left(20));
            socket->flush();
            QTimer::singleShot(200, socket, [socket] { socket->disconnectFromHost(); });
        } else {
            for (uint16_t i = 0; i < 5; ++i) {
                socket->write(DataReply(100 + i, 60 + i));
            }
        }
    });
    ASSERT_GT(sensor.port(), 0);
    TcpSlot(1, sensor.port(), "Cut");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.reconnect = true;
    st.options.runLog = true;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (rview.liveCount[1] >= 7) {
            run.Stop();
        }
    });
    watch.start(20);
    const StopAtTheLatest safety(run, 15000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    EXPECT_EQ(rview.sequence[1], (std::vector<int>{0, 1, 100, 101, 102, 103, 104}));
    EXPECT_EQ(DataLines(File("Cut")), 7);
    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    EXPECT_EQ(Count(lines, "Slot 1 Cut\tpartial frame of 20 bytes lost"), 1)
        << ::testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "Slot 1 Cut\treconnected after 1 attempt(s)"), 1);
    EXPECT_EQ(sensor.connections(), 2);
}

// Pause while a slot is away: its reconnect goes on meanwhile, nothing is recorded until Continue,
// and from Continue on the slot's new connection is recorded again.
TEST_F(ReconnectTest, PauseAndContinueWhileASlotIsReconnecting) {
    // Three replies on the first connection, then a close; the second sends 20 replies a second.
    PlayedSensor sensor([](QTcpSocket* socket, int connection) {
        if (connection == 0) {
            socket->write(DataReply(0, 50) + DataReply(1, 51) + DataReply(2, 52));
            socket->flush();
            QTimer::singleShot(100, socket, [socket] { socket->disconnectFromHost(); });
            return;
        }
        auto* sending = new QTimer(socket);
        QObject::connect(sending, &QTimer::timeout, socket, [socket, next = uint16_t{100}]() mutable {
            socket->write(DataReply(next, 60));
            ++next;
        });
        sending->start(50);
    });
    ASSERT_GT(sensor.port(), 0);
    TcpSlot(1, sensor.port(), "Away");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.reconnect = true;
    st.options.runLog = true;
    int shownAtPause = -1;
    int shownAtContinue = -1;
    double pausedAt = 0.0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (shownAtPause < 0 && st.s().link[1].reconnecting) {
            run.Pause();
            pausedAt = core::Timer();
            shownAtPause = rview.liveCount[1];
        } else if (shownAtPause >= 0 && shownAtContinue < 0 && core::Timer() - pausedAt >= 1.5) {
            shownAtContinue = rview.liveCount[1];
            run.Continue();
        } else if (shownAtContinue >= 0 && rview.liveCount[1] >= shownAtContinue + 5) {
            run.Stop();
        }
    });
    watch.start(20);
    const StopAtTheLatest safety(run, 20000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    ASSERT_GE(shownAtPause, 1);
    EXPECT_EQ(shownAtContinue, shownAtPause) << "a reply was recorded during the pause";
    EXPECT_GE(rview.liveCount[1], shownAtContinue + 5);
    EXPECT_EQ(st.s().slot[1].enableSensor, 1);
    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    // The reconnect happened during the pause: its line comes between Pause and Continue.
    const auto at = [&](const std::string& line) {
        return std::find(lines.begin(), lines.end(), line) - lines.begin();
    };
    EXPECT_LT(at("Pause"), at("Slot 1 Away\treconnected after 1 attempt(s)"))
        << ::testing::PrintToString(lines);
    EXPECT_LT(at("Slot 1 Away\treconnected after 1 attempt(s)"), at("Continue"));
    EXPECT_EQ(DataLines(File("Away")), rview.liveCount[1]);
    // Both connections' replies, each once and in order.
    const std::vector<int>& seq = rview.sequence[1];
    ASSERT_GE(seq.size(), 8u);
    EXPECT_EQ(std::vector<int>(seq.begin(), seq.begin() + 4), (std::vector<int>{0, 1, 2, 100}));
    for (std::size_t i = 4; i < seq.size(); ++i) {
        EXPECT_EQ(seq[i], seq[i - 1] + 1) << ::testing::PrintToString(seq);
    }
}

// A sensor that went away and whose address then takes no connection at all (packets dropped, as a
// cable pulled behind a switch does): an attempt is still waiting for its connect when the operator
// stops the run or quits. The run ends at once, without waiting for the connect's time-out, and the
// slot is said to be still disconnected.
TEST_F(ReconnectTest, AnAttemptStillPendingAtStopOrQuitIsGivenUp) {
    for (const bool quit : {false, true}) {
        SCOPED_TRACE(quit ? "Quit" : "Stop");
        rview.Clear();
        QFile::remove(dir.path() + "/_Pending.dat");
        auto sensor = std::make_unique<PlayedSensor>([](QTcpSocket* socket, int) {
            socket->write(DataReply(0, 50) + DataReply(1, 51));
            socket->flush();
            QTimer::singleShot(100, socket, [socket] { socket->disconnectFromHost(); });
        });
        const int port = sensor->port();
        TcpSlot(1, port, "Pending");
        st.config.record.mode = core::RecordMode::Triggered;
        st.options.reconnect = true;
        st.options.runLog = true;
        std::unique_ptr<BlackHole> hole;
        double endAskedAt = 0.0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (!hole && st.s().link[1].reconnecting) {
                sensor.reset();  // its port now swallows connects instead
                hole = std::make_unique<BlackHole>(port);
            }
            // The first attempt has begun (it is logged as it starts) and waits for its connect.
            if (hole && endAskedAt == 0.0 &&
                Count(LogLines(run.Journal().Path()), "Slot 1 Pending\treconnecting (1)") == 1) {
                endAskedAt = core::Timer();
                quit ? run.Quit() : run.Stop();
            }
        });
        watch.start(20);
        const StopAtTheLatest safety(run, 20000);

        Run();
        const double took = core::Timer() - endAskedAt;

        ASSERT_TRUE(hole && hole->ok());
        ASSERT_GT(endAskedAt, 0.0);
        EXPECT_LT(took, 0.5) << "the end waited for the connect";
        EXPECT_EQ(rview.lastStatus[1], "Sensor is Disconnected.");
        const std::vector<std::string> lines = LogLines(run.Journal().Path());
        EXPECT_EQ(Count(lines, "Slot 1 Pending\tstill disconnected at the end of the run"), 1)
            << ::testing::PrintToString(lines);
        EXPECT_EQ(std::count_if(
                      lines.begin(), lines.end(),
                      [](const std::string& l) { return l.find("reconnect failed") != std::string::npos; }),
                  0);
    }
}

// A sensor that is gone for good: the pause before each attempt doubles (0.5, 1, 2, 4, 8 s) up to
// its cap of 10 s, the status counts the attempts, and at Stop the slot leaves the run.
TEST_F(ReconnectTest, PauseDoublesWhileTheSensorStaysAway) {
    auto sim = std::make_unique<SimProcess>(QStringList{"--quiet", "--rate", "10", "--tcp", "0"});
    ASSERT_TRUE(sim->ok());
    TcpSlot(1, sim->tcpPort(0), "Gone");
    st.config.record.mode = core::RecordMode::Triggered;
    st.options.reconnect = true;
    st.options.runLog = true;
    // Stop once the sixth attempt has failed ("reconnecting (7)"), about 25.5 s after the drop.
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (rview.liveCount[1] > 3 && sim) {
            sim.reset();  // the sensor is gone: nothing listens on its port any more
        }
        if (rview.lastStatus[1] == "reconnecting (7)") {
            watch.stop();
            run.Stop();
        }
    });
    watch.start(20);
    const StopAtTheLatest safety(run, 45000);

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    // Seconds of the day of each log line that starts with `event`.
    QFile f(QString::fromStdString(run.Journal().Path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    std::vector<double> drop;
    std::vector<double> attempts;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() < 3) {
            continue;
        }
        const QTime time =
            QTime::fromString(QString::fromLatin1(fields[0].mid(11)), QStringLiteral("HH:mm:ss.zzz"));
        const double at = time.msecsSinceStartOfDay() / 1000.0;
        if (fields[2].startsWith("disconnected")) {
            drop.push_back(at);
        } else if (fields[2].startsWith("reconnecting (")) {
            attempts.push_back(at);
        }
    }
    ASSERT_EQ(drop.size(), 1u);
    // At 0.5, 1.5, 3.5, 7.5, 15.5 and 25.5 s: the sixth pause is 10 s, not 16.
    ASSERT_EQ(attempts.size(), 6u);
    const double expectedPause[] = {0.5, 1.0, 2.0, 4.0, 8.0, 10.0};
    double previous = drop[0];
    for (std::size_t i = 0; i < attempts.size(); ++i) {
        SCOPED_TRACE(i);
        // The pause's timer may fire up to 5 % early or late (a coarse timer, as Qt's default).
        EXPECT_NEAR(attempts[i] - previous, expectedPause[i], 0.3 + 0.05 * expectedPause[i]);
        previous = attempts[i];
    }
    // "reconnecting (1)" at the drop, then (2) to (7) as attempts 1 to 6 failed.
    std::vector<std::string> shown;
    for (const auto& [slot, text] : rview.statusLog) {
        if (slot == 1 && text.rfind("reconnecting", 0) == 0) {
            shown.push_back(text);
        }
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"reconnecting (1)", "reconnecting (2)", "reconnecting (3)",
                                               "reconnecting (4)", "reconnecting (5)", "reconnecting (6)",
                                               "reconnecting (7)"}));
    EXPECT_EQ(rview.lastStatus[1], "Sensor is Disconnected.");
    EXPECT_EQ(st.s().slot[1].enableSensor, 0);
    EXPECT_FALSE(st.s().link[1].reconnecting);
}

// Interval recording: a sensor that closes after every third reply is polled again from the cycle
// after its reconnect; the cycles it misses while away do not drop it.
TEST_F(ReconnectTest, IntervalRunPollsTheSensorAgainAfterItsReconnect) {
    SimProcess sim({"--quiet", "--channels", "count", "--tcp", "0", "--close-after", "4", "--tcp", "0"});
    ASSERT_TRUE(sim.ok());
    TcpSlot(1, sim.tcpPort(0), "Dropping");
    TcpSlot(2, sim.tcpPort(1), "Steady");
    st.config.record.values = 8;
    st.options.reconnect = true;
    st.options.runLog = true;

    ASSERT_EQ(Run(), recording::StartOutcome::Ran);

    const std::vector<std::string> lines = LogLines(run.Journal().Path());
    EXPECT_GE(Count(lines, "Slot 1 Dropping\tdisconnected"), 1) << ::testing::PrintToString(lines);
    EXPECT_EQ(Count(lines, "Slot 1 Dropping\tno reply, leaves the run"), 0);
    EXPECT_EQ(st.s().slot[1].enableSensor, 1);
    // All three replies of the first connection (the third came just before the close), and
    // replies again after the reconnect.
    ASSERT_FALSE(rview.repliesAtReconnect.empty());
    ASSERT_GT(rview.liveCount[1], 3);
    EXPECT_EQ(std::vector<int>(rview.sequence[1].begin(), rview.sequence[1].begin() + 3),
              (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(rview.liveCount[2], 8);
    EXPECT_EQ(rview.sequence[2], (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
}

// A serial sensor whose device vanishes during the run (its adapter pulled: the simulator killed and
// the name it was reached by removed) and comes back under the same name on another terminal a
// little later. With reconnect on, the slot stays in the run, the port is opened again on the name,
// triggered recording sends the start command again, and the frames of both terminals are
// recorded; the other serial slot records on in full.
TEST_F(ReconnectTest, SerialDeviceThatVanishesAndComesBackUnderTheSameName) {
    for (const uint16_t mode : {uint16_t{1}, uint16_t{2}}) {
        SCOPED_TRACE(mode == 2 ? "triggered" : "interval");
        rview.Clear();
        rview.repliesAtReconnect.clear();
        rview.reconnectingShown = 0;
        QFile::remove(dir.path() + "/_Line.dat");
        QFile::remove(dir.path() + "/_Steady.dat");
        auto first = std::make_unique<SimProcess>(
            QStringList{"--pty", "--rate", "20", "--channels", "count", "--quiet"});
        // The terminal it comes back on is ready beforehand, so the test never waits in the run.
        SimProcess second({"--pty", "--rate", "20", "--channels", "count", "--quiet"});
        SimProcess steady({"--pty", "--rate", "20", "--channels", "count", "--quiet"});
        ASSERT_TRUE(first->ok() && second.ok() && steady.ok());
        // The stable name a device is reached by, as udev gives a USB adapter.
        const QString name = dir.path() + "/ttyLine";
        QFile::remove(name);
        ASSERT_TRUE(QFile::link(QString::fromStdString(first->device(0)), name));
        SerialSlot(1, name.toStdString(), "Line");
        SerialSlot(2, steady.device(0), "Steady");
        st.config.record.mode = core::RecordModeFromStored(mode);
        // Triggered: 20 frames a second. Interval: a request a second, so that every reply of
        // the other slot is in before its next request.
        st.config.record.interval = mode == 2 ? 0 : 1;
        const int enough = mode == 2 ? 10 : 3;
        st.options.reconnect = true;
        st.options.runLog = true;

        int repliesBeforeGone = -1;
        bool back = false;
        double longestGap = 0.0;
        double last = core::Timer();
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            longestGap = std::max(longestGap, core::Timer() - last);
            last = core::Timer();
            if (first && rview.liveCount[1] >= enough) {
                repliesBeforeGone = rview.liveCount[1];
                first->stop(SIGKILL);
                first.reset();
                QFile::remove(name);
            }
            // Back once an attempt has failed on the missing name.
            if (!back && rview.reconnectingShown >= 2) {
                back = QFile::link(QString::fromStdString(second.device(0)), name);
            }
            if (!rview.repliesAtReconnect.empty() &&
                rview.liveCount[1] >= rview.repliesAtReconnect.back() + enough) {
                run.Stop();
            }
        });
        watch.start(20);
        const StopAtTheLatest safety(run, 30000);

        ASSERT_EQ(Run(), recording::StartOutcome::Ran);
        watch.stop();

        ASSERT_TRUE(back);
        ASSERT_EQ(rview.repliesAtReconnect.size(), 1u);
        EXPECT_GE(rview.liveCount[1], rview.repliesAtReconnect.back() + enough);
        EXPECT_EQ(st.s().slot[1].enableSensor, 1);
        const std::vector<std::string> lines = LogLines(run.Journal().Path());
        const std::string gone = "Slot 1 Line\tdisconnected: COM11 (" + name.toStdString() + ") gone: ";
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [&](const std::string& l) { return l.rfind(gone, 0) == 0; }),
                  1)
            << ::testing::PrintToString(lines);
        EXPECT_GE(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("Slot 1 Line\treconnect failed: ", 0) == 0 &&
                                           l.find("No such file or directory") != std::string::npos;
                                }),
                  1);
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                                [](const std::string& l) {
                                    return l.rfind("Slot 1 Line\treconnected after ", 0) == 0;
                                }),
                  1);
        // Both terminals' frames: each numbers its own from 0, so the numbers start again once.
        const std::vector<int>& seq = rview.sequence[1];
        ASSERT_GE(seq.size(), static_cast<std::size_t>(repliesBeforeGone + enough));
        int restarts = 0;
        for (std::size_t i = 1; i < seq.size(); ++i) {
            restarts += seq[i] <= seq[i - 1] ? 1 : 0;
        }
        EXPECT_EQ(restarts, 1) << ::testing::PrintToString(seq);
        EXPECT_EQ(DataLines(File("Line")), rview.liveCount[1]);
        // The other slot: every reply, in order, shown and written.
        const std::vector<int>& steadySeq = rview.sequence[2];
        for (std::size_t i = 1; i < steadySeq.size(); ++i) {
            ASSERT_EQ(steadySeq[i], steadySeq[i - 1] + 1);
        }
        EXPECT_EQ(DataLines(File("Steady")), rview.liveCount[2]);
        EXPECT_LT(longestGap, 0.5);
    }
}

}  // namespace vantorel::recording_test
