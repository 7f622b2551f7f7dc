// The Modbus server in a real run against the sensor simulator, read with libmodbus: the registers
// hold what the run recorded, and hostile clients neither stop the server nor cost the run a reply.
#include <arpa/inet.h>
#include <modbus/modbus.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include "plant/plant_view.h"
#include "tests/recording/run_fixture.h"

using namespace vantorel;
using recording_test::RunWatchdog;
using vantorel::testing::SimProcess;

namespace {

// Keeps the last Reading of every slot and how many there were, as the run handed them over.
class LastReadings : public recording::ReadingOutput {
  public:
    void OnReading(const recording::Reading& r) override {
        last[r.slot] = r;
        ++count[r.slot];
    }
    std::map<int, recording::Reading> last;
    std::map<int, uint32_t> count;
};

// Runs `client` with a libmodbus connection on a thread of its own while this thread goes on
// processing events, so the server (on this thread) answers it.
void WithClient(int port, const std::function<void(modbus_t*)>& client) {
    std::atomic<bool> done = false;
    std::thread t([&] {
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        ASSERT_NE(ctx, nullptr);
        modbus_set_slave(ctx, 7);  // any unit id is answered
        modbus_set_response_timeout(ctx, 3, 0);
        if (modbus_connect(ctx) == 0) {
            client(ctx);
        } else {
            ADD_FAILURE() << "connect: " << modbus_strerror(errno);
        }
        modbus_close(ctx);
        modbus_free(ctx);
        done = true;
    });
    core::WaitUntil(core::Timer() + 30.0, [&] { return done.load(); });
    t.join();
}

float Float(const uint16_t* regs, plant::WordOrder order) {
    const uint32_t bits = order == plant::WordOrder::HighFirst ? (uint32_t{regs[0]} << 16) | regs[1]
                                                               : (uint32_t{regs[1]} << 16) | regs[0];
    float f = 0;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

uint32_t U32(const uint16_t* regs, plant::WordOrder order) {
    return order == plant::WordOrder::HighFirst ? (uint32_t{regs[0]} << 16) | regs[1]
                                                : (uint32_t{regs[1]} << 16) | regs[0];
}

class ModbusRun : public recording_test::RunTest {
  protected:
    std::unique_ptr<plant::PlantView> Serve(plant::WordOrder order, plant::ServerLimits limits = {}) {
        plant::ModbusSettings settings;
        settings.enabled = true;
        settings.port = 0;
        settings.wordOrder = order;
        auto plant = std::make_unique<plant::PlantView>(st, view, settings, limits);
        std::string error;
        EXPECT_TRUE(plant->Start(&error)) << error;
        st.view = plant.get();
        run.Outputs().Add(plant.get());
        run.Outputs().Add(&readings);
        return plant;
    }
    // What the run told the operator, for a failure message.
    std::string Told() const {
        std::string text;
        for (const auto& m : view.messages) {
            text += m.title + ": " + m.text + "\n";
        }
        for (const auto& [slot, status] : view.statusLog) {
            text += std::to_string(slot) + ": " + status + "\n";
        }
        return text;
    }
    void TearDown() override {
        run.Outputs().Remove(&readings);
        st.view = &view;
    }
    LastReadings readings;
};

class ModbusWordOrder : public ModbusRun, public ::testing::WithParamInterface<plant::WordOrder> {};

TEST_P(ModbusWordOrder, RegistersHoldTheReadingsRecorded) {
    const plant::WordOrder order = GetParam();
    SimProcess sim({"--quiet", "--tcp", "0", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    TcpSlot(1, sim.tcpPort(0), "Tank A");
    TcpSlot(3, sim.tcpPort(1), "Tank C");
    st.config.record.interval = 1;
    st.config.record.values = 3;
    auto plant = Serve(order);

    // During the run the station block says it is recording, in counted mode. The client asks
    // while the run hands over a reply; the server answers from this thread meanwhile.
    std::vector<uint16_t> duringRun;
    view.onReply = [&](int slot) {
        if (slot == 3 && duringRun.empty()) {
            WithClient(plant->Server().Port(), [&](modbus_t* ctx) {
                uint16_t regs[2] = {};
                ASSERT_EQ(modbus_read_input_registers(ctx, 0, 2, regs), 2) << modbus_strerror(errno);
                duringRun.assign(regs, regs + 2);
            });
        }
    };
    RunWatchdog guard(st, 20000);
    ASSERT_EQ(Run(), recording::StartOutcome::Ran);
    ASSERT_EQ(duringRun, (std::vector<uint16_t>{2, 0}));  // recording, counted
    ASSERT_EQ(readings.count[1], 3u) << Told();
    ASSERT_EQ(readings.count[3], 3u);

    WithClient(plant->Server().Port(), [&](modbus_t* ctx) {
        for (int slot : {1, 3}) {
            const recording::Reading& r = readings.last[slot];
            uint16_t regs[21] = {};
            ASSERT_EQ(modbus_read_input_registers(ctx, 100 * slot, 21, regs), 21) << modbus_strerror(errno);
            const double expected[] = {r.gf,         r.pp,       r.mean,     r.deviation,
                                       r.percentOut, r.setValue, r.tolerance};
            for (int i = 0; i < 7; ++i) {
                EXPECT_EQ(Float(regs + 2 * i, order), static_cast<float>(expected[i]))
                    << "slot " << slot << " +" << 2 * i;
            }
            EXPECT_EQ(regs[14], r.inTolerance ? 1 : 0);
            EXPECT_EQ(U32(regs + 15, order), 3u);
            EXPECT_EQ(regs[17], 0);  // the run is over: no slot is in one
            EXPECT_EQ(U32(regs + 18, order), static_cast<uint32_t>(r.timeMs / 1000));
            EXPECT_EQ(regs[20], r.timeMs % 1000);
            uint8_t bit = 9;
            ASSERT_EQ(modbus_read_input_bits(ctx, slot - 1, 1, &bit), 1);
            EXPECT_EQ(bit, r.inTolerance ? 1 : 0);
            // Function 3 answers as 4.
            uint16_t holding[21] = {};
            ASSERT_EQ(modbus_read_registers(ctx, 100 * slot, 21, holding), 21);
            EXPECT_EQ(std::memcmp(holding, regs, sizeof regs), 0);
        }
        // Slots without a reading in this run: NaN, counter, judgement and discrete input 0.
        for (int slot : {2, 4, 8}) {
            uint16_t regs[21] = {};
            ASSERT_EQ(modbus_read_input_registers(ctx, 100 * slot, 21, regs), 21);
            for (int i = 0; i < 7; ++i) {
                EXPECT_TRUE(std::isnan(Float(regs + 2 * i, order))) << "slot " << slot << " +" << 2 * i;
            }
            EXPECT_EQ(regs[14], 0);
            EXPECT_EQ(U32(regs + 15, order), 0u);
        }
        uint8_t bits[8] = {};
        ASSERT_EQ(modbus_read_input_bits(ctx, 0, 8, bits), 8);
        EXPECT_EQ(bits[1] + bits[3] + bits[7], 0);

        // The station block: idle after the run, the three cycles, and a heartbeat that goes on.
        uint16_t station[6] = {};
        ASSERT_EQ(modbus_read_input_registers(ctx, 0, 6, station), 6);
        EXPECT_EQ(station[0], 0);
        EXPECT_EQ(station[1], 0);
        EXPECT_EQ(U32(station + 2, order), 3u);
        const uint32_t beat = U32(station + 4, order);
        std::this_thread::sleep_for(std::chrono::milliseconds(1300));
        ASSERT_EQ(modbus_read_input_registers(ctx, 4, 2, station), 2);
        EXPECT_GE(U32(station, order), beat + 1);
        EXPECT_LE(U32(station, order), beat + 2);

        // Unmapped addresses, or a range that reaches one, answer "illegal data address".
        for (const auto& [address, count] : std::vector<std::pair<int, int>>{
                 {6, 1}, {4, 3}, {99, 1}, {121, 1}, {115, 10}, {900, 1}, {65535, 1}}) {
            uint16_t regs[16] = {};
            EXPECT_EQ(modbus_read_input_registers(ctx, address, count, regs), -1) << address;
            EXPECT_EQ(errno, EMBXILADD) << address;
        }
        uint8_t bit = 0;
        EXPECT_EQ(modbus_read_input_bits(ctx, 8, 1, &bit), -1);
        EXPECT_EQ(errno, EMBXILADD);
        // Coil writes are refused while control is not allowed (the default).
        EXPECT_EQ(modbus_write_bit(ctx, 0, 1), -1);
        EXPECT_EQ(errno, EMBXILFUN);
        // A function the server does not have.
        EXPECT_EQ(modbus_write_register(ctx, 0, 1), -1);
        EXPECT_EQ(errno, EMBXILFUN);
    });
    EXPECT_EQ(plant->Server().Counts().refusedWrites, 1u);
}

// Who may write the control coils, and what a write does: a client not allowed is refused with
// 0x01 (and counted) whatever it writes; an allowed one reaches the front end's commander with the
// coil's command, a write of 0 does nothing, and a write outside coils 0-3 does nothing at all.
TEST_F(ModbusRun, ControlCoilsReachTheCommanderOnlyFromAllowedClients) {
    struct Case {
        const char* name;
        bool allow;
        std::vector<std::string> clients;
        bool commander;  // the front end takes commands (else every allowed write gives 0x04)
        int address;
        std::vector<uint8_t> bits;  // one: function 5; more: function 15
        int error;                  // 0: the write succeeds
        std::vector<plant::RunCommand> commands;
    };
    using plant::RunCommand;
    const std::vector<Case> cases = {
        {"control off", false, {"127.0.0.1"}, true, 0, {1}, EMBXILFUN, {}},
        {"not a control client", true, {"10.0.0.5", "10.0.0.6"}, true, 3, {1}, EMBXILFUN, {}},
        {"not a control client writes 0", true, {"10.0.0.5"}, true, 0, {0}, EMBXILFUN, {}},
        {"allowed, IPv6-mapped entry",
         true,
         {"10.0.0.5", "::ffff:127.0.0.1"},
         true,
         1,
         {1},
         0,
         {RunCommand::Pause}},
        {"allowed Start", true, {"127.0.0.1"}, true, 0, {1}, 0, {RunCommand::Start}},
        {"allowed, refused by the run", true, {"127.0.0.1"}, true, 2, {1}, EMBXSFAIL, {RunCommand::Continue}},
        {"allowed, writes 0", true, {"127.0.0.1"}, true, 3, {0}, 0, {}},
        {"allowed, no commander", true, {"127.0.0.1"}, false, 3, {1}, EMBXSFAIL, {}},
        {"coil 4", true, {"127.0.0.1"}, true, 4, {1}, EMBXILADD, {}},
        {"several, in address order",
         true,
         {"127.0.0.1"},
         true,
         1,
         {1, 0, 1},
         0,
         {RunCommand::Pause, RunCommand::Stop}},
        {"several reaching past coil 3", true, {"127.0.0.1"}, true, 2, {1, 1, 1}, EMBXILADD, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant::ModbusSettings settings;
        settings.enabled = true;
        settings.port = 0;
        settings.allowControl = c.allow;
        settings.controlClients = c.clients;
        plant::PlantView plant(st, view, settings, {});
        std::string error;
        ASSERT_TRUE(plant.Start(&error)) << error;
        std::vector<RunCommand> commands;
        if (c.commander) {
            plant.SetRunCommander([&](RunCommand command) -> uint8_t {
                commands.push_back(command);
                return command == RunCommand::Continue ? plant::kServerFailure : 0;
            });
        }
        WithClient(plant.Server().Port(), [&](modbus_t* ctx) {
            const int n = static_cast<int>(c.bits.size());
            const int result = n == 1 ? modbus_write_bit(ctx, c.address, c.bits[0])
                                      : modbus_write_bits(ctx, c.address, n, c.bits.data());
            if (c.error == 0) {
                EXPECT_EQ(result, n) << modbus_strerror(errno);
            } else {
                EXPECT_EQ(result, -1);
                EXPECT_EQ(errno, c.error) << modbus_strerror(errno);
            }
            uint8_t coils[4] = {9, 9, 9, 9};
            ASSERT_EQ(modbus_read_bits(ctx, 0, 4, coils), 4);
            EXPECT_EQ(coils[0] + coils[1] + coils[2] + coils[3], 0);  // coils read 0
        });
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(plant.Server().Counts().refusedWrites, c.error == EMBXILFUN ? 1u : 0u);
    }
}

// A Start from a client prepares with nobody at the station: each question is answered No where it
// arises, and said; once the preparation is over the operator's own questions are asked again.
TEST_F(ModbusRun, StartFromAClientAnswersThePreparationsQuestionsNo) {
    SimProcess sim({"--quiet", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    TcpSlot(1, sim.tcpPort(0), "Tank");
    st.config.record.interval = 1;
    st.config.record.values = 2;
    auto plant = Serve(plant::WordOrder::HighFirst);
    std::vector<std::string> notices;
    plant->SetControlNotice([&](const std::string& text) { notices.push_back(text); });

    // The first run leaves the file that the second would replace.
    RunWatchdog guard(st, 20000);
    ASSERT_EQ(Run(), recording::StartOutcome::Ran) << Told();
    const std::size_t asked = view.confirms.size();
    recording::StartOutcome outcome = recording::StartOutcome::Ran;
    plant->StartFromClient([&] { outcome = Run(); });
    EXPECT_EQ(outcome, recording::StartOutcome::Failed);
    EXPECT_EQ(view.confirms.size(), asked) << "the question reached the station's view";
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], "Modbus Start: \"Attention! The following file(s) already exist(s):\" answered No");
    EXPECT_FALSE(plant->AnsweringForClient());
    EXPECT_EQ(DataLines(File("Tank")), 2);  // the file of the first run is kept

    // The operator's own Start asks again, and the answer Yes replaces the file.
    view.confirmAnswers.push_back(true);
    ASSERT_EQ(Run(), recording::StartOutcome::Ran) << Told();
    EXPECT_EQ(view.confirms.size(), asked + 1);
}

INSTANTIATE_TEST_SUITE_P(BothWordOrders, ModbusWordOrder,
                         ::testing::Values(plant::WordOrder::HighFirst, plant::WordOrder::LowFirst));

// A raw client the test plays: connects, sends what the case says, and reads only when told.
class RawClient {
  public:
    // `waitForConnect` false: the connect is begun and the client goes on at once, so that many
    // can connect while the server (on this thread) has not yet taken any.
    explicit RawClient(int port, bool waitForConnect = true) {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (waitForConnect ? 0 : SOCK_NONBLOCK), 0);
        int small = 4096;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(static_cast<uint16_t>(port));
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected = ::connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 ||
                    (!waitForConnect && errno == EINPROGRESS);
    }
    ~RawClient() { ::close(m_fd); }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;
    // Sends it all, letting the server (on this thread) take it as it comes; gives up after 5 s.
    void Send(const QByteArray& bytes) const {
        qsizetype sent = 0;
        core::WaitUntil(core::Timer() + 5.0, [&] {
            const ssize_t n =
                ::send(m_fd, bytes.constData() + sent, bytes.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                sent += n;
            }
            return sent == bytes.size() || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        });
    }
    // Whether the server closed the connection within `seconds` (what it sent before is read).
    [[nodiscard]] bool ClosedWithin(double seconds) const {
        return core::WaitUntil(core::Timer() + seconds, [this] {
            char buf[512];
            const ssize_t n = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
            return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
        });
    }
    bool connected = false;

  private:
    int m_fd = -1;
};

QByteArray ReadRequest(int address, int count, int transaction = 1) {
    const char pdu[] = {4, static_cast<char>(address >> 8), static_cast<char>(address & 0xFF), 0,
                        static_cast<char>(count)};
    QByteArray adu;
    adu.append(static_cast<char>(transaction >> 8)).append(static_cast<char>(transaction & 0xFF));
    adu.append('\0').append('\0').append('\0').append('\6').append('\1');
    adu.append(pdu, sizeof pdu);
    return adu;
}

struct Hostile {
    const char* name;
    // Plays the client during the run; returns what it holds open until the run ends.
    std::function<std::vector<std::unique_ptr<RawClient>>(int port)> play;
    uint64_t plant::ServerCounts::*count;  // the count it must raise
    uint64_t expected;
    bool closed;  // the server closes the client(s) it played
};

std::vector<std::unique_ptr<RawClient>> One(int port, const QByteArray& bytes) {
    std::vector<std::unique_ptr<RawClient>> clients;
    clients.push_back(std::make_unique<RawClient>(port));
    clients.back()->Send(bytes);
    return clients;
}

class ModbusHostile : public ModbusRun, public ::testing::WithParamInterface<Hostile> {};

TEST_P(ModbusHostile, RunRecordsEveryReplyAndServerGoesOn) {
    const Hostile& c = GetParam();
    // Triggered recording: the sensor sends 200 replies a second, and the run is stopped after
    // 300 of them; the hostile client is played after the first.
    SimProcess sim({"--quiet", "--rate", "200", "--tcp", "0"});
    ASSERT_TRUE(sim.ok()) << sim.errors().toStdString();
    TcpSlot(1, sim.tcpPort(0), "Tank");
    st.config.record.mode = core::RecordMode::Triggered;
    plant::ServerLimits limits;
    limits.maxClients = 4;
    limits.idleMs = 400;
    auto plant = Serve(plant::WordOrder::HighFirst, limits);
    const int port = plant->Server().Port();

    std::vector<std::unique_ptr<RawClient>> clients;
    bool played = false;
    view.onReply = [&](int) {
        if (!played) {
            played = true;
            Post([&] { clients = c.play(port); });
        }
        if (view.sequence[1].size() == 300) {
            Post([&] { run.Stop(); });
        }
    };
    RunWatchdog guard(st, 30000);
    ASSERT_EQ(Run(), recording::StartOutcome::Ran);
    // Every reply the sensor sent is recorded: the sequence numbers have no gap, and the file
    // and the server hold as many as were shown.
    const std::vector<int>& seq = view.sequence[1];
    ASSERT_GE(seq.size(), 300u);
    for (std::size_t i = 1; i < seq.size(); ++i) {
        ASSERT_EQ(seq[i], (seq[i - 1] + 1) & 0xFFFF) << "reply " << i;
    }
    EXPECT_EQ(DataLines(File("Tank")), static_cast<int>(seq.size()));
    EXPECT_EQ(readings.count[1], seq.size());
    ASSERT_FALSE(clients.empty());
    if (c.closed) {
        for (const auto& client : clients) {
            EXPECT_TRUE(client->ClosedWithin(3.0)) << c.name;
        }
    }
    core::WaitUntil(core::Timer() + 3.0, [&] { return plant->Server().Counts().*c.count >= c.expected; });
    EXPECT_EQ(plant->Server().Counts().*c.count, c.expected) << c.name;
    clients.clear();
    core::WaitUntil(core::Timer() + 3.0, [&] { return plant->Server().Clients() == 0; });

    // A well-behaved client is served afterwards, with the run's count.
    WithClient(port, [&](modbus_t* ctx) {
        uint16_t regs[2] = {};
        ASSERT_EQ(modbus_read_input_registers(ctx, 115, 2, regs), 2) << modbus_strerror(errno);
        EXPECT_EQ(U32(regs, plant::WordOrder::HighFirst), readings.count[1]);
    });
}

QByteArray Bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) {
        b.append(static_cast<char>(v));
    }
    return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModbusHostile,
    ::testing::Values(
        // Not Modbus at all: a protocol id other than 0 closes the client.
        Hostile{"garbage",
                [](int port) { return One(port, QByteArray("GET / HTTP/1.1\r\nHost: x\r\n\r\n")); },
                &plant::ServerCounts::brokenClients, 1, true},
        // A header that never completes: the client is silent, and goes after the idle limit.
        Hostile{"truncated header",
                [](int port) {
                    return One(port, Bytes({0, 1, 0}));
                },
                &plant::ServerCounts::silentClients, 1, true},
        // A length no request can have (65535, and 0) closes the client; nothing waits for the bytes.
        Hostile{"huge length",
                [](int port) {
                    return One(port, Bytes({0, 1, 0, 0, 0xFF, 0xFF, 1, 4}));
                },
                &plant::ServerCounts::brokenClients, 1, true},
        Hostile{"zero length",
                [](int port) {
                    return One(port, Bytes({0, 1, 0, 0, 0, 0, 1}));
                },
                &plant::ServerCounts::brokenClients, 1, true},
        // Asks and asks and never reads the answers: closed once 64 KiB wait for it.
        Hostile{"never reads",
                [](int port) {
                    QByteArray many;
                    for (int i = 0; i < 3000; ++i) {
                        many.append(ReadRequest(100, 21, i));
                    }
                    return One(port, many);
                },
                &plant::ServerCounts::slowClients, 1, false},
        // Ten at once where four are allowed: six are refused as they come.
        Hostile{"too many clients",
                [](int port) {
                    std::vector<std::unique_ptr<RawClient>> clients;
                    for (int i = 0; i < 10; ++i) {
                        clients.push_back(std::make_unique<RawClient>(port));
                        clients.back()->Send(ReadRequest(0, 6));
                    }
                    return clients;
                },
                &plant::ServerCounts::refusedClients, 6, false},
        // A hundred connecting at once: all but four are refused, promptly.
        Hostile{"a hundred at once",
                [](int port) {
                    std::vector<std::unique_ptr<RawClient>> clients;
                    for (int i = 0; i < 100; ++i) {
                        clients.push_back(std::make_unique<RawClient>(port, false));
                    }
                    for (const auto& client : clients) {
                        client->Send(ReadRequest(0, 6));
                    }
                    return clients;
                },
                &plant::ServerCounts::refusedClients, 96, false}),
    [](const ::testing::TestParamInfo<Hostile>& info) {
        std::string name = info.param.name;
        for (char& ch : name) {
            ch = std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        }
        return name;
    });

}  // namespace
